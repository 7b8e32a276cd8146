#!/usr/bin/env bash
# check_package.sh BUILD_DIR: makes the Debian packages and checks what a user would get: the
# files, stripped binaries with their symbols in the -dbgsym package, the documents, the
# dependencies, and a player that plays from wherever the package is unpacked.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"
cd "$build"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf package
cpack -G DEB --config CPackConfig.cmake >cpack.log 2>&1 || { cat cpack.log; fail "cpack did not build the package"; }
deb=package/vintra-demo.deb
[ -f "$deb" ] || { ls package; fail "no $deb"; }
dbgsym=$(ls package/vintra-demo-dbgsym*.ddeb 2>/dev/null | head -1)
[ -n "$dbgsym" ] || { ls package; fail "no vintra-demo-dbgsym package beside $deb"; }

lib=./usr/lib/vintra-demo
contents=$(dpkg-deb -c "$deb")
for f in ./usr/share/applications/vintra-demo.desktop ./usr/share/icons/hicolor/256x256/apps/vintra-demo.png \
         $lib/bin/player $lib/bin/studio $lib/bin/data.dat \
         $lib/bin/vio $lib/bin/fxinfo $lib/bin/fxcalc $lib/bin/sceneconv $lib/bin/soundtrack $lib/bin/vintra-render \
         $lib/bin/webexport ./usr/bin/vintra-webexport \
         $lib/bin/web/index.html $lib/bin/web/page.js $lib/bin/web/webplayer.js \
         $lib/bin/web/webplayer.wasm $lib/bin/web/plugins.txt \
         $lib/bin/effects/mainfx.so $lib/bin/effects/morefx.so $lib/bin/effects/extrafx.so \
         $lib/bin/effects/shaderfx.so $lib/bin/shaderimport ./usr/bin/vintra-shaderimport \
         $lib/lib/libviolib.so $lib/lib/libfxengine.so $lib/lib/libfxsound.so \
         ./usr/bin/vintra-demo ./usr/bin/vintra-studio ./usr/bin/vintra-vio ./usr/bin/vintra-fxinfo \
         ./usr/bin/vintra-fxcalc ./usr/bin/vintra-sceneconv ./usr/bin/vintra-soundtrack ./usr/bin/vintra-render \
         ./usr/share/doc/vintra-demo/copyright ./usr/share/doc/vintra-demo/README.md \
         ./usr/share/doc/vintra-demo/effects.md \
         $(cd "$source_dir" && printf './usr/share/doc/vintra-demo/%s ' docs/*.md); do
  grep -q " $f\$" <<<"$contents" || grep -q " $f -> " <<<"$contents" || fail "the package lacks $f"
done
if grep -q 'test\|bench\|fuzz' <<<"$(grep -o "$lib/bin/[^ ]*" <<<"$contents")"; then
  fail "the package carries test, benchmark or fuzz programs"
fi
# Nothing in /usr/bin but our own launchers, each with the package's prefix.
if grep -o '\./usr/bin/[^ ]*' <<<"$contents" | grep -v '^\./usr/bin/$' | grep -qv '^\./usr/bin/vintra-'; then
  fail "a program in /usr/bin without the vintra- prefix"
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
# Every ELF file is stripped; the -dbgsym package holds their symbols by build id.
for f in "$root"/usr/lib/vintra-demo/bin/* "$root"/usr/lib/vintra-demo/bin/effects/* "$root"/usr/lib/vintra-demo/lib/*; do
  [ -f "$f" ] || continue
  kind=$(file -b "$f")
  case "$kind" in
    ELF*"not stripped"*) fail "$(basename "$f") is not stripped: $kind" ;;
    ELF*) ;;
    *) [ "$(basename "$f")" = data.dat ] || fail "unexpected file $(basename "$f"): $kind" ;;
  esac
done
# (Listings are read whole before grep looks at them: grep -q stops early, and pipefail would see
# the writer's broken pipe.)
symbols=$(dpkg-deb -c "$dbgsym")
grep -q '\./usr/lib/debug/\.build-id/.*\.debug$' <<<"$symbols" || fail "$dbgsym holds no debug symbols"
grep -q 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/vintra-demo/copyright" || fail "copyright is not in Debian's format"
grep -q '^License: Expat$' "$root/usr/share/doc/vintra-demo/copyright" || fail "copyright names no licence"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "Recommends: $(dpkg-deb -f "$deb" Recommends)"
# Read from the binaries (SDL, OpenGL, zstd, gtkmm), and the ones loaded by name: GL, EGL and
# Mesa's drivers, the fonts.
for p in libsdl2-2.0-0 libopengl0 libzstd1 libgtkmm-3.0-1v5 libgl1 libglx-mesa0 libegl1 libegl-mesa0 \
         libgl1-mesa-dri fonts-liberation; do
  grep -q "\b$p\b" <<<"$depends" || fail "Depends lacks $p"
done
grep -q -- '-dev\b' <<<"$depends" && fail "Depends names a development package"
grep -q '\bffmpeg\b' <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends lacks ffmpeg"

# The plug-in kit: its own package, depending on the player's at the same version.
devdeb=package/vintra-demo-dev.deb
[ -f "$devdeb" ] || { ls package; fail "no $devdeb"; }
devcontents=$(dpkg-deb -c "$devdeb")
for f in ./usr/include/vintra/effectbase.h ./usr/include/vintra/qfx.h ./usr/include/vintra/records.h \
         ./usr/lib/vintra-demo/sdk/libvintra_frame.a ./usr/lib/vintra-demo/sdk/libvintra_math.a \
         ./usr/share/vintra-demo/sdk/exports.cpp ./usr/share/vintra-demo/sdk/exports.map ./usr/bin/vintra-propgen \
         ./usr/lib/cmake/VintraDemo/VintraDemoConfig.cmake ./usr/lib/cmake/VintraDemo/VintraPlugin.cmake \
         ./usr/lib/pkgconfig/vintra-plugin.pc; do
  grep -q " $f\$" <<<"$devcontents" || fail "the -dev package lacks $f"
done
grep -q '\./usr/lib/vintra-demo/bin/' <<<"$devcontents" && fail "the -dev package carries the player's files"
devdepends=$(dpkg-deb -f "$devdeb" Depends)
echo "vintra-demo-dev Depends: $devdepends"
grep -q "vintra-demo (= $(dpkg-deb -f "$deb" Version))" <<<"$devdepends" || fail "-dev does not depend on vintra-demo of its version"
for p in libgl-dev libpugixml1v5; do grep -q "\b$p\b" <<<"$devdepends" || fail "-dev Depends lacks $p"; done

# Unpacked anywhere, the player finds its libraries, plug-ins and data beside itself.
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/vintra-demo" --headless --frames 3 \
  || fail "the unpacked launcher did not play the demo"
listing=$("$root/usr/bin/vintra-fxinfo" "$root/usr/lib/vintra-demo/bin/effects" mandelzoom)
grep -q '^effect mandelzoom' <<<"$listing" || fail "vintra-fxinfo does not list mandelzoom"
grep -q '^Exec=vintra-demo$' "$root/usr/share/applications/vintra-demo.desktop" || fail "desktop entry"
echo "package ok: $(du -h "$deb" | cut -f1) ($(du -sh "$root/usr" | cut -f1) installed), symbols $(du -h "$dbgsym" | cut -f1)"
