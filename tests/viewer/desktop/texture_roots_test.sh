#!/usr/bin/env bash
# The texture roots kept in the viewer's settings, on a desktop: the real program under its own X
# server and window manager, a settings file written by the test, and the window's pixels read
# back from the X server. A model's texture that lives only in a folder outside every root the
# model knows is drawn once the settings list that folder, not before; the list survives the run,
# and --no-settings neither uses nor writes it.
# Usage: texture_roots_test.sh NIFVIEW MAKE_TEXTURE_ROOTS COUNT_WINDOW_PIXELS
set -euo pipefail
usage="usage: texture_roots_test.sh NIFVIEW MAKE_TEXTURE_ROOTS COUNT_WINDOW_PIXELS"
nifview=${1:?$usage}
make_texture_roots=${2:?$usage}
count_window_pixels=${3:?$usage}
# shellcheck source=desktop_session.sh
source "$(dirname "$0")/desktop_session.sh"

data=$work/data
mkdir -p "$data"
"$make_texture_roots" "$data"
model=$data/models/square.nif
# The square's texture as DXT1 keeps it (RGB565 of 255, 128, 0), and the view's background.
orange=ff8200
background=333366

# The pixels of the window near the colour $1, once at least $2 of them show (up to 10 s).
pixels() {
    local count=0
    for _ in $(seq 50); do
        count=$("$count_window_pixels" "$window" "$1") || fail "cannot read the window"
        [ "$count" -ge "$2" ] && break
        sleep 0.2
    done
    echo "$count"
}
# The view drew the square: its background shows around it (the square fills a good part of the
# 519 x 413 view, the background the rest).
drawn() { [ "$(pixels "$background" 20000)" -ge 20000 ] || fail "the view shows nothing"; }
stored_roots() {
    python3 -c 'import json, sys; print("\n".join(json.load(open(sys.argv[1]))["textureRoots"]))' \
        "$settings"
}

echo "--- No roots kept: the square is drawn without its texture"
start_viewer "$model"
wait_window 'square\.nif - Form1'
drawn
untextured=$(pixels "$orange" 0)
[ "$untextured" -eq 0 ] || fail "$untextured orange pixels before any root was kept"
xdotool key --clearmodifiers ctrl+q
wait_exit

echo "--- The settings keep the folder: the square is orange"
mkdir -p "$(dirname "$settings")"
python3 -c 'import json, sys
json.dump({"format": "nifview settings 1", "textureRoots": [sys.argv[2], sys.argv[3]]},
          open(sys.argv[1], "w"))' "$settings" "$data/gone" "$data/elsewhere"
start_viewer "$model"
wait_window 'square\.nif - Form1'
drawn
textured=$(pixels "$orange" 20000)
[ "$textured" -ge 20000 ] || fail "only $textured orange pixels with the folder kept"
xdotool key --clearmodifiers ctrl+w
wait_exit
expected=$(printf '%s\n' "$data/gone" "$data/elsewhere")
[ "$(stored_roots)" = "$expected" ] || fail "the roots written on exit: $(stored_roots)"

echo "--- --no-settings: the kept folder is not used, and nothing is written"
before=$(sha256sum "$settings")
start_viewer --no-settings "$model"
wait_window 'square\.nif - Form1'
drawn
[ "$(pixels "$orange" 0)" -eq 0 ] || fail "--no-settings used the kept roots"
xdotool key --clearmodifiers ctrl+q
wait_exit
[ "$(sha256sum "$settings")" = "$before" ] || fail "--no-settings changed the settings"

echo "--- Given with --textures as well: found once, still orange"
start_viewer --textures "$data/elsewhere" "$model"
wait_window 'square\.nif - Form1'
[ "$(pixels "$orange" 20000)" -ge 20000 ] || fail "not orange with the folder given twice"
xdotool key --clearmodifiers ctrl+q
wait_exit
echo "PASSED"
