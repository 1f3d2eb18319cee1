#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture: the main window on the library of the demo
# music (scripts/make_demo_library.sh), playing its first song, under a virtual X server.
# Usage: scripts/make_screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
cmake --build "$BUILD_DIR" --target look_tour lumora-make-fixture
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
./scripts/make_demo_library.sh "$BUILD_DIR/tests/support/lumora-make-fixture" "$WORK/demo/music"
TOUR_OUT="$WORK/shots" TOUR_MUSIC="$WORK/demo/music" TOUR_LIBRARY_ONLY=1 \
  xvfb-run -a -s "-screen 0 1095x700x24" "$BUILD_DIR/tests/tour/look_tour"
mkdir -p docs
cp "$WORK"/shots/*_library.png docs/screenshot.png
echo "docs/screenshot.png: $(stat -c %s docs/screenshot.png) bytes"
