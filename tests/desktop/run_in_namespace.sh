#!/usr/bin/env bash
# Runs GNOME's thumbnail factory (thumbnail_factory.py) against nifview installed under /usr, in a
# throwaway mount namespace, so that nothing of the machine changes. Needs root (for the
# namespace and its mounts); exits with 77 (skipped) without it.
#
#     run_in_namespace.sh files BUILD_DIR SOURCE_DIR
#         nifthumb, the thumbnailer entry and the file types from the build tree, copied onto a
#         tmpfs over /usr/local (the factory's sandbox shows all of /usr).
#     run_in_namespace.sh package DEB [MAKE_FACTORY_MODELS]
#         the package installed with apt into overlays of /usr, /etc and /var; checks also the
#         typing with gio, the desktop entry and the caches the package's triggers update.
# Both then fill the shared thumbnail cache with nifthumb --cache and read it as the factory does
# (shared_cache.py).
# Both add the models make_factory_models writes (from the build tree, or as given) to the
# samples.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${NIFVIEW_IN_NAMESPACE:-}" != 1 ]; then
    if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
        echo "skipped: needs root and mount namespaces"
        exit 77
    fi
    if ! command -v bwrap >/dev/null ||
        ! /usr/bin/python3 -c "import gi; gi.require_version('GnomeDesktop', '3.0')" 2>/dev/null; then
        echo "skipped: needs bubblewrap, python3-gi and gir1.2-gnomedesktop-3.0"
        exit 77
    fi
    export NIFVIEW_IN_NAMESPACE=1
    exec unshare -m --propagation private "$0" "$@"
fi

# The folders the run reads from: the script's own, and the build tree, the source or the package.
case "${1:-}" in
files) inputs=("$here" "$(realpath "$2")" "$(realpath "$3")") ;;
package) inputs=("$here" "$(dirname "$(realpath "$2")")" ${3:+"$(dirname "$(realpath "$3")")"}) ;;
*) inputs=() ;;
esac

# Everything the run writes goes to a tmpfs over /tmp that ends with the namespace. A checkout
# under /tmp would vanish beneath it: the folders read from there are bound back at their own
# paths, reached through a handle on the /tmp that the tmpfs covers (taken as it is: spelled
# out, the handle's path would name the new /tmp).
# Outer folders first, so one that holds another is bound before it.
mapfile -t inputs < <(printf '%s\n' "${inputs[@]}" | awk '{ print length($0) " " $0 }' |
    sort -n | cut -d' ' -f2-)
exec 3</tmp
mount -t tmpfs tmpfs /tmp
for input in "${inputs[@]}"; do
    case "$input" in
    /tmp/*)
        if [ ! -e "$input" ]; then
            mkdir -p "$input"
            mount --no-canonicalize --bind "/proc/$$/fd/3/${input#/tmp/}" "$input"
        fi
        ;;
    esac
done
exec 3<&-
scratch=/tmp/nifview-desktop
# Inside the namespace: the user's folders of the test run, so no thumbnail or setting of the
# real user is read or written.
export HOME="$scratch/home" XDG_CACHE_HOME="$scratch/home/.cache"
export XDG_DATA_HOME="$scratch/home/.local/share" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
unset DISPLAY WAYLAND_DISPLAY

overlay() {
    mkdir -p "$scratch/overlay$1/upper" "$scratch/overlay$1/work"
    mount -t overlay overlay \
        -o "lowerdir=$1,upperdir=$scratch/overlay$1/upper,workdir=$scratch/overlay$1/work" "$1"
}

case "$1" in
files)
    build="$2" source="$3"
    mount -t tmpfs tmpfs /usr/local
    install -D -m 755 "$build/tools/nifthumb/nifthumb" /usr/local/bin/nifthumb
    install -D -m 644 "$source/packaging/nifview.thumbnailer" \
        /usr/local/share/thumbnailers/nifview.thumbnailer
    install -D -m 644 "$source/packaging/nifview-mime.xml" /usr/local/share/mime/packages/nifview.xml
    update-mime-database /usr/local/share/mime
    "$build/tests/desktop/make_factory_models" "$scratch/models"
    export XDG_DATA_DIRS=/usr/local/share:/usr/share PATH=/usr/local/bin:/usr/bin:/bin
    failed=0
    /usr/bin/python3 "$here/thumbnail_factory.py" "$build/viewer/data/samples" "$scratch/work" \
        "$scratch/models" || failed=1
    window=()
    [ -x "$build/viewer/nifview" ] && window=("$build/viewer/nifview")
    /usr/bin/python3 "$here/shared_cache.py" /usr/local/bin/nifthumb "$build/viewer/data/samples" \
        "$scratch/cache/work" "${window[@]}" || failed=1
    exit $failed
    ;;
package)
    deb="$(realpath "$2")"
    models=()
    if [ -n "${3:-}" ]; then
        "$3" "$scratch/models"
        models=("$scratch/models")
    fi
    for folder in /usr /etc /var; do overlay "$folder"; done
    export DEBIAN_FRONTEND=noninteractive XDG_DATA_DIRS=/usr/share PATH=/usr/bin:/bin:/usr/sbin:/sbin
    # Installed as on a user's machine; what it needs is present already.
    apt-get install -y -q "$deb" >"$scratch/apt.log" 2>&1 ||
        { cat "$scratch/apt.log"; exit 1; }
    grep -E "^Setting up nifview|Processing triggers for (shared-mime-info|desktop-file-utils|hicolor)" \
        "$scratch/apt.log"
    failed=0
    desktop-file-validate /usr/share/applications/nifview.desktop || failed=1
    # The triggers brought the caches up to date: the MIME database knows the types, the desktop
    # database lists nifview for them, the icon cache holds the icon.
    grep -q "model/x-nif" /usr/share/mime/types || { echo "MIME database not updated"; failed=1; }
    grep -q "^model/x-nif=.*nifview.desktop" /usr/share/applications/mimeinfo.cache ||
        { echo "desktop database not updated"; failed=1; }
    grep -q nifview /usr/share/icons/hicolor/icon-theme.cache ||
        { echo "icon cache not updated"; failed=1; }
    samples=/usr/share/nifview/samples
    for sample in town01.npk house.nif; do
        gio info -a standard::content-type "$samples/$sample" | grep content-type
    done
    [ -x /usr/bin/nifview ] && [ -x /usr/bin/nifdump ] && [ -x /usr/bin/nif2gltf ] || failed=1
    /usr/bin/python3 "$here/thumbnail_factory.py" "$samples" "$scratch/work" "${models[@]}" ||
        failed=1
    /usr/bin/python3 "$here/shared_cache.py" /usr/bin/nifthumb "$samples" "$scratch/cache/work" \
        /usr/bin/nifview || failed=1
    exit $failed
    ;;
*)
    echo "Usage: run_in_namespace.sh files BUILD_DIR SOURCE_DIR | package DEB [MAKE_FACTORY_MODELS]" >&2
    exit 2
    ;;
esac
