#!/bin/sh
# Replays that fail, end to end: a 1-second match is recorded on a copy of the sample data,
# then played back as patched copies, each run checked for its exit code and what it printed.
#   replay_failures.sh <afl2 program>
#   case                         patch                              exit  printed
#   a replay cut short           the last 20 bytes removed          6     "the replay is incomplete"
#   a match that fails to load   the map's scenario file damaged    3     "Loading failed at"
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$0")/../../../data" "$work/data"
export XDG_DATA_HOME="$work/user"
cd "$work/data" || exit 1
playback="$XDG_DATA_HOME/AFL2/Playback"
failed=0

"$program" -Init scripts/match_record.lua -exec scripts/end_match.lua -matchseconds 1 \
  >"$work/record.txt" 2>&1 || { echo "recording failed:"; cat "$work/record.txt"; exit 1; }

# play <replay name> <expected exit code> <expected text in the output or the trace>
play() {
  printf 'function SCRIPT_Before()\n    SetGamePlayback("%s")\nend\n' "$1" >"scripts/play_$1.lua"
  "$program" -Init "scripts/play_$1.lua" -exec scripts/end_match.lua -matchseconds 3 \
    >"$work/$1.txt" 2>&1
  code=$?
  if [ "$code" -ne "$2" ] ||
     ! grep -q "$3" "$work/$1.txt" "$XDG_DATA_HOME/AFL2/Logfiles/trace.txt"; then
    echo "replay '$1': exit code $code (expected $2), expected to print '$3'; it printed:"
    sed 's/^/  /' "$work/$1.txt"
    failed=1
  else
    echo "replay '$1': exit code $code, printed '$3'"
  fi
}

size=$(wc -c <"$playback/match.rec")
head -c $((size - 20)) "$playback/match.rec" >"$playback/cut.rec"
play cut 6 "afl2: playback: the replay is incomplete: its records hold"

cp "$playback/match.rec" "$playback/unloadable.rec"
printf 'damaged' >GameAssets/Data/Maps/FreeForAll/ash_fields.scenario
play unloadable 3 "GAME -- Loading failed at 'Session'"

exit "$failed"
