#!/usr/bin/env bash
# The viewer on a desktop: its own X server (Xvfb) and window manager (openbox), the real
# program started as a user starts it, real key events from xdotool, and the window's caption and
# geometry read back from the X server. Covers stepping through a folder with Ctrl+Page Down /
# Ctrl+Page Up, closing with Ctrl+Q / Ctrl+W, and the settings kept between runs.
# Usage: collection_test.sh NIFVIEW MAKE_COLLECTION
set -euo pipefail
nifview=${1:?usage: collection_test.sh NIFVIEW MAKE_COLLECTION}
make_collection=${2:?usage: collection_test.sh NIFVIEW MAKE_COLLECTION}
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

data=$work/models
mkdir -p "$data"
"$make_collection" "$data"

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
geometry() { xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' '; }
recent_files() {
    python3 -c 'import json, sys; print("\n".join(json.load(open(sys.argv[1]))["recentFiles"]))' \
        "$settings"
}

echo "--- Ctrl+Page Down / Ctrl+Page Up step through the folder, broken.nif skipped"
start_viewer "$data/town01.npk"
wait_window 'town01\.npk - Form1'
key_then_caption ctrl+Next "town2.nif (3/4) - Form1"
key_then_caption ctrl+Next "town10.nif (4/4) - Form1"
key_then_caption ctrl+Next "town01.npk (2/4) - Form1"
key_then_caption ctrl+Prior "town10.nif (4/4) - Form1"
key_then_caption ctrl+Prior "town2.nif (3/4) - Form1"
key_then_caption F5 "town2.nif (3/4) - Form1"
# The two models loaded last: town01.npk, then town2.nif. A place and size of the user's own.
key_then_caption ctrl+Prior "town01.npk (2/4) - Form1"
key_then_caption ctrl+Next "town2.nif (3/4) - Form1"
xdotool windowsize --sync "$window" 900 640
xdotool windowmove --sync "$window" 150 130
sleep 0.5
placed=$(geometry)
xdotool key --clearmodifiers ctrl+q
wait_exit
[ -f "$settings" ] || fail "no settings written at $settings"
expected=$(printf '%s\n' "$data/town2.nif" "$data/town01.npk")
[ "$(recent_files | head -n2)" = "$expected" ] || fail "recent files: $(recent_files)"

echo "--- Started again: the same place and size"
start_viewer
wait_window 'Form1'
[ "$(geometry)" = "$placed" ] || fail "placed at '$(geometry)', not '$placed'"
xdotool key --clearmodifiers ctrl+w
wait_exit

echo "--- --no-settings: the designed window, and nothing written"
before=$(sha256sum "$settings")
start_viewer --no-settings "$data/town2.nif"
wait_window 'town2\.nif - Form1'
case "$(geometry)" in *"WIDTH=780 HEIGHT=554 "*) ;; *) fail "not the designed size: $(geometry)" ;; esac
key_then_caption ctrl+Next "town10.nif (4/4) - Form1"
xdotool key --clearmodifiers ctrl+q
wait_exit
[ "$(sha256sum "$settings")" = "$before" ] || fail "--no-settings changed the settings"
rm -rf "$XDG_CONFIG_HOME"
start_viewer --no-settings
wait_window 'Form1'
xdotool key --clearmodifiers ctrl+q
wait_exit
[ ! -e "$XDG_CONFIG_HOME" ] || fail "--no-settings wrote $(find "$XDG_CONFIG_HOME")"

echo "--- A settings file of random bytes: the window starts as designed; rewritten on exit"
mkdir -p "$(dirname "$settings")"
head -c 4096 /dev/urandom >"$settings"
start_viewer
wait_window 'Form1'
case "$(geometry)" in *"WIDTH=780 HEIGHT=554 "*) ;; *) fail "not the designed size: $(geometry)" ;; esac
xdotool key --clearmodifiers ctrl+q
wait_exit
python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["format"] == "nifview settings 1"' \
    "$settings" || fail "the settings file was not written anew"
echo "PASSED"
