#!/usr/bin/env bash
# Wall time of a chunked render against one pass on the same machine, and each chunk's own time.
#
#   bench/apps/render/render-farm.sh BUILD_DIR [SECONDS FPS WxH CHUNKS]   (default: 10 10 320x240 4)
#
# Renders the first SECONDS of the bundled demo to H.264 MP4 three ways with vintra-render:
#   one pass   --chunks 1 --local 1 (the same capture, encoding and join, in one piece)
#   local      --chunks K --local 2
#   slurm      --chunks K --slurm on a single-node cluster of this machine, started in
#              BUILD_DIR/bench-render/cluster for the run (needs root) unless SLURM_CONF is set
# and prints the wall times, the speed-up against one pass, and the chunk tasks' own times (from
# their logs), whose sum against the longest says what K machines would gain.
set -euo pipefail
build=$(cd "${1:?BUILD_DIR}" && pwd)
seconds=${2:-10} fps=${3:-10} size=${4:-320x240} chunks=${5:-4}
bin=$build/bin
here=$(cd "$(dirname "$0")/../../.." && pwd)
scratch=$build/bench-render
rm -rf "$scratch/out"
mkdir -p "$scratch/out"

own_cluster=
if [ -z "${SLURM_CONF:-}" ]; then
  if bash "$here/tests/apps/render/slurm-cluster.sh" start "$scratch/cluster" >&2; then
    own_cluster=1
    export SLURM_CONF=$scratch/cluster/slurm.conf
  else
    echo "render-farm: no Slurm cluster; the slurm row is left out" >&2
  fi
fi
[ -z "$own_cluster" ] || trap 'bash "$here/tests/apps/render/slurm-cluster.sh" stop "$scratch/cluster" >&2' EXIT

span=(--from 0 --to "$seconds" --fps "$fps" --size "$size")
# wall time of one run, in seconds; its chunk times are kept in NAME.chunks
run() {
  local name=$1
  shift
  local start end
  start=$(date +%s.%N)
  "$bin/vintra-render" "$bin" "$scratch/out/$name.mp4" "${span[@]}" --keep "$@" \
    >"$scratch/out/$name.stdout" 2>"$scratch/out/$name.stderr" ||
    { cat "$scratch/out/$name.stderr" >&2; exit 1; }
  end=$(date +%s.%N)
  grep -ho 'chunk [0-9]* (frames [0-9.]*) done in [0-9.]* s' "$scratch/out/$name.mp4.chunks/logs/"chunk_*.log |
    sed 's/.* done in \([0-9.]*\) s/\1/' >"$scratch/out/$name.chunks"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }'
}

echo "render-farm: ${seconds} s of the demo at ${size}, ${fps} frames/s, H.264; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
one=$(run one-pass --chunks 1 --local 1)
printf '%-10s %8s s  %s\n' "one pass" "$one" "(1 chunk)"
rows=("local:--local 2")
[ -z "${SLURM_CONF:-}" ] || rows+=("slurm:--slurm")
for row in "${rows[@]}"; do
  name=${row%%:*}
  read -ra opts <<<"${row#*:}"
  wall=$(run "$name" --chunks "$chunks" "${opts[@]}")
  awk -v n="$name" -v w="$wall" -v o="$one" -v k="$chunks" -v f="$scratch/out/$name.chunks" 'BEGIN {
    while ((getline t < f) > 0) { sum += t; if (t > max) max = t; c++ }
    printf "%-10s %8.1f s  speed-up %.2f; %d chunk tasks: %.1f s together, longest %.1f s (one machine each: about %.1fx)\n",
      n, w, o / w, c, sum, max, (max > 0 ? sum / max : 0)
  }'
done
echo "render-farm: load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
