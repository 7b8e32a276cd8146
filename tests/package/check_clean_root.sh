#!/usr/bin/env bash
# check_clean_root.sh BUILD_DIR: installs BUILD_DIR/package/vintra-demo.deb and vintra-demo-dev.deb
# with apt-get into a minimal Debian 12 root that has nothing else (made with debootstrap, entered
# with chroot), plays the demo headless there, and builds and plays the example plug-in against
# the installed kit, so a dependency a package forgets shows as a failure.
#
# The roots are kept in BUILD_DIR/package-root/: "base" (debootstrap, made once per build
# directory), "deps" (base plus the packages the Depends line names, made again when that line
# changes) and "work" (a fresh copy of deps for each run, where the packages themselves are
# installed). The deps root also has the compiler, make and CMake, which the -dev package
# recommends, to build the example.
# Downloaded packages stay in package-root/apt-archives. Exit status 77 (a skip) with the reason
# where no such root can be made here.
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/clean_root.sh"

deb="$build/package/vintra-demo.deb"
devdeb="$build/package/vintra-demo-dev.deb"
[ -f "$deb" ] || fail "no $deb (package_builds_with_its_contents makes it)"
[ -f "$devdeb" ] || fail "no $devdeb (package_builds_with_its_contents makes it)"
example="$here/../../examples/starburst-plugin"
cache="$build/package-root"
status=0
clean_root_base "$cache" || status=$?
[ "$status" -eq 0 ] || exit "$status"

# The root with the dependencies: names from the Depends line (versions and alternatives are left
# to the final apt-get, which checks them all against the package itself).
depends="$(dpkg-deb -f "$deb" Depends), $(dpkg-deb -f "$devdeb" Depends), cmake, g++, make"
if [ ! -f "$cache/deps/.complete" ] || [ "$(cat "$cache/deps.key" 2>/dev/null)" != "$depends" ]; then
  names=$(tr ',' '\n' <<<"$depends" | sed 's/|.*//; s/(.*)//; s/ //g' | grep -v '^$' | grep -v '^vintra-demo$' | tr '\n' ' ')
  echo "installing the dependencies into a copy of the clean root: $names"
  clean_root_copy "$cache/base" "$cache/deps.new"
  # shellcheck disable=SC2086
  clean_root_run "$cache/deps.new" apt-get install -y -qq --no-install-recommends $names \
    >"$cache/deps.log" 2>&1 || { tail -20 "$cache/deps.log"; fail "apt-get could not install the dependencies"; }
  rm -rf "$cache/deps"
  mv "$cache/deps.new" "$cache/deps"
  touch "$cache/deps/.complete"
  echo "$depends" >"$cache/deps.key"
fi

work="$cache/work"
clean_root_copy "$cache/deps" "$work"
cp "$deb" "$work/tmp/vintra-demo.deb"
cp "$devdeb" "$work/tmp/vintra-demo-dev.deb"
run() { clean_root_run "$work" "$@"; }

echo "--- apt-get install ./vintra-demo.deb ./vintra-demo-dev.deb in the clean root"
(run sh -c 'cd /tmp && apt-get install -y --no-install-recommends ./vintra-demo.deb ./vintra-demo-dev.deb') \
  >"$cache/install.log" 2>&1 || { cat "$cache/install.log"; fail "apt-get install of the packages failed"; }
grep -E '^(Setting up vintra-demo|[0-9]+ upgraded)' "$cache/install.log" || true

echo "--- vintra-demo --headless in the clean root"
run sh -c 'cd /tmp && vintra-demo --headless --frames 3 && vintra-demo --headless --start 3 --fps 25 --frames 1 --capture /tmp/frames' \
  >"$cache/play.log" 2>&1 || { cat "$cache/play.log"; fail "the installed vintra-demo did not play headless"; }
grep -iE 'error|cannot|could not' "$cache/play.log" && fail "the installed player reported errors (above)"
frame="$work/tmp/frames/frame_00000.png"
[ -f "$frame" ] || fail "no frame captured"
# A black or empty frame packs into a few hundred bytes; the title at 3 s does not.
size=$(stat -c %s "$frame")
[ "$size" -gt 20000 ] || fail "the captured frame is only $size bytes: nothing drawn?"

echo "--- the tools on PATH"
# (Outputs are read whole before grep looks at them: grep -q stops early, and pipefail would see
# the writer's broken pipe.)
listing=$(run vintra-fxinfo /usr/lib/vintra-demo/bin/effects mandelzoom)
grep -q '^effect mandelzoom' <<<"$listing" || fail "vintra-fxinfo does not list mandelzoom"
listing=$(run vintra-vio list /usr/lib/vintra-demo/bin/data.dat)
grep -q '^demo.qap' <<<"$listing" || fail "vintra-vio list"
listing=$(run vintra-fxcalc t=2 'sin(t)')
grep -q '^0.909' <<<"$listing" || fail "vintra-fxcalc: $listing"
run test -f /usr/share/doc/vintra-demo/copyright || fail "no /usr/share/doc/vintra-demo/copyright"

echo "--- the example plug-in built against the installed kit, played by the installed player"
cp -r "$example" "$work/tmp/starburst"
run sh -c 'cd /tmp/starburst && cmake -S . -B build && cmake --build build && \
  vintra-demo --headless --data demo --plugins build --start 2 --fps 25 --frames 2 --capture /tmp/starburst-frames' \
  >"$cache/example.log" 2>&1 || { cat "$cache/example.log"; fail "the example did not build or play in the clean root"; }
starframe="$work/tmp/starburst-frames/frame_00001.png"
[ -f "$starframe" ] || fail "no frame of the example captured"
centre=$(convert "$starframe" -format '%[fx:int(255*p{320,240}.r)] %[fx:int(255*p{320,240}.g)]' info:)
read -r red green <<<"$centre"
[ "$red" -ge 200 ] && [ "$green" -ge 200 ] || fail "the example's star is not at the centre of its frame ($centre)"

echo "--- apt-get purge vintra-demo vintra-demo-dev"
run apt-get purge -y -qq vintra-demo vintra-demo-dev >"$cache/purge.log" 2>&1 || { cat "$cache/purge.log"; fail "purge failed"; }
[ ! -e "$work/usr/lib/vintra-demo" ] || fail "purge left /usr/lib/vintra-demo behind"
rm -rf "$work"
[ ! -e "$work/usr/include/vintra" ] || fail "purge left /usr/include/vintra behind"
echo "clean root ok: installed, played headless (frame of $size bytes), tools on PATH, the example built and played, purged"
