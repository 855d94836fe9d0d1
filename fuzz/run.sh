#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) into build-fuzz/ and runs each for a number of inputs (default 1,000,000)
# or a time, on inputs of up to 1 MB, from a corpus made of the fixtures, the end-to-end
# scripts, the seeds here (deep nesting, input that ends inside a UTF-8 sequence, lone
# and misordered surrogate escapes, very long answers) and every finding kept. Every
# input that crashes, leaks or hangs is left in build-fuzz/findings/<target>/<time>/ and
# makes the run fail; once fixed, keep it under fuzz/regressions/<target>/, where the
# test suite replays it (fuzz/open-findings/ holds those still waiting for a fix).
#
# Usage: fuzz/run.sh [RUNS] [TARGET...]      TARGET: drawing_loader script (default both)
#        fuzz/run.sh --ci                    30 s per target on 2 processes: the short
#                                            run of the test command (tools/test.sh)
# QVHX_JOBS: parallel build jobs (default at most 8); QVHX_FUZZ_WORKERS: processes that
# share a target's runs (default 4); QVHX_FUZZ_SECONDS: a time limit per target instead
# of a number of runs. The last line per target gives the inputs run and the findings.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source tools/lib/install_packages.sh

if [[ ${1:-} == --ci ]]; then
  shift
  export QVHX_FUZZ_SECONDS=${QVHX_FUZZ_SECONDS:-30} QVHX_FUZZ_WORKERS=${QVHX_FUZZ_WORKERS:-2}
  set -- 0 "$@"
fi
runs=${1:-1000000}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(drawing_loader script)

# What the fuzz build needs beyond the project's own setup (tools/setup.sh): clang and
# libFuzzer's runtime. Installed as root; otherwise the apt-get line is printed.
packages=(
  clang
  libclang-rt-14-dev
)
qvhx_install_packages fuzz "${packages[@]}" || exit 1

cores=$(nproc 2>/dev/null || echo 2)
jobs=${QVHX_JOBS:-$(( cores < 8 ? cores : 8 ))}
build=$root/build-fuzz
# A build-fuzz/ configured from fuzz/ as a project of its own (as it once was) is
# configured afresh: a build folder belongs to one source folder.
if grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/fuzz$' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
# The fuzz preset (clang). Recovery off, but for the kind that fuzz/ubsan.supp passes
# over in a library.
cmake --preset fuzz -DQVHX_WERROR="${QVHX_WERROR:-OFF}" >/dev/null
cmake --build --preset fuzz -j"$jobs"

# The seed corpus: what the project already holds, plus what earlier runs found.
seed() {
  local target=$1 dir=$build/corpus/$1
  mkdir -p "$dir"
  case $target in
    drawing_loader) cp tests/fixtures/*.json "$dir"/
                    cp fuzz/seeds/drawing_loader/* "$dir"/ ;;
    script) for f in tests/e2e/cases/*/case.scr; do cp "$f" "$dir/e2e_$(basename "$(dirname "$f")").scr"; done
            cp fuzz/seeds/script/* "$dir"/ ;;
  esac
  cp fuzz/regressions/"$target"/* "$dir"/ 2>/dev/null || true
}

# The script target holds two copies of the host: its own, which the module binds to,
# and the host library the module names. Their globals are alike in size, and only
# globals of differing size (a true clash of definitions) are reported.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_odr_violation=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/fuzz/ubsan.supp:${UBSAN_OPTIONS:-}"
# Inputs up to 1 MB: deep nesting and long texts need room (a 16 KB cap kept a stack
# overflow at 58,000 levels out of reach).
maxlen=1048576
status=0
for target in "${targets[@]}"; do
  case $target in
    drawing_loader) dict=fuzz/drawing.dict ;;
    script) dict=fuzz/script.dict ;;
    *) echo "fuzz: no target $target" >&2; exit 2 ;;
  esac
  seed "$target"
  findings=$build/findings/$target/$(date +%Y%m%d-%H%M%S)
  mkdir -p "$findings"
  workers=${QVHX_FUZZ_WORKERS:-4}
  limit=(-runs="$runs")
  [[ -n ${QVHX_FUZZ_SECONDS:-} ]] && limit=(-max_total_time="$QVHX_FUZZ_SECONDS")
  echo "fuzz: $target, ${limit[*]} over $workers processes"
  start=$(date +%s)
  # Fork mode: the runs go on past a finding, so one run reports every input that
  # crashes, leaks (-rss_limit_mb) or hangs (-timeout, seconds), each kept in $findings.
  set +e
  (cd "$findings" && "$build/bin/${target}_fuzz" "${limit[@]}" -fork="$workers" -ignore_crashes=1 \
      -ignore_timeouts=1 -ignore_ooms=1 -dict="$root/$dict" -max_len=$maxlen -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="$findings/" "$build/corpus/$target" > "$build/$target.log" 2>&1)
  code=$?
  set -e
  # The inputs run: the count of the last status line ("#392923: cov: ...").
  executed=$(sed -n 's/^#\([0-9]*\):.*/\1/p' "$build/$target.log" | tail -1)
  grep -E '^#[0-9]+:' "$build/$target.log" | tail -1 || true
  found=$(find "$findings" -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' | wc -l)
  echo "fuzz: $target ran ${executed:-?} inputs; $found findings"
  if ((code != 0 || found > 0)); then
    status=1
    echo "fuzz: $target FAILED (exit $code); the inputs are in $findings/, the log in $build/$target.log"
  else
    rmdir "$findings" 2>/dev/null || true
  fi
  echo "fuzz: $target took $(( $(date +%s) - start )) s"
done
exit $status
