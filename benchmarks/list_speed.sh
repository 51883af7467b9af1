#!/usr/bin/env bash
# Times nifdump --list on a generated archive of 100,000 entries against inflating the same
# archive's directory with bare zlib (the file read into one block, the directory inflated into
# another), paired and repeated, and prints the median ratio (target <= 2.0).
#
# Usage: benchmarks/list_speed.sh [--build DIR] [--rounds N] [--entries N]
# DIR (default: build) must hold the targets nifdump, open_speed_tool and list_speed_tool.
# The machine is shared: quote the ratios, not the times.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
rounds=7
entries=100000
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --entries) entries=$2; shift 2 ;;
    *) echo "Usage: $0 [--build DIR] [--rounds N] [--entries N]" >&2; exit 2 ;;
    esac
done

compare=$build/benchmarks/open_speed_tool
tool=$build/benchmarks/list_speed_tool
nifdump=$build/tools/nifdump/nifdump
for program in "$compare" "$tool" "$nifdump"; do
    [ -x "$program" ] || { echo "$program is missing: build it first" >&2; exit 1; }
done

folder=$(mktemp -d "${TMPDIR:-/tmp}/list-speed-XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$tool" write "$folder/many.npk" "$entries"
"$compare" compare "$rounds" 2.0 "nifdump --list ($entries entries)" \
    -- "$nifdump" --list "$folder/many.npk" -- "$tool" inflate "$folder/many.npk"
