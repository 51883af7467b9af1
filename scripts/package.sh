#!/usr/bin/env bash
# Builds the Debian package of nifview: the viewer, the tools, the samples, the desktop entry, the
# file types, the thumbnailer entry and the icon, installed under /usr.
#
#     scripts/package.sh [BUILD_DIR]        (default: build; the package lands in BUILD_DIR)
#
# It builds what the package holds in BUILD_DIR (configured first when it is not yet), installs
# that into a staging folder and wraps it with dpkg-deb. The dependencies are those dpkg-shlibdeps
# finds for the linked libraries, plus the libraries and plugins loaded at run time. No
# maintainer scripts: the caches of file types, desktop entries and icons are brought up to date
# by the triggers that shared-mime-info, desktop-file-utils and hicolor-icon-theme declare on
# the folders these files land in. Needs dpkg-dev (scripts/setup.sh installs it).
set -euo pipefail
project="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$project/build}")"

if [ ! -f "$build/CMakeCache.txt" ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$project" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
fi
cmake --build "$build" -j"$(nproc)" --target nifview nifdump nif2gltf nifthumb sample_data

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
work="$build/package"
root="$work/debian/nifview"
rm -rf "$work"
mkdir -p "$root"
DESTDIR="$root" cmake --install "$build" --prefix /usr --strip >/dev/null

# Debian wants the copyright and a changelog with every package.
doc="$root/usr/share/doc/nifview"
mkdir -p "$doc"
install -m 644 "$project/packaging/copyright" "$doc/copyright"
sed "s/@VERSION@/$version/" "$project/packaging/changelog" | gzip -9n >"$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"

# dpkg-shlibdeps reads the package's name from a control file of a source tree, and knows the
# package's root by its DEBIAN folder.
mkdir -p "$root/DEBIAN"
printf 'Source: nifview\n\nPackage: nifview\nArchitecture: any\n' >"$work/debian/control"
linked=$(cd "$work" && programs=(debian/nifview/usr/bin/*) &&
    dpkg-shlibdeps -O "${programs[@]/#/-e}" | sed -n 's/^shlibs:Depends=//p')
# Loaded by name at run time, so no linker records them: GL and GLU with Mesa's drivers (the
# renderer and nifthumb's surfaceless EGL context), and Qt's window-system plugins.
loaded="libgl1, libglu1-mesa, libgl1-mesa-dri, libegl-mesa0, qt6-qpa-plugins"

installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: nifview
Version: $version
Architecture: $arch
Maintainer: nifview developers <nifview@example.org>
Installed-Size: $installed_size
Depends: $linked, $loaded
Recommends: shared-mime-info, desktop-file-utils, hicolor-icon-theme, qt6-wayland
Section: graphics
Priority: optional
Homepage: https://example.org/nifview
Description: viewer and tools for NIF scene-graph models
 nifview shows 3D models in the NIF scene-graph format (block layout versions
 3 and 4), read from plain files or from MPAK archives (.npk, .mpk), with
 their DXT1/DXT3/DXT5 DDS textures, and lists their scene graph as a tree.
 .
 The package also holds nifdump (prints what the reader sees, checks
 collections), nif2gltf (exports glTF 2.0) and nifthumb, the thumbnailer
 that file managers run for previews of models and archives, and three
 sample towns.
EOF
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb="$build/nifview_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
