#!/usr/bin/env bash
# Installs what the browser test needs (Debian's chromium, chromium-driver and
# python3-selenium) when run as root; never fails: without them the browser test
# prints "browser-test: SKIPPED" and passes.
set -uo pipefail
packages=(chromium chromium-driver python3-selenium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
if [[ $(id -u) -ne 0 ]]; then
  echo "setup-browser: the browser test will be skipped; to run it, as root:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 0
fi
echo "setup-browser: installing ${missing[*]}"
if ! { apt-get update -qq -o DPkg::Lock::Timeout=300 &&
       DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "${missing[@]}"; }; then
  echo "setup-browser: could not install ${missing[*]}: the browser test will be skipped" >&2
fi
exit 0
