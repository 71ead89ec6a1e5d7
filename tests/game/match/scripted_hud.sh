#!/bin/sh
# A scenario script that drives the HUD keeps the match deterministic: the UI-driven match with
# the map's second scenario script (scripts/match_ui_script.lua, Maps/FreeForAll/ash_fields_ui.vesk:
# objectives, the HUD's arrow, a boss bar, a prompt, squad tabs, a win warning, an event cue, a
# hint point, a spoken line in the talking head, a fade out and in, and an animatic that holds
# the steps while it plays) recorded twice in two user folders gives the same command and
# checksum streams, and its replay plays back with every checksum verified. A third recording
# without speech ("nospeech") gives the checksum stream of the first, frame for frame: what is
# spoken never reaches the simulation. With the environment's SCRIPTED_HUD_UISCRIPT naming a UI
# script (e.g. data/scripts/ui_script_tour.lua) the second recording runs it as well.
#   scripted_hud.sh <afl2 program> <replaychecksums program>
set -u
program=$(realpath "$1")
checksums=$(realpath "$2")
here=$(realpath "$(dirname "$0")")
data="$here/../../../data"
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
match() {
  user=$1
  shift
  mkdir -p "$work/$user/AFL2/Settings"
  (cd "$data" && XDG_DATA_HOME="$work/$user" "$program" -dev -no_sim_multithreading \
    -Init scripts/match_ui_script.lua -exec scripts/end_match.lua -quitframe 190 \
    -showuiframe 42 -matchseconds 120 -simrate 20 -fixedframerate 60 \
    -presentation scripts/match_presentation.lua "$@" >"$work/$user.txt" 2>&1)
}
fail() {
  echo "$1; the run printed:"
  cat "$work/$2.txt"
  exit 1
}

match first || fail "the first recording failed" first
if [ -n "${SCRIPTED_HUD_UISCRIPT:-}" ]; then
  match second -uiscript "$(realpath "$SCRIPTED_HUD_UISCRIPT")" || fail "the second recording failed" second
else
  match second || fail "the second recording failed" second
fi
match silent -nospeech || fail "the recording without speech failed" silent

# Every step of the scenario script ran: its lines in the trace, in order.
trace=$(sed -n 's/^afl2: trace log //p' "$work/first.txt" | head -n 1)
steps=$(grep -F "ASH UI -- " "$trace" | sed 's/.*ASH UI -- //')
for want in "objectives 1 and 2 shown (2 visible)" "HUD arrow on objective 1 toward east_gate" \
  "boss bar on squad " "prompt shown" "2 squad tabs" "win warning ash_ui_gate (true)" \
  "event cue at the east gate" "hint point 1 over the east gate" "Sergeant Vell speaks" \
  "the screen fades out" "the screen fades in" "the animatic plays"; do
  printf '%s\n' "$steps" | grep -qF "$want" || fail "the scenario script did not report \"$want\"" first
done
summary=$(sed -n 's/^afl2: scripted hud: //p' "$work/first.txt" | head -n 1)
case "$summary" in
  "2 objectives, "*", boss bar at "*" %, 2 squad tabs, 1 win warnings") ;;
  *) fail "the HUD did not show what the scenario script asked for (${summary:-no summary})" first ;;
esac
echo "scripted hud: $summary"
# The line reached the talking head with its subtitle and portrait; the animatic held the steps
# for some frames and the fader went out and back in; the combat music was set.
head=$(sed -n 's/^afl2: talking head: //p' "$work/first.txt" | head -n 1)
case "$head" in
  "1 line with talking head and subtitle, 1 with a portrait, "*) ;;
  *) fail "the talking head did not speak the scenario's line (${head:-no summary})" first ;;
esac
scene=$(sed -n 's/^afl2: scripted scene: //p' "$work/first.txt" | head -n 1)
case "$scene" in
  "1 animatic played (steps held "[1-9]*" frames), fades 1 out and 1 in") ;;
  *) fail "the animatic or the fades did not play (${scene:-no summary})" first ;;
esac
grep -qE '^afl2: music: "Combat" set [1-9][0-9]* times' "$work/first.txt" ||
  fail "the combat music was never set" first
echo "talking head: $head; scripted scene: $scene"

for user in first second silent; do
  "$checksums" "$work/$user/AFL2/Playback/match_ui_script.rec" >"$work/$user.stream" ||
    fail "the $user replay's checksums could not be read" "$user"
  "$checksums" --commands "$work/$user/AFL2/Playback/match_ui_script.rec" >"$work/$user.commands" ||
    fail "the $user replay's commands could not be read" "$user"
done
lines=$(wc -l <"$work/first.stream" | tr -d ' ')
other=$(wc -l <"$work/second.stream" | tr -d ' ')
[ "$other" -lt "$lines" ] && lines=$other
head -n "$lines" "$work/first.stream" >"$work/first.common"
head -n "$lines" "$work/second.stream" >"$work/second.common"
if [ "$lines" -lt 160 ] || ! cmp -s "$work/first.common" "$work/second.common"; then
  first=$(diff "$work/first.common" "$work/second.common" | sed -n 's/^[<>] \([0-9]*\) .*/\1/p' | head -n 1)
  echo "the two recordings' checksum streams differ at frame ${first:-?} (${lines} frames compared)"
  exit 1
fi
# The command streams over the frames both recorded (the quit frame's step may run once more
# in one of them).
head -n "$lines" "$work/first.commands" >"$work/first.commoncmds"
head -n "$lines" "$work/second.commands" >"$work/second.commoncmds"
cmp -s "$work/first.commoncmds" "$work/second.commoncmds" || {
  echo "the two recordings' command streams differ:"
  diff "$work/first.commoncmds" "$work/second.commoncmds" | head -n 20
  exit 1
}
echo "two recordings: the same command stream and the same checksum stream over ${lines} frames"
# With and without speech: the same checksums, frame for frame, over the frames both recorded.
quiet=$(wc -l <"$work/silent.stream" | tr -d ' ')
[ "$quiet" -lt "$lines" ] && lines=$quiet
head -n "$lines" "$work/first.stream" >"$work/first.spoken"
head -n "$lines" "$work/silent.stream" >"$work/silent.common"
if [ "$lines" -lt 160 ] || ! cmp -s "$work/first.spoken" "$work/silent.common"; then
  first=$(diff "$work/first.spoken" "$work/silent.common" | sed -n 's/^[<>] \([0-9]*\) .*/\1/p' | head -n 1)
  echo "the recording without speech left the checksum stream at frame ${first:-?} (${lines} frames compared)"
  exit 1
fi
echo "with and without speech: the same checksum stream over ${lines} frames"

# The first recording plays back with every checksum verified.
frames=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$work/first.txt" | head -n 1)
(cd "$data" && XDG_DATA_HOME="$work/first" "$program" -Init scripts/match_ui_script_playback.lua \
  -exec scripts/end_match.lua -quitframe "${frames:-1}" -matchseconds 60 -simrate 20 \
  >"$work/playback.txt" 2>&1) || fail "the playback failed" playback
played=$(sed -n 's/^afl2: playback: //p' "$work/playback.txt" | head -n 1)
case "$played" in
  *" 0 checksum errors"*) ;;
  *) fail "the playback left its recorded checksums ($played)" playback ;;
esac
case "$played" in
  *" 0 frames verified"*) fail "the playback verified no frame ($played)" playback ;;
esac
echo "playback: $played"
