#!/usr/bin/env bash
# figures_test.sh SOURCE_DIR BUILD_DIR: scripts/figures reports what the documentation quotes from
# it: the real build's test count as ctest counts it, the machine, the stored test times of a
# build directory (a small hand-written one, so the sums are known), a timed command's exit
# status, and refuses a bad command line.
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
build="$(cd "$2" && pwd)"
figures="$source_dir/scripts/figures"
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() {  # expect OUTPUT TEXT: OUTPUT holds TEXT as a whole line or part of one
  grep -qF -- "$2" <<<"$1" || fail "no '$2' in:
$1"
}

# The real build: the count ctest gives (asked from a directory of its own, so that the build's
# LastTest.log stays as it is), and the machine the figures come from.
out=$("$figures" "$build")
lister=$(mktemp -d)
echo "subdirs(\"$build\")" >"$lister/CTestTestfile.cmake"
count=$(cd "$lister" && ctest -N | sed -n 's/^Total Tests: //p')
rm -rf "$lister"
[ -n "$count" ] && [ "$count" -gt 0 ] || fail "ctest -N gives no count for $build"
expect "$out" "tests: $count in $build (ctest -N)"
expect "$out" "machine: $(uname -m), $(nproc) cores"
expect "$out" "Debian $(cat /etc/debian_version)"
grep -qE '^date: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2} UTC$' <<<"$out" || fail "no dated first line in:
$out"
grep -qE '^packages: scripts/install-deps names [0-9]+' <<<"$out" || fail "no package count in:
$out"

# A build directory of two tests with stored times: three tests timed, one of which failed last,
# and a run of 42 min, whose log the figures must leave as it is.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Testing/Temporary"
printf '%s\n' 'add_test(first_test "true")' 'add_test(second_test "true")' >"$work/CTestTestfile.cmake"
printf '%s\n' 'fast_one 1 0.5' 'slow_one 2 100.25' 'middle_one 1 10.5' '---' 'slow_one' \
  >"$work/Testing/Temporary/CTestCostData.txt"
printf '%s\n' 'Start testing: Dec 18 07:40 UTC' '----------' 'End testing: Dec 18 08:22 UTC' \
  >"$work/Testing/Temporary/LastTest.log"
cp "$work/Testing/Temporary/LastTest.log" "$work/LastTest.before"
out=$("$figures" "$work")
expect "$out" "tests: 2 in $work (ctest -N)"
cmp -s "$work/LastTest.before" "$work/Testing/Temporary/LastTest.log" || fail "the figures changed the build's LastTest.log"
expect "$out" "test times: 3 tests timed, 1 min 51 s one after the other"
expect "$out" "1 failed in the last run"
expect "$out" "took 42 min 0 s of wall time"
[ "$(grep -A1 '^slowest tests' <<<"$out" | tail -n 1 | awk '{print $2}')" = slow_one ] ||
  fail "the slowest test is not listed first in:
$out"

# A folder that is no build says so.
expect "$("$figures" "$work/Testing")" "tests: $work/Testing is not a configured build"

# A timed command keeps its exit status in the report; the script itself succeeds.
out=$("$figures" "$work" --time 'exit 3')
expect "$out" "time: exit 3 -> exit 3 after"

# A bad command line is refused with status 2.
rc=0
"$figures" --no-such-option >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "an unknown option gave status $rc, not 2"
rc=0
"$figures" --time >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "--time without a command gave status $rc, not 2"
echo "figures ok: $count tests in the build"
