#!/bin/sh
# A match whose scenario file has a damaged world folder, end to end, on a copy of the sample
# data: the match fails its "Session" load step, the program says why and exits 3, whether the
# damage is found by the preload or once the game world was made; with the file mended the
# next run plays its match.
#   scenario_failures.sh <afl2 program>
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$0")/../../../data" "$work/data"
export XDG_DATA_HOME="$work/user"
cd "$work/data" || exit 1
trace="$XDG_DATA_HOME/AFL2/Logfiles/trace.txt"
scenario=GameAssets/Data/Maps/FreeForAll/ash_fields.scenario
failed=0

# run <name> <expected exit code> <expected text>...: one recorded 1-second match.
run() {
  name=$1
  expected=$2
  shift 2
  "$program" -Init scripts/match_record.lua -exec scripts/end_match.lua -matchseconds 1 \
    >"$work/$name.txt" 2>&1
  code=$?
  ok=1
  [ "$code" -eq "$expected" ] || ok=0
  for text in "$@"; do
    grep -qF "$text" "$work/$name.txt" "$trace" || ok=0
  done
  if [ "$ok" -eq 1 ]; then
    echo "match '$name': exit code $code, printed what was expected"
  else
    echo "match '$name': exit code $code (expected $expected), expected to print '$*'; it printed:"
    sed 's/^/  /' "$work/$name.txt"
    failed=1
  fi
}

# damage <bytes> <offset into the world folder's header>: a copy of the good file patched.
cp "$scenario" "$work/good.scenario"
offset=$(grep -boa 'FOLDSCEN' "$scenario" | head -n 1 | cut -d: -f1)
[ -n "$offset" ] || { echo "no world folder in $scenario"; exit 1; }
damage() {
  cp "$work/good.scenario" "$scenario"
  printf "$1" | dd of="$scenario" bs=1 seek=$((offset + $2)) conv=notrunc 2>/dev/null
}

# Its size made larger than the file: the preload finds it.
damage '\377\377\377\177' 16
run oversized 3 "chunk 'SCEN' is larger than the chunk enclosing it" "GEWorld loading failed!" \
  "GAME -- Loading failed at 'Session'"
# Its id changed: the world load finds it after the game world was made.
damage 'O' 7
run renamed 3 "expected folder chunk 'SCEN', found folder chunk 'SCEO'" \
  "GEWorld loading failed!" "GAME -- Loading failed at 'Session'"

cp "$work/good.scenario" "$scenario"
run mended 0 "afl2: world: ash_fields, 2 players"
grep -q "GEWorld loading failed!" "$trace" && { echo "the mended match failed to load"; failed=1; }

exit "$failed"
