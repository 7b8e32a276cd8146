#!/usr/bin/env bash
# vintra-render's bad input: each case gives its status and one clear line naming what and where,
# makes no output, and leaves the chunks already in a work folder as they were.
BUILD_DIR=$1 TEST_NAME=bad_input
source "$(dirname "$0")/render_test_lib.sh"

# PATH without ffmpeg; and one with ffmpeg and ffprobe but no sbatch.
mkdir -p "$scratch/no-tools" "$scratch/no-sbatch"
for t in ffmpeg ffprobe; do ln -s "$(command -v $t)" "$scratch/no-sbatch/$t"; done

# A folder the render may not write to: read-only for a user; for root (whom permissions do not
# stop), the same folder mounted read-only in a private mount namespace.
mkdir -p "$scratch/locked"
readonly_prefix=()
if [ "$(id -u)" -ne 0 ]; then
  chmod 555 "$scratch/locked"
elif unshare -m true 2>/dev/null; then
  readonly_prefix=(unshare -m bash -c 'mount --bind "$0" "$0" && mount -o remount,ro,bind "$0" "$0" && exec "$@"' "$scratch/locked")
else
  echo "note: cannot make a read-only folder as root here (no mount namespace): that case is skipped"
fi

# A work folder holding a chunk of another render (another size): it must survive.
mkdir -p "$scratch/other.chunks"
printf 'demo %s\nspan 0 10\nfps 10\nsize 64x48\nframes 100\nchunks 4\ncodec h264\n' "$bin" >"$scratch/other.chunks/plan.txt"
echo "a finished chunk" >"$scratch/other.chunks/chunk_0000.mkv"

# A demo of its own length, 2 s.
mkdir -p "$scratch/short"
printf '<demo length="2">\n  <context type="openglrender"/>\n</demo>\n' >"$scratch/short/demo.qap"
ln -sfn "$bin/effects" "$scratch/short/effects"

out=$scratch/out.mp4
ok=("$bin" "$out" "${span[@]}" --chunks 4 --local 2)
# status | prefix (env or a wrapper) | arguments after the program | the line on standard error
while IFS='|' read -r want prefix arguments message; do
  [ -n "$want" ] || continue
  if [ "$prefix" = READONLY ]; then
    [ ${#readonly_prefix[@]} -gt 0 ] || [ "$(id -u)" -ne 0 ] || continue
    prefix_words=("${readonly_prefix[@]}")
  else
    eval "prefix_words=($prefix)"
  fi
  eval "args=($arguments)"
  status=0
  "${prefix_words[@]}" "$render" "${args[@]}" >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
  [ "$status" = "$want" ] || fail "[$arguments]: status $status, not $want: $(cat "$scratch/stderr")"
  [ "$(grep -c . "$scratch/stderr")" = 1 ] || fail "[$arguments]: not one line: $(cat "$scratch/stderr")"
  grep -qE "^vintra-render: $message" "$scratch/stderr" || fail "[$arguments]: '$(cat "$scratch/stderr")' does not say '$message'"
  [ ! -s "$scratch/stdout" ] || fail "[$arguments]: wrote '$(cat "$scratch/stdout")' to standard output"
  ls "$scratch" "$scratch/locked" | grep -q 'out\.' && fail "[$arguments]: made $(ls "$scratch")"
  [ "$(cat "$scratch/other.chunks/chunk_0000.mkv")" = "a finished chunk" ] || fail "[$arguments]: lost a chunk"
done <<'CASES'
2||"$bin" "$out" --from 170 --to 190 --fps 10 --size 320x240 --chunks 4|the span 170 s to 190 s is outside the demo: the demo is 180 s long
2||"$scratch/short" "$out" --from 1 --to 2.5 --fps 10 --size 320x240 --chunks 4|the span 1 s to 2.5 s is outside the demo: the demo is 2 s long
2||"$bin" "$out" --from 5 --to 5 --fps 10 --size 320x240 --chunks 4|the span 5 s to 5 s is outside the demo
2||"$bin" "$out" --from -1 --to 5 --fps 10 --size 320x240 --chunks 4|the span -1 s to 5 s is outside the demo
2||"$bin" "$out" --from 0 --to 1 --fps 10 --size 320x240 --chunks 11|--chunks 11 is more than the 10 frames from 0 s to 1 s at 10 frames per second
2||"${ok[@]}" --size 320|--size: '320' is not WIDTHxHEIGHT
2||"${ok[@]}" --slurm|--local and --slurm cannot be given together
1|READONLY|"$bin" "$scratch/locked/out.mp4" "${span[@]}" --chunks 4|OUTPUT's folder .*/locked is not writable
1||"$bin" "$scratch/missing/out.mp4" "${span[@]}" --chunks 4|OUTPUT's folder .*/missing does not exist
1||"$bin" "$scratch/out.mp4" "${span[@]}" --chunks 4 --codec ffv1|OUTPUT .*/out.mp4: --codec ffv1 is written to a .mkv file
1||"$scratch" "$out" "${span[@]}" --chunks 4|DEMO_DIR .*/bad_input holds neither data.dat nor demo.qap
1|env PATH="$scratch/no-tools"|"${ok[@]}"|ffmpeg is not on PATH: vintra-render needs it
1|env PATH="$scratch/no-sbatch"|"$bin" "$out" "${span[@]}" --chunks 4 --slurm|sbatch is not on PATH: --slurm needs Slurm's client commands
1||"${ok[@]}" --player "$scratch/no-player"|the player .*/no-player is missing or not executable
1||"${ok[@]}" --work "$scratch/other.chunks"|the work folder .*/other.chunks holds chunks of another render
CASES

# A task that fails twice is named with its frames; the chunk that succeeded stays for a rerun.
cat >"$scratch/half-player" <<HALF
#!/bin/bash
case " \$* " in *" --frame-range 5 10 "*) echo "half-player: cannot draw" >&2; exit 4;; esac
exec "$bin/player" "\$@"
HALF
chmod +x "$scratch/half-player"
status=0
"$render" "$bin" "$out" --from 0 --to 1 --fps 10 --size 64x48 --chunks 2 --local 2 \
  --player "$scratch/half-player" >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
[ $status = 1 ] || fail "a chunk failing twice gave status $status"
grep -qE "^vintra-render: chunk 1 \(frames 5\.\.9\) failed twice: the player ended with status 4 \(see .*/logs/chunk_1.log\)$" \
  "$scratch/stderr" || fail "the failed chunk is not named: $(cat "$scratch/stderr")"
[ -s "$out.chunks/chunk_0000.mkv" ] || fail "the finished chunk 0 was not kept"
[ ! -e "$out" ] || fail "an output was made without chunk 1"
echo "PASS"
