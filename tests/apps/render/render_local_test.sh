#!/usr/bin/env bash
# vintra-render with --local 2: the lossless result matches a one-pass render; at join time a
# missing or damaged chunk is named and no other chunk is touched; a rerun renders only the chunks
# that are missing or damaged; a task that fails once is tried again and the render succeeds (the
# default H.264 MP4, its frames and duration checked).
BUILD_DIR=$1 TEST_NAME=local
source "$(dirname "$0")/render_test_lib.sh"
make_reference

out=$scratch/out.mkv
work=$out.chunks
args=("$bin" "$out" "${span[@]}" --chunks 4 --codec ffv1 --keep)
"$render" "${args[@]}" --local 2 >"$scratch/stdout" 2>"$scratch/stderr" || fail "render: $(cat "$scratch/stderr")"
expect_summary "$scratch/stdout" "$out"
expect_same_as_reference "$out"
grep -q "4/4 chunks, 100/100 frames" "$scratch/stderr" || fail "no progress: $(cat "$scratch/stderr")"
mv "$out" "$scratch/first.mkv"

# At join time: each case breaks one chunk; the join names it and leaves the others as they were.
cp "$work/chunk_0002.mkv" "$scratch/chunk_0002.good"
while IFS='|' read -r breakage message; do
  cp "$scratch/chunk_0002.good" "$work/chunk_0002.mkv"
  eval "$breakage"
  sums=$(md5sum "$work"/chunk_000[013].mkv)
  status=0
  "$render" --task join "${args[@]}" >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
  [ $status = 1 ] || fail "join with '$breakage' gave status $status"
  [ "$(grep -c . "$scratch/stderr")" = 1 ] || fail "join: not one line: $(cat "$scratch/stderr")"
  grep -qE "^vintra-render: join: chunk 2 \(frames 50\.\.74\): $work/chunk_0002.mkv $message" "$scratch/stderr" ||
    fail "join with '$breakage': $(cat "$scratch/stderr")"
  [ "$sums" = "$(md5sum "$work"/chunk_000[013].mkv)" ] || fail "join with '$breakage' changed another chunk"
  [ ! -e "$out" ] || fail "join with '$breakage' made $out"
done <<'CASES'
rm "$work/chunk_0002.mkv"|is missing
truncate -s 3000 "$work/chunk_0002.mkv"|is damaged
head -c 2000 /dev/urandom >"$work/chunk_0002.mkv"|is damaged: it is not a video ffprobe can read
CASES

# A rerun with chunk 2 damaged and chunk 0 gone renders those two only.
rm "$work/chunk_0000.mkv"
touch -d '2000-01-01' "$work/chunk_0001.mkv" "$work/chunk_0003.mkv"
"$render" "${args[@]}" --local 2 >"$scratch/stdout" 2>"$scratch/stderr" || fail "rerun: $(cat "$scratch/stderr")"
grep -q "2 of 4 chunks are already complete" "$scratch/stderr" || fail "rerun: $(cat "$scratch/stderr")"
grep -q "chunk 2 (frames 50..74): .* rendering it again" "$scratch/stderr" || fail "rerun: $(cat "$scratch/stderr")"
[ -z "$(find "$work/chunk_0001.mkv" "$work/chunk_0003.mkv" -newermt '2001-01-01')" ] ||
  fail "the rerun rendered a complete chunk again"
expect_same_as_reference "$out"

# A player that fails the first time for each chunk: every task succeeds on its second try.
cat >"$scratch/flaky-player" <<FLAKY
#!/bin/bash
# Reading the demo's length is not a chunk's task: it goes straight to the player.
case " \$* " in *" --print-length "*) exec "$bin/player" "\$@" ;; esac
marker="$scratch/flaky.\$(echo "\$*" | md5sum | cut -c1-8)"
[ -e "\$marker" ] || { touch "\$marker"; echo "flaky-player: failing once" >&2; exit 3; }
exec "$bin/player" "\$@"
FLAKY
chmod +x "$scratch/flaky-player"
"$render" "$bin" "$scratch/flaky.mp4" --from 0 --to 2 --fps 10 --size 64x48 --chunks 2 --local 2 \
  --player "$scratch/flaky-player" --keep >"$scratch/stdout" 2>"$scratch/stderr" ||
  fail "flaky player: $(cat "$scratch/stderr")"
for i in 0 1; do
  grep -q "chunk $i .* the player ended with status 3 .*; trying once more" "$scratch/flaky.mp4.chunks/logs/chunk_$i.log" ||
    fail "chunk $i was not retried: $(cat "$scratch/flaky.mp4.chunks/logs/chunk_$i.log")"
done
expect_h264_mp4 "$scratch/flaky.mp4" 20 2
echo "PASS"
