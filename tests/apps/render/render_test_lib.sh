# Shared by the vintra-render tests: the programs, a scratch folder, the one-pass reference and
# the checks. Sourced with BUILD_DIR and TEST_NAME set.
set -euo pipefail

bin=$BUILD_DIR/bin
render=$bin/vintra-render
scratch=$BUILD_DIR/tests/apps/render/$TEST_NAME
rm -rf "$scratch"
mkdir -p "$scratch"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The span every test renders: 10 s of the bundled demo, small and at 10 frames/s.
span=(--from 0 --to 10 --fps 10 --size 320x240)
span_frames=100

# The same span drawn in one pass by the player, as raw RGB frames and raw 16-bit sound.
make_reference() {
  "$bin/player" --headless --data "$bin" --size 320x240 --fps 10 --start 0 --frames $span_frames \
    --capture "$scratch/reference" >"$scratch/reference.log" 2>&1 || fail "one-pass render: $(cat "$scratch/reference.log")"
  ffmpeg -v error -framerate 10 -i "$scratch/reference/frame_%05d.png" -f rawvideo -pix_fmt rgb24 \
    "$scratch/reference.rgb"
  ffmpeg -v error -i "$scratch/reference/soundtrack.wav" -f s16le "$scratch/reference.pcm"
}

# Fails unless the lossless video holds the reference's frames and sound bit for bit.
expect_same_as_reference() {
  local video=$1
  ffmpeg -v error -i "$video" -map 0:v -f rawvideo -pix_fmt rgb24 "$scratch/check.rgb" -y
  cmp -s "$scratch/check.rgb" "$scratch/reference.rgb" ||
    fail "$video: its frames differ from the one-pass render ($(stat -c %s "$scratch/check.rgb") vs $(stat -c %s "$scratch/reference.rgb") bytes)"
  ffmpeg -v error -i "$video" -map 0:a -f s16le "$scratch/check.pcm" -y
  cmp -s "$scratch/check.pcm" "$scratch/reference.pcm" ||
    fail "$video: its sound differs from the one-pass render's"
}

# Fails unless the MP4 holds H.264 and AAC, FRAMES frames and SECONDS s (default: the span's).
expect_h264_mp4() {
  local video=$1 frames=${2:-$span_frames} seconds=${3:-10} info
  info=$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=codec_name,nb_read_frames,duration -of csv=p=0 "$video")
  [ "$info" = "h264,$seconds.000000,$frames" ] || fail "$video: video stream '$info'"
  info=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$video")
  [ "$info" = aac ] || fail "$video: sound stream '$info'"
  info=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
  awk -v d="$info" -v s="$seconds" 'BEGIN { exit !(d >= s - 0.01 && d <= s + 0.05) }' ||
    fail "$video: duration $info s"
}

# The output line: "FILE: 100 frames at 10 frames/s, 10.000000 s".
expect_summary() {
  local stdout=$1 video=$2
  grep -qx "$video: $span_frames frames at 10 frames/s, 10.0* s" "$stdout" ||
    fail "standard output '$(cat "$stdout")' does not name $video and its duration"
}
