#!/usr/bin/env bash
# check_package.sh BUILD_DIR: makes the Debian package and checks what a user would get.
set -euo pipefail
build="$1"
cd "$build"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf package
cpack -G DEB --config CPackConfig.cmake >cpack.log 2>&1 || { cat cpack.log; fail "cpack did not build the package"; }
deb=package/vintra-demo.deb
[ -f "$deb" ] || fail "no $deb"

contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/vintra-demo ./usr/share/applications/vintra-demo.desktop \
         ./usr/share/icons/hicolor/256x256/apps/vintra-demo.png \
         ./usr/lib/vintra-demo/bin/player ./usr/lib/vintra-demo/bin/data.dat \
         ./usr/lib/vintra-demo/bin/vio ./usr/lib/vintra-demo/bin/fxinfo ./usr/lib/vintra-demo/bin/fxcalc \
         ./usr/lib/vintra-demo/bin/effects/mainfx.so ./usr/lib/vintra-demo/bin/effects/morefx.so \
         ./usr/lib/vintra-demo/bin/effects/extrafx.so \
         ./usr/lib/vintra-demo/bin/sceneconv ./usr/lib/vintra-demo/bin/studio ./usr/bin/vintra-studio \
         ./usr/lib/vintra-demo/lib/libviolib.so ./usr/lib/vintra-demo/lib/libfxengine.so \
         ./usr/lib/vintra-demo/lib/libfxsound.so; do
  grep -q " $f\$" <<<"$contents" || grep -q " $f -> " <<<"$contents" || fail "the package lacks $f"
done
if grep -q 'test\|bench\|fuzz' <<<"$(grep -o '\./usr/lib/vintra-demo/bin/[^ ]*' <<<"$contents")"; then
  fail "the package carries test, benchmark or fuzz programs"
fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libsdl2-2.0-0 libopengl0 libzstd1 libgtkmm-3.0-1v5 libgl1-mesa-dri fonts-liberation; do
  grep -q "\b$p\b" <<<"$depends" || fail "Depends lacks $p"
done
grep -q -- '-dev\b' <<<"$depends" && fail "Depends names a development package"

# Unpacked anywhere, the player finds its libraries, plug-ins and data beside itself.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/vintra-demo" --headless --frames 3 \
  || fail "the unpacked launcher did not play the demo"
grep -q '^Exec=vintra-demo$' "$root/usr/share/applications/vintra-demo.desktop" || fail "desktop entry"
echo "package ok: $(du -h "$deb" | cut -f1)"
