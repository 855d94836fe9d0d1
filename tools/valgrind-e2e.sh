#!/usr/bin/env bash
# Runs every end-to-end case of tests/e2e with qvhost under valgrind (memcheck): any
# invalid read or write, use of an undefined value, or memory definitely or indirectly
# lost fails the case. Builds build-rel/ (optimised, with debug information) first.
# Usage: tools/valgrind-e2e.sh [CASE...]   (default: every case)
# QVHX_JOBS: cases run at once and build jobs (default: the number of cores, at most 8).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

command -v valgrind >/dev/null || { echo "valgrind-e2e: valgrind is not installed (apt-get install valgrind)" >&2; exit 1; }
cores=$(nproc 2>/dev/null || echo 2)
jobs=${QVHX_JOBS:-$(( cores < 8 ? cores : 8 ))}
build=$root/build-rel
start=$(date +%s)
cmake --preset valgrind >/dev/null
cmake --build --preset valgrind -j"$jobs" >/dev/null

work=$build/valgrind-e2e
rm -rf "$work"
mkdir -p "$work/logs"
# The runner starts "qvhost"; this one starts the real one under valgrind. An error
# makes it exit 99, which no case expects.
# glibc's AVX2 string functions read whole vectors past a string's end (safely, within
# the page); memcheck reports each such read, so the wrapper has glibc pick its other
# variants. Extra valgrind options come from QVHX_VALGRIND_OPTIONS.
cat > "$work/qvhost" <<WRAP
#!/usr/bin/env bash
export GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-AVX512F,-AVX512BW,-EVEX
exec valgrind ${QVHX_VALGRIND_OPTIONS:-} --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \\
     --errors-for-leak-kinds=definite,indirect --track-origins=yes --keep-debuginfo=yes \\
     --log-file="$work/logs/%p.log" "$build/bin/qvhost" "\$@"
WRAP
chmod +x "$work/qvhost"

cases=("$@")
if ((${#cases[@]} == 0)); then
  for dir in tests/e2e/cases/*/; do
    [[ -f $dir/case.scr ]] && cases+=("$(basename "$dir")")
  done
fi

run_case() {
  local name=$1
  "$build/bin/tscale_e2e_run" --qvhost "$work/qvhost" --module "$build/bin/qvTscale.crx" \
      --checker "$build/bin/tscale_e2e_check" --fixtures "$root/tests/fixtures" --resources "$build/bin" \
      --work "$work/cases" "$root/tests/e2e/cases/$name" > "$work/$name.out" 2>&1 \
    && echo "passed $name" || echo "FAILED $name (see $work/$name.out)"
}
export -f run_case
export build work root
printf '%s\n' "${cases[@]}" | xargs -P "$jobs" -I{} bash -c 'run_case {}' | sort > "$work/results.txt"
cat "$work/results.txt"

# Every valgrind log must be empty: with --quiet, memcheck writes only what it found.
status=0
grep -q '^FAILED' "$work/results.txt" && status=1
for log in "$work"/logs/*.log; do
  if [[ -s $log ]]; then
    echo "valgrind-e2e: errors in $log:"
    head -40 "$log"
    status=1
  fi
done
echo "valgrind-e2e: ${#cases[@]} cases, $(ls "$work"/logs | wc -l) qvhost runs, $(( $(date +%s) - start )) s"
exit $status
