#!/usr/bin/env bash
# Style check: clang-format (the repo's .clang-format, through scripts/check-format.sh) and
# clang-tidy (the repo's .clang-tidy) over C++ files. Which files:
#   lint.sh           the files changed since the merge base with main (origin/main where
#                     there is no local main), untracked files included: a branch's work, or
#                     on main itself the uncommitted work
#   LINT_BASE=<rev>   the files changed against <rev> (LINT_BASE=HEAD: the uncommitted work)
#   lint.sh --all     every tracked C++ file (`make lint-all`; clang-tidy takes long then)
# clang-tidy reads the compile commands of the test build, which `make lint` configures first;
# `./scripts/deps.sh lint` installs both tools. Exits 1 when either tool finds something, 2
# when a tool or the compile commands are missing.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

build="${LINT_BUILD:-build/test}"

for tool in clang-format clang-tidy; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "lint: $tool is not installed (./scripts/deps.sh lint installs it)" >&2
        exit 2
    fi
done
if [ ! -f "$build/compile_commands.json" ]; then
    echo "lint: no $build/compile_commands.json (\`make lint\` configures the test build)" >&2
    exit 2
fi

if [ "${1:-}" = "--all" ]; then
    what="every tracked C++ file"
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    if [ -n "${LINT_BASE:-}" ]; then
        base="$LINT_BASE"
        what="the changes against $base"
    else
        base=HEAD
        what="the uncommitted work"
        for ref in main origin/main; do
            if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
                base="$(git merge-base HEAD "$ref")"
                what="the changes since the merge base with $ref (${base:0:10})"
                break
            fi
        done
    fi
    mapfile -t files < <(
        { git diff --name-only --diff-filter=ACMR "$base" -- ; git ls-files --others --exclude-standard; } |
            grep -E '\.(cpp|h)$' | sort -u)
fi
if [ "${#files[@]}" -eq 0 ]; then
    echo "lint: no C++ file in $what; \`make lint-all\` checks the whole tree"
    exit 0
fi
echo "lint: $what: ${#files[@]} C++ file(s)"

status=0
./scripts/check-format.sh "${files[@]}" || status=1

# clang-tidy checks the translation units among the files; what it reports counts when it lies
# in one of the files (warnings in other headers are the business of their own change).
mapfile -t units < <(printf '%s\n' "${files[@]}" | grep -E '\.cpp$')
if [ "${#units[@]}" -gt 0 ]; then
    echo "lint: clang-tidy over ${#units[@]} source(s)"
    report="$(mktemp)"
    printf '%s\n' "${units[@]}" |
        xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet \
            --extra-arg=-Wno-unknown-warning-option >"$report" 2>/dev/null
    checked="$(printf '%s\n' "${files[@]}" | sed "s#^#$PWD/#")"
    found="$(grep -E '^/[^:]+:[0-9]+:[0-9]+: (warning|error):' "$report" | sort -u |
        while IFS= read -r line; do
            grep -qxF "${line%%:*}" <<<"$checked" && echo "$line"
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
