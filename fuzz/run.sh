#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) into build-fuzz/ and runs each for a number of inputs (default 1,000,000)
# from a corpus made of the fixtures, the end-to-end scripts and the seeds here.
# A benchmark-style job, not part of CI. A crash, leak or hang stops the target and
# leaves its input in build-fuzz/findings/<target>/<time>/; keep it under fuzz/regressions/
# <target>/ once fixed, where the test suite replays it.
#
# Usage: fuzz/run.sh [RUNS] [TARGET...]      TARGET: drawing_loader script (default both)
# QVHX_JOBS: parallel build jobs (default at most 8); QVHX_FUZZ_WORKERS: processes per
# target sharing its corpus and its runs (default 4); QVHX_FUZZ_SECONDS: a time limit
# per target instead of a number of runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

runs=${1:-1000000}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(drawing_loader script)

# What the fuzz build needs beyond the project's own setup (tools/setup.sh): clang and
# libFuzzer's runtime. Installed as root; otherwise the apt-get line is printed.
packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    apt-get update -qq -o DPkg::Lock::Timeout=300
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "${missing[@]}"
  else
    echo "fuzz: missing packages; run as root: apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

cores=$(nproc 2>/dev/null || echo 2)
jobs=${QVHX_JOBS:-$(( cores < 8 ? cores : 8 ))}
build=$root/build-fuzz
# Recovery off, but for the kind that fuzz/ubsan.supp passes over in a library; the
# builtin check off, for the library's own clz(0) (see fuzz/ubsan.supp).
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=builtin -fno-sanitize-recover=all"
flags+=" -fsanitize-recover=pointer-overflow"
flags+=" -fno-omit-frame-pointer -g -O1"
cmake -S fuzz -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j"$jobs" --target drawing_loader_fuzz script_fuzz

# The seed corpus: what the project already holds, plus what earlier runs found.
seed() {
  local target=$1 dir=$build/corpus/$1
  mkdir -p "$dir"
  case $target in
    drawing_loader) cp tests/fixtures/*.json "$dir"/ ;;
    script) for f in tests/e2e/cases/*/case.scr; do cp "$f" "$dir/e2e_$(basename "$(dirname "$f")").scr"; done
            cp fuzz/seeds/script/* "$dir"/ ;;
  esac
  cp fuzz/regressions/"$target"/* "$dir"/ 2>/dev/null || true
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/fuzz/ubsan.supp:${UBSAN_OPTIONS:-}"
status=0
for target in "${targets[@]}"; do
  case $target in
    drawing_loader) dict=fuzz/drawing.dict; maxlen=16384 ;;
    script) dict=fuzz/script.dict; maxlen=2048 ;;
    *) echo "fuzz: no target $target" >&2; exit 2 ;;
  esac
  seed "$target"
  findings=$build/findings/$target/$(date +%Y%m%d-%H%M%S)
  logs=$build/logs/$target
  rm -rf "$logs"
  mkdir -p "$findings" "$logs"
  workers=${QVHX_FUZZ_WORKERS:-4}
  limit=(-runs=$(( (runs + workers - 1) / workers )))
  [[ -n ${QVHX_FUZZ_SECONDS:-} ]] && limit=(-max_total_time="$QVHX_FUZZ_SECONDS")
  echo "fuzz: $target, $workers workers, ${limit[*]} each"
  start=$(date +%s)
  # -timeout: an input that takes this long is a hang; -rss_limit_mb: memory that keeps
  # growing. Each worker writes fuzz-N.log in the logs folder.
  set +e
  (cd "$logs" && "$build/bin/${target}_fuzz" "${limit[@]}" -jobs="$workers" -workers="$workers" \
      -dict="$root/$dict" -max_len=$maxlen -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$build/corpus/$target" > "$logs/main.log" 2>&1)
  code=$?
  set -e
  executed=$(cat "$logs"/fuzz-*.log 2>/dev/null | awk '/stat::number_of_executed_units/ {n += $2} END {print n + 0}')
  grep -hE 'ERROR|SUMMARY' "$logs"/fuzz-*.log | sort | uniq -c || true
  echo "fuzz: $target ran $executed inputs"
  if ((code != 0)) || [[ -n $(ls -A "$findings") ]]; then
    status=1
    echo "fuzz: $target FAILED (exit $code); the inputs are in $findings/, the logs in $logs/"
  fi
  echo "fuzz: $target took $(( $(date +%s) - start )) s"
done
exit $status
