#!/usr/bin/env bash
# Times nif2gltf -j 2 and nifthumb -j 2 (every output written: --force) over one archive of
# COUNT small models against the floor of nifdump --check -j 2 on the same archive, paired and
# repeated, and prints the median ratios (target <= 3): a batch that read the archive's directory
# again for each model grew with the square of the records.
#
# Usage: benchmarks/batch_archive_speed.sh [--build DIR] [--rounds N] [--count N]
# DIR (default: build) must hold nif2gltf, nifthumb, nifdump, open_speed_tool and
# check_models_tool. The machine is shared: quote the ratios, not the times.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
rounds=3
count=16000
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    *) echo "Usage: $0 [--build DIR] [--rounds N] [--count N]" >&2; exit 2 ;;
    esac
done

tool=$build/benchmarks/open_speed_tool
maker=$build/benchmarks/check_models_tool
nifdump=$build/tools/nifdump/nifdump
nif2gltf=$build/tools/nif2gltf/nif2gltf
nifthumb=$build/tools/nifthumb/nifthumb
for program in "$tool" "$maker" "$nifdump" "$nif2gltf" "$nifthumb"; do
    [ -x "$program" ] || { echo "$program is missing: build it first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/batch-archive-speed-XXXXXX")
trap 'rm -rf "$work"' EXIT
archive=$work/many.npk
"$maker" --archive "$archive" "$count"
echo "archive: $(stat -c %s "$archive") bytes, $count models"
# An existing folder is what makes one archive a batch.
mkdir -p "$work/gltf" "$work/png"
"$tool" compare "$rounds" 3 "nif2gltf -j 2 over $count archived models" \
    -- "$nif2gltf" -j 2 --force "$archive" "$work/gltf" -- "$nifdump" --check -j 2 "$archive"
"$tool" compare "$rounds" 3 "nifthumb -j 2 over $count archived models" \
    -- "$nifthumb" -j 2 --force "$archive" "$work/png" -- "$nifdump" --check -j 2 "$archive"
