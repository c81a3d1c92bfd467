#!/usr/bin/env bash
# Builds the Debian package from a build folder, lists it, runs lintian on it, and tries it as a
# user meets it: unpacked into a folder of its own, the packaged kaotool makes a demo
# installation and resolves it; the packaged editor, started without --home by root and by an
# unprivileged user, each on a fresh home whose game lies in a Wine prefix, renders its browser
# from that home and writes nothing outside it.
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
for path in usr/bin/kaotool usr/bin/kaoeditpk usr/bin/kaoedit usr/bin/kaoedit-settings \
            usr/share/kaoedit/GB.DAT usr/share/kaoedit/BIG5.DAT \
            usr/share/applications/org.kaoedit.EditorPK.desktop usr/share/applications/org.kaoedit.Editor.desktop \
            usr/share/applications/org.kaoedit.Settings.desktop \
            usr/share/icons/hicolor/scalable/apps/org.kaoedit.Editor.svg \
            usr/share/icons/hicolor/scalable/apps/org.kaoedit.Settings.svg \
            usr/share/metainfo/org.kaoedit.Editor.metainfo.xml \
            usr/share/doc/kaoedit/copyright usr/share/doc/kaoedit/changelog.Debian.gz; do
  echo "$contents" | grep -qx "\./$path" || fail "$path is not in the package"
done
# The settings tool has a name of its own among the system's programs.
! echo "$contents" | grep -qx '\./usr/bin/Set' || fail "the package installs a program called Set"

# lintian: no error; its warnings are listed in the README where they are choices.
lintian_out=$(lintian --fail-on error "$deb" 2>&1) || { echo "$lintian_out" >&2; fail "lintian found errors"; }
lintian_out=$(echo "$lintian_out" | grep -v 'running with root privileges' || true)
echo "check-package: lintian passed${lintian_out:+ with:}"
[ -z "$lintian_out" ] || echo "$lintian_out" | sed 's/^/  /'

# The package unpacked as it would be installed, away from the build tree and the user's home, in
# a folder that an unprivileged user can reach (the build tree may lie in a private one).
work=$(mktemp -d /tmp/kaoedit-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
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

# Everything under the work folder but one home and the logs: what a run may not change.
mkdir "$work/logs"
listing() { (cd "$work" && find . \( -path "./$1" -o -path ./logs \) -prune -o -printf '%p %s %T@ %m\n' | sort); }

# A fresh home for a user: the demo's game in a Steam compatibility prefix whose registry holds
# the expansion's key, and Set.ini in registry mode in the per-user program folder.
make_home() {
  local home=$1
  local prefix="$home/.local/share/Steam/steamapps/compatdata/123450/pfx"
  mkdir -p "$prefix/drive_c/Games" "$prefix/dosdevices" "$home/.local/share/kaoedit"
  mkdir -m 700 "$home/runtime"
  ln -s ../drive_c "$prefix/dosdevices/c:"
  cp -r "$work/demo/game" "$prefix/drive_c/Games/Velmora13"
  cat >"$prefix/user.reg" <<'EOF'
WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Software\\Zemtra\\Velmora13pk\\Install] 1797112549
"InstallInfo"="C:\\Games\\Velmora13\\"
EOF
  printf '[Velmora13]\r\nAUTOREADPATH=1\r\n' >"$home/.local/share/kaoedit/Set.ini"
}

# The installed editor and settings tool as a user starts them: no --home, nothing from this
# environment but the home. Arguments: a label, then the command that runs as that user.
try_as_user() {
  local label=$1; shift
  local home="$work/home-$label"
  make_home "$home"
  if [ "$(id -u)" -eq 0 ] && [ "$label" != root ]; then chown -R 65534:65534 "$home"; fi
  local before; before=$(listing "home-$label")
  local program
  for program in kaoeditpk kaoedit-settings; do
    (cd "$work" && "$@" env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" \
       QT_QPA_PLATFORM=offscreen "$usr/bin/$program" --screenshot "$home/$program.png") \
       >"$work/logs/$label-$program.log" 2>&1 ||
      { cat "$work/logs/$label-$program.log" >&2; fail "$label: installed $program --screenshot failed"; }
    file "$home/$program.png" | grep -q 'PNG image data' || fail "$label: $program drew no picture"
  done
  ! grep -q '无法加载配置文件' "$work/logs/$label-kaoeditpk.log" || fail "$label: the per-user Set.ini was not read"
  [ -d "$home/.local/share/kaoedit/CGBACK" ] || fail "$label: no CGBACK in the per-user program folder"
  [ "$(listing "home-$label")" = "$before" ] ||
    { diff <(echo "$before") <(listing "home-$label") >&2 || true; fail "$label: files changed outside the home"; }
  echo "check-package: as $label, the installed editor rendered its browser from ~/.local/share/kaoedit and wrote only there"
}

if [ "$(id -u)" -eq 0 ]; then
  try_as_user root
  try_as_user nobody setpriv --reuid=65534 --regid=65534 --clear-groups
else
  try_as_user "$(id -un)"
  echo "check-package: not run by root: the run as root was skipped"
fi
