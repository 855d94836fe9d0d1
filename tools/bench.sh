#!/usr/bin/env bash
# Builds the benchmarks (Release, into build-bench/) and runs them all: the text
# commands against the floor, drawing load and save, host memory per text object, and
# whole qvhost runs. Prints the tables (Markdown) with each target met or missed; the
# full benchmark output goes to build-bench/bench-output.txt.
# Usage: tools/bench.sh [--quick | --sizes=N,N,...]
#   default sizes 1000,10000,100000,1000000 (a few minutes and about 3 GB of memory);
#   --quick 1000,10000. QVHX_JOBS sets the build parallelism (default: cores, at most 8).
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=1000,10000,100000,1000000
for arg in "$@"; do
  case "$arg" in
    --quick) sizes=1000,10000 ;;
    --sizes=*) sizes=${arg#--sizes=} ;;
    *) echo "usage: tools/bench.sh [--quick | --sizes=N,N,...]" >&2; exit 2 ;;
  esac
done
[[ $sizes =~ ^[0-9]+(,[0-9]+)*$ ]] || { echo "bench: --sizes takes counts such as 1000,10000" >&2; exit 2; }

cores=$(nproc 2>/dev/null || echo 2)
jobs=${QVHX_JOBS:-$(( cores < 8 ? cores : 8 ))}
build=build-bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$jobs" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/qvbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
output=$build/bench-output.txt

echo "# qvhx benchmarks: $(date -u +%Y-%m-%d), $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | sed 's/^ *//'), $cores cores"
echo "# sizes (text objects): $sizes; reproduce with: tools/bench.sh${*:+ $*}"
"$build/bin/qvbench" --sizes="$sizes" --workdir="$work" >"$output" 2>&1 || {
  tail -20 "$output" >&2
  echo "bench: qvbench failed (the whole output is in $output)" >&2
  exit 1
}
# The summary follows the benchmark runs in the output.
sed -n '/^## Commands/,$p' "$output"
"$build/bin/qvbench-process" --sizes="$sizes" --workdir="$work"
# Drawing files against the floor: 10,000 and up (below that a run is all start-up).
file_sizes=$(tr , '\n' <<<"$sizes" | awk '$1 >= 10000' | paste -sd, -)
if [[ -n $file_sizes ]]; then
  "$build/bin/qvbench-files" --sizes="$file_sizes" --workdir="$work" || [[ $? -eq 3 ]]  # 3: a goal missed
fi
