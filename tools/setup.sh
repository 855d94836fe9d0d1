#!/usr/bin/env bash
# Installs what the build needs (as root; otherwise prints the apt-get line), then
# configures build/ (the default preset) and builds it.
# Usage: tools/setup.sh [--demo] [extra cmake options]
#   --demo   builds only what the demo runs: qvhost, the module and its resource library
# QVHX_JOBS sets the build parallelism (default: the number of cores); QVHX_WERROR=ON
# turns compiler warnings into errors (tools/test.sh sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/install_packages.sh

# One package per line.
packages=(
  cmake
  g++
  make
  pkg-config
  python3
  libfreetype-dev
  fonts-dejavu-core
  rapidjson-dev
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  librsvg2-bin
  # libFuzzer for the short fuzz runs of the test command
  clang
  libclang-rt-14-dev
  # the terminal's line editor
  libedit-dev
  # the terminal tests
  python3-pexpect
  python3-pyte
  # HTTP for the browser front end (qvhost --serve)
  libcpp-httplib-dev
)
qvhx_install_packages setup "${packages[@]}" || exit 1

build_preset=default
if [[ ${1:-} == --demo ]]; then
  build_preset=demo
  shift
fi
jobs=${QVHX_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --preset default -DQVHX_WERROR="${QVHX_WERROR:-OFF}" "$@" >/dev/null
cmake --build --preset "$build_preset" -j"$jobs"
