#!/usr/bin/env bash
# The wheel on a desktop: the real program under its own X server and window manager, real wheel
# clicks from xdotool, and the view's pixels read back from the X server. After F frames town 1,
# 200 notches towards it never fly through the ground: the view still shows the town, not the
# empty background.
# Usage: wheel_dolly_test.sh NIFVIEW COUNT_WINDOW_PIXELS
set -euo pipefail
usage="usage: wheel_dolly_test.sh NIFVIEW COUNT_WINDOW_PIXELS"
nifview=${1:?$usage}
count_window_pixels=${2:?$usage}
# shellcheck source=desktop_session.sh
source "$(dirname "$0")/desktop_session.sh"

background=333366
# Percent of the view that shows the background, once the view has settled (the same count
# twice in a row, up to 10 s).
background_share() {
    local last=-1 count
    for _ in $(seq 50); do
        sleep 0.2
        count=$("$count_window_pixels" "$view" "$background") || fail "cannot read the view"
        [ "$count" = "$last" ] && break
        last=$count
    done
    echo $((count * 100 / $(view_area)))
}

start_viewer --number 1
wait_window 'town01\.npk - Form1'
find_view
eval "$(xdotool getwindowgeometry --shell "$view")"
# A click gives the view the keys; F frames the town.
xdotool mousemove --window "$view" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
xdotool key --clearmodifiers f
framed=$(background_share)
[ "$framed" -lt 50 ] || fail "after F, $framed% of the view is background"
for _ in $(seq 4); do
    xdotool click --repeat 50 --delay 5 4
done
close=$(background_share)
[ "$close" -lt 50 ] || fail "after 200 notches towards the town, $close% of the view is background"
xdotool key --clearmodifiers ctrl+q
wait_exit
echo "PASSED"
