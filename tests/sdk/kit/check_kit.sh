#!/usr/bin/env bash
# The plug-in kit as a plug-in author uses it: the project installed into a temporary prefix,
# the example plug-in copied out of the tree and built against that prefix twice (with CMake's
# find_package, and with pkg-config and the compiler alone), listed by the installed fxinfo and
# drawn by the installed player from a plug-in directory of its own.
#   check_kit.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$build/tests/sdk/kit/work
rm -rf "$work" && mkdir -p "$work"
fail() { echo "check_kit: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed (see $work/install.log)"
for f in include/vintra/effectbase.h include/vintra/qfx.h include/vintra/version.h include/vintra/definitions.h \
         include/vintra/fxengine.h bin/vintra-propgen lib/cmake/VintraDemo/VintraDemoConfig.cmake \
         lib/pkgconfig/vintra-plugin.pc lib/vintra-demo/sdk/libvintra_frame.a share/vintra-demo/sdk/exports.cpp; do
  [ -e "$prefix/$f" ] || fail "the install lacks $f"
done

# The engine's internal header stays in the tree.
[ -z "$(find "$prefix" -name 'engine_internal.h' -o -name 'engine.h')" ] || fail "the install holds the engine's internal header"

# The example from a copy outside the source tree, with CMake.
cp -r "$source/examples/starburst-plugin" "$work/src"
cmake -S "$work/src" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" \
  || fail "configuring the example failed (see $work/configure.log)"
cmake --build "$work/cmake-build" >"$work/build.log" 2>&1 || fail "building the example failed (see $work/build.log)"
plugin=$work/cmake-build/starburst.so
[ -f "$plugin" ] || fail "no starburst.so"
exports=$(nm -D --defined-only "$plugin" | awk '{print $NF}' | sort | tr '\n' ' ')
[ "$exports" = "qfxCreate qfxDispose qfxGetInfo qfxInit qfxInterfaceVersion qfxMessage qfxPostRender qfxProperty qfxRender qfxStart qfxStateReach qfxStop " ] \
  || fail "starburst.so exports: $exports"

# The same with pkg-config and the compiler only.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
propgen=$(pkg-config --variable=propgen vintra-plugin)
mkdir -p "$work/pc/gen/starburst" "$work/pc/out"
"$propgen" starburst "$work/src/starburst.xml" "$work/pc/gen/starburst/properties.h"
"$propgen" --embed "$work/src/starburst.xml" "$work/pc/gen/document.cpp"
"$propgen" --factory "$work/src/starburst.xml" "$work/pc/gen/factory.cpp"
# shellcheck disable=SC2046
g++ -shared -fPIC -o "$work/pc/out/starburst.so" $(pkg-config --cflags vintra-plugin) -I"$work/pc/gen" -I"$work/src" \
  "$work/src/starburst.cpp" "$work/pc/gen/document.cpp" "$work/pc/gen/factory.cpp" "$(pkg-config --variable=exports_source vintra-plugin)" \
  -Wl,--version-script="$(pkg-config --variable=exports_map vintra-plugin)" -Wl,--no-undefined \
  $(pkg-config --libs vintra-plugin) || fail "building the example with pkg-config failed"

bin=$prefix/lib/vintra-demo/bin
for dir in "$work/cmake-build" "$work/pc/out"; do
  info=$("$bin/fxinfo" "$dir" starburst) || fail "fxinfo $dir failed"
  grep -q "effect starburst  (starburst.so)" <<<"$info" || fail "fxinfo does not list starburst: $info"
  grep -q "output 0  output   angle" <<<"$info" || fail "fxinfo does not list the output: $info"
done

# Drawn by the installed player: the demo folder has no effects/ of its own, so the player's own
# plug-ins (the render context) and the --plugins directory (the star) make one set.
frames=$work/frames
env -u DISPLAY -u WAYLAND_DISPLAY "$bin/player" --headless --data "$work/src/demo" --plugins "$work/cmake-build" \
  --size 320x240 --start 2 --fps 25 --frames 2 --capture "$frames" >"$work/play.log" 2>&1 \
  || fail "the player failed: $(cat "$work/play.log")"
pixel() { convert "$frames/frame_00001.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:; }
read -r r g b <<<"$(pixel 160 120)"
[ "$r" -ge 200 ] && [ "$g" -ge 200 ] && [ "$b" -ge 150 ] || fail "the star's centre is $r $g $b, not its inner colour"
read -r r g b <<<"$(pixel 2 2)"
[ "$r" -le 10 ] && [ "$g" -le 10 ] && [ "$b" -le 10 ] || fail "the corner is $r $g $b, not the cleared black"
echo "check_kit: the installed kit built, listed and drew the example plug-in"
