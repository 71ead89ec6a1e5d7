#!/bin/sh
# The survival match follows its description alone: a survival match on the sample map
# "Bastion Ring" (scripts/survival_record.lua) is recorded with "dev" in a user folder of its
# own and saved at frame 300, played to its wave script's end with squads of the waves killed
# (score events beyond the waves' bonuses). Its replay is then played back
# by a program whose user folder is fresh (only the replay in it: no survival progress, and a
# playback never activates any) and must verify every recorded frame with 0 checksum errors and end the same way;
# the run resumed from the frame-300 save (again in a fresh folder holding only the replay and
# the save) must compare every checksum from the save on with 0 errors and reach the
# recording's last frame. Last, a second match in the recording's user folder finds the first
# one's progress: its "Bastion.sav" loads (source 1) with the best wave 3 the first match reached.
#   survival_match.sh <afl2 program>
set -u
program=$(realpath "$1")
work=$(mktemp -d)
[ -n "${AFL2_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
here=$(realpath "$(dirname "$0")")
cd "$here/../../../data" || exit 1
rate=${SIM_RATE:-200}
failed=0

# The recording: to the wave script's end; the seconds are a last resort for a slow machine.
XDG_DATA_HOME="$work/record" "$program" -dev -Init scripts/survival_record.lua \
  -exec scripts/survival_end.lua -saveframe 300 -matchseconds 600 -simrate "$rate" \
  >"$work/record.txt" 2>&1 || { echo "recording failed:"; cat "$work/record.txt"; exit 1; }
frames=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$work/record.txt")
gameover=$(sed -n 's/^afl2: game over: //p' "$work/record.txt" | head -n 1)
replay="$work/record/AFL2/Playback/survival.rec"
save="$work/record/AFL2/Saved Games/survival_f300.sv"
# The waves fought the defenders: the score was raised for kills (score events beyond the
# three waves' bonuses), so the teams the wave script sets took.
scores=$(sed -n 's/^afl2: survival: .*, 121 x\([0-9][0-9]*\), .*/\1/p' "$work/record.txt")
if [ -z "$gameover" ] || [ ! -f "$replay" ] || [ ! -f "$save" ] || [ "${frames:-0}" -le 300 ] ||
   [ "${scores:-0}" -le 3 ]; then
  echo "the recording did not end by its wave script past frame 300 with kills, a replay and a" \
    "save:"
  cat "$work/record.txt"
  exit 1
fi

# fresh <folder> <file>...: a user folder that holds only the given files.
fresh() {
  folder=$1
  shift
  mkdir -p "$folder/AFL2/Playback" "$folder/AFL2/Saved Games"
  for file in "$@"; do
    case "$file" in
      *.rec) cp "$file" "$folder/AFL2/Playback/" ;;
      *) cp "$file" "$folder/AFL2/Saved Games/" ;;
    esac
  done
}

# The playback in a fresh user folder.
fresh "$work/playback" "$replay"
XDG_DATA_HOME="$work/playback" "$program" -Init scripts/survival_playback.lua \
  -exec scripts/end_match.lua -quitframe "$frames" -matchseconds 600 -simrate "$rate" \
  >"$work/playback.txt" 2>&1
code=$?
played=$(sed -n 's/^afl2: playback: \([0-9][0-9]*\) frames simulated, .* \([0-9][0-9]*\) frames verified, \([0-9][0-9]*\) checksum errors$/\1 \2 \3/p' \
  "$work/playback.txt")
replayover=$(sed -n 's/^afl2: game over: //p' "$work/playback.txt" | head -n 1)
if [ "$code" -ne 0 ] || [ "${played%% *}" != "$frames" ] || [ "${played##* }" != 0 ] ||
   [ "$(echo "$played" | cut -d' ' -f2)" -eq 0 ] || [ "$replayover" != "$gameover" ]; then
  echo "playback in a fresh user folder: exit code $code, played '$played' of $frames frames," \
    "game over '$replayover' (recorded '$gameover'); it printed:"
  sed 's/^/  | /' "$work/playback.txt" | tail -n 30
  failed=1
else
  echo "playback in a fresh user folder: $played (frames, verified, errors), $gameover"
fi

# The run resumed from the frame-300 save, in a fresh user folder.
fresh "$work/resume" "$replay" "$save"
XDG_DATA_HOME="$work/resume" "$program" -Init scripts/survival_resume.lua \
  -exec scripts/end_match.lua -quitframe "$frames" -matchseconds 600 -simrate "$rate" \
  >"$work/resume.txt" 2>&1
code=$?
resumed=$(sed -n 's/^afl2: playback: \([0-9][0-9]*\) frames simulated, .* \([0-9][0-9]*\) frames verified, \([0-9][0-9]*\) checksum errors$/\1 \2 \3/p' \
  "$work/resume.txt")
at=$(sed -n 's/^afl2: playback: resumed from a saved game at frame //p' "$work/resume.txt")
case "$at" in '' | *[!0-9]*) at=0 ;; esac
if [ "$code" -ne 0 ] || [ "$at" -lt 300 ] || [ "$resumed" != "$frames $((frames - at)) 0" ]; then
  echo "resumed from the frame-300 save: exit code $code, at frame '$at', played '$resumed'" \
    "(expected '$frames $((frames - at)) 0'); it printed:"
  sed 's/^/  | /' "$work/resume.txt" | tail -n 30
  failed=1
else
  echo "resumed from the frame-300 save at frame $at: $((frames - at)) checksums equal to frame $frames"
fi
# The second match in the first one's user folder.
XDG_DATA_HOME="$work/record" "$program" -dev -Init scripts/survival_record.lua -replay again \
  -exec scripts/survival_end.lua -matchseconds 600 -simrate "$rate" >"$work/again.txt" 2>&1
code=$?
found=$(sed -n 's/^afl2: survival progress at the start: //p' "$work/again.txt")
case "$code:$found" in
  "0:load source 1, best wave 3, best score "*)
    echo "the second match found the first one's progress: $found" ;;
  *)
    echo "the second match: exit code $code, progress found '${found:-none}' (expected the" \
      "save, source 1, best wave 3); it printed:"
    sed 's/^/  | /' "$work/again.txt" | tail -n 30
    failed=1 ;;
esac
exit $failed
