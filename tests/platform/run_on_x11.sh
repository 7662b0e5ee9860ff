#!/usr/bin/env bash
# Runs a test program on the X server of xvfb-run with a window manager and a
# private home for the program's files.
source "$(dirname "$0")/../e2e/lib.sh"
start_window_manager
export QT_QPA_PLATFORM=xcb
"$@"
