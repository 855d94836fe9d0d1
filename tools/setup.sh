#!/usr/bin/env bash
# Installs what the build needs (as root; otherwise prints the apt-get line), then
# configures and builds into build/. Usage: tools/setup.sh [extra cmake options]
set -euo pipefail
cd "$(dirname "$0")/.."

# clang and libclang-rt-14-dev: libFuzzer for the short fuzz runs of the test command.
# libedit-dev: the terminal's line editor; python3-pexpect, python3-pyte: the terminal tests.
# libcpp-httplib-dev: HTTP for the browser front end (qvhost --serve).
packages=(cmake g++ make pkg-config libfreetype-dev fonts-dejavu-core rapidjson-dev
          libgtest-dev libgmock-dev libbenchmark-dev librsvg2-bin clang libclang-rt-14-dev
          libedit-dev python3-pexpect python3-pyte libcpp-httplib-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "setup: installing ${missing[*]}"
    apt-get update -qq -o DPkg::Lock::Timeout=300
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "${missing[@]}"
  else
    echo "setup: missing packages; run as root:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$jobs"
