#!/usr/bin/env bash
# Times the viewer, a real program under its own X server and window manager, opening a model
# whose MISSING textures no root holds while its settings keep COUNT empty texture folders:
# from the start to the model drawn in the window, then from Ctrl+Q to the program's end. The
# floors, in the same run: the same start with no folder kept, and listing the COUNT folders
# once (find). Targets: the model drawn within 5 s, Ctrl+Q answered within 1 s, and the kept
# folders' share of the start at most a few times the listing.
#
# Usage: benchmarks/kept_roots_window.sh [--build DIR] [--count N] [--missing N]
# DIR (default: build) must hold nifview, texture_roots_speed_tool and count_window_pixels.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
count=100000
missing=53
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --missing) missing=$2; shift 2 ;;
    *) echo "Usage: $0 [--build DIR] [--count N] [--missing N]" >&2; exit 2 ;;
    esac
done
nifview=$(realpath "$build/viewer/nifview")
maker=$(realpath "$build/benchmarks/texture_roots_speed_tool")
count_window_pixels=$(realpath "$build/tests/viewer/desktop/count_window_pixels")
for program in "$nifview" "$maker" "$count_window_pixels"; do
    [ -x "$program" ] || { echo "$program is missing: build it first" >&2; exit 1; }
done
# shellcheck source=../tests/viewer/desktop/desktop_session.sh
source tests/viewer/desktop/desktop_session.sh

data=$work/data
mkdir -p "$data"
"$maker" kept "$data" "$count" "$missing"
model=$data/model/missing.nif
background=333366
now() { date +%s.%N; }
seconds() { python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.3f}')" "$1" "$2"; }

# Starts the viewer and prints the seconds until the square shows (its background around it).
time_to_model() {
    local start drawn
    start=$(now)
    start_viewer "$model"
    wait_window 'missing\.nif - Form1'
    for _ in $(seq 600); do
        [ "$("$count_window_pixels" "$window" "$background")" -ge 20000 ] && break
        sleep 0.05
    done
    [ "$("$count_window_pixels" "$window" "$background")" -ge 20000 ] || fail "no model drawn"
    drawn=$(now)
    seconds "$start" "$drawn"
}
# Presses Ctrl+Q and prints the seconds until the program has ended.
time_to_quit() {
    local start
    start=$(now)
    xdotool key --clearmodifiers ctrl+q
    for _ in $(seq 600); do
        kill -0 "$viewer_pid" 2>/dev/null || break
        sleep 0.01
    done
    kill -0 "$viewer_pid" 2>/dev/null && fail "nifview did not close"
    seconds "$start" "$(now)"
}

start=$(now)
find "$data/kept" -mindepth 1 -maxdepth 2 | wc -l >/dev/null
listing=$(seconds "$start" "$(now)")

mkdir -p "$(dirname "$settings")"
echo '{"format": "nifview settings 1", "textureRoots": []}' >"$settings"
floor=$(time_to_model)
floorQuit=$(time_to_quit)
cp "$data/config/nifview/nifview.json" "$settings"
shown=$(time_to_model)
quit=$(time_to_quit)
python3 - "$count" "$missing" "$listing" "$floor" "$floorQuit" "$shown" "$quit" <<'PY'
import sys
count, missing = sys.argv[1], sys.argv[2]
listing, floor, floor_quit, shown, quit = map(float, sys.argv[3:])
print(f"{count} kept empty folders, a model missing {missing} textures")
print(f"  model shown: {shown:.2f} s (target 5 s); with no folder kept {floor:.2f} s")
print(f"  Ctrl+Q to exit: {quit:.2f} s (target 1 s); with no folder kept {floor_quit:.2f} s")
print(f"  listing the folders once (find): {listing:.2f} s; the kept folders' share of the "
      f"start: {max(shown - floor, 0):.2f} s, ratio {max(shown - floor, 0) / listing:.2f}")
PY
