#!/bin/sh
# A game saved at any frame resumes as the uninterrupted game goes on. The sweep of one sample
# match (a descriptor in tests/game/match/sweeps/<match>.sh) in two steps:
#   save_sweep.sh record <afl2 program> <work folder> <match>
#     records the match on a copy of the sample data with "dev", saved at every step-th frame
#     from the first (SWEEP_STEP, SWEEP_FIRST) to its end, at the descriptor's simulation rate,
#     into <work folder> (made anew).
#   save_sweep.sh resume <afl2 program> <chunkdump program> <work folder> <first> <last>
#     loads each of those saves taken at a frame from <first> to <last> into a fresh program,
#     which plays the replay on from it to the recording's last frame (at the same rate) with
#     every checksum compared, and saves again at the next two frames the recording saved at.
#     Each run must exit 0 with every frame from its save on verified and no checksum error, and
#     each save it took at a frame the recording also saved at must equal the recording's save
#     chunk for chunk, every byte shown, the description (its date and match fields) aside. A
#     loaded machine may step twice between two checks of the exec script, so saves are matched
#     by the frame they were taken at; at least one save of the runs of <first> to <last> must
#     be compared.
# A descriptor sets SWEEP_INIT (the recording's set-up script, run from data/), SWEEP_EXEC (its
# exec script, which saves at the frames of "-saveframe"), SWEEP_FIRST, SWEEP_STEP and
# SWEEP_RATE (the simulation rate of every run). A later sample match adds its descriptor and
# its ctest cases (tests/game/match/CMakeLists.txt).
set -u
mode=$1
program=$(realpath "$2")
here=$(realpath "$(dirname "$0")")

# The recording's trace line "GAME -- Saved the world at frame F as 'SAVE:<name>'": F.
savedat() { sed -n "s/.*Saved the world at frame \([0-9]*\) as 'SAVE:$2'.*/\1/p" "$1" | head -n 1; }

