#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# and runs the whole test suite there: any memory error, leak or undefined behaviour
# fails the test that met it. Usage: tools/sanitize.sh [extra ctest arguments]
# QVHX_JOBS sets the parallelism (default: the number of cores, at most 8); QVHX_WERROR=ON
# turns compiler warnings into errors. The flags and the sanitizers' options are those of
# the asan presets (CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."

cores=$(nproc 2>/dev/null || echo 2)
jobs=${QVHX_JOBS:-$(( cores < 8 ? cores : 8 ))}

# The asan preset's flags. Recovery off: undefined behaviour stops the program, so a test
# cannot pass over it. GCC leaves a double cast to an integer that cannot hold it out of "undefined"; it is
# asked for by name. _GLIBCXX_ASSERTIONS adds the standard library's own bounds checks.
start=$(date +%s)
cmake --preset asan -DQVHX_WERROR="${QVHX_WERROR:-OFF}" >/dev/null
cmake --build --preset asan -j"$jobs"
built=$(date +%s)

# The test preset sets ASAN_OPTIONS and UBSAN_OPTIONS (leaks found, halt on undefined
# behaviour), followed by those of the caller's environment, which win; child processes
# (qvhost run by the end-to-end cases) inherit them.
status=0
ctest --preset asan -j"$jobs" "$@" || status=$?
done=$(date +%s)
echo "sanitize: build $((built - start)) s, tests $((done - built)) s"
exit $status
