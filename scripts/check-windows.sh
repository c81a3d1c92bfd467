#!/usr/bin/env bash
# Checks the Windows build under Wine.
#
#   scripts/check-windows.sh --system-only
#       the rooms below Qt (the system's services, game data, texts) cross-built with their
#       tests and run under Wine: minutes, no Qt needed
#   scripts/check-windows.sh --if-cached
#       all of it where Qt for Windows is in the cache already, else the rooms below Qt alone
#   scripts/check-windows.sh
#       all of it: the rooms below Qt, then the tests of every room below the windows, cross-built against Qt for
#       Windows; then the release zip (made when missing) unpacked and its programs run as a
#       user would: kaotool's commands, two writers at once, a writer killed mid-write, a full
#       disk, the registry, and the three window programs drawing their first window, offscreen
#       and on a Wine desktop under Xvfb driven with xdotool
#
# Libraries missing from the cache are built first (scripts/build-windows.sh); the Qt build
# takes hours (about three and a half on a shared 2-core machine).
set -euo pipefail
source "$(dirname "$0")/build-windows.sh"

system_only=0
if_cached=0
for a in "$@"; do
  case $a in
    --system-only) system_only=1 ;;
    --if-cached) if_cached=1 ;;
    *) echo "usage: $0 [--system-only | --if-cached]" >&2; exit 2 ;;
  esac
done

kao_install_windows_tools
kao_ensure_deb_src
if [ "$if_cached" = 1 ] && [ "$system_only" = 0 ] && ! kao_qt_cached; then
  kao_log "Qt for Windows is not in the cache ($KAO_WINDOWS_CACHE): checking the rooms below Qt only;" \
          "scripts/build-windows.sh builds it (hours), and then the whole check runs"
  system_only=1
fi

work=$(mktemp -d /tmp/kao-windows-check.XXXXXX)
cleanup() {
  kao_wine_stop
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$KAO_WINDOWS_CACHE/build"
exec 9>"$KAO_WINDOWS_CACHE/.lock"
flock 9
build_gtest
if [ "$system_only" = 0 ]; then
  build_squish
  build_lcms2
  build_zlib
  build_libzip
  build_libdeflate
  build_qt
  build_dlib
fi
flock -u 9

stage "starting Wine"
kao_wine_start "$work/prefix"
# The game's installer key, written into the hive as an installer leaves it, for the registry
# test of the rooms below Qt: C:\Games\三国志\ (the hive is the server's while it runs, so it is
# written while the server is down; user.reg doubles every backslash and writes characters
# beyond ASCII as \x escapes).
kao_wine_stop
/usr/lib/wine/wineserver -w </dev/null >/dev/null 2>&1 || true
cat >>"$WINEPREFIX/user.reg" <<'REG'

[Software\\Zemtra\\Velmora13pk\\Install] 1700000000
"InstallInfo"="C:\\Games\\\x4e09\x56fd\x5fd7\\"
REG
export KAO_TEST_HIVE_WRITTEN=1
# Started again as at first: Wine's background programs then hold no pipe of the tests' runner,
# which would wait for them to end.
kao_wine_start "$WINEPREFIX"
stage_done "Wine prefix"

# The tests of a cross-built tree, each program run whole under Wine.
run_tests() {
  local tree=$1 dlls=$2
  (cd "$tree" && WINEPATH="$dlls" ctest --output-on-failure --timeout 600) \
    || kao_die "tests failed under Wine in $tree"
}

stage "the rooms below Qt, cross-built and tested under Wine"
system_tree="$kao_top/build-windows-system"
kao_cmake_windows -S "$kao_top" -B "$system_tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAO_SYSTEM_ONLY=ON \
  -DKAO_WINDOWS_PREFIXES="$GTEST_PREFIX" >/dev/null
cmake --build "$system_tree" -j "$kao_jobs" >"$work/system-build.log" 2>&1 \
  || { tail -40 "$work/system-build.log"; kao_die "the rooms below Qt did not build for Windows"; }
run_tests "$system_tree" "$kao_mingw_dlls"
stage_done "rooms below Qt"

[ "$system_only" = 1 ] && exit 0

# ---------------------------------------------------------------------------------------------
# The tests of every room below the windows, cross-built against Qt for Windows.
stage "the rooms below the windows, cross-built and tested under Wine"
mapfile -t tree_args < <(windows_tree_arguments)
tests_tree="$kao_top/build-windows"
# Built as the release is, so that the compiler cache serves the release's rooms from these.
kao_cmake_windows -S "$kao_top" -B "$tests_tree" -DCMAKE_BUILD_TYPE=Release -DKAO_BUILD_BENCH=OFF \
  -DKAO_WINDOW_TESTS=OFF "${tree_args[@]}" >"$work/tests-configure.log" 2>&1 \
  || { tail -30 "$work/tests-configure.log"; kao_die "configuring the Windows tests failed"; }
cmake --build "$tests_tree" -j "$kao_jobs" >"$work/tests-build.log" 2>&1 \
  || { grep -E 'error|Error' "$work/tests-build.log" | head -30; kao_die "the Windows tests did not build"; }
run_tests "$tests_tree" "$QT_PREFIX/bin;$kao_mingw_dlls"
stage_done "rooms below the windows"

# ---------------------------------------------------------------------------------------------
# The release as a user gets it: the zip unpacked, nothing else on the DLL path.
# Made again every time (the compiler cache makes that quick): the zip checked is the one the
# sources make now.
build_programs
make_zip
app="$work/app"
mkdir -p "$app"
(cd "$app" && unzip -q "$ZIP_PATH")
app=$(echo "$app"/kaoedit-*-windows-x64)
unset WINEPATH

source "$kao_top/scripts/windows-scenarios.sh"
run_scenarios
kao_log "every check passed under Wine"
