#!/usr/bin/env bash
# Builds the Windows binaries with mingw-w64 into build-win64/ and runs the unit and
# end-to-end suites on them under wine.
#
# Installs what it needs when run as root (the cross compiler, windres, wine; FreeType's
# source for a Windows build of the same FreeType the Linux build uses). When they
# cannot be had it prints one line starting "windows-test: SKIPPED" and exits 0; any
# other failure exits non-zero. Usage: tools/windows-test.sh [extra ctest options]
# QVHX_JOBS sets the parallelism (default: the number of cores, at most 8); QVHX_WERROR=ON
# turns compiler warnings into errors. The build is the win64 preset's (CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source tools/lib/install_packages.sh
build=$root/build-win64
deps=$build/deps
prefix=$deps/prefix
wineprefix=$build/wineprefix
wine_dir=/usr/lib/wine
cores=$(nproc 2>/dev/null || echo 2)
jobs=${QVHX_JOBS:-$(( cores < 6 ? cores : 6 ))}

skip() {
  echo "windows-test: SKIPPED: $*"
  exit 0
}

# Runs a step with its output kept in a log, shown only when the step fails.
logged() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "windows-test: failed: $* (log: $log)" >&2; return 1; }
}

# --- packages ---------------------------------------------------------------------
# One package per line.
packages=(
  g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64
  wine64
  cmake
  make
  patch
  xz-utils
  libgtest-dev
  libgmock-dev
  rapidjson-dev
)
qvhx_missing_packages "${packages[@]}"
if ((${#QVHX_MISSING[@]})); then
  missing=("${QVHX_MISSING[@]}")
  if [[ $(id -u) -ne 0 ]]; then
    skip "not root, cannot install ${missing[*]} (apt-get install -y ${missing[*]})"
  fi
  echo "windows-test: installing ${missing[*]}"
  qvhx_install_packages windows-test "${missing[@]}" >/dev/null || skip "apt-get cannot install ${missing[*]}"
fi
[[ -x $wine_dir/wine64 && -x $wine_dir/wineserver64 ]] || skip "wine64 installed but $wine_dir/wine64 is missing"

toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DQVHX_WIN64_DEPS="$prefix"
           -DQVHX_WINEPREFIX="$wineprefix")

# --- libraries built for Windows, once per build folder ----------------------------
mkdir -p "$deps" "$prefix/include"

# FreeType: the version of the build machine's own libfreetype, from Debian's source
# package with Debian's patches to the library, so both builds measure text alike.
if [[ ! -f $prefix/lib/libfreetype.a ]]; then
  version=$(dpkg-query -W -f='${source:Version}' libfreetype6 2>/dev/null || true)
  [[ -n $version ]] || skip "libfreetype6 is not installed (tools/setup.sh installs it)"
  src=$deps/freetype-src
  rm -rf "$src" && mkdir -p "$src/apt/lists/partial" "$src/apt/parts"
  # Source lists of their own, made from the machine's package sources, so that the
  # machine's apt configuration stays as it is.
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$src/apt/parts/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] && sed -n -E 's/^deb([[:space:]])/deb-src\1/p' "$f" >>"$src/apt/parts/machine.list"
  done
  : >"$src/apt/none.list"
  apt_src=(-o Dir::Etc::SourceList="$src/apt/none.list" -o Dir::Etc::SourceParts="$src/apt/parts"
           -o Dir::State::Lists="$src/apt/lists" -o DPkg::Lock::Timeout=300)
  # A source without source packages fails the update but not the download below.
  apt-get "${apt_src[@]}" update -qq >/dev/null 2>&1 || true
  if ! (cd "$src" && apt-get "${apt_src[@]}" source --download-only -qq "freetype=$version" >/dev/null 2>&1); then
    echo "windows-test: FreeType $version has no source package any more; taking the newest"
    (cd "$src" && apt-get "${apt_src[@]}" source --download-only -qq freetype >/dev/null 2>&1) ||
      skip "cannot download FreeType's source package"
  fi
  mkdir -p "$src/tree"
  tar -xf "$src"/freetype_*.orig.tar.xz -C "$src/tree" --strip-components=1
  tar -xf "$src"/freetype_*.debian.tar.xz -C "$src"
  # Debian's patches to the library itself (the others are for the demos and docs).
  while read -r patch; do
    [[ -z $patch || $patch == \#* ]] && continue
    grep -q -E '^\+\+\+ b/(ft2demos|ft2docs)/' "$src/debian/patches/$patch" && continue
    patch -d "$src/tree" -p1 -s <"$src/debian/patches/$patch"
  done <"$src/debian/patches/series"
  echo "windows-test: building FreeType $version for Windows"
  log=$deps/freetype.log
  logged "$log" cmake -S "$src/tree" -B "$deps/freetype-build" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  logged "$log.build" cmake --build "$deps/freetype-build" -j"$jobs"
  logged "$log.install" cmake --install "$deps/freetype-build"
fi

# GoogleTest from the source Debian ships with libgtest-dev.
if [[ ! -f $prefix/lib/libgtest.a ]]; then
  echo "windows-test: building GoogleTest for Windows"
  log=$deps/gtest.log
  logged "$log" cmake -S /usr/src/googletest -B "$deps/gtest-build" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON
  logged "$log.build" cmake --build "$deps/gtest-build" -j"$jobs"
  logged "$log.install" cmake --install "$deps/gtest-build"
fi

# RapidJSON is headers only: its headers and package file, pointed at the copy.
if [[ ! -f $prefix/lib/cmake/RapidJSON/RapidJSONConfig.cmake ]]; then
  rm -rf "$prefix/include/rapidjson" && cp -r /usr/include/rapidjson "$prefix/include/"
  mkdir -p "$prefix/lib/cmake/RapidJSON"
  cat >"$prefix/lib/cmake/RapidJSON/RapidJSONConfig.cmake" <<'EOF'
# RapidJSON's headers, copied for the Windows build.
get_filename_component(_rapidjson_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(RapidJSON_INCLUDE_DIRS "${_rapidjson_prefix}/include")
set(RAPIDJSON_INCLUDE_DIRS "${_rapidjson_prefix}/include")
set(RapidJSON_FOUND TRUE)
EOF
fi

# --- the build and the tests -----------------------------------------------------
# The win64 preset: Release, as fast as RelWithDebInfo without its debug information,
# which is large with the runtime linked in; no rsvg-convert, a program of the build
# machine, which the Windows tests cannot run.
logged "$build/configure.log" cmake --preset win64 -DQVHX_WERROR="${QVHX_WERROR:-OFF}"

# One wine session for the whole run, for this build's prefix only, complete before
# any program runs in it, and stopped however the script ends. The test programs start
# eight at a time: nothing they do may be the session's first start. So:
# - no server of an earlier, interrupted run is reused (it may not be persistent, and
#   one that exits between two tests takes a starting program down with it);
# - one persistent server, started here and checked to be ours;
# - the prefix made or brought up to date and the session's own processes (services,
#   devices) started by wineboot, checked, before the build, whose test discovery runs
#   the programs one target at a time;
# - one program run alone after the build, so that every start in ctest finds the
#   session as the last start left it.
export WINEPREFIX=$wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
server=$wine_dir/wineserver64
stop_wine() {
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
}
trap stop_wine EXIT
mkdir -p "$wineprefix"
stop_wine
"$server" -p || { echo "windows-test: failed: cannot start the wine server for $wineprefix" >&2; exit 1; }
logged "$build/wineboot.log" "$wine_dir/wine64" wineboot -i

echo "windows-test: building the Windows binaries and tests into build-win64/"
logged "$build/build.log" cmake --build --preset win64 -j"$jobs"
logged "$build/warm-up.log" "$wine_dir/wine64" "$build/bin/qvhost.exe" --help
# Without address-space randomisation: wine maps its shared user data at a fixed
# address, and a random layout that already holds it stops a program from starting
# ("failed to map the shared user data"), a failure of the emulator, not of the test.
setarch "$(uname -m)" -R ctest --preset win64 -j"$jobs" "$@"
