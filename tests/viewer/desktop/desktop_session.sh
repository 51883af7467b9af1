# Sourced by the desktop tests: an X server (Xvfb) and a window manager (openbox) of the test's
# own, a home and a config folder of its own, and the helpers that start the real program and
# find its window by caption. Exits 77 (skipped) where those programs are missing. Sets work
# (a folder removed on exit), settings (the viewer's settings file) and DISPLAY.
for tool in Xvfb openbox xdotool python3; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/nifview-desktop.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }; done
    exit 1
}

# Nothing of the user's: a home and a config folder of this run's own.
export HOME=$work/home XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb
unset NIFVIEW_NO_SETTINGS WAYLAND_DISPLAY
mkdir -p "$HOME" "$work/runtime"
chmod 0700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
settings=$XDG_CONFIG_HOME/nifview/nifview.json

# An X server of its own: the display number comes back on a pipe, so parallel runs never race
# for one.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.log" &
pids+=($!)
read -r -t 30 number <"$work/displayfd" || fail "Xvfb did not start"
export DISPLAY=:$number
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xdotool get_num_desktops >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool get_num_desktops >/dev/null 2>&1 || fail "openbox did not start"

viewer_pid=
start_viewer() { # arguments for nifview
    "$nifview" "$@" >"$work/nifview.log" 2>&1 &
    viewer_pid=$!
    pids+=("$viewer_pid")
}
# The window whose caption matches $1 (waits up to 20 s or so), activated for the keys.
window=
wait_window() {
    # A search walks the window tree, and fails when a window goes while it does (the previous
    # run's, or one of Qt's short-lived ones): it is tried again until the deadline.
    window=
    for _ in $(seq 40); do
        window=$(timeout 5 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null |
            head -n1) || true
        [ -n "$window" ] && break
        sleep 0.5
    done
    [ -n "$window" ] || fail "no window captioned '$1'"
    xdotool windowactivate --sync "$window" || true
    for _ in $(seq 50); do
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && return
        sleep 0.1
    done
    fail "the window '$1' did not get the focus"
}
caption() { xdotool getwindowname "$window"; }
# Presses the keys and waits up to 10 s for the caption to become $2.
key_then_caption() {
    xdotool key --clearmodifiers "$1"
    for _ in $(seq 100); do
        [ "$(caption)" = "$2" ] && return
        sleep 0.1
    done
    fail "after $1 the caption is '$(caption)', not '$2'"
}
wait_exit() {
    for _ in $(seq 100); do
        kill -0 "$viewer_pid" 2>/dev/null || { wait "$viewer_pid" || fail "nifview failed"; return; }
        sleep 0.1
    done
    fail "nifview did not close"
}
# The GL view: the top-level window's native child, named after the program.
view=
find_view() {
    view=$(xwininfo -children -id "$window" | sed -n 's/^ *\(0x[0-9a-f]*\) "nifview".*/\1/p' |
        head -n1)
    [ -n "$view" ] || fail "the window has no GL view"
}
view_area() {
    xwininfo -id "$view" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w * h}'
}
geometry() { xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' '; }
