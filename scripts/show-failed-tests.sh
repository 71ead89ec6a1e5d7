#!/bin/sh
# After a ctest run with failures: each failed test's name with the lines of its output that
# say what failed, then the last lines of that output, so that the end of a long log (all a CI
# summary may keep) still tells why.
#   scripts/show-failed-tests.sh <ctest build folder>
set -u
dir=${1:-.}
failed="$dir/Testing/Temporary/LastTestsFailed.log"
log="$dir/Testing/Temporary/LastTest.log"
[ -r "$failed" ] && [ -r "$log" ] || exit 0
echo
echo "Why the failed tests failed (from $log):"
sed 's/^[0-9]*://' "$failed" | while IFS= read -r name; do
  out=$(mktemp)
  # The output of one test: the lines after its "Output:" rule up to "<end of output>".
  awk -v name="$name" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, "Test: ") + 6) }
    current == name && $0 == "Output:" { getline; inside = 1; next }
    inside && $0 == "<end of output>" { inside = 0; current = "" }
    inside { print }
  ' "$log" >"$out"
  echo "--- $name"
  grep -E 'FAILED|Failure|Sanitizer|runtime error|[Tt]imeout|left (its|the) golden' "$out" | head -n 15 | sed 's/^/  ! /'
  tail -n 12 "$out" | sed 's/^/  | /'
  rm -f "$out"
done
