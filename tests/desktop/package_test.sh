#!/usr/bin/env bash
# Builds the Debian package from the build tree, lints it (no errors allowed) and installs it in a
# throwaway mount namespace, where the desktop's machinery must find and use what it brings.
#
#     package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source="$1" build="$2"
for tool in dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
deb=$("$source/scripts/package.sh" "$build" | tail -n 1)
lint=$(lintian "$deb" 2>&1 | grep -v "running with root privileges" || true)
echo "$lint"
if grep -q "^E:" <<<"$lint"; then
    echo "lintian reports errors"
    exit 1
fi
exec "$(dirname "$0")/run_in_namespace.sh" package "$deb" "$build/tests/desktop/make_factory_models"
