#!/bin/sh
# The lobby leg of `make run`: our online service (afl2online, next to the program) on a free port
# of 127.0.0.1 with the sample seed (data/online/seed.txt and the leaderboard entries of
# data/online/lobby_scores.txt) and a database in a temporary folder,
# started and stopped as in scripts/run-online.sh; two instances of the program, in user folders
# of their own whose settings ask for vertical sync, drawn by OpenGL through EGL and driven by UI
# scripts as players would drive them: alice (scripts/lobby_host.lua) opens the game list from
# the main menu, hosts "Lobby Run" under that typed name and waits in the set-up form; once her
# form shows, bob (scripts/lobby_join.lua) opens the list, finds her row and joins it by a double
# click; both pick a hero and get ready, alice starts, and the countdown starts the match on
# both. The end script (scripts/end_match.lua with "matchend" "menu") leaves the short match for
# the menus on both at one frame; each then sees the post-game form list both players, saves the
# replay from it, opens the game history's leaderboard tab (both players with their ranks) and
# plays the saved replay from its replay tab, whose end ends the program.
#   scripts/run-lobby.sh <afl2 program>
# Prints one line "lobby: ..." saying what happened; exits 0 only when the service started and
# stopped with exit code 0, both instances exited 0 with their UI scripts run to the end (every
# screen shown and every expected call seen), both played the network match, both recorded the
# same frame records, and both replays played back with every checksum verified. The pictures
# of bob's game list with alice's row and of alice's set-up form with both players ready go to
# <build>/screenshots/lobby_game_list.png and lobby_setup.png. Otherwise the line says what
# failed, what the runs printed follows, and the exit code is 1.
set -u
program=$(realpath "$1")
service="$(dirname "$program")/afl2online"
scripts=$(realpath "$(dirname "$0")")
. "$scripts/online-service.sh"
data="$scripts/../data"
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
# The sample seed with the leaderboard entries the leaderboard tab shows.
cat "$data/online/seed.txt" "$data/online/lobby_scores.txt" >"$work/seed.txt" ||
  fail "no seed files in $data/online"
start_online_service "$service" "$work/online" "$work/seed.txt" "$work/service.log"
[ -n "$port" ] || fail "the service did not start listening"

run() {
  write_vsync_settings "$work/$1"
  (
    cd "$data" || exit 1
    XDG_DATA_HOME="$work/$1" "$program" -dev -uiscript "scripts/$2" -render gl \
      -onlineservice "127.0.0.1:$port" -onlineuser "$1" -exec scripts/end_match.lua \
      -matchseconds 6 -matchend menu -frontendframes 0 >"$work/$1.log" 2>&1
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
equal=""
if [ -z "$failed" ]; then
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
  if [ "$common" -gt 0 ] && cmp -s -n "$common" "$work/alice.records" "$work/bob.records"; then
    equal=1
  else
    note "the two replays' frame records differ"
  fi
fi
mkdir -p "$copies"
pictures=0
for shot in alice:lobby_setup bob:lobby_game_list; do
  user=${shot%%:*}
  name=${shot#*:}
  if cp "$work/$user/AFL2/Screenshots/$name.png" "$copies/$name.png" 2>/dev/null; then
    pictures=$((pictures + 1))
  else
    note "no picture $name.png from $user"
  fi
done
[ -z "$failed" ] || fail "$failed"
echo "lobby: 2 instances from the game list to a started match by clicks, replays equal; post-game 2 players, leaderboard 2 ranks; both replays played back (0 checksum errors); $pictures PNG screenshots"
