#!/bin/sh
# The lobby leg of `make run`: our online service (afl2online, next to the program) on a free port
# of 127.0.0.1 with the sample seed (data/online/seed.txt and the leaderboard entries of
# data/online/lobby_scores.txt) and a database in a temporary folder,
# started and stopped as in scripts/run-online.sh; two instances of the program, in user folders
# of their own whose settings ask for vertical sync, drawn by OpenGL through EGL and driven by UI
# scripts as players would drive them, in a copy of the sample data that holds the four-player
# map "Quad" as well (the header data/online/lobby/mp_quad.info with the layout of the
# performance test's map, four start positions, two a team, made by the map tool scenariomake
# beside the program's tools): alice (scripts/lobby_host.lua), whose profile's
# last map is Quad (data/online/lobby/host_profile.lua), opens the game list from the main
# menu, hosts "Lobby Run" under that typed name and waits in the set-up form; once her form
# shows, bob (scripts/lobby_join.lua), whose profile's chapter wears the custom badge eagle.png
# in his badge folder (data/online/lobby/join_profile.lua and eagle.png), opens the list, finds
# her row and joins it by a double click, which seats him in the other team; both pick a hero,
# alice seats a computer player of difficulty 2 in slot 3 through its row's menu, bob gets
# ready, alice begins the countdown and gets ready, which starts the match on both. Alice's
# machine asks bob's for his badge, which must arrive in her badge folder under bob's user id.
# The end script (scripts/end_match.lua with "matchend" "menu") leaves the match for the menus
# on both at one frame after 15 seconds of play; each then sees the post-game form list the
# players, saves the replay from it, opens the game history's leaderboard tab (both players
# with their ranks) and plays the saved replay from its replay tab, whose end ends the program.
#   scripts/run-lobby.sh <afl2 program>
# Prints one line "lobby: ..." saying what happened; exits 0 only when the service started and
# stopped with exit code 0, both instances exited 0 with their UI scripts run to the end (every
# screen shown and every expected call seen), both played the network match with the computer
# player among its players and commands of its own in the replays, bob's badge arrived on
# alice's machine byte for byte, both recorded the same checksum stream (tools/replaychecksums
# beside the program, with the commands of each frame) and the same frame records, and both
# replays played back with every checksum verified. The pictures of bob's game list with alice's
# row, of alice's set-up form with its three filled slots and of her leaderboard page with both
# players go to <build>/screenshots/lobby_game_list.png, lobby_setup.png and
# lobby_leaderboard.png. Otherwise the line says what
# failed, what the runs printed follows, and the exit code is 1.
set -u
program=$(realpath "$1")
service="$(dirname "$program")/afl2online"
tools="$(dirname "$program")/../tools"
scripts=$(realpath "$(dirname "$0")")
. "$scripts/online-service.sh"
samples="$scripts/../data"
copies="$(dirname "$program")/../screenshots"
work=$(mktemp -d)
servicepid=""
# LOBBY_KEEP=DIR keeps what the runs wrote (user folders, outputs) in DIR for a closer look.
trap '[ -n "$servicepid" ] && kill -9 "$servicepid" 2>/dev/null; [ -n "${LOBBY_KEEP:-}" ] && rm -rf "$LOBBY_KEEP" && cp -r "$work" "$LOBBY_KEEP"; rm -rf "$work"' EXIT
users="alice bob"

trace() { echo "$work/$1/AFL2/Logfiles/trace.txt"; }
# What the runs printed: the service's output, each instance's last lines and its UI, front-end
# and application traces.
details() {
  [ -s "$work/service.log" ] && sed 's/^/  lobby service | /' "$work/service.log"
  for user in $users; do
    [ -s "$work/$user.log" ] && tail -n 20 "$work/$user.log" | sed "s/^/  lobby $user | /"
    grep -E "UI -- |FE -- |APP -- " "$(trace "$user")" 2>/dev/null | tail -n 60 |
      sed "s/^/  lobby $user trace | /"
  done
}
fail() {
  echo "lobby: FAILED: $1"
  details
  exit 1
}

[ -x "$service" ] || fail "no service program at $service"
[ -x "$tools/scenariomake" ] || fail "no map tool at $tools/scenariomake"
[ -x "$tools/replaychecksums" ] || fail "no checksum tool at $tools/replaychecksums"
lobby="$samples/online/lobby"
# The sample data with the four-player map.
data="$work/data"
cp -r "$samples" "$data" || fail "the sample data could not be copied"
cp "$lobby/mp_quad.info" "$data/GameAssets/Data/Maps/PvP/" || fail "no map header in $lobby"
cp "$samples/GameAssets/Data/Simulation/Vesk/PerformanceTest/Maps/proving_grounds.layout.lua" \
  "$data/GameAssets/Data/Maps/PvP/mp_quad.layout.lua" || fail "no layout for the four-player map"
