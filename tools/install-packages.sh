#!/usr/bin/env bash
# Installs the Debian packages a set of needs asks for, if any are missing.
#   tools/install-packages.sh run    what building and starting the program needs
#   tools/install-packages.sh test   that, plus what the tests need
#   tools/install-packages.sh windows  what tools/build-windows.sh needs: the mingw-w64 cross
#                                      compiler, zlib for it, Wine to run the tests, and the tools
#                                      that fetch and unpack Debian's source packages
set -euo pipefail

packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libpng-dev libjpeg-dev libgif-dev
          zlib1g-dev libdeflate-dev librsvg2-dev fonts-wqy-microhei)
if [ "${1:-run}" = test ]; then
    packages+=(libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick python3-pil
               icoutils icnsutils pngcheck libxml2-utils dpkg-dev lintian desktop-file-utils appstream man-db groff-base
               clang-format)
fi

if [ "${1:-run}" = windows ]; then
    packages=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
              wine wine64 nasm dpkg-dev xz-utils zip unzip libgtest-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

command=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -ne 0 ]; then
    echo "icogen needs these packages: ${missing[*]}" >&2
    echo "Install them as root with:" >&2
    echo "  ${command[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq || true
"${command[@]}"
