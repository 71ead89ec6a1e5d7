#!/bin/sh
# The match statistics follow the simulation: on a copy of the sample data whose race never
# ends the match, 600 frames of the sample match on ash_fields are recorded with "dev" and
# saved at frame 300, then played back, then played on from the save. Each run prints its
# statistics at its end ("afl2: match statistics: ..."): what each player did, the records and
# the checksum of their saved form. The three lines must be equal, and the recording must have
# counted deaths and productions.
#   match_statistics.sh <afl2 program>
set -u
program=$(realpath "$1")
work=$(mktemp -d)
[ -n "${AFL2_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
here=$(realpath "$(dirname "$0")")
cp -r "$here/../../../data" "$work/data"
export XDG_DATA_HOME="$work/user"
cd "$work/data" || exit 1
# The scenario's race ends the match at the gate: here it runs on.
. "$here/endless_race.sh"
rate=${SIM_RATE:-100}

# The runs stop at frames; the seconds are a last resort for a machine far slower than the rate.
"$program" -dev -Init scripts/match_record.lua -exec scripts/match_save.lua -quitframe 600 \
  -matchseconds 600 -saveframe 300 -simrate "$rate" >"$work/record.txt" 2>&1 ||
  { echo "recording failed:"; cat "$work/record.txt"; exit 1; }
frames=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$work/record.txt")
[ -f "$XDG_DATA_HOME/AFL2/Saved Games/match_f300.sv" ] ||
  { echo "no frame-300 save was written:"; cat "$work/record.txt"; exit 1; }
"$program" -Init scripts/match_playback.lua -exec scripts/end_match.lua -quitframe "${frames:-0}" \
  -matchseconds 600 -simrate "$rate" >"$work/playback.txt" 2>&1
playcode=$?
printf 'function SCRIPT_Before()\n    SetGamePlaybackFromSave("match", "SAVE:match_f300.sv")\nend\n' \
  >scripts/resume_stats.lua
"$program" -Init scripts/resume_stats.lua -exec scripts/end_match.lua -quitframe "${frames:-0}" \
  -matchseconds 600 -simrate "$rate" >"$work/resume.txt" 2>&1
resumecode=$?

statistics() { sed -n 's/^afl2: match statistics: //p' "$work/$1.txt" | head -n 1; }
recorded=$(statistics record)
played=$(statistics playback)
resumed=$(statistics resume)
at=$(sed -n 's/^afl2: playback: resumed from a saved game at frame //p' "$work/resume.txt")
case "$at" in '' | *[!0-9]*) at=0 ;; esac
deaths=$(echo "$recorded" | sed -n 's/.* \([0-9][0-9]*\) deaths, \([0-9][0-9]*\) productions.*/\1 \2/p')
failed=0
if [ "${frames:-0}" -lt 600 ] || [ -z "$deaths" ] || [ "${deaths% *}" -eq 0 ] ||
   [ "${deaths#* }" -eq 0 ]; then
  echo "the recording ($frames frames) counted too little: '$recorded'"
  failed=1
fi
for run in playback resume; do
  code=$playcode
  [ "$run" = resume ] && code=$resumecode
  line=$(statistics "$run")
  if [ "$code" -ne 0 ] || ! grep -q ' 0 checksum errors$' "$work/$run.txt" ||
     [ "$line" != "$recorded" ]; then
    echo "$run: exit code $code, its statistics differ from the recording's:"
    echo "  recorded: $recorded"
    echo "  $run: ${line:-none}"
    sed 's/^/  | /' "$work/$run.txt" | tail -n 20
    failed=1
  fi
done
if [ "$at" -lt 300 ]; then
  echo "the resumed run did not start from the frame-300 save (at '$at')"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "statistics after $frames frames equal in the recording, its playback" \
  "and the run resumed at frame $at: $recorded"
exit $failed
