#!/usr/bin/env bash
# A model whose file name holds a byte that is not UTF-8 (Latin-1 E4, as names from older systems
# carry), opened the four ways a user opens a model: from the command line, by Ctrl+Page Down,
# from the path box after Enter, and from the recent list after a restart. The real program on a
# desktop of the test's own, real key and pointer events from xdotool.
# Usage: latin1_names_test.sh NIFVIEW MAKE_COLLECTION
set -euo pipefail
nifview=${1:?usage: latin1_names_test.sh NIFVIEW MAKE_COLLECTION}
make_collection=${2:?usage: latin1_names_test.sh NIFVIEW MAKE_COLLECTION}
# shellcheck source=desktop_session.sh
source "$(dirname "$0")/desktop_session.sh"

"$make_collection" "$work" # only for its models
data=$work/latin1
mkdir -p "$data"
latin1=$data/$(printf 'h\xe4us.nif')
cp "$work/town2.nif" "$latin1"
cp "$work/town10.nif" "$data/a.nif"
# The caption shows the byte as the character it stands for in Latin-1.
shown=$(printf 'h\xc3\xa4us.nif')

# Clicks into the path box (its place in the window as designed) and presses the keys there.
in_path_box() {
    xdotool mousemove --window "$window" 250 14 click 1
    sleep 0.3
    xdotool key --clearmodifiers "$@"
}

echo "--- From the command line"
start_viewer "$latin1"
wait_window "h.*us\\.nif - Form1"
[ "$(caption)" = "$shown - Form1" ] || fail "caption '$(caption)'"

echo "--- By Ctrl+Page Down, from the folder's other model"
key_then_caption ctrl+Next "a.nif (1/2) - Form1"
key_then_caption ctrl+Next "$shown (2/2) - Form1"

echo "--- From the path box after Enter (the path stepped to is in it)"
in_path_box End Return
for _ in $(seq 100); do [ "$(caption)" = "$shown - Form1" ] && break; sleep 0.1; done
[ "$(caption)" = "$shown - Form1" ] || fail "after Enter the caption is '$(caption)'"
xdotool key --clearmodifiers ctrl+q
wait_exit
python3 - "$settings" "$latin1" <<'PY' || fail "the settings do not keep the name's bytes"
import json, os, sys
recent = json.load(open(sys.argv[1]))["recentFiles"][0]
assert isinstance(recent, dict), recent
import base64
assert base64.b64decode(recent["bytes"]) == os.fsencode(sys.argv[2]), recent
PY

echo "--- From the recent list after a restart"
start_viewer
wait_window 'Form1'
in_path_box alt+Down
sleep 0.5
xdotool key --clearmodifiers Home Return
for _ in $(seq 100); do [ "$(caption)" = "$shown - Form1" ] && break; sleep 0.1; done
[ "$(caption)" = "$shown - Form1" ] || fail "from the recent list the caption is '$(caption)'"
xdotool key --clearmodifiers ctrl+q
wait_exit
echo "PASSED"
