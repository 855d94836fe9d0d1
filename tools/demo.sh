#!/usr/bin/env bash
# Sets up, builds and runs the demo: qvhost loads the module and runs the demo script.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
mkdir -p demo-out
build/bin/qvhost --strict --load build/bin/qvTscale.crx --script examples/demo.scr
