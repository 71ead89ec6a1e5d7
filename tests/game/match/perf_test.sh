#!/bin/sh
# The performance test played headless: afl2 -perftest (the set-up script dev/smoketest-init.lua)
# plays the tuning's performance-test map Proving Grounds through SetupPerformanceTest until the
# map's script ends the test, prints the performance recorder's report in performance-test mode
# and the test's frame rates, and exits with 0; the scripted front end traces the figures on its
# way out.
#   perf_test.sh <afl2 program>
set -u
program=$(realpath "$1")
here=$(realpath "$(dirname "$0")")
data="$here/../../../data"
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
(cd "$data" && XDG_DATA_HOME="$work" "$program" -perftest >"$work/run.txt" 2>&1)
code=$?
fail() {
  echo "$1; the run printed:"
  cat "$work/run.txt"
  exit 1
}
[ "$code" -eq 0 ] || fail "afl2 -perftest exited with $code"
grep -q "^afl2: world: proving_grounds, 4 players" "$work/run.txt" ||
  fail "the performance-test map was not played"
grep -q "^afl2: performance test: Performance Test Mode$" "$work/run.txt" ||
  fail "the recorder's performance-test report was not printed"
grep -q "^afl2: performance test: frame rates average [0-9.]*, minimum [0-9.]*, maximum [0-9.]*$" \
  "$work/run.txt" || fail "the test's frame rates were not printed"
trace=$(sed -n 's/^afl2: trace log //p' "$work/run.txt" | head -n 1)
[ -n "$trace" ] && [ -s "$trace" ] || fail "the run left no trace"
grep -qF "GAME - Ending Performance test..." "$trace" || fail "the map's script did not end the test"
grep -qF "== Performance Test Results ==" "$trace" && grep -qF "MinFPS:" "$trace" ||
  fail "the front end traced no figures"
echo "perf_test: $(sed -n 's/^afl2: world: //p' "$work/run.txt"), the report printed"
