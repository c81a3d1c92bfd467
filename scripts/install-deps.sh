#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: packages already present
# are skipped, and apt is not touched at all when nothing is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-image-formats-plugins qt6-translations-l10n
  libgl-dev
  fonts-wqy-microhei fonts-dejavu-core
  libc-bin
  opencc libopencc-data
  libgtest-dev libgmock-dev libbenchmark-dev
  libsquish-dev
  libzip-dev libssl-dev
  libdeflate-dev
  libdlib-dev liblcms2-dev
  clang libclang-rt-dev
  xvfb xauth
  desktop-file-utils appstream
  dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
