#!/usr/bin/env bash
# Counts the instructions one text command runs per text object, under callgrind: a
# figure that does not move with the machine's load, for comparing two builds of the
# host where the timed benchmarks swing between runs.
# Usage: tools/count-instructions.sh [BENCHMARK [SIZE]]
#   BENCHMARK a command benchmark of qvbench (default JUSTIFYTEXT_MC_on_TEXT), SIZE the
#   drawing's text objects (default 10000). Builds build-icount/ (Release, without the
#   node pool's valgrind marks, which would be counted too) and runs the benchmark once.
set -euo pipefail
cd "$(dirname "$0")/.."

bench=${1:-JUSTIFYTEXT_MC_on_TEXT}
size=${2:-10000}
[[ $bench =~ ^[A-Za-z_]+$ ]] || { echo "count-instructions: BENCHMARK is a name such as JUSTIFYTEXT_MC_on_TEXT" >&2; exit 2; }
[[ $size =~ ^[0-9]+$ ]] || { echo "count-instructions: SIZE is a count such as 10000" >&2; exit 2; }
case "$bench" in
  JUSTIFYTEXT*) command=cmdJustifyText ;;
  SCALETEXT*) command=cmdScaleText ;;
  *) echo "count-instructions: BENCHMARK is one of the SCALETEXT_ or JUSTIFYTEXT_ benchmarks" >&2; exit 2 ;;
esac
command -v valgrind >/dev/null || { echo "count-instructions: valgrind is needed (apt-get install valgrind)" >&2; exit 2; }

cores=$(nproc 2>/dev/null || echo 2)
build=build-icount
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVHX_BUILD_BENCH=ON -DQVHX_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-DQVHX_HAVE_MEMCHECK=0" >/dev/null
cmake --build "$build" -j"$(( cores < 8 ? cores : 8 ))" --target qvbench qvTscale >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/qvicount.XXXXXX")
trap 'rm -rf "$work"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$work/out" --toggle-collect="*${command}*" \
  "$build/bin/qvbench" --sizes="$size" --benchmark_filter="^${bench}/" --benchmark_min_time=0.001 \
  --benchmark_repetitions=1 >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
total=$(awk '/^(summary|totals):/ {print $2; exit}' "$work/out")
changed=$(awk -v b="$bench/$size" 'index($0, b) == 1 {print $(NF-1); exit}' "$work/log")
echo "$bench at $size texts: $total instructions in one run over $changed objects"
