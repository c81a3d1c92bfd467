#!/usr/bin/env bash
# Makes the Windows release: dist/kaoedit-<version>-windows-x64.zip.
#
# Qt and every other library the programs use are cross-built with mingw-w64 from Debian's own
# source packages (apt-get source), once per source version, into $KAO_WINDOWS_CACHE (default
# ~/.cache/kaoedit-windows); then the four programs are built and packed with their DLLs, Qt's
# plugins, the code tables and data files.
#
# Usage: scripts/build-windows.sh [--libraries-only]
#   --libraries-only   stop once the libraries are in the cache (the programs are not built)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-env.sh"

only_libraries=0
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  for a in "$@"; do
    case $a in
      --libraries-only) only_libraries=1 ;;
      *) echo "usage: $0 [--libraries-only]" >&2; exit 2 ;;
    esac
  done
fi

stage_start=0
stage() { stage_start=$SECONDS; kao_log "$*"; }
stage_done() { kao_log "$1 done in $((SECONDS - stage_start)) s"; }

# ---------------------------------------------------------------------------------------------
# Qt: Core, Gui, Widgets, Concurrent and Test; the windows and offscreen platform plugins;
# BMP, PNG and JPEG readers built in (Qt's own copies of zlib, libpng, libjpeg, freetype,
# harfbuzz and pcre2).
build_qt() {
  local ver src bld
  ver=$(kao_source qt6-base qtbase 1) || kao_die "no source package of qt6-base could be fetched"
  QT_PREFIX=$(kao_prefix qtbase "$ver" 1)
  kao_built "$QT_PREFIX" && return 0
  stage "building Qt $ver for Windows (hours: about three and a half on a shared 2-core machine)"
  src=$(kao_source_dir qt6-base "$ver")
  bld="$KAO_WINDOWS_CACHE/build/qtbase"
  # A build of the same source into the same folder that was cut short (a closed terminal, a
  # reboot) goes on where it stopped: configured again with the options below (quick; a changed
  # option rebuilds only what it touches), then ninja redoes only what is missing.
  if [ -f "$bld/build.ninja" ] && grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$src" "$bld/CMakeCache.txt" 2>/dev/null \
     && grep -qxF "CMAKE_INSTALL_PREFIX:PATH=$QT_PREFIX" "$bld/CMakeCache.txt"; then
    kao_log "going on with the Qt build in $bld"
  else
    rm -rf "$bld" "$QT_PREFIX"
    : >"$bld.build.log"
  fi
  # Tablet support is off: it needs the tablet driver's header, which Debian's source leaves out.
  # Direct2D, OpenGL and the modules the programs never load are off to save build time.
  # Qt 6.4's windows plugin asks for OpenGL's run-time choice (dynamicgl, on by default) in two
  # places without asking whether OpenGL is there at all; those tests are made to ask both.
  # (Turning dynamicgl off instead changes a public header, and a resumed build would then
  # compile most of Gui and Widgets again.)
  sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
    "$src/src/plugins/platforms/windows/qwindowswindow.cpp"
  # Likewise its DirectWrite font database (used only on request; GDI's is the default) is
  # compiled into Gui only with Direct2D, but asked for without it.
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$src/src/plugins/platforms/windows/qwindowsintegration.cpp"
  grep -q 'QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)' "$src/src/plugins/platforms/windows/qwindowswindow.cpp" \
    && grep -q 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' "$src/src/plugins/platforms/windows/qwindowsintegration.cpp" \
    || kao_die "Qt's windows plugin is not as this script expects: its OpenGL and DirectWrite tests were not adjusted"
  kao_cmake_windows -S "$src" -B "$bld" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_accessibility=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_direct2d=OFF -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF >"$bld.configure.log" 2>&1 \
    || kao_die "Qt configure failed: see $bld.configure.log"
  cmake --build "$bld" -j "$kao_jobs" >>"$bld.build.log" 2>&1 \
    || kao_die "Qt build failed: see $bld.build.log"
  cmake --install "$bld" >/dev/null
  touch "$QT_PREFIX/.kao-built"
  rm -rf "$bld"
  stage_done "Qt"
}

