#!/usr/bin/env bash
# Runs the text commands over a generated drawing with this tree's host and with an
# earlier commit's, and compares the drawings they save and what they print, to the
# byte: a change meant to make the host faster must leave every answer as it was.
# Usage: tools/compare-commands.sh REV [TEXTS]
#   REV a commit (such as HEAD~3 or a hash); TEXTS the drawing's text objects (default
#   3000). Builds this tree in build-compare/ and REV in a temporary worktree (Release).
# Exit 0 when every drawing and transcript is the same.
set -euo pipefail
cd "$(dirname "$0")/.."
rev=${1:?usage: tools/compare-commands.sh REV [TEXTS]}
texts=${2:-3000}
git rev-parse --verify -q "$rev^{commit}" >/dev/null || { echo "compare-commands: no commit $rev" >&2; exit 2; }
[[ $texts =~ ^[0-9]+$ ]] || { echo "compare-commands: TEXTS is a count such as 3000" >&2; exit 2; }
cores=$(nproc 2>/dev/null || echo 2)
jobs=$(( cores < 8 ? cores : 8 ))
work=$(mktemp -d "${TMPDIR:-/tmp}/qvcompare.XXXXXX")
cleanup() { git worktree remove --force "$work/old" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

build() {  # TREE BUILD: the host, the module and the drawing generator of TREE
  { cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DQVHX_BUILD_TESTS=OFF -DQVHX_BUILD_BENCH=ON &&
    cmake --build "$2" -j"$jobs" --target qvhost qvTscale qvbench-gen; } >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; echo "compare-commands: the build of $1 failed" >&2; exit 1; }
}

git worktree add -q --detach "$work/old" "$rev"
echo "compare-commands: building $rev and this tree"
build "$work/old" "$work/old/build"
build "$PWD" build-compare

# Every justification and base point, a scale by factor, undo and redo between them:
# each command meets the drawing the one before it left. The drawing is saved after
# each step, so that a difference names the command that made it.
script() {  # DIR: the script, saving into DIR
  local step=0
  save() { step=$((step + 1)); echo "SAVE $1/step$step.json"; }
  local height=1.0
  for base in Existing Left Center Middle Right TL MC BR; do
    height=$(awk -v h="$height" 'BEGIN { printf "%.4g", h * 1.37 }')
    printf 'SCALETEXT\nALL\n\n%s\n%s\n' "$base" "$height"; save "$1"
  done
  printf 'SCALETEXT\nALL\n\nExisting\nS\n0.8\n'; save "$1"
  printf 'SCALETEXT\nALL\n\nTC\nP\n1.5\n'; save "$1"
  for just in TL TC TR ML MC MR BL BC BR Left Center Middle Right Existing; do
    printf 'JUSTIFYTEXT\nALL\n\n%s\n' "$just"; save "$1"
  done
  printf 'UNDO\nUNDO\n'; save "$1"
  printf 'REDO\n'; save "$1"
  printf 'UCS Z 30\nJUSTIFYTEXT\nALL\n\nBL\n'; save "$1"
  printf 'SCALETEXT\nALL\n\nTR\n2\n'; save "$1"
}

status=0
for side in old new; do
  bin=$([[ $side == old ]] && echo "$work/old/build/bin" || echo build-compare/bin)
  mkdir -p "$work/$side"
  "$bin/qvbench-gen" "$texts" "$work/$side/drawing.json" >/dev/null
  script "$work/$side" >"$work/$side/case.scr"
  "$bin/qvhost" --load "$bin/qvTscale.crx" --script "$work/$side/case.scr" "$work/$side/drawing.json" \
    >"$work/$side/transcript.txt" 2>&1 || { echo "compare-commands: the $side host failed" >&2; status=1; }
  # The transcript names the files it saved, which differ only by their folder.
  sed -i "s|$work/$side/||g" "$work/$side/transcript.txt"
done
for f in "$work"/new/*; do
  name=$(basename "$f")
  [[ $name == case.scr ]] && continue
  if ! cmp -s "$work/old/$name" "$f"; then
    echo "compare-commands: $name differs from $rev" >&2
    cmp "$work/old/$name" "$f" >&2 || true
    status=1
  fi
done
steps=$(ls "$work"/new/step*.json | wc -l)
[[ $status == 0 ]] && echo "compare-commands: $texts texts, $steps drawings and the transcript the same as $rev"
exit $status
