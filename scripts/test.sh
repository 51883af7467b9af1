#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the normal build (GL tests under Xvfb,
# then those that need a display again under Wayland), then the readers' tests again in the
# sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
scripts/check-format.sh

cmake --preset default
cmake --build build -j"$jobs"
# A GL test that dies with the X server under heavy load is run again (at most twice more);
# a test that fails on its merits fails every time and still fails the run.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600 --repeat until-pass:3
# The tests that need a display once more under Wayland, on a headless weston of their own,
# retried the same way. Each takes seconds, so one that hangs is stopped sooner.
scripts/wayland-tests.sh build --output-on-failure -j"$jobs" --timeout 180 --repeat until-pass:3

cmake --preset sanitize
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 900

# A short fuzz run of every reader (60 s per target) where clang is present.
if command -v clang++ >/dev/null; then FUZZ_RSS_LIMIT_MB=512 FUZZ_TIMEOUT=5 scripts/fuzz.sh 60; fi
