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
qvhx_missing_packages "${packages[@]}"
((${#QVHX_MISSING[@]})) || exit 0
if [[ $(id -u) -ne 0 ]]; then
  echo "setup-browser: the browser test will be skipped; to run it, as root:" >&2
  echo "  apt-get install -y ${QVHX_MISSING[*]}" >&2
  exit 0
fi
missing=("${QVHX_MISSING[@]}")
qvhx_install_packages setup-browser "${missing[@]}" ||
  echo "setup-browser: could not install ${missing[*]}: the browser test will be skipped" >&2
exit 0