"$tools/scenariomake" "$data/GameAssets/Data" Maps/PvP/mp_quad >"$work/map.log" 2>&1 ||
  fail "the map tool did not make the four-player map: $(tail -n 1 "$work/map.log")"
# The sample seed with the leaderboard entries the leaderboard tab shows.
cat "$samples/online/seed.txt" "$samples/online/lobby_scores.txt" >"$work/seed.txt" ||
  fail "no seed files in $samples/online"
start_online_service "$service" "$work/online" "$work/seed.txt" "$work/service.log"
[ -n "$port" ] || fail "the service did not start listening"

# Each user's profile; bob's badge in his badge folder before he starts.
write_vsync_settings "$work/alice"
cp "$lobby/host_profile.lua" "$work/alice/AFL2/Settings/playercfg.lua"
write_vsync_settings "$work/bob"
cp "$lobby/join_profile.lua" "$work/bob/AFL2/Settings/playercfg.lua"
mkdir -p "$work/bob/AFL2/Badges" && cp "$lobby/eagle.png" "$work/bob/AFL2/Badges/eagle.png"
run() {
  (
    cd "$data" || exit 1
    XDG_DATA_HOME="$work/$1" "$program" -dev -uiscript "scripts/$2" -render gl \
      -onlineservice "127.0.0.1:$port" -onlineuser "$1" -exec scripts/end_match.lua \
      -matchseconds 15 -matchend menu -frontendframes 0 >"$work/$1.log" 2>&1
    echo $? >"$work/$1.code"
  )
}
# Alice first; bob once her set-up form shows (at most three minutes, or her run's end).
run alice lobby_host.lua &
hostpid=$!
tries=0
hosted=0
while [ "$tries" -lt 1800 ]; do
  if grep -q "UI -- ui/movies/front_end/game_setup_movie visible" "$(trace alice)" 2>/dev/null; then
    hosted=1
    break
  fi
  kill -0 "$hostpid" 2>/dev/null || break
  sleep 0.1
  tries=$((tries + 1))
done
joinpid=""
if [ "$hosted" = 1 ]; then
  run bob lobby_join.lua &
  joinpid=$!
fi
wait "$hostpid"
[ -n "$joinpid" ] && wait "$joinpid"
stop_online_service
[ "$hosted" = 1 ] || fail "alice's set-up form did not show after hosting from the game list"

failed=""
note() { failed="${failed}${failed:+; }$1"; }
[ "$servicecode" = 0 ] || note "the service exited $servicecode"
errors=0
for user in $users; do
  code=$(cat "$work/$user.code" 2>/dev/null)
  [ "${code:-1}" = 0 ] || note "$user exited ${code:-without a code}"
  # The script's last line: "N steps run" once it came to its end.
  ran=$(grep "UI -- script scripts/lobby_[a-z]*\.lua: " "$(trace "$user")" 2>/dev/null | tail -n 1)
  case "$ran" in
    *" steps run") ;;
    *) note "$user's UI script did not come to its end (${ran:-no script line})" ;;
  esac
  grep -q "UI -- scripts/lobby_[a-z]*\.lua:[0-9]*: " "$(trace "$user")" 2>/dev/null &&
    note "$(grep -h -m 1 "UI -- scripts/lobby_[a-z]*\.lua:[0-9]*: " "$(trace "$user")" |
      sed 's/^([0-9:.]*) //')"
  grep -q "APP -- Match start: game type 16" "$(trace "$user")" 2>/dev/null ||
    note "$user played no network match"
  line=$(sed -n 's/^afl2: playback: \(.*\)$/\1/p' "$work/$user.log" | head -n 1)
  bad=$(echo "$line" | sed -n 's/.* \([0-9][0-9]*\) checksum errors$/\1/p')
  verified=$(echo "$line" | sed -n 's/.* \([0-9][0-9]*\) frames verified.*/\1/p')
  if [ -z "$bad" ]; then
    note "$user's replay was not played back"
  else
    errors=$((errors + bad))
    [ "${verified:-0}" -gt 0 ] || note "$user's playback verified no frame"
  fi
  [ -s "$work/$user/AFL2/Playback/temp.rec" ] || note "$user recorded no replay"
