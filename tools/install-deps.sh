#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and the machine lacks.
# As root it installs them; otherwise it prints the one command to run and fails.
set -euo pipefail

packages=(
    cmake make g++ googletest libgtest-dev python3 bc procps pkg-config
    g++-mingw-w64-i686-posix mingw-w64-i686-dev
    wine wine32:i386
    xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick openbox picom
    weston xwayland sway grim
    fonts-wine fonts-wqy-microhei fonts-dejavu-core
    libx11-dev libxext-dev libxfixes-dev libxft-dev libfontconfig-dev libxtst-dev libxrandr-dev
    cppcheck clang-tidy time
    dpkg-dev file lintian appstream
    strace oneko xpenguins
    x11-xserver-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

needs_i386=false
for p in "${missing[@]}"; do
    [[ $p == *:i386 ]] && needs_i386=true
done
line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" != 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    if $needs_i386; then
        echo "Run as root: dpkg --add-architecture i386 && apt-get update && $line" >&2
    else
        echo "Run as root: apt-get update && $line" >&2
    fi
    exit 1
fi
echo "Installing: ${missing[*]}"
if $needs_i386 && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
