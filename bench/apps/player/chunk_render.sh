#!/usr/bin/env bash
# Rendering the bundled demo in chunks against one pass: the frames 0 .. N-1 of the demo
# (N = SECONDS x FPS + 1, the 180-second end included) are captured once in one pass, then for
# each K the span is split into K chunks of nearly equal size, each chunk rendered by its own
# `player --frame-range A B --capture` run (one after the other here: the chunks' runs are what a
# farm would run in parallel), and every chunk frame compared with the same frame of the one pass:
# identical PNG bytes, or else identical pixels by ImageMagick's `compare -metric AE`. Prints per
# K the frames delivered, the pre-roll frames the chunks drew on top (from `--explain-preroll`
# with the same range), their share, the frames that differ, and the CPU seconds of the chunks.
#   bench/apps/player/chunk_render.sh [BUILD_BIN] [SIZE] [FPS] [SECONDS] [K...]
# Defaults: build/bin 640x480 25 180 and K = 2 4 8 16. Scratch space: build/scratch/chunks/
# (removed at the end unless KEEP=1). Exit status 1 when any frame differs.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd); size=${2:-640x480}; fps=${3:-25}; seconds=${4:-180}
shift $(($# < 4 ? $# : 4)) || true
ks=("$@"); [ ${#ks[@]} -gt 0 ] || ks=(2 4 8 16)
work=$(cd "$(dirname "$bin")" && pwd)/scratch/chunks
rm -rf "$work"; mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
frames=$(awk -v s="$seconds" -v f="$fps" 'BEGIN {printf "%d", s * f + 1}')
player=("$bin/player" --headless --data "$bin" --size "$size" --fps "$fps")

cpu() {  # cpu OUTVAR command...: runs the command, adds its user+system seconds to OUTVAR
  local __var=$1; shift
  local t0 t1
  t0=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  "$@" > /dev/null
  t1=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  printf -v "$__var" '%s' "$(awk -v a="${!__var:-0}" -v d="$((t1 - t0))" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.1f", a + d / hz}')"
}

onepass_cpu=0
cpu onepass_cpu "${player[@]}" --frame-range 0 "$frames" --capture "$work/one"
echo "one pass: $frames frames at $size, $fps fps: ${onepass_cpu} s of CPU"
status=0
for k in "${ks[@]}"; do
  rm -rf "$work/k"; mkdir -p "$work/k"
  preroll=0 differ=0 chunks_cpu=0 most=0 most_at=""
  for ((c = 0; c < k; ++c)); do
    a=$((frames * c / k)); b=$((frames * (c + 1) / k))
    [ "$b" -gt "$a" ] || continue
    p=$("${player[@]}" --frame-range "$a" "$b" --explain-preroll | sed -n 's/^total: \([0-9]*\) frames.*/\1/p')
    preroll=$((preroll + p))
    if [ "$p" -gt "$most" ]; then most=$p; most_at="chunk $a-$((b - 1))"; fi
    cpu chunks_cpu "${player[@]}" --frame-range "$a" "$b" --capture "$work/k/$c"
    for ((f = a; f < b; ++f)); do
      name=$(printf 'frame_%05d.png' "$f")
      if ! cmp -s "$work/k/$c/$name" "$work/one/$name"; then
        ae=$(compare -metric AE "$work/k/$c/$name" "$work/one/$name" null: 2>&1 || true)
        if [ "$ae" != "0" ]; then differ=$((differ + 1)); echo "  K=$k: frame $f differs ($ae pixels)"; fi
      fi
    done
    rm -rf "${work:?}/k/$c"
  done
  share=$(awk -v p="$preroll" -v n="$frames" 'BEGIN {printf "%.2f", 100 * p / n}')
  echo "K=$k: $frames frames delivered, $preroll frames of pre-roll ($share %; most: $most in $most_at), $differ frames differ, chunks ${chunks_cpu} s of CPU"
  [ "$differ" -eq 0 ] || status=1
done
exit $status
