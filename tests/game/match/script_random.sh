#!/bin/sh
# A scenario rule that draws math.random before and after a save draws the same numbers in the
# recorded match, in its playback and in the run resumed from the save. On a copy of the sample
# data the sample map's script gets one more rule, which prints its draws twice a second; the
# match is recorded with "dev" and saved at frame 40, played back, and played over the save.
#   script_random.sh <afl2 program>
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$0")/../../../data" "$work/data"
export XDG_DATA_HOME="$work/user"
cd "$work/data" || exit 1
trace="$XDG_DATA_HOME/AFL2/Logfiles/trace.txt"
failed=0

cat >>GameAssets/Data/Maps/FreeForAll/ash_fields.vesk <<'EOF'

function ScriptDraws()
	print(string.format("DRAW %d %d %.17g", World_GetGameTicks(), math.random(1000000),
		math.random()))
end
GameSetup_Add(function() Rule_AddInterval(ScriptDraws, 0.5) end)
EOF

# draws <run name>: the run's draws, one "tick value value" line each, from its trace (each
# run starts a trace of its own).
draws() {
  sed -n 's/.*LUA -- DRAW \(.*\)$/\1/p' "$trace" >"$work/$1.draws"
}

rm -f "$trace"
"$program" -dev -Init scripts/match_record.lua -exec scripts/match_save.lua -quitframe 64 \
  -matchseconds 60 -saveframe 40 >"$work/record.txt" 2>&1 || { echo "recording failed:"; cat "$work/record.txt"; exit 1; }
draws record
frames=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$work/record.txt")
[ -s "$work/record.draws" ] || { echo "the recording drew nothing:"; cat "$work/record.txt"; exit 1; }

rm -f "$trace"
"$program" -Init scripts/match_playback.lua -exec scripts/end_match.lua -quitframe "${frames:-0}" \
  -matchseconds 60 >"$work/playback.txt" 2>&1
draws playback
# The replay stands on its last frame until it leaves: it may draw beyond the recording.
if [ "$(head -n "$(wc -l <"$work/record.draws")" "$work/playback.draws")" != "$(cat "$work/record.draws")" ]; then
  echo "the playback drew otherwise than the recording:"
  diff "$work/record.draws" "$work/playback.draws" | head -20
  failed=1
else
  echo "playback: $(wc -l <"$work/record.draws") draws as recorded"
fi

printf 'function SCRIPT_Before()\n    SetGamePlaybackFromSave("match", "SAVE:match_f40.sv")\nend\n' \
  >scripts/resume_random.lua
rm -f "$trace"
"$program" -Init scripts/resume_random.lua -exec scripts/end_match.lua -quitframe "${frames:-0}" \
  -matchseconds 60 >"$work/resume.txt" 2>&1
draws resume
# The resumed run draws from the first step after the save on; the recording's draws from that
# step on must be its first ones.
at=$(head -n 1 "$work/resume.draws" | cut -d' ' -f1)
case "$at" in '' | *[!0-9]*) at=0 ;; esac
awk -v at="$at" '$1 >= at' "$work/record.draws" >"$work/record_after.draws"
count=$(wc -l <"$work/record_after.draws")
if [ "$at" -lt 40 ] || [ "$count" -eq 0 ] ||
   [ "$(head -n "$count" "$work/resume.draws")" != "$(cat "$work/record_after.draws")" ]; then
  echo "the resumed run (from frame '$at') drew otherwise than the recording:"
  diff "$work/record_after.draws" "$work/resume.draws" | head -20
  sed 's/^/  /' "$work/resume.txt" | tail -20
  failed=1
else
  echo "resumed: from step $at on, $count draws as recorded"
fi
exit $failed
