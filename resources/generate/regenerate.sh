#!/usr/bin/env bash
# Redraws the program's pictures: builds the generator in a temporary folder, runs it with
# resources/images (or the folder given) as output, and leaves the check it prints on screen.
# The pictures are committed; run this only after changing gen_pictures.cpp.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$(realpath -m "${1:-$here/../images}")"
build="$(mktemp -d "${TMPDIR:-/tmp}/tirilo-gen-pictures.XXXXXX")"
trap 'rm -rf "$build"' EXIT

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel >/dev/null
"$build/tirilo_gen_pictures" "$out"
