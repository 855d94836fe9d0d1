#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the tree, and runs the demo with the
# installed qvhost loading the installed module by its bare name: transcript, drawing
# and pictures must be those of the build tree's qvhost. Then shows that the installed
# tree measures text with its own font, whatever the system has.
# Usage: installed_demo.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake=$1 build=$2 source=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/qvhx-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "installed tree: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install failed"; }
for f in bin/qvhost bin/qvTscale.crx bin/qvTscaleRes.dll bin/fonts/DejaVuSans.ttf bin/fonts/LICENSE lib/libqvhx.so; do
  [[ -f $work/prefix/$f ]] || fail "$f is missing"
done
# Moved as a whole: nothing in it may depend on where it was installed or built.
mv "$work/prefix" "$work/tree"
tree=$work/tree
for binary in bin/qvhost bin/qvTscale.crx; do
  found=$(ldd "$tree/$binary" | sed -n 's/^[[:space:]]*libqvhx\.so => \([^ ]*\).*/\1/p')
  [[ -n $found && $(realpath "$found") == "$(realpath "$tree/lib/libqvhx.so")" ]] || fail "$binary finds the host library at '${found:-nothing}', not in the tree"
done

# The demo, as tools/demo.sh runs it, in a folder of its own.
run_demo() {
  local qvhost=$1 dir=$2
  mkdir -p "$dir/demo-out"
  (cd "$dir" && "$qvhost" --strict --load qvTscale.crx --script "$source/examples/demo.scr" \
       "$source/examples/demo.json" >transcript.txt 2>&1) || { cat "$dir/transcript.txt"; fail "$qvhost: the demo failed"; }
}
run_demo "$build/bin/qvhost" "$work/built"
run_demo "$tree/bin/qvhost" "$work/installed"
for f in transcript.txt demo-out/demo-edited.json demo-out/before.svg demo-out/before-after.svg; do
  cmp -s "$work/built/$f" "$work/installed/$f" || fail "$f differs from the build tree's (diff $work/built/$f $work/installed/$f)"
done

# Another font under the shipped name: the installed qvhost measures with it, so the
# font it uses is the tree's own, not the system's.
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$tree/bin/fonts/DejaVuSans.ttf"
run_demo "$tree/bin/qvhost" "$work/other-font"
if cmp -s "$work/installed/demo-out/demo-edited.json" "$work/other-font/demo-out/demo-edited.json"; then
  fail "the installed qvhost does not measure with the font in its tree"
fi
echo "installed tree: the demo runs from $tree as from the build tree"
