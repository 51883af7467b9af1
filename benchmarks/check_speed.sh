#!/usr/bin/env bash
# Times the two programs that work without a window against their floors, paired and repeated,
# and prints the median ratios:
#   nifdump --check over COUNT small generated models (a few damaged) against cat of all their
#   bytes to /dev/null, both walking the folder                                target <= 2.0
#   nifthumb -s 256 of each bundled sample against nifview --screenshot of it  target <= 1.0
# The thumbnails need nifview's display for the floor: run under xvfb-run, for instance
#   xvfb-run -a -s "-screen 0 1280x1024x24" benchmarks/check_speed.sh
#
# Usage: benchmarks/check_speed.sh [--build DIR] [--rounds N] [--count N] [--no-thumbs]
# DIR (default: build) must hold nifdump, nifthumb, nifview, open_speed_tool and
# check_models_tool. The machine is shared: quote the ratios, not the times.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
rounds=5
count=10000
thumbs=1
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --no-thumbs) thumbs=0; shift ;;
    *) echo "Usage: $0 [--build DIR] [--rounds N] [--count N] [--no-thumbs]" >&2; exit 2 ;;
    esac
done

tool=$build/benchmarks/open_speed_tool
maker=$build/benchmarks/check_models_tool
nifdump=$build/tools/nifdump/nifdump
nifthumb=$build/tools/nifthumb/nifthumb
nifview=$build/viewer/nifview
samples=$build/viewer/data/samples
for program in "$tool" "$maker" "$nifdump"; do
    [ -x "$program" ] || { echo "$program is missing: build it first" >&2; exit 1; }
done
if [ $thumbs = 1 ]; then
    for program in "$nifthumb" "$nifview"; do
        [ -x "$program" ] || { echo "$program is missing: build it first" >&2; exit 1; }
    done
    [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] ||
        { echo "the thumbnails' floor needs a display: run under xvfb-run" >&2; exit 1; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/check-speed-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$maker" "$work/models" "$count"
echo "$count models, $(du -sh "$work/models" | cut -f1) in $(find "$work/models" -type d | wc -l) folders"

# The damaged models make the check's exit status 1; only 2 and above are failures here.
line=$("$tool" compare "$rounds" 2.0 "nifdump --check ($count models)" \
    -- sh -c '"$0" --check "$1" >/dev/null; [ $? -le 1 ]' "$nifdump" "$work/models" \
    -- sh -c 'find "$0" -type f -print0 | xargs -0 cat >/dev/null' "$work/models")
echo "$line"
ms=$(echo "$line" | sed -E 's/.* ([0-9.]+) ms  floor.*/\1/')
awk -v n="$count" -v ms="$ms" 'BEGIN { printf "  %.0f models per second\n", n / (ms / 1000) }'

if [ $thumbs = 1 ]; then
    for sample in town01.npk town02.npk town03.npk house.nif; do
        "$tool" compare "$rounds" 1.0 "nifthumb -s 256 $sample" \
            -- "$nifthumb" -s 256 "$samples/$sample" "$work/thumb.png" \
            -- "$nifview" --screenshot "$work/screen.png" --frame "$samples/$sample"
    done
fi
