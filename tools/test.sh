#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: on Linux, again with AddressSanitizer
# and UndefinedBehaviorSanitizer, a short fuzz run of each fuzz target, then on Windows
# (wine). Every build treats compiler warnings as errors. QVHX_JOBS sets the
# parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
export QVHX_WERROR=ON
tools/setup.sh
# The browser test's packages, where they can be installed (else it is skipped).
tools/setup-browser.sh
jobs=${QVHX_JOBS:-$(nproc 2>/dev/null || echo 2)}
ctest --preset default -j"$jobs"
# The same suite built with the sanitizers (build-asan/): a memory error, a leak or
# undefined behaviour fails the test that met it.
tools/sanitize.sh
# 30 s of fuzzing per target (build-fuzz/): any crash, leak or hang fails the run.
fuzz/run.sh --ci
# The same suites on the Windows build under wine; it says "SKIPPED" and passes only
# where its packages cannot be installed.
tools/windows-test.sh
