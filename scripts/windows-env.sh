# Shared by the Windows scripts (sourced, not run): where the cross-built libraries are kept, how
# Debian's source packages are fetched, and how one library is built once per source version.
#
# The cache folder holds, per library, an install folder named after the source package and its
# version (plus our recipe's revision), finished only when its stamp file is there. A new Debian
# version or a changed recipe makes a new folder; the old one is left for `rm -rf` by hand.

kao_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KAO_WINDOWS_CACHE=${KAO_WINDOWS_CACHE:-$HOME/.cache/kaoedit-windows}
kao_toolchain="$kao_top/cmake/mingw-w64-x86_64.cmake"
kao_mingw=x86_64-w64-mingw32
kao_jobs=${KAO_WINDOWS_JOBS:-$(nproc)}
[ "$kao_jobs" -gt 2 ] && kao_jobs=2
kao_src_list=/etc/apt/sources.list.d/kaoedit-deb-src.sources

# Compiled objects are shared with other clones through ccache: paths below the source folder
# are hashed relative to it.
export CCACHE_BASEDIR="$kao_top" CCACHE_NOHASHDIR=1

kao_log() { echo "windows: $*" >&2; }
kao_die() { echo "windows: $*" >&2; exit 1; }

kao_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The Debian packages the cross-build and the Wine checks use.
kao_windows_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev wine64 dpkg-dev cmake ninja-build ccache pkg-config zip unzip
  qt6-base-dev-tools qt6-base-dev qt6-translations-l10n
  xvfb xdotool imagemagick fonts-wqy-microhei fonts-wine
)

kao_install_windows_tools() {
  local missing=() p
  for p in "${kao_windows_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  kao_log "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  kao_sudo apt-get update -qq
  kao_sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# A deb-src entry of our own, for the same archives and suites as the binary entries.
kao_ensure_deb_src() {
  if [ -f "$kao_src_list" ] && apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:'; then
    return 0
  fi
  local f
  for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
    [ -f "$f" ] || continue
    if [ "${f##*.}" = sources ]; then
      sed 's/^Types:.*$/Types: deb-src/' "$f"
    else
      sed -n 's/^deb \(.*\)$/deb-src \1/p' "$f"
    fi
  done | kao_sudo tee "${kao_src_list%.sources}.tmp" >/dev/null
  if grep -q '^deb-src ' "${kao_src_list%.sources}.tmp"; then
    kao_sudo mv "${kao_src_list%.sources}.tmp" "${kao_src_list%.sources}.list"
  else
    kao_sudo mv "${kao_src_list%.sources}.tmp" "$kao_src_list"
  fi
  kao_log "added source package entries; updating package lists"
  kao_sudo apt-get update -qq
}

# The versions of a source package in the package lists, newest first (epochs included).
kao_source_versions() {
  local vs=() v i j t
  mapfile -t vs < <(apt-cache showsrc "$1" 2>/dev/null \
    | awk -v p="$1" '/^Package:/ {n = $2} /^Version:/ && n == p {print $2}' | sort -u)
  for ((i = 0; i < ${#vs[@]}; i++)); do
    for ((j = i + 1; j < ${#vs[@]}; j++)); do
      if dpkg --compare-versions "${vs[j]}" gt "${vs[i]}"; then t=${vs[i]}; vs[i]=${vs[j]}; vs[j]=$t; fi
    done
  done
  printf '%s\n' "${vs[@]}"
}

# Downloads one version of a source package and unpacks it (Debian's patches applied) into
# $KAO_WINDOWS_CACHE/src/<package>_<version>; nothing is downloaded when it is there already.
kao_fetch_source() {
  local pkg=$1 ver=$2 plain=${2#*:} dir="$KAO_WINDOWS_CACHE/src/$1_${2#*:}"
  [ -f "$dir/.kao-unpacked" ] && return 0
  mkdir -p "$KAO_WINDOWS_CACHE/src/download"
  rm -rf "$dir"
  (cd "$KAO_WINDOWS_CACHE/src/download" && apt-get source -qq --download-only "$pkg=$ver" >/dev/null 2>&1) || return 1
  (cd "$KAO_WINDOWS_CACHE/src/download" && dpkg-source -x --no-check "${pkg}_$plain.dsc" "$dir" >/dev/null) || return 1
  # dpkg-source leaves a copy of the upstream tarball beside what it unpacks.
  rm -f "$KAO_WINDOWS_CACHE/src/${pkg}_"*.orig.tar.*
  touch "$dir/.kao-unpacked"
}

# The version of a source package to build with, printed without its epoch: the newest one in
# the lists that is either built already (under our recipe revision) or can be downloaded now.
# An archive may list a version it no longer serves; the next one down is taken then.
kao_source() {
  local pkg=$1 name=$2 rev=$3 v
  for v in $(kao_source_versions "$pkg"); do
    if kao_built "$(kao_prefix "$name" "${v#*:}" "$rev")" || kao_fetch_source "$pkg" "$v"; then
      echo "${v#*:}"
      return 0
    fi
    kao_log "source package $pkg $v could not be downloaded; trying an older one"
  done
  return 1
}

# The unpacked source of a package version (from kao_source).
kao_source_dir() { echo "$KAO_WINDOWS_CACHE/src/$1_$2"; }

# The install folder of one library, keyed by its source version and our recipe's revision.
kao_prefix() { echo "$KAO_WINDOWS_CACHE/$1_$2-r$3"; }
kao_built() { [ -f "$1/.kao-built" ]; }

# CMake for Windows, with the compiler cache where there is one.
kao_cmake_windows() {
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$kao_toolchain" "${launcher[@]}" "$@"
}

# Whether Qt for Windows is in the cache, for the source version the package lists name; no
# download is tried.
kao_qt_cached() {
  local v
  for v in $(kao_source_versions qt6-base); do
    kao_built "$(kao_prefix qtbase "${v#*:}" 1)" && return 0
  done
  return 1
}

# ---------------------------------------------------------------------------------------------
# Wine: a prefix of our own for a run, its server kept up for the run (each program then starts
# in a fraction of a second) and stopped at the end. Wine's background programs are started with
# no terminal or pipe of ours, so that none holds a caller's output open after the run.
kao_wine=/usr/lib/wine/wine64
kao_mingw_dlls="/usr/lib/gcc/$kao_mingw/$($kao_mingw-gcc-posix -dumpversion 2>/dev/null | cut -d. -f1);/usr/$kao_mingw/lib"

kao_wine_start() {
  export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
  # A prefix is made in half a minute; the timeout only catches a hang.
  timeout 600 "$kao_wine" wineboot -i </dev/null >/dev/null 2>&1 || kao_log "wineboot ended with status $? in $WINEPREFIX"
}

kao_wine_stop() {
  [ -n "${WINEPREFIX:-}" ] && /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true
}

# A Windows path for a path of this system, through the prefix's Z: drive.
kao_winpath() { echo "Z:${1//\//\\}"; }
