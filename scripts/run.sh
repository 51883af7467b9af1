#!/usr/bin/env bash
# Installs what is needed, builds, and starts the viewer on the bundled sample archives.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default
cmake --build build -j"$(nproc)" --target nifview
# Without arguments, open the first bundled sample town so there is something to look at.
[ $# -eq 0 ] && set -- --number 1
exec build/viewer/nifview "$@"
