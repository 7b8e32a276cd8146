#!/usr/bin/env bash
# A soak run of the studio: while it plays the bundled demo, its document is rewritten ROUNDS
# times, good and broken in turn (a formula that does not parse, an unknown type, malformed XML, a
# scene file with an unknown chunk), and every tenth round a plug-in is "rebuilt" (replaced by a
# new file, as a build replaces it). Prints the studio's resident memory at the start and the end,
# and fails when the studio ended on the way.
#   bench/apps/studio/reload_stress.sh [BUILD_BIN] [ROUNDS] [SHOT.png]
# Needs a display (DISPLAY); SHOT.png is a screenshot taken after the last broken document.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd); rounds=${2:-200}; shot=${3:-}
work=$(mktemp -d); echo "work: $work"
trap 'kill "$pid" 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir "$work/effects"
cp "$bin"/effects/*.so "$work/effects/"
good=$(cat "$(dirname "$0")/../../../demo/demo.qap")
printf '\x00\x00\x00\x00ZZZZ\x00\x00\x00\x00\x00\x00\x00\x00\x14\x00\x00\x00' > "$work/junk.q3d"
broken() {
  case $(( $1 % 4 )) in
    0) printf '%s' "${good/<\/demo>/<effect type=\"expression\" name=\"typo\"><set property=\"expression\">sin(t*2<\/set><\/effect><\/demo>}" ;;
    1) printf '%s' "${good/<\/demo>/<effect type=\"expresion\"\/><\/demo>}" ;;
    2) printf '%s' "${good/<\/demo>/<effect type=\"expression\"><\/demo>}" ;;
    3) printf '%s' "${good/<\/demo>/<context type=\"q3dscene\"><set property=\"scene\" value=\"$work\/junk.q3d\"\/><\/context><\/demo>}" ;;
  esac
}
write() { printf '%s' "$1" > "$work/doc.qap.new" && mv "$work/doc.qap.new" "$work/doc.qap"; }
write "$good"
printf 'play\nwait 3600\n' > "$work/play.run"
(cd "$bin" && exec ${STUDIO_WRAPPER:-} ./studio --plugins "$work/effects" --run "$work/play.run" "$work/doc.qap" > "$work/out" 2> "$work/err") &
pid=$!
sleep 15
rss() { awk '/VmRSS/ {print $2 " kB"}' "/proc/$pid/status"; }
echo "start: RSS $(rss)"
for i in $(seq 1 "$rounds"); do
  if (( i % 2 )); then write "$(broken "$i")"; else write "$good"; fi
  if (( i % 10 == 0 )); then cp "$work/effects/morefx.so" "$work/effects/.new.so.tmp" && mv "$work/effects/.new.so.tmp" "$work/effects/morefx.so"; fi
  sleep 0.8
  kill -0 "$pid" 2>/dev/null || { echo "the studio ended at round $i"; tail -5 "$work/err"; exit 1; }
  if (( i == rounds - 1 )) && [ -n "$shot" ]; then sleep 2; import -window root "$shot"; fi
  (( i % 50 == 0 )) && echo "round $i: RSS $(rss)"
done
sleep 3
echo "end: RSS $(rss), still running"
echo "load errors shown: $(grep -c 'does not parse\|unknown effect type\|malformed XML\|Unknown CHUNK' "$work/err")"
echo "plug-in reloads: $(grep -c 'PLUGIN ERROR' "$work/err") failed"
