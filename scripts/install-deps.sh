#!/usr/bin/env bash
# Installs, with apt, every Debian 12 package that building, running and testing Lumivel needs and that is
# missing. Safe to run again: it does nothing when everything is there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    # the faster linker of the many test programs
    lld
    qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5svg5-dev qttools5-dev qttools5-dev-tools
    libexpat1-dev zlib1g-dev
    # HTML content that is not well-formed XML is read on by libxml2's HTML parser
    libxml2-dev
    libcpp-httplib-dev libssl-dev
    libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    libsqlite3-0
    fonts-wqy-microhei fonts-arphic-gbsn00lp fonts-arphic-gkai00mp fonts-cwtex-fs
    qtwebengine5-dev libqt5webchannel5-dev
    fonts-dejavu-core fonts-dejavu-extra
    xvfb xauth
    mupdf-tools
    # PDF books: MuPDF and what its static library needs at link time
    libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libjpeg-dev libfreetype-dev
    libharfbuzz-dev liblcms2-dev
    # mind-map archives, the character dictionary reader, speech, sound, QR codes
    libquazip5-dev libboost-dev
    libespeak-ng-dev espeak-ng-data
    qtmultimedia5-dev libqt5multimedia5-plugins gstreamer1.0-plugins-good libqt5texttospeech5-dev
    libqrencode-dev zbar-tools
    # the traditional-character table is generated at build time from these
    python3 opencc libopencc1.1 unicode-data
    # Qt's own texts (its dialogs' buttons) in the interface languages
    qttranslations5-l10n
    # screenshots of the running app under Xvfb
    imagemagick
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