done
[ "$errors" = 0 ] || note "$errors checksum errors in the playbacks"
# The computer player: a third player of the match description, "Hard" (difficulty 2), in both
# replays, and commands in their streams (the two players give no order in the short match).
computers=0
for user in $users; do
  grep -a -q "H.a.r.d" "$work/$user/AFL2/Playback/temp.rec" 2>/dev/null &&
    computers=$((computers + 1))
done
[ "$computers" = 2 ] || note "the computer player is not in both replays' players"
# The checksum streams with each frame's commands: the same on both machines.
equal=""
commands=0
if [ -s "$work/alice/AFL2/Playback/temp.rec" ] && [ -s "$work/bob/AFL2/Playback/temp.rec" ]; then
  for user in $users; do
    "$tools/replaychecksums" --commands "$work/$user/AFL2/Playback/temp.rec" \
      >"$work/$user.checksums" 2>&1 || note "$user's replay has no readable checksum stream"
  done
  # The two leave the match at one frame; a recording may end a frame before the other's.
  frames=$(wc -l <"$work/alice.checksums")
  other=$(wc -l <"$work/bob.checksums")
  [ "$other" -lt "$frames" ] && frames=$other
  head -n "$frames" "$work/alice.checksums" >"$work/alice.common"
  head -n "$frames" "$work/bob.checksums" >"$work/bob.common"
  if [ "$frames" -gt 20 ] && cmp -s "$work/alice.common" "$work/bob.common"; then
    equal=1
  else
    note "the two replays' checksum streams differ ($(wc -l <"$work/alice.checksums") and $other frames)"
  fi
  # The third column counts the commands sent before each frame.
  commands=$(awk '$3 > n { n = $3 } END { print n + 0 }' "$work/alice.checksums")
  [ "$commands" -gt 0 ] || note "the computer player gave no command in the match"
fi
# The frame records after the replays' chunks: the same on both machines (the description's
# chunk names each machine's own slot, so the heads differ). records() prints the offset where
# the records start (84-byte header, 16-byte container header, three chunks of a 24-byte head,
# their name and their data).
u32() { od -An -tu4 -j "$2" -N 4 "$1" 2>/dev/null | tr -d ' '; }
records() {
  at=100
  for chunk in 1 2 3; do
    size=$(u32 "$1" $((at + 16)))
    name=$(u32 "$1" $((at + 20)))
    at=$((at + 24 + ${name:-0} + ${size:-0}))
  done
  echo "$at"
}
if [ -n "$equal" ]; then
  a="$work/alice/AFL2/Playback/temp.rec"
  b="$work/bob/AFL2/Playback/temp.rec"
  ra=$(records "$a")
  rb=$(records "$b")
  sa=$(($(wc -c <"$a") - ra))
  sb=$(($(wc -c <"$b") - rb))
  common=$sa
  [ "$sb" -lt "$common" ] && common=$sb
  tail -c +"$((ra + 1))" "$a" >"$work/alice.records"
  tail -c +"$((rb + 1))" "$b" >"$work/bob.records"
  [ "$common" -gt 0 ] && cmp -s -n "$common" "$work/alice.records" "$work/bob.records" ||
    note "the two replays' frame records differ"
fi
# Bob's badge on alice's machine: "badges:<bob's user id>/eagle.png", his file byte for byte.
badges=0
for copy in "$work"/alice/AFL2/Badges/*/eagle.png; do
  [ -f "$copy" ] || continue
  owner=$(basename "$(dirname "$copy")")
  case "$owner" in
    *[!0-9]*) note "a badge folder that is not a user id: $owner" ;;
    *) cmp -s "$copy" "$lobby/eagle.png" && badges=$((badges + 1)) ;;
  esac
done
[ "$badges" = 1 ] || note "bob's custom badge did not arrive on alice's machine ($badges copies)"
mkdir -p "$copies"
pictures=0
for shot in alice:lobby_setup bob:lobby_game_list alice:lobby_leaderboard; do
  user=${shot%%:*}
  name=${shot#*:}
  if cp "$work/$user/AFL2/Screenshots/$name.png" "$copies/$name.png" 2>/dev/null; then
    pictures=$((pictures + 1))
  else
    note "no picture $name.png from $user"
  fi
done
[ -z "$failed" ] || fail "$failed"
echo "lobby: 2 instances and 1 computer player from the game list to a started match by clicks, heroes chosen, $badges custom badge exchanged, match started, replays equal ($frames frames; commands of the computer player: $commands); post-game 3 players, leaderboard 2 ranks; both replays played back (0 checksum errors); $pictures PNG screenshots"
