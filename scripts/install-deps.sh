#!/usr/bin/env bash
# Installs, with apt, every Debian 12 package that building, running and testing Lumivel needs and that is
# missing. Safe to run again: it does nothing when everything is there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5svg5-dev qttools5-dev qttools5-dev-tools
    libexpat1-dev zlib1g-dev
    libcpp-httplib-dev
    libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    libsqlite3-0
    fonts-wqy-microhei fonts-arphic-gbsn00lp fonts-arphic-gkai00mp fonts-cwtex-fs
    qtwebengine5-dev libqt5webchannel5-dev
    fonts-dejavu-core
    xvfb xauth
    mupdf-tools
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
