#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing nifview need (run as root).
set -euo pipefail
packages=(
    cmake g++ make pkg-config
    zlib1g-dev
    qt6-base-dev
    libgl1 libgl1-mesa-dri libglu1-mesa libglx-mesa0
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core
    clang libclang-rt-14-dev
    nlohmann-json3-dev
    locales
    qt6-wayland weston
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q "${missing[@]}"
fi
