#!/bin/sh
# A sync error ends a match of this machine alone at once: the first frames of the sample match
# are recorded, then the replay is played back over a copy of the scenario script whose first
# scripted squad spawns elsewhere. The playback must find the sync error, stop with exit code 7
# (the sync error's end code) and quit by itself, not by its exec script's timer, which is set
# far beyond the test's time limit.
#   sync_error_exit.sh <afl2 program>
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$0")/../../../data" "$work/data"
export XDG_DATA_HOME="$work/user"
cd "$work/data" || exit 1
"$program" -dev -Init scripts/match_record.lua -exec scripts/match_save.lua -quitframe 40 \
  -matchseconds 60 </dev/null >"$work/record.txt" 2>&1 ||
  { echo "recording failed:"; cat "$work/record.txt"; exit 1; }
script=GameAssets/Data/Maps/FreeForAll/ash_fields.vesk
sed -i 's/World_Pos(0, 0, -30),$/World_Pos(0, 0, -33),/' "$script"
grep -q "World_Pos(0, 0, -33)," "$script" || { echo "the scenario script was not changed"; exit 1; }
"$program" -Init scripts/match_playback.lua -exec scripts/end_match.lua -matchseconds 3000 \
  </dev/null >"$work/playback.txt" 2>&1
code=$?
trace="$XDG_DATA_HOME/AFL2/Logfiles/trace.txt"
errors=$(sed -n 's/^afl2: playback: .* \([0-9][0-9]*\) checksum errors$/\1/p' "$work/playback.txt")
if [ "$code" -ne 7 ] || [ "${errors:-0}" -lt 1 ] ||
   ! grep -q "Quitting after a sync error (exit code 7)" "$trace" ||
   grep -q "Quiting App" "$trace"; then
  echo "playback: exit code $code (7 expected), checksum errors '${errors}' (1 or more), the" \
    "quit after the sync error traced and no quit by the exec script expected; it printed:"
  sed 's/^/  /' "$work/playback.txt"
  exit 1
fi
echo "playback: $errors checksum error, exit code 7, quit at once"