# zlib, static. Debian's source leaves out the Windows build files, and zlib is a handful of C
# files, so they are compiled here directly.
build_zlib() {
  local ver src bld f
  ver=$(kao_source zlib zlib 1) || kao_die "no source package of zlib could be fetched"
  ZLIB_PREFIX=$(kao_prefix zlib "$ver" 1)
  kao_built "$ZLIB_PREFIX" && return 0
  stage "building zlib $ver for Windows"
  src=$(kao_source_dir zlib "$ver")
  bld="$KAO_WINDOWS_CACHE/build/zlib"
  rm -rf "$bld" "$ZLIB_PREFIX"
  mkdir -p "$bld" "$ZLIB_PREFIX/lib/pkgconfig" "$ZLIB_PREFIX/include"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    $kao_mingw-gcc-posix -O2 -D_LARGEFILE64_SOURCE=1 -c "$src/$f.c" -o "$bld/$f.o"
  done
  $kao_mingw-gcc-ar-posix rcs "$ZLIB_PREFIX/lib/libz.a" "$bld"/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$ZLIB_PREFIX/include/"
  cat >"$ZLIB_PREFIX/lib/pkgconfig/zlib.pc" <<PC
prefix=$ZLIB_PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: zlib
Description: zlib compression library
Version: ${ver%%.dfsg*}
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC
  touch "$ZLIB_PREFIX/.kao-built"
  rm -rf "$bld"
  stage_done "zlib"
}

