#!/bin/sh
# The HUD's command card only gives orders: a match whose local human casts the pickets' smoke
# barrage and lays out a drill yard with its facing click through the card (a UI script,
# hud_card_ui.lua) carries both orders in its replay, which plays back without a checksum
# error; the same orders given by a script through the developer's order functions, at the
# frames and with the values the card's trace names, give the same checksum stream.
#   hud_card.sh <afl2 program> <replaychecksums program>
set -u
program=$(realpath "$1")
checksums=$(realpath "$2")
here=$(realpath "$(dirname "$0")")
data="$here/../../../data"
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/card/AFL2/Settings" "$work/script/AFL2/Settings"
match() {
  user=$1
  shift
  (cd "$data" && XDG_DATA_HOME="$work/$user" "$program" -dev -no_sim_multithreading \
    -Init scripts/match_ui.lua -exec scripts/end_match.lua -quitframe 170 -showuiframe 42 \
    -matchseconds 120 -simrate 20 -fixedframerate 60 \
    -presentation scripts/match_presentation.lua "$@" >"$work/$user.txt" 2>&1)
}
fail() {
  echo "$1; the run printed:"
  cat "$work/$2.txt"
  exit 1
}

match card -uiscript "$here/hud_card_ui.lua" || fail "the match through the card failed" card
trace=$(sed -n 's/^afl2: trace log //p' "$work/card.txt" | head -n 1)
# "UI -- command card: ability <name> by squad <id> on <x y z> at frame <n>"
cast=$(grep -F "UI -- command card: ability " "$trace" | head -n 1 |
  sed -n 's/.*ability \([^ ]*\) by squad \([0-9]*\) on <\([^ ]*\) \([^ ]*\) \([^ ]*\)> at frame \([0-9]*\)$/\6 \2 \1 \3 \4 \5/p')
# "UI -- command card: structure <name> by squad <id> (alternative 0) at <x y z> facing <x y z>
# at frame <n>"
placed=$(grep -F "UI -- command card: structure " "$trace" | head -n 1 |
  sed -n 's/.*structure \([^ ]*\) by squad \([0-9]*\) (alternative 0) at <\([^ ]*\) \([^ ]*\) \([^ ]*\)> facing <\([^ ]*\) \([^ ]*\) \([^ ]*\)> at frame \([0-9]*\)$/\9 \2 \1 \3 \4 \5 \6 \7 \8/p')
[ -n "$cast" ] || fail "no ability was cast through the card" card
[ -n "$placed" ] || fail "no structure was laid out through the card" card
grep -q "UI -- sent squad command 53 (SCMD_Ability)" "$trace" &&
  grep -q "UI -- sent player command 78 (PCMD_ConstructStructure)" "$trace" ||
  fail "the card's orders did not leave through the command path" card
printf '%s\n' "through the card: ability $cast; structure $placed"

# The replay of the match through the card plays back with every checksum verified.
frames=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$work/card.txt" | head -n 1)
(cd "$data" && XDG_DATA_HOME="$work/card" "$program" -Init scripts/match_ui_playback.lua \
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

# The same orders from a script (the user's local exec script, run after end_match.lua), each
# at the frame the card gave it.
set -- $cast
castline="{ frame = $1, order = function() return order_squad_ability($2, [[$3]], $4, $5, $6) end }"
set -- $placed
placeline="{ frame = $1, order = function() return order_construct($2, [[$3]], $4, $5, $6, $7, $8, $9) end }"
cat >"$work/script/AFL2/Settings/localexec.lua" <<LUA
local orders = {
    $castline,
    $placeline,
}
local nextOrder = 1
function HudCardOrders_Check()
    local entry = orders[nextOrder]
    if entry ~= nil and getsimframe() >= entry.frame then
        entry.order()
        nextOrder = nextOrder + 1
    end
end
timer_addframe("HudCardOrders_Check()")
LUA
match script || fail "the match with the scripted orders failed" script
# Both left through the command path at the card's frames.
scripttrace=$(sed -n 's/^afl2: trace log //p' "$work/script.txt" | head -n 1)
set -- $cast
grep -q "UI -- sent squad command 53 (SCMD_Ability) for 1 receivers at frame $1$" "$scripttrace" ||
  fail "the script's ability order did not leave at frame $1" script
set -- $placed
grep -q "UI -- sent player command 78 (PCMD_ConstructStructure) for 1 receivers at frame $1$" "$scripttrace" ||
  fail "the script's structure order did not leave at frame $1" script

"$checksums" "$work/card/AFL2/Playback/match_ui.rec" >"$work/card.stream" ||
  fail "the card's replay could not be read" card
"$checksums" "$work/script/AFL2/Playback/match_ui.rec" >"$work/script.stream" ||
  fail "the scripted replay could not be read" script
lines=$(wc -l <"$work/card.stream" | tr -d ' ')
other=$(wc -l <"$work/script.stream" | tr -d ' ')
[ "$other" -lt "$lines" ] && lines=$other
head -n "$lines" "$work/card.stream" >"$work/card.common"
head -n "$lines" "$work/script.stream" >"$work/script.common"
if [ "$lines" -lt 160 ] || ! cmp -s "$work/card.common" "$work/script.common"; then
  first=$(diff "$work/card.common" "$work/script.common" | sed -n 's/^[<>] \([0-9]*\) .*/\1/p' | head -n 1)
  echo "the scripted orders' checksum stream differs from the card's at frame ${first:-?} (${lines} frames compared)"
  exit 1
fi
echo "the same orders from a script: the same checksum stream over ${lines} frames"
