#!/usr/bin/env bash
# Times resolving 10,000 stored names against a texture root of 100,000 files (in 100
# subfolders, the names in other letter case and with another extension than on disk) against
# listing that folder tree once with find, paired and repeated, and prints the median ratio
# (target <= 1.5). Each run is a fresh process, so the root's index is built in every round.
#
# Usage: benchmarks/texture_roots_speed.sh [--build DIR] [--rounds N] [--files N] [--names N]
# DIR (default: build) must hold the targets open_speed_tool and texture_roots_speed_tool.
# The machine is shared: quote the ratios, not the times.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
rounds=7
files=100000
names=10000
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --names) names=$2; shift 2 ;;
    *) echo "Usage: $0 [--build DIR] [--rounds N] [--files N] [--names N]" >&2; exit 2 ;;
    esac
done

compare=$build/benchmarks/open_speed_tool
tool=$build/benchmarks/texture_roots_speed_tool
for program in "$compare" "$tool"; do
    [ -x "$program" ] || { echo "$program is missing: build it first" >&2; exit 1; }
done

folder=$(mktemp -d "${TMPDIR:-/tmp}/texture-roots-speed-XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$tool" write "$folder" "$files"
"$tool" resolve "$folder" "$files" "$names"
"$compare" compare "$rounds" 1.5 "$names names against a root of $files files" \
    -- "$tool" resolve "$folder" "$files" "$names" -- find "$folder"
