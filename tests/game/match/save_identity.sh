#!/bin/sh
# Saved games are whole: on a copy of the sample data whose race never ends the match, a
# match of 420 frames is recorded with "dev" and saved between two steps at every frame of three
# windows (2-6, 50-54 and 300-304; frame 2 is the first an exec script sees). The saves named 2,
# 50 and 300 are each loaded into a fresh program that plays the replay on from it and saves
# again at its first five frames; the first of those saves taken at a frame the recording also
# saved must equal that save's world byte for byte, and every checksum the resumed run compares
# (at least 100 frames) must equal the recorded one. A loaded machine may step twice between two
# checks of the exec script, so saves are matched by the frame they were taken at.
#   save_identity.sh <afl2 program> <chunkdump program>
set -u
program=$(realpath "$1")
chunkdump=$(realpath "$2")
work=$(mktemp -d)
[ -n "${AFL2_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
here=$(realpath "$(dirname "$0")")
cp -r "$here/../../../data" "$work/data"
cd "$work/data" || exit 1
# The scenario's race ends the match at the gate: here it runs on until frame 420 (the runs
# stop at frames, not after seconds, so a loaded machine that simulates slower than real time
# plays the same frames).
. "$here/endless_race.sh"
# The resumed run saves at its first five frames, as "SAVE:resaved_<n>.sv"; it registers the
# same game-over rule as the recording's exec script, so the rule lists compare equal.
cat >scripts/resave.lua <<'EOF'
local seconds = tonumber(cmdline_string("matchseconds")) or 10
local quitFrame = tonumber(cmdline_string("quitframe"))
local saves = 0
local lastFrame = -1
function EndMatch_OnGameOver() end
function Resave_Check()
    local frame = getsimframe()
    if saves < 5 and frame > lastFrame then
        saves = saves + 1
        lastFrame = frame
        savegame("SAVE:resaved_" .. saves .. ".sv")
    end
    if quitFrame ~= nil and frame >= quitFrame then
        Game_QuitApp()
    end
end
Rule_AddEvent(EndMatch_OnGameOver, GE_GameOver)
timer_addframe("Resave_Check()")
timer_addonce("Game_QuitApp()", seconds)
EOF

user="$work/user"
windows="2,3,4,5,6,50,51,52,53,54,300,301,302,303,304"
XDG_DATA_HOME="$user" "$program" -dev -Init scripts/match_record.lua -exec scripts/match_save.lua \
  -quitframe 420 -matchseconds 600 -saveframe "$windows" >"$work/record.txt" 2>&1 ||
  { echo "recording failed:"; cat "$work/record.txt"; exit 1; }
frames=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$work/record.txt")
trace="$user/AFL2/Logfiles/trace.txt"
# "GAME -- Saved the world at frame F as 'SAVE:<name>'": the frame a save was taken at, and the
# recorded save taken at a frame.
savedat() { sed -n "s/.*Saved the world at frame \([0-9]*\) as '$2'.*/\1/p" "$1" | head -n 1; }
takenat() {
  sed -n "s/.*Saved the world at frame $1 as 'SAVE:\(match_f[0-9]*\.sv\)'.*/\1/p" "$trace" |
    head -n 1
}
for frame in 2 50 300; do
  if [ -z "$(savedat "$trace" "SAVE:match_f$frame.sv")" ]; then
    echo "the recording wrote no 'match_f$frame.sv'; it printed:"
    sed 's/^/  /' "$work/record.txt"
    exit 1
  fi
done

# world <save> : the saved world folder (GEWD of SCEN) as chunkdump prints it, every byte shown.
world() {
  "$chunkdump" -n 100000000 "$1" |
    awk '/^    FOLD .GEWD. v2011/ { on = 1 } on && /^    (FOLD|DATA) / && !/GEWD/ { on = 0 } on'
}

# resume <frame> : in a copy of the recording's user folder, plays the replay on from the save of
# <frame> for the rest of the match.
resume() {
  cp -r "$user" "$work/user$1"
  printf 'function SCRIPT_Before()\n    SetGamePlaybackFromSave("match", "SAVE:match_f%s.sv")\nend\n' \
    "$1" >"scripts/resume_$1.lua"
  XDG_DATA_HOME="$work/user$1" "$program" -dev -Init "scripts/resume_$1.lua" \
    -exec scripts/resave.lua -quitframe "$frames" -matchseconds 600 >"$work/resume$1.txt" 2>&1
  echo $? >"$work/code$1"
}
for frame in 2 50 300; do resume $frame & done
wait

failed=0
for frame in 2 50 300; do
  out="$work/resume$frame.txt"
  code=$(cat "$work/code$frame")
  played=$(sed -n 's/^afl2: playback: .* \([0-9][0-9]*\) frames verified, \([0-9][0-9]*\) checksum errors$/\1 \2/p' "$out")
  verified=${played% *}
  errors=${played#* }
  if [ "$code" -ne 0 ] || [ -z "$played" ] || [ "$errors" != 0 ] || [ "$verified" -lt 100 ]; then
    echo "frame $frame: the resumed run exited $code and compared '${played}' (frames verified," \
      "checksum errors; at least 100 and 0 expected); it printed:"
    sed 's/^/  /' "$out"
    failed=1
    continue
  fi
  # The first of the resumed run's saves taken at a frame the recording saved too.
  resaved=""
  for n in 1 2 3 4 5; do
    resavedat=$(savedat "$work/user$frame/AFL2/Logfiles/trace.txt" "SAVE:resaved_$n.sv")
    recorded=$(takenat "${resavedat:-none}")
    if [ -n "$resavedat" ] && [ -n "$recorded" ]; then
      resaved="resaved_$n.sv"
      break
    fi
  done
  if [ -z "$resaved" ]; then
    echo "frame $frame: none of the resumed run's saves was taken at a frame the recording saved"
    failed=1
    continue
  fi
  world "$user/AFL2/Saved Games/$recorded" >"$work/uninterrupted$frame.txt"
  world "$work/user$frame/AFL2/Saved Games/$resaved" >"$work/resaved$frame.txt"
  if [ ! -s "$work/uninterrupted$frame.txt" ] ||
     ! cmp -s "$work/uninterrupted$frame.txt" "$work/resaved$frame.txt"; then
    echo "frame $frame: the world saved after loading and stepping differs from the" \
      "uninterrupted match's at frame $resavedat (first differences of the chunk trees):"
    diff "$work/uninterrupted$frame.txt" "$work/resaved$frame.txt" | head -n 40
    failed=1
    continue
  fi
  echo "frame $frame: saved, loaded and saved again at frame $resavedat: the" \
    "world's $(wc -l <"$work/resaved$frame.txt") dump lines are equal; $verified checksums" \
    "compared, 0 errors (match of $frames frames)"
done
exit $failed
