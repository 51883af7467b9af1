#!/usr/bin/env bash
# Times nif2gltf and nifthumb over many models at once (-j 2, every output written: --force)
# against the floor of the same models each exported by a run of its own, one after the other,
# paired and repeated in one run. The models: the bundled samples and COUNT small generated ones
# (in folders of 500, every tenth in an archive, a few damaged). With two workers the target is
#   batch time <= 1.2 x (sum of the single runs) / 2, a ratio against the floor of <= 0.6.
# Then runs the glTF validator over every asset the batch wrote and counts those with errors or
# warnings.
#
# Usage: benchmarks/batch_speed.sh [--build DIR] [--rounds N] [--thumb-rounds N] [--count N]
#                                  [--no-thumbs]
# DIR (default: build) must hold nif2gltf, nifthumb, open_speed_tool, check_models_tool and the
# samples (viewer/data/samples). A single nifthumb run brings up a GL driver of its own, so the
# thumbnails' floor takes minutes: --thumb-rounds defaults to 1. The machine is shared: quote the
# ratios, not the times.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
rounds=3
thumbRounds=1
count=1000
thumbs=1
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --thumb-rounds) thumbRounds=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --no-thumbs) thumbs=0; shift ;;
    *) echo "Usage: $0 [--build DIR] [--rounds N] [--thumb-rounds N] [--count N] [--no-thumbs]" >&2
       exit 2 ;;
    esac
done

tool=$build/benchmarks/open_speed_tool
maker=$build/benchmarks/check_models_tool
nif2gltf=$build/tools/nif2gltf/nif2gltf
nifthumb=$build/tools/nifthumb/nifthumb
samples=$build/viewer/data/samples
for program in "$tool" "$maker" "$nif2gltf"; do
    [ -x "$program" ] || { echo "$program is missing: build it first" >&2; exit 1; }
done
[ $thumbs = 0 ] || [ -x "$nifthumb" ] || { echo "$nifthumb is missing: build it first" >&2; exit 1; }
[ -d "$samples" ] || { echo "$samples is missing: build sample_data first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/batch-speed-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/models/samples"
cp "$samples"/*.nif "$samples"/*.npk "$samples"/*.dds "$work/models/samples/"
"$maker" "$work/models/small" "$count"

# The models the batch goes through, each named as its line names it, which a single run takes as
# its PATH too (an archive's entry as ARCHIVE/ENTRY).
"$nif2gltf" -j 2 "$work/models" "$work/list-out" >"$work/lines" || [ $? -le 1 ]
sed -E '$d; s/: (ok|skipped, up to date|partial: .*|failed: .*)$//' "$work/lines" >"$work/list"
echo "$(wc -l <"$work/list") models ($(tail -n 1 "$work/lines"))"

# The damaged models make a batch's exit status 1 and their single runs fail: only 2 and above are
# failures here.
singles='while IFS= read -r model; do "$0" "$model" "$1" >/dev/null 2>&1 || [ $? -le 1 ]; done <"$2"'
"$tool" compare "$rounds" 0.6 "nif2gltf -j 2 (floor: singles)" \
    -- sh -c '"$0" -j 2 --force "$1" "$2" >/dev/null; [ $? -le 1 ]' \
    "$nif2gltf" "$work/models" "$work/out" \
    -- sh -c "$singles" "$nif2gltf" "$work/single.glb" "$work/list"

assets=$(find "$work/out" -name '*.glb' | wc -l)
find "$work/out" -name '*.glb' -print0 | xargs -0 node scripts/gltf-validate.js >"$work/report" ||
    [ $? -le 1 ]
echo "validator: $assets assets, $(grep -vc '^0 errors, 0 warnings' <(grep ' errors, ' \
    "$work/report")) with errors or warnings"

if [ $thumbs = 1 ]; then
    "$tool" compare "$thumbRounds" 0.6 "nifthumb -j 2 (floor: singles)" \
        -- sh -c '"$0" -j 2 --force "$1" "$2" >/dev/null; [ $? -le 1 ]' \
        "$nifthumb" "$work/models" "$work/thumbs" \
        -- sh -c "$singles" "$nifthumb" "$work/single.png" "$work/list"
    echo "thumbnails: $(find "$work/thumbs" -name '*.png' | wc -l) pictures"
fi
