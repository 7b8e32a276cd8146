#!/usr/bin/env bash
# check_reference.sh FXINFO EFFECTS_DIR REFERENCE: fails, showing the difference, when the committed
# effect reference no longer says what `fxinfo --markdown` makes of the built plug-ins.
set -euo pipefail
fxinfo="$1" effects="$2" reference="$3"
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
"$fxinfo" --markdown "$effects" >"$fresh"
if ! diff -u "$reference" "$fresh"; then
  echo "FAIL: $reference is out of date; after a build, run" >&2
  echo "  build/bin/fxinfo --markdown build/bin/effects > plugins/effects.md" >&2
  exit 1
fi
grep -q '^### mandelzoom$' "$fresh" || { echo "FAIL: the reference lacks mandelzoom" >&2; exit 1; }
echo "the reference is current: $(grep -c '^### ' "$fresh") types"
