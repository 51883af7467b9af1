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
    openbox xdotool x11-utils
    clang libclang-rt-14-dev clang-format
    nlohmann-json3-dev libcli11-dev
    locales
    qt6-wayland weston
    libtinygltf-dev libsquish-dev libstb-dev
    ca-certificates
    bubblewrap libegl-dev libegl-mesa0
    dpkg-dev lintian desktop-file-utils shared-mime-info libglib2.0-bin
    python3-gi gir1.2-gnomedesktop-3.0
    openbox xdotool
    # The tests import the exported assets with Blender's glTF importer, which needs NumPy.
    blender python3-numpy
)
# The glTF validator runs on Node.js. A Node.js installed from elsewhere (which brings its own
# npm and conflicts with Debian's npm package) is used as it is.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    packages+=(nodejs npm)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q "${missing[@]}"
fi

# The letter-case tests run under a Turkish locale, whose case rules for 'I' and 'i' are not ASCII's.
if ! locale -a 2>/dev/null | grep -qi '^tr_TR\.utf-\?8$'; then
    sed -i 's/^# *\(tr_TR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -qx 'tr_TR.UTF-8 UTF-8' /etc/locale.gen || echo 'tr_TR.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen
fi

# The Khronos glTF Validator, at a fixed version, in the project's build-tools folder, where
# scripts/gltf-validate.js and the tests look for it.
validator_version=2.0.0-dev.3.10
validator_dir="$(cd "$(dirname "$0")/.." && pwd)/build-tools/gltf-validator"
installed=$(node -p "require('$validator_dir/node_modules/gltf-validator/package.json').version" \
    2>/dev/null || true)
if [ "$installed" != "$validator_version" ]; then
    npm install --prefix "$validator_dir" --no-audit --no-fund \
        "gltf-validator@$validator_version"
fi
