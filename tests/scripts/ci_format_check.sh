#!/usr/bin/env bash
# `.ci/run` checks formatting before `make test`, on a scratch repository made of the tree's
# .ci/run, scripts/check-format.sh and .clang-format, with a Makefile whose `test` says it ran.
#   ci_format_check.sh <source tree>
#   case                                  files                      exit  printed
#   a tracked file that is not formatted  src/bad.cpp, src/good.h    1     src/bad.cpp, no make
#   an untracked one is no business of    src/good.h, src/loose.cpp  0     make test ran
#   every tracked file formatted          src/bad.cpp mended         0     make test ran
set -u
source_tree=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo="$work/repo"
mkdir -p "$repo/.ci" "$repo/scripts" "$repo/src"
cp "$source_tree/.ci/run" "$repo/.ci/run"
cp "$source_tree/scripts/check-format.sh" "$repo/scripts/check-format.sh"
cp "$source_tree/.clang-format" "$repo/.clang-format"
printf 'test:\n\t@echo "make test ran"\n' >"$repo/Makefile"
# .ci/run installs what is missing first; here everything is there.
printf '#!/bin/sh\nexit 0\n' >"$repo/scripts/deps.sh"
chmod +x "$repo/scripts/deps.sh"
printf '#pragma once\n\nint Good(int value);\n' >"$repo/src/good.h"
printf 'int  Bad( int value ){return value+1;}\n' >"$repo/src/bad.cpp"
git -C "$repo" init -q && git -C "$repo" add . || exit 1
failed=0

# run <case> <expected exit code> <text expected in the output> [text it must not hold]
run() {
    (cd "$repo" && ./.ci/run) >"$work/out.txt" 2>&1
    code=$?
    if [ "$code" -ne "$2" ] || ! grep -qF "$3" "$work/out.txt" ||
        { [ $# -gt 3 ] && grep -qF "$4" "$work/out.txt"; }; then
        echo "$1: exit code $code (expected $2), expected to print '$3'${4:+ and not '$4'}; it printed:"
        sed 's/^/  /' "$work/out.txt"
        failed=1
    fi
}

run "a tracked file that is not formatted" 1 "  src/bad.cpp" "make test ran"
grep -qF "src/good.h" "$work/out.txt" && { echo "the formatted src/good.h was listed"; failed=1; }

git -C "$repo" rm -q --cached src/bad.cpp && mv "$repo/src/bad.cpp" "$repo/src/loose.cpp"
run "an untracked file" 0 "make test ran"

mv "$repo/src/loose.cpp" "$repo/src/bad.cpp" && clang-format -i "$repo/src/bad.cpp" &&
    git -C "$repo" add src/bad.cpp
run "every tracked file formatted" 0 "make test ran"
exit "$failed"
