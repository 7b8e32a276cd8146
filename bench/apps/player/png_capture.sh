#!/usr/bin/env bash
# PNG capture against drawing alone: the bundled demo from 0 s at SIZE and 25 fps for FRAMES
# frames, drawn headless without keeping anything and with --capture, ROUNDS rounds interleaved;
# prints each run's wall time, the medians, their ratio and the capture's bytes a frame.
#   bench/apps/player/png_capture.sh [BUILD_BIN] [SIZE] [FRAMES] [ROUNDS]
# Defaults: build/bin 1920x1080 600 5. Scratch space: build/scratch/png-capture/ (removed).
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd); size=${2:-1920x1080}; frames=${3:-600}; rounds=${4:-5}
work=$(cd "$(dirname "$bin")" && pwd)/scratch/png-capture
rm -rf "$work"; mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
player=("$bin/player" --headless --data "$bin" --size "$size" --fps 25 --frames "$frames")
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" > /dev/null; t1=$(date +%s.%N); awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.1f", b - a}'; }
render=() capture=() bytes=0
for ((r = 0; r < rounds; ++r)); do
  render+=("$(seconds "${player[@]}")")
  rm -rf "$work/frames"
  capture+=("$(seconds "${player[@]}" --capture "$work/frames")")
  bytes=$(du -sb "$work/frames" | cut -f1)
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
mr=$(median "${render[@]}"); mc=$(median "${capture[@]}")
echo "render alone: ${render[*]} s -> median $mr s"
echo "--capture:    ${capture[*]} s -> median $mc s"
awk -v r="$mr" -v c="$mc" -v b="$bytes" -v n="$frames" \
  'BEGIN {printf "capture / render = %.2f; %.0f KiB a frame\n", c / r, b / n / 1024}'
