#!/usr/bin/env bash
# Runs every registered test under a virtual X display. The server never
# resets between tests: one connecting while it resets may wait forever.
set -euo pipefail
build_dir=${1:-build}
jobs=${2:-$(nproc)}
cd "$build_dir"
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" \
  ctest --output-on-failure --no-tests=error -j "$jobs"
