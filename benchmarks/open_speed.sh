#!/usr/bin/env bash
# Times opening big generated models against reading their bytes into fresh memory (fopen and
# fread into one malloc'ed block), paired and repeated, and prints the median ratios:
#   nifdump on the plain block-heavy model (41,001 blocks, about 31 MB)       target <= 2.0
#   nifdump on the plain mesh-heavy model (16 meshes of 65,535 vertices)      target <= 1.2
#   nifdump on the block-heavy model inside an archive                        for comparison
# With --viewer, also the viewer's screenshot run on the block-heavy archive against the same run
# with no model (target <= 1.8), under the caller's display, for instance:
#   xvfb-run -a -s "-screen 0 1280x1024x24" benchmarks/open_speed.sh --viewer
#
# Usage: benchmarks/open_speed.sh [--build DIR] [--rounds N] [--viewer]
# DIR (default: build) must hold the targets nifdump and open_speed_tool, and nifview for
# --viewer. The machine is shared: quote the ratios, not the times.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
rounds=5
viewer=0
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --viewer) viewer=1; shift ;;
    *) echo "Usage: $0 [--build DIR] [--rounds N] [--viewer]" >&2; exit 2 ;;
    esac
done

tool=$build/benchmarks/open_speed_tool
nifdump=$build/tools/nifdump/nifdump
nifview=$build/viewer/nifview
for program in "$tool" "$nifdump"; do
    [ -x "$program" ] || { echo "$program is missing: build it first" >&2; exit 1; }
done
if [ $viewer = 1 ]; then
    [ -x "$nifview" ] || { echo "$nifview is missing: build it first" >&2; exit 1; }
    [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] ||
        { echo "--viewer needs a display: run under xvfb-run" >&2; exit 1; }
fi

models=$(mktemp -d "${TMPDIR:-/tmp}/open-speed-XXXXXX")
trap 'rm -rf "$models"' EXIT
"$tool" write "$models"

"$tool" compare "$rounds" 2.0 "nifdump block-heavy.nif" \
    -- "$nifdump" "$models/block-heavy.nif" -- "$tool" read "$models/block-heavy.nif"
"$tool" compare "$rounds" 1.2 "nifdump mesh-heavy.nif" \
    -- "$nifdump" "$models/mesh-heavy.nif" -- "$tool" read "$models/mesh-heavy.nif"
"$tool" compare "$rounds" - "nifdump block-heavy.npk" \
    -- "$nifdump" "$models/block-heavy.npk" -- "$tool" read "$models/block-heavy.nif"
if [ $viewer = 1 ]; then
    "$tool" compare "$rounds" 1.8 "nifview screenshot block-heavy.npk" \
        -- "$nifview" --screenshot "$models/model.png" "$models/block-heavy.npk" \
        -- "$nifview" --screenshot "$models/empty.png"
fi
