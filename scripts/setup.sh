#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Pelmaro need.
# Idempotent: when everything is installed it only asks dpkg and returns.
# Works as root (CI) or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins
  libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev libgif-dev libimagequant-dev libtiff-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-tools linux-libc-dev
  libfreexl-dev libzip-dev libexpat1-dev
  fonts-noto-cjk qt6-translations-l10n
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  imagemagick xvfb xauth x11-apps xdg-utils
  xdotool
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
