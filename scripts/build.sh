#!/usr/bin/env bash
# Configures and builds into the given directory (default build/).
# CMAKE_BUILD_PARALLEL_LEVEL caps the compile jobs (default: one a core).
set -euo pipefail
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
