#!/usr/bin/env bash
# Builds the Debian package from a build folder, lists it, and proves that the packaged kaotool
# runs from the package's own layout: it makes a demo installation and resolves its paths with
# the tables from the package.
# Usage: scripts/check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out="$build/package"
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; echo "check-package: cpack failed" >&2; exit 1; }
debs=("$out"/kaoedit_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "check-package: no single package in $out" >&2; exit 1; }
deb=${debs[0]}

fail() { echo "check-package: $*" >&2; exit 1; }
field() { dpkg-deb --field "$deb" "$1"; }

echo "check-package: $(basename "$deb")"
for name in Package Version Section Depends Recommends; do echo "  $name: $(field "$name")"; done
[ "$(field Package)" = kaoedit ] || fail "package name is '$(field Package)'"
# Worked out from the binaries: without the Qt and C++ libraries the list was not made.
for library in libqt6core6 libqt6gui6 libqt6widgets6 libdeflate0 libzip4 libstdc++6 libc6; do
  field Depends | grep -q "$library" || fail "Depends lacks $library"
done

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
echo "$contents" | grep -v '/$' | sed 's/^/  /'
for path in usr/bin/kaotool usr/bin/kaoeditpk usr/bin/kaoedit usr/bin/Set \
            usr/share/kaoedit/GB.DAT usr/share/kaoedit/BIG5.DAT \
            usr/share/applications/org.kaoedit.EditorPK.desktop usr/share/applications/org.kaoedit.Editor.desktop \
            usr/share/applications/org.kaoedit.Settings.desktop \
            usr/share/icons/hicolor/scalable/apps/org.kaoedit.Editor.svg \
            usr/share/icons/hicolor/scalable/apps/org.kaoedit.Settings.svg \
            usr/share/metainfo/org.kaoedit.Editor.metainfo.xml; do
  echo "$contents" | grep -qx "\./$path" || fail "$path is not in the package"
done

# The package unpacked as it would be installed, away from the build tree and the user's home.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
mkdir -p "$work/home" "$work/empty"
mkdir -m 700 "$work/runtime"
run() { env -u KAO_DATA_DIR -u WINEPREFIX HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" "$usr/bin/kaotool" "$@"; }

# With nothing in its program folder, kaotool finds the tables in the package's share folder.
tables=$(run paths --home "$work/empty" 2>/dev/null | sed -n 's/^tables=//p') || fail "packaged kaotool paths failed"
[ "$tables" = "$usr/share/kaoedit/GB.DAT" ] || fail "tables found at '$tables', not in the package"
# The demo copies those tables into its program folder and builds a game folder to resolve.
run demo "$work/demo" >/dev/null || fail "packaged kaotool demo failed"
cmp -s "$work/demo/GB.DAT" "$usr/share/kaoedit/GB.DAT" || fail "the demo's tables are not the package's"
paths=$(run paths --home "$work/demo" --edition pk) || fail "packaged kaotool paths failed"
value() { echo "$paths" | sed -n "s/^$1=//p"; }
for key in main_l main_m main_s added_l added_m added_s; do
  [ -f "$(value $key)" ] || fail "$key=$(value $key) does not exist"
done
echo "$paths" | grep -qx 'prefix=' || fail "no empty prefix= line for the demo's manual paths"
run list "$(value main_m)" | grep -q '^1597 ' || fail "packaged kaotool does not read the demo's library"
echo "check-package: the unpacked package makes a demo installation and resolves it"