# Little CMS, static: only the tests use it, as the reference colour conversion the framing
# room's (Qt's QColorSpace) is measured against; the programs do not link it. Its C files are
# compiled directly, as zlib's are: no configure step is needed for Windows.
build_lcms2() {
  local ver src bld f
  ver=$(kao_source lcms2 lcms2 1) || kao_die "no source package of lcms2 could be fetched"
  LCMS2_PREFIX=$(kao_prefix lcms2 "$ver" 1)
  kao_built "$LCMS2_PREFIX" && return 0
  stage "building lcms2 $ver for Windows"
  src=$(kao_source_dir lcms2 "$ver")
  bld="$KAO_WINDOWS_CACHE/build/lcms2"
  rm -rf "$bld" "$LCMS2_PREFIX"
  mkdir -p "$bld" "$LCMS2_PREFIX/lib/pkgconfig" "$LCMS2_PREFIX/include"
  for f in "$src"/src/*.c; do
    $kao_mingw-gcc-posix -O2 -DCMS_NO_REGISTER_KEYWORD -I"$src/include" -c "$f" -o "$bld/$(basename "$f" .c).o" \
      || kao_die "lcms2 build failed at $f"
  done
  $kao_mingw-gcc-ar-posix rcs "$LCMS2_PREFIX/lib/liblcms2.a" "$bld"/*.o
  cp "$src/include/lcms2.h" "$src/include/lcms2_plugin.h" "$LCMS2_PREFIX/include/"
  cat >"$LCMS2_PREFIX/lib/pkgconfig/lcms2.pc" <<PC
prefix=$LCMS2_PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: lcms2
Description: LCMS Color Management Library
Version: ${ver%%-*}
Libs: -L\${libdir} -llcms2
Cflags: -I\${includedir}
PC
  touch "$LCMS2_PREFIX/.kao-built"
  rm -rf "$bld"
  stage_done "lcms2"
}

# libzip, static, over that zlib; no encryption (packs are never encrypted), no other codecs.
build_libzip() {
  local ver src bld pc
  ver=$(kao_source libzip libzip 1) || kao_die "no source package of libzip could be fetched"
  LIBZIP_PREFIX=$(kao_prefix libzip "$ver" 1)
  kao_built "$LIBZIP_PREFIX" && return 0
  stage "building libzip $ver for Windows"
  src=$(kao_source_dir libzip "$ver")
  bld="$KAO_WINDOWS_CACHE/build/libzip"
  rm -rf "$bld" "$LIBZIP_PREFIX"
  kao_cmake_windows -S "$src" -B "$bld" -DKAO_WINDOWS_PREFIXES="$ZLIB_PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$LIBZIP_PREFIX" -DBUILD_SHARED_LIBS=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    >"$bld.log" 2>&1 || kao_die "libzip configure failed: see $bld.log"
  cmake --build "$bld" -j "$kao_jobs" >>"$bld.log" 2>&1 || kao_die "libzip build failed: see $bld.log"
  cmake --install "$bld" >/dev/null
  # A static library brings its own dependencies to whoever links it.
  pc="$LIBZIP_PREFIX/lib/pkgconfig/libzip.pc"
  sed -i -e 's/^Libs: \(.*\)$/Libs: \1 -lz/' -e '/^Libs.private:/d' -e 's/^Cflags: \(.*\)$/Cflags: \1 -DZIP_STATIC/' \
         -e "s|^Requires.private:.*|Requires: zlib|" "$pc"
  grep -q '^Requires:' "$pc" || echo 'Requires: zlib' >>"$pc"
  touch "$LIBZIP_PREFIX/.kao-built"
  rm -rf "$bld"
  stage_done "libzip"
}

# libdeflate, static: its C files, with the library's own make rules for the static archive.
build_libdeflate() {
  local ver src
  ver=$(kao_source libdeflate libdeflate 1) || kao_die "no source package of libdeflate could be fetched"
  LIBDEFLATE_PREFIX=$(kao_prefix libdeflate "$ver" 1)
  kao_built "$LIBDEFLATE_PREFIX" && return 0
  stage "building libdeflate $ver for Windows"
  src=$(kao_source_dir libdeflate "$ver")
  rm -rf "$LIBDEFLATE_PREFIX"
  make -C "$src" clean >/dev/null 2>&1 || true
  make -C "$src" -j "$kao_jobs" CC=$kao_mingw-gcc-posix AR=$kao_mingw-gcc-ar-posix \
    libdeflatestatic.lib >"$KAO_WINDOWS_CACHE/build/libdeflate.log" 2>&1 \
    || kao_die "libdeflate build failed: see $KAO_WINDOWS_CACHE/build/libdeflate.log"
  mkdir -p "$LIBDEFLATE_PREFIX/lib/pkgconfig" "$LIBDEFLATE_PREFIX/include"
  cp "$src/libdeflatestatic.lib" "$LIBDEFLATE_PREFIX/lib/libdeflate.a"
  cp "$src/libdeflate.h" "$LIBDEFLATE_PREFIX/include/"
  sed -e "s|@PREFIX@|$LIBDEFLATE_PREFIX|" -e "s|@LIBDIR@|$LIBDEFLATE_PREFIX/lib|" \
      -e "s|@INCDIR@|$LIBDEFLATE_PREFIX/include|" -e "s|@VERSION@|${ver%-*}|" \
      "$src/libdeflate.pc.in" >"$LIBDEFLATE_PREFIX/lib/pkgconfig/libdeflate.pc"
  make -C "$src" clean >/dev/null 2>&1 || true
  touch "$LIBDEFLATE_PREFIX/.kao-built"
  stage_done "libdeflate"
}

# GoogleTest and GoogleMock, static, for the tests run under Wine.
build_gtest() {
  local ver src bld
  ver=$(kao_source googletest googletest 1) || kao_die "no source package of googletest could be fetched"
  GTEST_PREFIX=$(kao_prefix googletest "$ver" 1)
  kao_built "$GTEST_PREFIX" && return 0
  stage "building GoogleTest $ver for Windows"
  src=$(kao_source_dir googletest "$ver")
  bld="$KAO_WINDOWS_CACHE/build/googletest"
  rm -rf "$bld" "$GTEST_PREFIX"
  kao_cmake_windows -S "$src" -B "$bld" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$GTEST_PREFIX" -DBUILD_SHARED_LIBS=OFF >"$bld.log" 2>&1 \
    || kao_die "GoogleTest configure failed: see $bld.log"
  cmake --build "$bld" -j "$kao_jobs" >>"$bld.log" 2>&1 || kao_die "GoogleTest build failed: see $bld.log"
  cmake --install "$bld" >/dev/null
  touch "$GTEST_PREFIX/.kao-built"
  rm -rf "$bld"
  stage_done "GoogleTest"
}

# dlib, static: the framing room's face detector. Only its own code: no BLAS, LAPACK, GUI or
# picture formats (the programs read pictures through Qt). dlib's whole library is one file
# (dlib/all/source.cpp); its headers are installed as they are in the source.
build_dlib() {
  local ver src bld
  ver=$(kao_source dlib dlib 1) || kao_die "no source package of dlib could be fetched"
  DLIB_PREFIX=$(kao_prefix dlib "$ver" 1)
  kao_built "$DLIB_PREFIX" && return 0
  stage "building dlib $ver for Windows"
  src=$(kao_source_dir dlib "$ver")
  bld="$KAO_WINDOWS_CACHE/build/dlib"
  rm -rf "$bld" "$DLIB_PREFIX"
  mkdir -p "$bld" "$DLIB_PREFIX/lib" "$DLIB_PREFIX/include"
  $kao_mingw-g++-posix -std=c++14 -O2 -DDLIB_NO_GUI_SUPPORT -DDLIB_DISABLE_ASSERTS -I"$src" \
    -c "$src/dlib/all/source.cpp" -o "$bld/source.o" >"$bld.log" 2>&1 \
    || kao_die "dlib build failed: see $bld.log"
  $kao_mingw-gcc-ar-posix rcs "$DLIB_PREFIX/lib/libdlib.a" "$bld/source.o"
  cp -r "$src/dlib" "$DLIB_PREFIX/include/"
  touch "$DLIB_PREFIX/.kao-built"
  rm -rf "$bld"
  stage_done "dlib"
}

# libsquish, static: the independent block codec the library's tests measure ours against.
build_squish() {
  local ver src bld
  ver=$(kao_source libsquish libsquish 1) || kao_die "no source package of libsquish could be fetched"
  SQUISH_PREFIX=$(kao_prefix libsquish "$ver" 1)
  kao_built "$SQUISH_PREFIX" && return 0
  stage "building libsquish $ver for Windows"
  src=$(kao_source_dir libsquish "$ver")
  bld="$KAO_WINDOWS_CACHE/build/libsquish"
  rm -rf "$bld" "$SQUISH_PREFIX"
  kao_cmake_windows -S "$src" -B "$bld" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$SQUISH_PREFIX" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_SQUISH_WITH_OPENMP=OFF >"$bld.log" 2>&1 \
    || kao_die "libsquish configure failed: see $bld.log"
  cmake --build "$bld" -j "$kao_jobs" >>"$bld.log" 2>&1 || kao_die "libsquish build failed: see $bld.log"
  cmake --install "$bld" >/dev/null
  touch "$SQUISH_PREFIX/.kao-built"
  rm -rf "$bld"
  stage_done "libsquish"
}

# The libraries, each built once per source version; one builder at a time in the cache.
build_libraries() {
  kao_install_windows_tools
  kao_ensure_deb_src
  mkdir -p "$KAO_WINDOWS_CACHE/build"
  exec 9>"$KAO_WINDOWS_CACHE/.lock"
  flock 9
  build_zlib
  build_libzip
  build_libdeflate
  build_gtest
  build_squish
  build_lcms2
  build_qt
  # Last: the face detector of the framing room.
  build_dlib
  flock -u 9
}

# CMake arguments of a tree that builds against the cached libraries.
windows_tree_arguments() {
  echo "-DKAO_WINDOWS_PREFIXES=$QT_PREFIX;$ZLIB_PREFIX;$LIBZIP_PREFIX;$LIBDEFLATE_PREFIX;$GTEST_PREFIX;$SQUISH_PREFIX;$LCMS2_PREFIX;$DLIB_PREFIX"
  echo "-DQT_HOST_PATH=/usr"
  echo "-DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake"
}

# The four programs, in a release tree of their own beside the sources.
RELEASE_TREE="$kao_top/build-windows-release"
build_programs() {
  local args
  mapfile -t args < <(windows_tree_arguments)
  stage "building the programs for Windows"
  kao_cmake_windows -S "$kao_top" -B "$RELEASE_TREE" -DCMAKE_BUILD_TYPE=Release \
    -DKAO_BUILD_TESTS=OFF -DKAO_BUILD_BENCH=OFF "${args[@]}" >"$KAO_WINDOWS_CACHE/build/release-configure.log" 2>&1 \
    || { tail -30 "$KAO_WINDOWS_CACHE/build/release-configure.log"; kao_die "configuring the programs failed"; }
  cmake --build "$RELEASE_TREE" -j "$kao_jobs" --target kaotool kaoeditpk kaoedit Set \
    >"$KAO_WINDOWS_CACHE/build/release-build.log" 2>&1 \
    || { grep -E 'error|Error' "$KAO_WINDOWS_CACHE/build/release-build.log" | head -30; kao_die "building the programs failed"; }
  stage_done "programs"
}

# The DLLs a program or DLL names that are ours to ship (Qt's, the compiler's), found in the
# folders given, each once, with the DLLs they name in turn. The system's own are left out.
dll_closure() {
  local -A seen=()
  local queue=("$@") file dll folder found
  while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
      [ -n "${seen[${dll,,}]:-}" ] && continue
      seen[${dll,,}]=1
      found=
      for folder in "$QT_PREFIX/bin" "${kao_mingw_dlls%%;*}" "${kao_mingw_dlls##*;}"; do
        if [ -f "$folder/$dll" ]; then found="$folder/$dll"; break; fi
      done
      [ -n "$found" ] || continue
      echo "$found"
      queue+=("$found")
    done < <($kao_mingw-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
  done
}

# dist/kaoedit-<version>-windows-x64.zip: the programs, the DLLs they load, Qt's plugins and
# translations, the code tables and data files, and a README for Windows users.
make_zip() {
  local version name stage_dir plugins f
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$RELEASE_TREE/CMakeCache.txt")
  name="kaoedit-$version-windows-x64"
  stage "packing dist/$name.zip"
  stage_dir="$KAO_WINDOWS_CACHE/build/$name"
  rm -rf "$stage_dir"
  mkdir -p "$stage_dir" "$kao_top/dist"
  for f in kaoeditpk kaoedit Set kaotool; do
    cp "$RELEASE_TREE/apps/$f.exe" "$stage_dir/"
  done
  # The plugins the programs load: the windows (and offscreen, for --screenshot) platforms, the
  # Windows styles, JPEG, GIF and ICO pictures (PNG and BMP are in Qt itself).
  plugins=(platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll
           imageformats/qjpeg.dll imageformats/qgif.dll imageformats/qico.dll)
  for f in "${plugins[@]}"; do
    mkdir -p "$stage_dir/plugins/$(dirname "$f")"
    cp "$QT_PREFIX/plugins/$f" "$stage_dir/plugins/$f"
  done
  dll_closure "$stage_dir"/*.exe "$stage_dir"/plugins/*/*.dll | sort -u | while read -r f; do cp "$f" "$stage_dir/"; done
  $kao_mingw-strip --strip-unneeded "$stage_dir"/*.exe "$stage_dir"/*.dll "$stage_dir"/plugins/*/*.dll
  # Where Qt finds its plugins and translations: beside the programs.
  printf '[Paths]\r\nPrefix = .\r\nPlugins = plugins\r\nTranslations = translations\r\n' >"$stage_dir/qt.conf"
  mkdir -p "$stage_dir/translations"
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm /usr/share/qt6/translations/qtbase_zh_TW.qm "$stage_dir/translations/"
  cp "$kao_top/data/GB.DAT" "$kao_top/data/BIG5.DAT" "$kao_top/data/names.txt" "$stage_dir/"
  sed "s/@VERSION@/$version/g" "$kao_top/data/windows/README.txt" | sed 's/$/\r/' >"$stage_dir/README.txt"
  cp "$kao_top/data/package/copyright" "$stage_dir/COPYRIGHT.txt"
  rm -f "$kao_top/dist/$name.zip"
  (cd "$(dirname "$stage_dir")" && zip -qr -X "$kao_top/dist/$name.zip" "$name")
  rm -rf "$stage_dir"
  ZIP_PATH="$kao_top/dist/$name.zip"
  stage_done "zip ($(du -h "$ZIP_PATH" | cut -f1))"
}

# Sourced by the check scripts for the functions above; run, it makes the release.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  started=$SECONDS
  build_libraries
  [ "$only_libraries" = 1 ] && exit 0
  build_programs
  make_zip
  kao_log "dist/$(basename "$ZIP_PATH") made in $((SECONDS - started)) s"
fi
