#!/usr/bin/env bash
# Formatting check: clang-format (the repo's .clang-format) over the C++ files named (paths
# from the top of the repository), or over every C++ file git tracks in the repository that
# holds the current folder:
#   check-format.sh [file...]
# Lists the files clang-format would change and exits 1 when there is any; exits 2 when
# clang-format is missing (./scripts/deps.sh installs it). `.ci/run` runs it over the whole
# tree before `make test`, scripts/lint.sh over the files of a change; `clang-format -i
# <files>` mends what it lists.
set -uo pipefail
cd "$(git rev-parse --show-toplevel)" || exit 2

formatter="${CLANG_FORMAT:-clang-format}"
if ! command -v "$formatter" >/dev/null 2>&1; then
    echo "check-format: $formatter is not installed (./scripts/deps.sh installs it)" >&2
    exit 2
fi

# One clang-format per batch of files, on every core; it names each file it would change in
# a "code should be clang-formatted" error. Any other failure (an unreadable .clang-format)
# is shown as it is.
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
if [ $# -gt 0 ]; then
    printf '%s\0' "$@"
else
    git ls-files -z -- '*.cpp' '*.h'
fi |
    xargs -0 -r -P "$(nproc)" -n 128 "$formatter" --dry-run -Werror 2>"$report"
status=$?
unformatted="$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
    "$report" | sort -u)"
if [ "$status" -ne 0 ] && [ -z "$unformatted" ]; then
    echo "check-format: $formatter failed:" >&2
    cat "$report" >&2
    exit 2
fi
if [ $# -gt 0 ]; then
    count=$#
else
    count="$(git ls-files -- '*.cpp' '*.h' | wc -l)"
fi

if [ -n "$unformatted" ]; then
    echo "check-format: $(wc -l <<<"$unformatted") of $count C++ file(s) need clang-format:"
    sed 's/^/  /' <<<"$unformatted"
    echo "check-format: run clang-format -i on them"
    exit 1
fi
echo "check-format: $count C++ file(s) formatted"
