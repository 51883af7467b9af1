#!/usr/bin/env bash
# Times nif2gltf exporting the generated block-heavy model (41,001 blocks, about 31 MB: 20,000
# meshes under 1,000 group nodes) against nifdump reading and printing the same model, paired and
# repeated in one run, and prints the median ratios of the time and of the peak resident size
# (target <= 3.0 each). Both the binary and the JSON form are measured.
#
# Usage: benchmarks/export_speed.sh [--build DIR] [--rounds N]
# DIR (default: build) must hold the targets nifdump, nif2gltf and open_speed_tool. The machine is
# shared: quote the ratios, not the times.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
rounds=5
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "Usage: $0 [--build DIR] [--rounds N]" >&2; exit 2 ;;
    esac
done

tool=$build/benchmarks/open_speed_tool
nifdump=$build/tools/nifdump/nifdump
nif2gltf=$build/tools/nif2gltf/nif2gltf
for program in "$tool" "$nifdump" "$nif2gltf"; do
    [ -x "$program" ] || { echo "$program is missing: build it first" >&2; exit 1; }
done

models=$(mktemp -d "${TMPDIR:-/tmp}/export-speed-XXXXXX")
trap 'rm -rf "$models"' EXIT
"$tool" write "$models"

"$tool" compare "$rounds" 3.0/3.0 "nif2gltf block-heavy.nif (.glb)" \
    -- "$nif2gltf" --all "$models/block-heavy.nif" "$models/out.glb" \
    -- "$nifdump" "$models/block-heavy.nif"
"$tool" compare "$rounds" 3.0/3.0 "nif2gltf block-heavy.nif (.gltf)" \
    -- "$nif2gltf" --all "$models/block-heavy.nif" "$models/out.gltf" \
    -- "$nifdump" "$models/block-heavy.nif"
