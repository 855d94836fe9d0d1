#!/usr/bin/env bash
# Installs what the browser test needs (Debian's chromium, chromium-driver and
# python3-selenium) when run as root; never fails: without them the browser test
# prints "browser-test: SKIPPED" and passes.
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/lib/install_packages.sh

# One package per line.
packages=(
  chromium
  chromium-driver
  python3-selenium
)
qvhx_install_packages setup-browser "${packages[@]}" ||
  echo "setup-browser: without ${QVHX_MISSING[*]} the browser test will be skipped" >&2
exit 0
