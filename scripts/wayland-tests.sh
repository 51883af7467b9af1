#!/usr/bin/env bash
# Runs the tests that need a display (ctest label "display") under Wayland: starts a headless
# weston of its own, runs them there with QT_QPA_PLATFORM=wayland, and stops it again.
# Usage: scripts/wayland-tests.sh BUILD_DIR [more ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/wayland-tests.sh BUILD_DIR [ctest arguments]}
shift

# Wayland sockets live in XDG_RUNTIME_DIR, which must belong to the user and be private (0700).
runtime=$(mktemp -d "${TMPDIR:-/tmp}/nifview-wayland.XXXXXX")
chmod 0700 "$runtime"
socket=wayland-nifview
weston_pid=
stop_weston() {
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null || true
        wait "$weston_pid" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap stop_weston EXIT
trap 'exit 130' INT TERM

# Headless: no screen, no input devices, no GPU. The pixman renderer composites for real, so
# that what a window shows can be read back; --debug lends weston's screenshooter to clients,
# which the GL tests use to see a frame on screen. Never idle, so the output stays on.
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --debug \
    --width=1280 --height=1024 --idle-time=0 --socket="$socket" \
    --log="$runtime/weston.log" &
weston_pid=$!
for _ in $(seq 300); do
    [ -S "$runtime/$socket" ] && break
    if ! kill -0 "$weston_pid" 2>/dev/null; then
        echo "weston did not start:" >&2
        cat "$runtime/weston.log" >&2 || true
        exit 1
    fi
    sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
    echo "weston's socket did not appear in 30 s:" >&2
    cat "$runtime/weston.log" >&2 || true
    exit 1
fi

# No X display, so nothing can reach the X server by way of a fallback. A headless weston has
# no seat: Qt's Wayland input method dereferences the missing keyboard when a text box loses the
# focus, so none is loaded. And since no keyboard means no window ever becomes active, the
# tests that need an active window are left to the X11 run. Qt counts a window hidden when the
# compositor has not answered its last frame within 100 ms, which a weston sharing a busy
# machine with the tests may not: the tests that count paints would miss some, so it waits
# longer here.
needs_active_window='HomeShortcutWorksWhileATextBoxHasTheFocus|KeypadHomeResetsTheCameraFromATextBox'
needs_active_window+='|FFramesTheSelectionWhileTheViewHasTheFocus'
needs_active_window+='|CtrlPageKeysStepModelsAndPageKeysAloneStillMoveTheCamera'
status=0
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
    QT_IM_MODULE=none QT_WAYLAND_FRAME_CALLBACK_TIMEOUT=2000 \
    ctest --test-dir "$build" -L '^display$' -E "^T(Form|Collection)Test\.($needs_active_window)\$" \
    "$@" || status=$?
if ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "weston ended during the tests:" >&2
    cat "$runtime/weston.log" >&2 || true
    status=1
fi
exit "$status"
