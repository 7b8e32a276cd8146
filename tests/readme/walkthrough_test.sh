#!/usr/bin/env bash
# walkthrough_test.sh SOURCE_DIR BUILD_DIR: runs the README's "Make your own demo" section as a
# reader would, in a fresh directory that has the repository's demo/ and the build as build/.
#
# The section is read from README.md itself, so it cannot drift from what is tested: every line of
# a ```sh block is a command, run in order with bash; a ```xml block whose info string says
# file=PATH is written to PATH at that point. Commands run under a private X server (Xvfb) with
# SDL's dummy sound driver. The studio runs until it is closed, so a command that starts it passes
# when the studio is still running after a few seconds and has reported no error.
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
build="$(cd "$2" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
ln -s "$source_dir/demo" "$work/demo"

# The section, from its heading to the next heading of the same level.
awk '/^## Make your own demo$/ {on = 1; next} on && /^## / {exit} on' "$source_dir/README.md" >"$work/section.md"
[ -s "$work/section.md" ] || fail "README.md has no section '## Make your own demo'"

# One script of the section's commands and files, in order.
awk -v q="'" '
  /^```sh$/ { mode = "sh"; next }
  /^```xml file=/ { mode = "file"; path = substr($0, 13); print "cat > " path " <<" q "END_OF_FILE" q; next }
  /^```/ && mode == "file" { print "END_OF_FILE"; mode = ""; next }
  /^```/ { mode = ""; next }
  mode == "sh" && !/^[ \t]*(#|$)/ { gsub(q, q "\\" q q); print "run_step " q $0 q; next }
  mode == "file" { print }
' "$work/section.md" >"$work/steps.body"
steps=$(grep -c '^run_step ' "$work/steps.body" || true)
files=$(grep -c '^cat > ' "$work/steps.body" || true)
[ "$steps" -ge 8 ] && [ "$files" -ge 2 ] || fail "only $steps commands and $files files in the section"

# run_step COMMAND_TEXT: one line of the README, redirections and all.
run_step() {
  echo "\$ $1"
  case "$1" in
    build/bin/studio*)
      local rc=0
      # Asked to end after six seconds, and killed two seconds later if it does not.
      eval "timeout -k 2 6 $1" >"$work/studio.log" 2>&1 </dev/null || rc=$?
      cat "$work/studio.log"
      [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ] || fail "the studio ended by itself (status $rc)"
      if grep -qiE 'cannot|error|failed' "$work/studio.log"; then fail "the studio reported a problem"; fi
      ;;
    *) eval "$1" ;;
  esac
}
# The script carries its own helpers: xvfb-run's shell would drop exported functions.
{ echo "work='$work'"; declare -f fail run_step; cat "$work/steps.body"; } >"$work/steps.sh"
export work

cd "$work"
status=0
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c 'source "$work/steps.sh"' || status=$?
[ "$status" -eq 0 ] || fail "a command of the walk-through failed (status $status)"

# What the reader should have in the end.
[ "$(ls mydemo-frames/frame_*.png | wc -l)" -eq 25 ] || fail "the capture did not write 25 frames"
[ "$(build/bin/vio list mydemo/data.dat | wc -l)" -eq 3 ] || fail "the archive does not hold three files"
[ -s mydemo.mp4 ] || fail "no video"
streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 mydemo.mp4 | sort | tr '\n' ' ')
[ "$streams" = "audio video " ] || fail "the video holds '$streams', not a picture and a sound stream"
echo "walk-through ok: $steps commands, $files files"
