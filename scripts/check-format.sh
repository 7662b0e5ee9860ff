#!/usr/bin/env bash
# Checks that the C++ lines changed since a base are formatted as the repo's
# .clang-format says. Only changed lines are looked at, so a change never
# drags a whole file's reformatting into its diff.
#
#   scripts/check-format.sh [BASE]
#
# BASE defaults to the merge base with main; on main itself (or without a
# main branch) to the previous commit. Uncommitted changes count as well.
# Prints the differences and fails when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! git rev-parse --git-dir >/dev/null 2>&1; then
    echo "format check: not a git checkout, nothing to compare"
    exit 0
fi
base="${1:-}"
if [ -z "$base" ]; then
    base=$(git merge-base HEAD main 2>/dev/null || true)
    if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
        base=$(git rev-parse --verify -q HEAD~1 || true)
    fi
fi
if [ -z "$base" ]; then
    echo "format check: no base to compare with"
    exit 0
fi

# The one exception: the tables kept aligned by hand sit between
# "// clang-format off" and "// clang-format on", which clang-format honours.
differences=$(git diff -U0 --no-color "$base" -- '*.cpp' '*.h' |
    clang-format-diff-14 -p1 -style=file)
if [ -n "$differences" ]; then
    echo "$differences"
    echo "format check: the lines above differ from .clang-format (since $(git rev-parse --short "$base"));"
    echo "fix them with: git diff -U0 $base | clang-format-diff-14 -p1 -i"
    exit 1
fi
echo "format check: changed lines since $(git rev-parse --short "$base") are formatted"
