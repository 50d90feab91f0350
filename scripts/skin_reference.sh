#!/bin/bash
# Writes docs/skin.md, the skin reference, from the library's attribute
# tables: the reference test run with KIMZU_UPDATE_REFERENCE=1 rewrites it
# (and reports that it compared nothing). Commit the result.
# Usage: scripts/skin_reference.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

cmake --preset tests >/dev/null
cmake --build build --target tools_tests

mkdir -p docs
trap 'tests/wine.sh down "$root/build" || true' EXIT
tests/wine.sh up "$root/build"
KIMZU_UPDATE_REFERENCE=1 tests/wine.sh run "$root/build" "$root/build/tests/tools_tests.exe" \
    --gtest_filter='SkinReference.TheCheckedInReferenceIsWhatTheTablesSay' >/dev/null 2>&1 || true
if [ ! -s docs/skin.md ]; then
    echo "docs/skin.md was not written" >&2
    exit 1
fi
if git diff --quiet -- docs/skin.md 2>/dev/null && git ls-files --error-unmatch docs/skin.md >/dev/null 2>&1; then
    echo "docs/skin.md is up to date"
else
    echo "docs/skin.md written; review and commit it"
fi
