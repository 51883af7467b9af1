#!/usr/bin/env bash
# The viewer on a desktop: its own X server (Xvfb) and window manager (openbox), the real
# program started as a user starts it, real key events from xdotool, and the window's caption and
# geometry read back from the X server. Covers stepping through a folder with Ctrl+Page Down /
# Ctrl+Page Up, closing with Ctrl+Q / Ctrl+W, and the settings kept between runs.
# Usage: collection_test.sh NIFVIEW MAKE_COLLECTION
set -euo pipefail
nifview=${1:?usage: collection_test.sh NIFVIEW MAKE_COLLECTION}
make_collection=${2:?usage: collection_test.sh NIFVIEW MAKE_COLLECTION}
# shellcheck source=desktop_session.sh
source "$(dirname "$0")/desktop_session.sh"

data=$work/models
mkdir -p "$data"
"$make_collection" "$data"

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
