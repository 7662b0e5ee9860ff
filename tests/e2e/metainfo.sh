#!/usr/bin/env bash
# The app-store metadata and the menu entry pass their validators: AppStream's
# (strict: any issue above a pedantic hint fails) and the desktop-entry one.
# Skipped only where AppStream's tool is not installed at all.
set -euo pipefail
metainfo=$1
desktop=$2
if ! command -v appstreamcli >/dev/null; then
    echo "SKIP: appstreamcli is not installed"
    exit 77
fi
appstreamcli validate --pedantic --strict --no-net --explain "$metainfo"
desktop-file-validate "$desktop"
echo PASS
