# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix thread flavour, which C++
# threads need). Libraries cross-built for Windows are found through KAO_WINDOWS_PREFIXES (a list
# of install folders) and the toolchain's own sysroot, never in the build machine's folders.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kao_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kao_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kao_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${kao_mingw}-windres)
set(CMAKE_AR ${kao_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${kao_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

# Passed on through try_compile projects as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KAO_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH /usr/${kao_mingw} ${KAO_WINDOWS_PREFIXES})
list(APPEND CMAKE_PREFIX_PATH ${KAO_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only at the cross-built libraries' .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "")
foreach(p IN LISTS KAO_WINDOWS_PREFIXES)
  set(ENV{PKG_CONFIG_LIBDIR} "$ENV{PKG_CONFIG_LIBDIR}:${p}/lib/pkgconfig")
endforeach()
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Tests of the cross-built programs run under Wine.
if(EXISTS /usr/lib/wine/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
endif()
