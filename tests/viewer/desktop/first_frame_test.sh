#!/usr/bin/env bash
# The first picture a user sees: the real program started as run.sh starts it, under its own X
# server and window manager, and the GL view's pixels read back from the X server with nothing
# typed or clicked. The whole view is drawn, not a corner of it with a black band around: once with
# no settings, once with a window of another size restored from the settings.
# Usage: first_frame_test.sh NIFVIEW COUNT_WINDOW_PIXELS
set -euo pipefail
usage="usage: first_frame_test.sh NIFVIEW COUNT_WINDOW_PIXELS"
nifview=${1:?$usage}
count_window_pixels=${2:?$usage}
# shellcheck source=desktop_session.sh
source "$(dirname "$0")/desktop_session.sh"

# Pure black is no colour of the town nor the view's background: only a part of the view that no
# frame has drawn into shows it. A frame drawn in parts may still be on its way, so the view is
# read again for a few seconds; a view left half drawn stays so, since nothing asks for another.
undrawn_share() { # percent of the view that shows black, once it is at most 1 (up to 10 s)
    local black=0 area
    area=$(view_area)
    [ "$area" -gt 10000 ] || fail "the GL view is only $area pixels"
    for _ in $(seq 50); do
        black=$("$count_window_pixels" "$view" 000000) || fail "cannot read the view"
        [ $((black * 100)) -le "$area" ] && break
        sleep 0.2
    done
    echo $((black * 100 / area))
}
expect_whole_view() {
    find_view
    local share
    share=$(undrawn_share)
    [ "$share" -le 1 ] || fail "$1: $share% of the $(view_area)-pixel view is not drawn"
}

echo "--- No settings: the town fills the view"
start_viewer --number 1
wait_window 'town01\.npk - Form1'
expect_whole_view "at the first start"
xdotool windowsize --sync "$window" 1000 700
expect_whole_view "after a resize to 1000 x 700"
xdotool key --clearmodifiers ctrl+q
wait_exit

echo "--- The 1000 x 700 window restored from the settings: the town fills the larger view"
start_viewer --number 1
wait_window 'town01\.npk - Form1'
size=$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=' | tr '\n' ' ')
[ "$size" = "WIDTH=1000 HEIGHT=700 " ] || fail "the window was not restored at 1000 x 700: $size"
expect_whole_view "in the restored window"
xdotool key --clearmodifiers ctrl+q
wait_exit
echo "PASSED"
