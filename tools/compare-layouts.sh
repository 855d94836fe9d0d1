#!/usr/bin/env bash
# Compares every figure of the paragraph layout (bench/layout_figures_main.cpp) between
# this tree and an earlier commit, to the bit, in two fonts: a change meant to make the
# layout faster must print the same.
# Usage: tools/compare-layouts.sh REV   (a commit, such as HEAD~3 or a hash)
# Builds this tree's host in build-icount/ and REV's in a temporary worktree (Release),
# and the figures program against each. Exit 0 when every figure is the same.
set -euo pipefail
cd "$(dirname "$0")/.."
rev=${1:?usage: tools/compare-layouts.sh REV}
git rev-parse --verify -q "$rev^{commit}" >/dev/null || { echo "compare-layouts: no commit $rev" >&2; exit 2; }
cores=$(nproc 2>/dev/null || echo 2)
jobs=$(( cores < 8 ? cores : 8 ))
work=$(mktemp -d "${TMPDIR:-/tmp}/qvlayouts.XXXXXX")
cleanup() { git worktree remove --force "$work/old" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

figures() {  # TREE BUILD OUT: the figures program of this tree against TREE's host
  { cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DQVHX_BUILD_TESTS=OFF &&
    cmake --build "$2" -j"$jobs" --target qvhx_internal_objects; } >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; echo "compare-layouts: the build of $1 failed" >&2; exit 1; }
  c++ -std=c++20 -O2 -I"$1" $(pkg-config --cflags freetype2 2>/dev/null || echo -I/usr/include/freetype2) bench/layout_figures_main.cpp \
    "$2/hostsim/libqvhx_internal_objects.a" -lfreetype -ldl -lpthread -o "$3"
}

git worktree add -q --detach "$work/old" "$rev"
echo "compare-layouts: building $rev and this tree"
figures "$work/old" "$work/old/build" "$work/figures-old"
figures "$PWD" build-icount "$work/figures-new"
status=0
for font in DejaVuSans.ttf DejaVuSerif.ttf; do
  "$work/figures-old" "$font" >"$work/old.txt"
  "$work/figures-new" "$font" >"$work/new.txt"
  if cmp -s "$work/old.txt" "$work/new.txt"; then
    echo "compare-layouts: $font: $(wc -l <"$work/new.txt") contents, every figure the same"
  else
    echo "compare-layouts: $font: figures differ from $rev, first at:" >&2
    cmp "$work/old.txt" "$work/new.txt" >&2 || true
    status=1
  fi
done
exit $status
