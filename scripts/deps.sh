#!/usr/bin/env bash
# Installs the Debian packages Orbisco builds and tests with, when any is missing.
# As root it installs them; otherwise it prints the exact apt-get line and fails.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev
          time
          libzip-dev libzstd-dev libarchive-dev zip libexpat1-dev zlib1g-dev libdeflate-dev libssl-dev libsqlite3-dev
          libpugixml-dev
          desktop-file-utils appstream lintian
          scdoc librsvg2-bin man-db groff-base dpkg-dev file bash-completion
          e2fsprogs mount
          qt6-svg-dev at-spi2-core python3-pyatspi dbus-x11 x11-utils libx11-6)

missing=()
for pkg in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "Orbisco needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
