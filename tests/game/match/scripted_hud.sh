#!/bin/sh
# A scenario script that drives the HUD keeps the match deterministic: the UI-driven match with
# the map's second scenario script (scripts/match_ui_script.lua, Maps/FreeForAll/ash_fields_ui.vesk:
# objectives, the HUD's arrow, a boss bar, a prompt, squad tabs, a win warning, an event cue and
# a hint point) recorded twice in two user folders gives the same command and checksum streams,
# and its replay plays back with every checksum verified. With the environment's
# SCRIPTED_HUD_UISCRIPT naming a UI script (e.g. data/scripts/ui_script_tour.lua) the second
# recording runs it as well.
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
    -Init scripts/match_ui_script.lua -exec scripts/end_match.lua -quitframe 170 \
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

# Every step of the scenario script ran: its lines in the trace, in order.
trace=$(sed -n 's/^afl2: trace log //p' "$work/first.txt" | head -n 1)
steps=$(grep -F "ASH UI -- " "$trace" | sed 's/.*ASH UI -- //')
for want in "objectives 1 and 2 shown (2 visible)" "HUD arrow on objective 1 toward east_gate" \
  "boss bar on squad " "prompt shown" "2 squad tabs" "win warning ash_ui_gate (true)" \
  "event cue at the east gate" "hint point 1 over the east gate"; do
  printf '%s\n' "$steps" | grep -qF "$want" || fail "the scenario script did not report \"$want\"" first
done
summary=$(sed -n 's/^afl2: scripted hud: //p' "$work/first.txt" | head -n 1)
case "$summary" in
  "2 objectives, "*", boss bar at "*" %, 2 squad tabs, 1 win warnings") ;;
  *) fail "the HUD did not show what the scenario script asked for (${summary:-no summary})" first ;;
esac
echo "scripted hud: $summary"

for user in first second; do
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
