#!/usr/bin/env bash
# Times how the viewer answers input while a heavy selection (20,000 shapes) is drawn: the real
# program in an X server (Xvfb, software GL) under a window manager (openbox) of its own, real
# input events from xdotool. A frame probe loaded with LD_PRELOAD logs every swap with a hash of
# its picture, so the same run measures any build of the viewer, older ones included:
#   the time from a wheel notch to the first frame that shows it (median and worst),
#   the frames drawn after 5 notches given during one frame, and while nothing moves,
#   the time the tree takes to scroll, and the path box to show typed keys, during a heavy frame.
# The floor is the time of one heavy frame; each figure is quoted with its ratio to it.
#
# Usage: benchmarks/input_latency.sh [--build DIR] [--nifview PROGRAM] [--rounds N]
# DIR (default: build) must hold input_latency_tool and frame_probe; PROGRAM (default:
# DIR/viewer/nifview) is the viewer measured.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
nifview=
rounds=6
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --nifview) nifview=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "Usage: $0 [--build DIR] [--nifview PROGRAM] [--rounds N]" >&2; exit 2 ;;
    esac
done
nifview=${nifview:-$build/viewer/nifview}
latency_tool=$build/benchmarks/input_latency_tool
probe=$build/benchmarks/libframe_probe.so
for program in "$latency_tool" "$probe" "$nifview"; do
    [ -e "$program" ] || { echo "$program is missing: build it first" >&2; exit 1; }
done
probe=$(realpath "$probe")

# The desktop tests' own session: an X server, openbox, a home and a config folder of this run's
# own, all gone on exit.
source tests/viewer/desktop/desktop_session.sh
export LIBGL_ALWAYS_SOFTWARE=1

"$latency_tool" write "$work"
# Older builds keep no settings and know no --no-settings.
options=()
"$nifview" --help 2>/dev/null | grep -q -- --no-settings && options=(--no-settings)
NIFVIEW_FRAME_PROBE=$work/frames.log LD_PRELOAD=$probe \
    "$nifview" "${options[@]}" "$work/heavy.nif" >"$work/nifview.log" 2>&1 &
pids+=($!)
window=
for _ in $(seq 120); do
    window=$(timeout 5 xdotool search --onlyvisible --name '^heavy\.nif' 2>/dev/null | head -n1) ||
        true
    [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$window" ] || { echo "no viewer window" >&2; cat "$work/nifview.log" >&2; exit 1; }
xdotool windowactivate --sync "$window" || true
sleep 1
echo "viewer: $nifview"
"$latency_tool" measure "$window" "$work/frames.log" "$rounds"
