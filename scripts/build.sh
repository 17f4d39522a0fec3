#!/usr/bin/env bash
# Configures and builds one of the tree's presets (CMakePresets.json):
#   scripts/build.sh [plain]    build/           the product and its tests
#   scripts/build.sh sanitize   build-sanitize/  the same under ASan and UBSan
#   scripts/build.sh fuzz       build-fuzz/      the libFuzzer targets (clang)
# Further arguments go to the build (`--target NAME...`).
# CMAKE_BUILD_PARALLEL_LEVEL caps the compile jobs (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-plain}
shift || true
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "$@"
