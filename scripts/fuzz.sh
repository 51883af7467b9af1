#!/usr/bin/env bash
# Builds the fuzz configuration (clang, ASan, UBSan, libFuzzer) and runs every fuzz target for
# SECONDS (default 60) on a copy of its committed corpus, with its dictionary. Exits non-zero
# when a target finds something: a crash, a sanitizer report, a leak, an input that takes 1 s or
# more, or an allocation past 256 MiB. The input that did it is kept under
# build-fuzz/fuzz-artifacts/<target>/, the run's output under build-fuzz/fuzz-logs/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#       (targets: fuzz_nif fuzz_nifdump fuzz_inflate fuzz_dds fuzz_entry_name fuzz_gltf
#        fuzz_nifthumb fuzz_texture_upload fuzz_texture_export)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_nif fuzz_nifdump fuzz_inflate fuzz_dds fuzz_entry_name fuzz_gltf fuzz_nifthumb
        fuzz_texture_upload fuzz_texture_export)
fi
build=${NIFVIEW_FUZZ_BUILD:-$root/build-fuzz}
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DNIFVIEW_FUZZ=ON -DNIFVIEW_BUILD_VIEWER=OFF \
    -DNIFVIEW_BUILD_TESTS=OFF -DNIFVIEW_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

dictionary_for() {
    case "$1" in
        fuzz_nif | fuzz_nifdump | fuzz_gltf | fuzz_nifthumb) echo "$root/fuzz/nif.dict" ;;
        fuzz_inflate) echo "$root/fuzz/inflate.dict" ;;
        fuzz_dds | fuzz_texture_upload | fuzz_texture_export) echo "$root/fuzz/dds.dict" ;;
        fuzz_entry_name) echo "$root/fuzz/entry_name.dict" ;;
    esac
}

# The limits that define a finding. The test command's short run loosens the RSS limit (ASan's
# shadow and quarantine count towards it) and the per-input time, so that a loaded machine
# cannot fail it; any single allocation past 256 MiB stays a finding.
rss_limit_mb=${FUZZ_RSS_LIMIT_MB:-256}
unit_timeout=${FUZZ_TIMEOUT:-1}
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=32:malloc_context_size=10:allocator_release_to_os_interval_ms=500
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=()
for target in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-artifacts/$target"
    log="$build/fuzz-logs/$target.log"
    rm -rf "$corpus"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    cp "$root/fuzz/corpus/$target/"* "$corpus/"
    echo "== $target: ${seconds}s"
    if nice -n 19 "$build/fuzz/$target" -rss_limit_mb="$rss_limit_mb" -malloc_limit_mb=256 \
        -timeout="$unit_timeout" \
        -max_len=1048576 -max_total_time="$seconds" -print_final_stats=1 \
        -dict="$(dictionary_for "$target")" -artifact_prefix="$artifacts/" "$corpus" \
        >"$log" 2>&1; then
        grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" | sed 's/^/   /'
        grep -E '^#[0-9]+.*cov:' "$log" | tail -n 1 | sed 's/^/   /'
    else
        echo "   FINDING: see $log and $artifacts/" >&2
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" | sed 's/^/   /' >&2 || true
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz findings in: ${failed[*]}" >&2
    exit 1
fi
echo "no findings"
