#!/usr/bin/env bash
# links_test.sh SOURCE_DIR: every link in README.md, docs/*.md and scripts/README.md leads
# somewhere. A relative link must name a file or folder of the tree; a link with #ANCHOR into a
# Markdown file must name one of that file's headings, made into an anchor as the repository's web
# view makes it (lower case, punctuation dropped, spaces as hyphens, a repeated heading gets -1,
# -2, ...). Links inside fenced code blocks and links to web addresses are not followed.
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
cd "$source_dir"

# anchors FILE: one anchor a line, for every heading of FILE outside code blocks.
anchors() {
  awk '
    /^```/ { code = !code; next }
    code || !/^#+ / { next }
    {
      text = $0
      sub(/^#+ +/, "", text)
      text = tolower(text)
      gsub(/[^a-z0-9 _-]/, "", text)
      gsub(/ /, "-", text)
      n = seen[text]++
      print (n ? text "-" n : text)
    }' "$1"
}

# links FILE: the targets of FILE's links outside code blocks, one a line.
links() {
  awk '
    /^```/ { code = !code; next }
    code { next }
    {
      line = $0
      gsub(/`[^`]*`/, "", line)  # inline code is text, not a link
      while (match(line, /\]\([^) ]+\)/)) {
        print substr(line, RSTART + 2, RLENGTH - 3)
        line = substr(line, RSTART + RLENGTH)
      }
    }' "$1"
}

# Each page's anchors are worked out once, into a file of their own.
anchor_dir=$(mktemp -d)
trap 'rm -rf "$anchor_dir"' EXIT
has_anchor() {  # has_anchor FILE ANCHOR
  local list="$anchor_dir/$(printf '%s' "$1" | tr '/' '_')"
  [ -f "$list" ] || anchors "$1" >"$list"
  grep -qxF -- "$2" "$list"
}

files=(README.md docs/*.md scripts/README.md)
[ -f docs/authoring.md ] || { echo "FAIL: no docs/ pages beside README.md" >&2; exit 1; }
bad=0
checked=0
for file in "${files[@]}"; do
  dir=$(dirname "$file")
  while IFS= read -r target; do
    case "$target" in http://* | https://* | mailto:*) continue ;; esac
    checked=$((checked + 1))
    path="${target%%#*}"
    anchor=""
    [ "$path" = "$target" ] || anchor="${target#*#}"
    if [ -z "$path" ]; then
      resolved="$file"
    else
      resolved="$dir/$path"
      if [ ! -e "$resolved" ]; then
        echo "FAIL: $file links to $target: no file $resolved" >&2
        bad=1
        continue
      fi
    fi
    if [ -n "$anchor" ]; then
      case "$resolved" in
        *.md)
          if ! has_anchor "$resolved" "$anchor"; then
            echo "FAIL: $file links to $target: $resolved has no heading with the anchor #$anchor" >&2
            bad=1
          fi
          ;;
      esac
    fi
  done < <(links "$file")
done
[ "$bad" -eq 0 ] || exit 1
[ "$checked" -gt 20 ] || { echo "FAIL: only $checked links found; is the link reader broken?" >&2; exit 1; }
echo "links ok: $checked links in ${#files[@]} files"
