#!/usr/bin/env bash
# vintra-render on a real Slurm: the test cluster of slurm-cluster.sh (SLURM_CONF) runs a 4-chunk
# array job, the sound job and the join job. The lossless result matches a one-pass render frame
# for frame and sample for sample, also after a rerun that submits only the missing chunk; the
# default MP4 has the span's frames and duration; a task that fails twice is named and the join
# never runs; --print-job submits nothing.
BUILD_DIR=$1 TEST_NAME=slurm
source "$(dirname "$0")/render_test_lib.sh"
[ -n "${SLURM_CONF:-}" ] && [ -f "$SLURM_CONF" ] || { echo "skipped: no test cluster"; exit 77; }
jobs_known() { squeue -h -t all -o %i | wc -l; }

make_reference

# Lossless, with per-task resources the scheduler must accept.
ffv1=("$bin" "$scratch/out.mkv" "${span[@]}" --chunks 4 --slurm --codec ffv1 --partition render
  --cpus-per-task 1 --time 10)
"$render" "${ffv1[@]}" --keep >"$scratch/stdout" 2>"$scratch/stderr" || fail "ffv1 render: $(cat "$scratch/stderr")"
grep -q "submitted chunks 0-3 as array job [0-9]*, the sound as job" "$scratch/stderr" ||
  fail "no array job: $(cat "$scratch/stderr")"
grep -q "4/4 chunks, 100/100 frames" "$scratch/stderr" || fail "no progress: $(cat "$scratch/stderr")"
expect_summary "$scratch/stdout" "$scratch/out.mkv"
expect_same_as_reference "$scratch/out.mkv"

# A rerun with chunk 1 gone submits an array of that chunk alone, and no sound job.
rm "$scratch/out.mkv" "$scratch/out.mkv.chunks/chunk_0001.mkv"
"$render" "${ffv1[@]}" >"$scratch/stdout" 2>"$scratch/stderr" || fail "ffv1 rerun: $(cat "$scratch/stderr")"
grep -q "submitted chunks 1 as array job [0-9]*, the join as job" "$scratch/stderr" ||
  fail "the rerun did not submit chunk 1 alone: $(cat "$scratch/stderr")"
expect_same_as_reference "$scratch/out.mkv"
[ ! -e "$scratch/out.mkv.chunks" ] || fail "the work folder was left behind without --keep"

# The default: H.264 and AAC in MP4.
"$render" "$bin" "$scratch/out.mp4" "${span[@]}" --chunks 4 --slurm >"$scratch/stdout" 2>"$scratch/stderr" ||
  fail "h264 render: $(cat "$scratch/stderr")"
expect_summary "$scratch/stdout" "$scratch/out.mp4"
expect_h264_mp4 "$scratch/out.mp4"
ls -a "$scratch" | grep -q part && fail "a temporary file was left: $(ls -a "$scratch")"

# --print-job: the three scripts, and nothing submitted.
before=$(jobs_known)
"$render" "$bin" "$scratch/printed.mp4" "${span[@]}" --chunks 4 --slurm --print-job --gres gpu:1 \
  >"$scratch/jobs.txt" 2>"$scratch/stderr" || fail "--print-job: $(cat "$scratch/stderr")"
for want in '#SBATCH --array=0-3' '#SBATCH --gres=gpu:1' '--task "chunk:$SLURM_ARRAY_TASK_ID"' \
  '--task sound' '--task join' '--dependency=afterok:${chunks%%;*}:${sound%%;*}'; do
  grep -qF -- "$want" "$scratch/jobs.txt" || fail "--print-job lacks '$want'"
done
[ "$(jobs_known)" = "$before" ] || fail "--print-job submitted a job"
[ ! -e "$scratch/printed.mp4.chunks" ] || fail "--print-job made the work folder"

# A chunk whose player always fails: tried twice, named; the join job is never run. Reading the
# demo's length still goes to the real player.
cat >"$scratch/failing-player" <<FAILING
#!/bin/bash
case " \$* " in *" --print-length "*) exec "$bin/player" "\$@" ;; esac
exit 1
FAILING
chmod +x "$scratch/failing-player"
status=0
"$render" "$bin" "$scratch/broken.mp4" --from 0 --to 1 --fps 10 --size 64x48 --chunks 2 --slurm \
  --player "$scratch/failing-player" >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
[ $status = 1 ] || fail "a failing task gave status $status"
for c in "chunk 0 (frames 0..4)" "chunk 1 (frames 5..9)"; do
  grep -qF "vintra-render: $c failed twice: the player ended with status 1" "$scratch/stderr" ||
    fail "'$c' is not named: $(cat "$scratch/stderr")"
done
[ ! -e "$scratch/broken.mp4" ] || fail "an output was made of failed chunks"
grep -q "trying once more" "$scratch/broken.mp4.chunks/logs/chunk_0.log" || fail "chunk 0 was not retried"
echo "PASS"
