#!/usr/bin/env bash
# Sets up, builds and runs the demo: qvhost opens the demo plan, loads the module, runs
# SCALETEXT and JUSTIFYTEXT from examples/demo.scr and writes its results to demo-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
# The programs the demo runs, not the test suite.
tools/setup.sh --demo
mkdir -p demo-out
build/bin/qvhost --strict --load build/bin/qvTscale.crx --script examples/demo.scr examples/demo.json
if command -v rsvg-convert >/dev/null; then
  rsvg-convert -w 1600 demo-out/before-after.svg -o demo-out/before-after.png
fi
echo
echo "demo: the edited drawing is demo-out/demo-edited.json; the picture of the plan before"
echo "      and after the six commands is demo-out/before-after.svg (and .png)."
echo
echo "Next, work on the demo in a browser (open the address it prints):"
echo "  build/bin/qvhost --serve --load build/bin/qvTscale.crx examples/demo.json"
