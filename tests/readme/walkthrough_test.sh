#!/usr/bin/env bash
# walkthrough_test.sh SOURCE_DIR BUILD_DIR: runs docs/make-your-own-demo.md as a reader would, in a
# fresh directory that has the repository's demo/ and the build as build/, after checking that the
# README's short "Make your own demo" is made of that page's commands and files, in its order.
#
# The walk-through is read from the page itself, so it cannot drift from what is tested: every line
# of a ```sh block is a command, run in order with bash; a ```xml block whose info string says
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

page="$source_dir/docs/make-your-own-demo.md"
[ -s "$page" ] || fail "there is no $page"
cp "$page" "$work/section.md"

# blocks FILE DIR: each fenced block of FILE, its info string and its lines, as DIR/1, DIR/2, ...
blocks() {
  mkdir -p "$2"
  awk -v dir="$2" '
    /^```/ && !on { on = 1; n++; out = dir "/" n; print > out; next }
    /^```/ && on { on = 0; close(out); next }
    on { print >> out }' "$1"
}
# The README's short version: every block of it is a block of the page, the same in full, and in
# the same order.
awk '/^## Make your own demo$/ {on = 1; next} on && /^## / {exit} on' "$source_dir/README.md" >"$work/brief.md"
[ -s "$work/brief.md" ] || fail "README.md has no section '## Make your own demo'"
blocks "$work/brief.md" "$work/brief"
blocks "$work/section.md" "$work/full"
brief_count=$(ls "$work/brief" | wc -l)
[ "$brief_count" -ge 2 ] || fail "the README's 'Make your own demo' shows only $brief_count blocks"
full_count=$(ls "$work/full" | wc -l)
next=1
for i in $(seq 1 "$brief_count"); do
  while [ "$next" -le "$full_count" ] && ! cmp -s "$work/brief/$i" "$work/full/$next"; do next=$((next + 1)); done
  [ "$next" -le "$full_count" ] || fail "block $i of the README's 'Make your own demo' is not, in this order, a block of $page:
$(cat "$work/brief/$i")"
  next=$((next + 1))
done
echo "the README's short version: $brief_count blocks of the page, in order"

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

# run_step COMMAND_TEXT: one line of the page, redirections and all.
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
