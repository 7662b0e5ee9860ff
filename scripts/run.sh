#!/usr/bin/env bash
# Installs what Tirilo needs to build and run, builds the program alone (no
# tests, no benchmarks) in ./build and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "run.sh: $*"; }

say "checking the Debian packages for building and running"
scripts/install-deps.sh
say "configuring ./build (program only)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIRILO_BUILD_TESTS=OFF >/dev/null
say "building the program (the first time takes a few minutes)"
cmake --build build --target tirilo
say "starting build/bin/tirilo"
exec build/bin/tirilo "$@"