# Exec script of the resumed runs: a save (named after the frame asked for) once each frame of
# "saveframe" was simulated, the quit a second after the frame of "quitframe"; the same
# game-over rule as the recording's exec script, so the rule lists compare equal.
resave_script() {
  cat <<'EOF'
local quitFrame = tonumber(cmdline_string("quitframe"))
local saveFrames = {}
for frame in string.gmatch(cmdline_string("saveframe") or "", "%d+") do
    saveFrames[#saveFrames + 1] = tonumber(frame)
end
local nextSave = 1
local quitting = false
EndMatch_GameOver = false
function EndMatch_OnGameOver()
    EndMatch_GameOver = true
end
function Resave_Check()
    local frame = getsimframe()
    if (EndMatch_GameOver or (quitFrame ~= nil and frame >= quitFrame)) and not quitting then
        quitting = true
        timer_addonce("Game_QuitApp()", 1)
    end
    local wanted = saveFrames[nextSave]
    if wanted ~= nil and frame >= wanted then
        nextSave = nextSave + 1
        savegame("SAVE:resaved_f" .. wanted .. ".sv")
    end
end
Rule_AddEvent(EndMatch_OnGameOver, GE_GameOver)
timer_addframe("Resave_Check()")
timer_addonce("Game_QuitApp()", 600)
EOF
  echo "Game_SetSimRate($SWEEP_RATE)"
}

if [ "$mode" = record ]; then
  work=$3
  match=$4
  # shellcheck source=/dev/null # the match's descriptor
  . "$here/sweeps/$match.sh" || exit 1
  rm -rf "$work" && mkdir -p "$work" || exit 1
  cp -r "$here/../../../data" "$work/data"
  echo "$match" >"$work/match"
  cd "$work/data" || exit 1
  printf '\nGame_SetSimRate(%s)\n' "$SWEEP_RATE" >>"$SWEEP_EXEC"
  resave_script >scripts/sweep_resave.lua
  frames=""
  frame=$SWEEP_FIRST
  while [ "$frame" -le 100000 ]; do
    frames="$frames${frames:+,}$frame"
    frame=$((frame + SWEEP_STEP))
  done
  XDG_DATA_HOME="$work/user" "$program" -dev -Init "$SWEEP_INIT" -exec "$SWEEP_EXEC" \
    -matchseconds 600 -saveframe "$frames" </dev/null >"$work/record.txt" 2>&1 ||
    { echo "recording failed:"; cat "$work/record.txt"; exit 1; }
  last=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$work/record.txt")
  [ -n "$last" ] || { echo "the recording printed no frame count:"; cat "$work/record.txt"; exit 1; }
  echo "$last" >"$work/frames"
  # The saves, "<frame asked for> <frame taken at>", one a line; every sweep frame before the
  # last must have been saved.
  : >"$work/saves"
  frame=$SWEEP_FIRST
  while [ "$frame" -lt "$last" ]; do
    at=$(savedat "$work/user/AFL2/Logfiles/trace.txt" "match_f$frame.sv")
    [ -n "$at" ] || { echo "the recording did not save frame $frame of $last"; exit 1; }
    echo "$frame $at" >>"$work/saves"
    frame=$((frame + SWEEP_STEP))
  done
  echo "$match: $last frames recorded, $(wc -l <"$work/saves") saves"
  exit 0
fi

[ "$mode" = resume ] || { echo "usage: save_sweep.sh record|resume ..."; exit 2; }
chunkdump=$(realpath "$3")
work=$(realpath "$4")
first=$5
last=$6
[ -f "$work/saves" ] || { echo "no recording in $work (its fixture failed)"; exit 1; }
# shellcheck source=/dev/null # the match's descriptor
. "$here/sweeps/$(cat "$work/match").sh" || exit 1
frames=$(cat "$work/frames")

# dump <save> : every chunk of the save, every byte shown, but the description (SDSC, with the
# date), the file's checksum (SVCK, which covers the description) and the match's own record in
# the world (APPD, the game type and the match name), and so the size of the folder holding that
# record.
dump() {
  "$chunkdump" -n 100000000 "$1" |
    awk '/^  (FOLD|DATA) / { top = /SDSC|SVCK/; app = 0; sub(/ size [0-9]+/, "") }
         /^    (FOLD|DATA) / { app = /APPD/ }
         /^  / && !top && !app'
}
# The recorded saves taken at a frame: "<frame taken at> <file>".
recorded=$(awk '{ print $2 " match_f" $1 ".sv" }' "$work/saves")

failed=0
runs=0
savescompared=0
# shellcheck disable=SC2094 # the list is only read
while read -r asked at; do
  if [ "$at" -lt "$first" ] || [ "$at" -gt "$last" ]; then
    continue
  fi
  runs=$((runs + 1))
  run="$work/resume_$asked"
  rm -rf "$run"
  cp -r "$work/user" "$run"
  rm -f "$run/AFL2/Logfiles/trace.txt"
  # shellcheck disable=SC2094 # the list is only read
  later=$(awk -v at="$at" '$2 > at && n < 2 { printf "%s%s", sep, $2; sep = ","; n++ }' \
    "$work/saves")
  printf 'function SCRIPT_Before()\n    SetGamePlaybackFromSave("match", "SAVE:match_f%s.sv")\nend\n' \
    "$asked" >"$work/data/scripts/sweep_resume_$asked.lua"
  (cd "$work/data" && XDG_DATA_HOME="$run" "$program" -dev \
    -Init "scripts/sweep_resume_$asked.lua" -exec scripts/sweep_resave.lua -quitframe "$frames" \
    -saveframe "$later" </dev/null >"$run.txt" 2>&1)
  code=$?
  played=$(sed -n 's/^afl2: playback: .* \([0-9][0-9]*\) frames verified, \([0-9][0-9]*\) checksum errors$/\1 \2/p' "$run.txt")
  if [ "$code" -ne 0 ] || [ "$played" != "$((frames - at)) 0" ]; then
    echo "frame $at: the resumed run exited $code and compared '${played}' (frames verified," \
      "checksum errors; '$((frames - at)) 0' expected); it printed:"
    sed 's/^/  /' "$run.txt"
    failed=1
    continue
  fi
  # Its saves taken at frames the recording saved at, compared.
  compared=0
  bad=0
  for frame in $(echo "$later" | tr ',' ' '); do
    taken=$(savedat "$run/AFL2/Logfiles/trace.txt" "resaved_f$frame.sv")
    file=$(echo "$recorded" | awk -v at="$taken" '$1 == at { print $2; exit }')
    if [ -z "$taken" ] || [ -z "$file" ]; then
      continue
    fi
    dump "$work/user/AFL2/Saved Games/$file" >"$run.expected"
    dump "$run/AFL2/Saved Games/resaved_f$frame.sv" >"$run.resaved"
    if [ ! -s "$run.expected" ] || ! cmp -s "$run.expected" "$run.resaved"; then
      echo "frame $at: the save taken at frame $taken after the resume differs from the" \
        "uninterrupted match's (first differences of the chunk dumps):"
      diff "$run.expected" "$run.resaved" | head -n 40
      bad=1
      break
    fi
    compared=$((compared + 1))
  done
  # A save asked for at a frame is taken after the steps of the frame it falls in: on a loaded
  # machine a run can take it a frame or two later than the recording did, and then there is
  # nothing to compare it with. The run still compared every checksum; the group as a whole
  # must compare at least one save (below).
  if [ -n "$later" ] && [ "$compared" -eq 0 ] && [ "$bad" -eq 0 ]; then
    echo "frame $at: none of the resumed run's saves ($later) was taken at a frame the" \
      "recording saved at (a loaded machine); its checksums were compared"
  fi
  savescompared=$((savescompared + compared))
  if [ "$bad" -ne 0 ]; then
    failed=1
    continue
  fi
  echo "frame $at: resumed to frame $frames, $((frames - at)) checksums equal, $compared saves" \
    "equal to the recording's"
  rm -rf "$run" "$run.txt" "$run.expected" "$run.resaved"
done <"$work/saves"
[ "$runs" -gt 0 ] || { echo "no save of the recording lies in frames $first to $last"; exit 1; }
if [ "$failed" -eq 0 ] && [ "$savescompared" -eq 0 ]; then
  echo "no resumed run of frames $first to $last took a save at a frame the recording saved at"
  exit 1
fi
exit $failed
