#!/usr/bin/env bash
# Installs what Tirilo needs, builds it with warnings as errors and runs every
# test: the fuzz targets for a bounded time first, then the whole CTest suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export LC_ALL=C.UTF-8
jobs=$(nproc)

# libFuzzer needs clang; the fuzz targets get a build folder of their own.
CXX=clang++ scripts/build.sh build-fuzz -DTIRILO_WERROR=ON -DTIRILO_BUILD_FUZZ=ON \
    -DTIRILO_FUZZ_ONLY=ON
ctest --test-dir build-fuzz --output-on-failure -j "$jobs"

scripts/build.sh build -DTIRILO_WERROR=ON
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300
