#!/usr/bin/env bash
# The studio's playback against the player's, at the same size over the same span of the bundled
# demo: alternating runs of `studio --run` with "measure FROM TO" (every frame drawn and finished
# at 25 frames-a-second steps, in the studio's GL context at --size) and of `player --headless
# --fps 25 --benchmark`, then the median frame rate of each.
#   bench/apps/studio/playback_compare.sh [BUILD_BIN] [FROM] [TO] [RUNS] [SIZE]
# Needs a display for the studio (DISPLAY; under xvfb-run, for example).
set -euo pipefail
bin=${1:-build/bin}; from=${2:-30}; to=${3:-50}; runs=${4:-5}; size=${5:-640x480}
script=$(mktemp)
trap 'rm -f "$script"' EXIT
printf 'measure %s %s\nquit\n' "$from" "$to" > "$script"
studio=() player=()
for _ in $(seq "$runs"); do
  studio+=("$(cd "$bin" && ./studio --size "$size" --run "$script" 2>/dev/null | grep -o '[0-9.]* frames per second' | cut -d' ' -f1)")
  player+=("$(cd "$bin" && ./player --headless --data . --size "$size" --start "$from" --seconds "$to" --fps 25 --benchmark 2>/dev/null | grep -o '[0-9.]* frames per second' | cut -d' ' -f1)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "studio: ${studio[*]} -> median $(median "${studio[@]}") frames per second"
echo "player: ${player[*]} -> median $(median "${player[@]}") frames per second"
