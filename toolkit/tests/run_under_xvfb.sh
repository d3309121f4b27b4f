#!/bin/sh
# Runs a command on a private virtual X server. Exits 77 (CTest's skip code for this test) when
# xvfb-run is not installed, so machines without it skip the test instead of failing it.
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIPPED: xvfb-run not found; install the xvfb and xauth packages to run this test"
    exit 77
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
