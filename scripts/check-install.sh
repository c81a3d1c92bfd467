#!/usr/bin/env bash
# Validates the desktop files and the AppStream entry, installs the build into a staging folder
# and proves that the installed programs find their data there.
# Usage: scripts/check-install.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)

desktop-file-validate "$top"/data/desktop/*.desktop
appstreamcli validate --no-net "$top"/data/desktop/*.metainfo.xml >/dev/null

stage="$build/stage"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
usr="$stage/usr"
for program in kaotool kaoeditpk kaoedit kaoedit-settings; do
  [ -x "$usr/bin/$program" ] || { echo "check-install: $program is not installed" >&2; exit 1; }
done
[ ! -e "$usr/bin/Set" ] || { echo "check-install: a program called Set is installed" >&2; exit 1; }
for desktop in "$usr"/share/applications/*.desktop; do
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$usr/bin/$exec_name" ] || { echo "check-install: $desktop starts $exec_name, which is not installed" >&2; exit 1; }
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "check-install: icon $icon missing" >&2; exit 1; }
done

# The installed kaotool, away from the build tree's data, finds the tables beside itself.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
tables=$(env -u KAO_DATA_DIR "$usr/bin/kaotool" paths --home "$home" 2>/dev/null | sed -n 's/^tables=//p')
if [ "$tables" != "$usr/share/kaoedit/GB.DAT" ]; then
  echo "check-install: installed kaotool found its tables at '$tables', not in $usr/share/kaoedit" >&2
  exit 1
fi
converted=$(env -u KAO_DATA_DIR "$usr/bin/kaotool" gb2big5 "编辑头像")
[ "$converted" = "編輯頭像" ] || { echo "check-install: installed kaotool converted to '$converted'" >&2; exit 1; }
echo "check-install: desktop files valid, installed layout finds its data"
