#!/usr/bin/env bash
# Style check of the files a change touches: clang-format (the repo's .clang-format) and
# clang-tidy (the repo's .clang-tidy) over the C++ sources changed against LINT_BASE (HEAD by
# default: the uncommitted work; LINT_BASE=origin/main checks a whole branch), untracked files
# included. clang-tidy reads the compile commands of the test build, which `make lint`
# configures first. Exits non-zero when either tool finds something.
set -uo pipefail
cd "$(dirname "$0")/.."

base="${LINT_BASE:-HEAD}"
build="${LINT_BUILD:-build/test}"

mapfile -t files < <(
    { git diff --name-only --diff-filter=ACMR "$base" -- ; git ls-files --others --exclude-standard; } |
        grep -E '\.(cpp|h)$' | sort -u)
if [ "${#files[@]}" -eq 0 ]; then
    echo "lint: no changed C++ files against $base"
    exit 0
fi

status=0
echo "lint: clang-format over ${#files[@]} file(s)"
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    if ! clang-format --dry-run -Werror "$f" 2>/dev/null; then
        echo "  needs clang-format: $f"
        status=1
    fi
done

# clang-tidy checks the translation units that changed; what it reports counts when it lies
# in a changed file (warnings in untouched headers are the business of their own change).
mapfile -t units < <(printf '%s\n' "${files[@]}" | grep -E '\.cpp$')
if [ "${#units[@]}" -gt 0 ]; then
    echo "lint: clang-tidy over ${#units[@]} source(s)"
    report="$(mktemp)"
    printf '%s\n' "${units[@]}" |
        xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet \
            --extra-arg=-Wno-unknown-warning-option >"$report" 2>/dev/null
    changed="$(printf '%s\n' "${files[@]}" | sed "s#^#$PWD/#")"
    found="$(grep -E '^/[^:]+:[0-9]+:[0-9]+: (warning|error):' "$report" | sort -u |
        while IFS= read -r line; do
            grep -qxF "${line%%:*}" <<<"$changed" && echo "$line"
        done)"
    rm -f "$report"
    if [ -n "$found" ]; then
        echo "$found" | sed "s#^$PWD/#  #"
        status=1
    fi
fi

if [ "$status" -eq 0 ]; then
    echo "lint: clean"
fi
exit "$status"
