#!/bin/sh
# The pause menu is presentation only: the UI-driven match (scripts/match_ui.lua) played once
# with the pause menu opened by Escape, its options dialog opened, the master volume slider
# moved (the audio library's "Menu" master level at 0.5 at once), the dialog cancelled (the
# level back at 1) and the match resumed (pause_menu_ui.lua), and once without any of it, gives
# the same checksum stream over every frame; the first run's replay plays back with every
# checksum verified.
#   pause_menu.sh <afl2 program> <replaychecksums program>
set -u
program=$(realpath "$1")
checksums=$(realpath "$2")
here=$(realpath "$(dirname "$0")")
data="$here/../../../data"
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
quitframe=200
mkdir -p "$work/menu/AFL2/Settings" "$work/plain/AFL2/Settings"
match() {
  user=$1
  shift
  (cd "$data" && XDG_DATA_HOME="$work/$user" "$program" -dev -no_sim_multithreading \
    -Init scripts/match_ui.lua -exec scripts/end_match.lua -quitframe "$quitframe" \
    -showuiframe 42 -matchseconds 120 -simrate 50 -fixedframerate 60 \
    -presentation scripts/match_presentation.lua "$@" >"$work/$user.txt" 2>&1)
}
fail() {
  echo "$1; the run printed:"
  cat "$work/$2.txt"
  exit 1
}

match menu -uiscript "$here/pause_menu_ui.lua" || fail "the match with the pause menu failed" menu
trace=$(sed -n 's/^afl2: trace log //p' "$work/menu.txt" | head -n 1)
[ -n "$trace" ] && [ -s "$trace" ] || fail "the match with the pause menu left no trace" menu
grep -F "UI -- $here/pause_menu_ui.lua" "$trace" && fail "the UI script failed" menu
# In order: the menu shown, the level at half, back at 1, the menu hidden.
steps=$(grep -E "UI -- pause menu (shown|hidden) at frame|SOUND -- Menu Master level" "$trace" |
  sed -e 's/.*UI -- pause menu \([a-z]*\) at frame.*/\1/' -e 's/.*SOUND -- Menu Master level /level /' |
  tr '\n' ' ')
case "$steps" in
  "shown level 0.50 level 1.00 hidden "*) ;;
  *) fail "the menu, the volume and the resume went otherwise: ${steps:-nothing}" menu ;;
esac
echo "pause menu: $steps"
match plain || fail "the match without the pause menu failed" plain

# The replay of the match with the menu plays back with every checksum verified.
frames=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$work/menu.txt" | head -n 1)
(cd "$data" && XDG_DATA_HOME="$work/menu" "$program" -Init scripts/match_ui_playback.lua \
  -exec scripts/end_match.lua -quitframe "${frames:-1}" -matchseconds 60 -simrate 50 \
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

# Both runs stop after the quit frame; every frame both simulated has the same checksums.
"$checksums" "$work/menu/AFL2/Playback/match_ui.rec" >"$work/menu.stream" ||
  fail "the replay with the menu could not be read" menu
"$checksums" "$work/plain/AFL2/Playback/match_ui.rec" >"$work/plain.stream" ||
  fail "the replay without the menu could not be read" plain
lines=$(wc -l <"$work/menu.stream" | tr -d ' ')
other=$(wc -l <"$work/plain.stream" | tr -d ' ')
[ "$other" -lt "$lines" ] && lines=$other
head -n "$lines" "$work/menu.stream" >"$work/menu.common"
head -n "$lines" "$work/plain.stream" >"$work/plain.common"
if [ "$lines" -lt "$quitframe" ] || ! cmp -s "$work/menu.common" "$work/plain.common"; then
  first=$(diff "$work/menu.common" "$work/plain.common" | sed -n 's/^[<>] \([0-9]*\) .*/\1/p' | head -n 1)
  echo "the checksum stream with the pause menu differs at frame ${first:-?} (${lines} frames compared)"
  exit 1
fi
echo "with and without the pause menu: the same checksum stream over ${lines} frames"
