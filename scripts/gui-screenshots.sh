#!/usr/bin/env bash
# Runs one whole desktop session under a virtual X server and saves a picture of every window
# into build/screenshots/ (see tests/app/shell/screenshot_run.cpp). Needs xvfb (xvfb-run) and ffmpeg.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j6 --target kelvo-e2e-screenshots
mkdir -p build/screenshots
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" \
  build/bin/kelvo-e2e-screenshots build/screenshots
