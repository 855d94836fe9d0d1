#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# and runs the whole test suite there: any memory error, leak or undefined behaviour
# fails the test that met it. Usage: tools/sanitize.sh [extra ctest arguments]
# QVHX_JOBS sets the parallelism (default: the number of cores, at most 8).
set -euo pipefail
cd "$(dirname "$0")/.."

cores=$(nproc 2>/dev/null || echo 2)
jobs=${QVHX_JOBS:-$(( cores < 8 ? cores : 8 ))}
build=build-asan

# Recovery off: undefined behaviour stops the program, so a test cannot pass over it.
# GCC leaves a double cast to an integer that cannot hold it out of "undefined"; it is
# asked for by name. _GLIBCXX_ASSERTIONS adds the standard library's own bounds checks.
sanitize="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
cxxflags="$sanitize -O1 -g -D_GLIBCXX_ASSERTIONS"

start=$(date +%s)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_FLAGS="$cxxflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
      -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
      -DCMAKE_MODULE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$build" -j"$jobs"
built=$(date +%s)

# Child processes (qvhost run by the end-to-end cases) inherit these.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@" || status=$?
done=$(date +%s)
echo "sanitize: build $((built - start)) s, tests $((done - built)) s"
exit $status
