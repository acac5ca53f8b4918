#!/usr/bin/env bash
# Installs the Debian 12 packages the program needs to build, run and test.
# Only what is missing is installed, so a second run is quick and offline.
set -euo pipefail

PACKAGES=(
    # tool chain
    build-essential cmake ninja-build pkg-config
    # a faster linker and a compiler cache for rebuilds
    lld ccache
    # the time zones the date tests run under
    tzdata
    # Qt 5
    qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5opengl5-dev libgl-dev
    # asks the X server whether a compositing manager runs
    libxcb1-dev
    # closed-library stand-ins and the program's own dependencies
    libtinyxml-dev libsqlite3-dev libssl-dev libplist-dev
    libavformat-dev libavcodec-dev libavutil-dev libavfilter-dev libswscale-dev libswresample-dev libheif-dev
    # animated WebP stickers, which FFmpeg does not decode
    libwebp-dev
    # the media worker decodes a HEIC photo's planes and writes them as a JPEG file
    libde265-dev libjpeg-dev
    libminizip-dev zlib1g-dev libcurl4-openssl-dev libogg-dev libpulse-dev
    # the media worker's system-call filter
    libseccomp-dev
    # the codec and media tests make their media files with these tools (python3
    # writes the hostile ones)
    ffmpeg libheif-examples python3
    # the HTTP client tests make a self-signed certificate
    openssl
    # the interface font and its fall-back for Chinese and Japanese
    fonts-inter fonts-wqy-microhei fontconfig
    # the emoji that chats are full of
    fonts-noto-color-emoji
    # the headless browser that opens an export in the tests
    chromium
    # a display for the program and its screenshots on a machine without one, with OpenGL
    xvfb xauth libgl1-mesa-dri libglx-mesa0
)

missing=()
for package in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
