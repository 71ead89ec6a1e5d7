#!/bin/sh
# The online leg of `make run`: our online service (afl2online, next to the program) on a free
# port of 127.0.0.1 with the sample seed (data/online/seed.txt: alice and bob are friends) and a
# database in a temporary folder; two instances of the program, in user folders of their own
# whose settings ask for vertical sync (so their front-end frames are paced), log in to it in
# parallel as alice and bob; then alice hosts the program's party and invites bob, who joins,
# says a party line (alice hears his synthetic voice) and leaves, while alice reads the news feed
# the service serves (data/online/news.xml); then alice hosts a lobby named
# "make run", bob finds it by name and joins, the short match is recorded on both (each posts
# its match report to the service's HTTP side and stores its statistics) and each replay is
# played back alone; alice logs in once more and reads back her statistics and achievements; at
# the end the service is stopped with SIGTERM. In the lobby, before the match starts, both
# read the number of players online and the channel list and join the lobby's #Match, where
# bob says a line alice hears.
#   scripts/run-online.sh <afl2 program> [front-end frames of each instance, default 300]
# Prints one line "online: ..." saying what happened; exits 0 only when the service started and
# stopped with exit code 0, both instances exited 0, both logged in, each saw the other online
# in this game, bob joined alice's party, she heard his party line and his voice and saw him
# leave, alice read the service's news feed, both read the players online and the channel list
# and joined #Match, where she heard his line, the match was played on both and both replays
# played back without checksum errors, the service stored the match reports and alice read back
# her stored statistics.
# Otherwise the line says what failed, what the runs printed follows, and
# the exit code is 1.
set -u
program=$(realpath "$1")
frames=${2:-300}
service="$(dirname "$program")/afl2online"
scripts=$(realpath "$(dirname "$0")")
. "$scripts/online-service.sh"
data="$scripts/../data"
seed="$data/online/seed.txt"
work=$(mktemp -d)
servicepid=""
trap '[ -n "$servicepid" ] && kill -9 "$servicepid" 2>/dev/null; rm -rf "$work"' EXIT
users="alice bob"

# What the runs printed: the service's output, each instance's last lines and its online traces.
details() {
  [ -s "$work/service.log" ] && sed 's/^/  online service | /' "$work/service.log"
  for user in $users; do
    [ -s "$work/$user.log" ] && tail -n 20 "$work/$user.log" | sed "s/^/  online $user | /"
    grep -E "NET -- Online|APP -- Online|SteamLoginService" "$work/$user/AFL2/Logfiles/trace.txt" \
      2>/dev/null | sed "s/^/  online $user trace | /"
    grep -E "SFE -- Party|SFE -- Voice|SFE -- News|GetNewsAsync|PartyAsync|Invitation" \
      "$work/$user.party.trace" 2>/dev/null |
      sed "s/^/  online $user party | /"
    grep -E "SFE -- Chat|SteamChat|ChannelAsync|ChatLeaderboard" "$work/$user.match.trace" \
      2>/dev/null | sed "s/^/  online $user chat | /"
  done
}
fail() {
  echo "online: FAILED: $1"
  details
  exit 1
}

[ -x "$service" ] || fail "no service program at $service"
start_online_service "$service" "$work/online" "$seed" "$work/service.log"
[ -n "$port" ] || fail "the service did not start listening"

pids=""
for user in $users; do
  write_vsync_settings "$work/$user"
  (
    cd "$data" || exit 1
    XDG_DATA_HOME="$work/$user" "$program" -onlineservice "127.0.0.1:$port" -onlineuser "$user" \
      -frontendframes "$frames" >"$work/$user.log" 2>&1
    echo $? >"$work/$user.code"
  ) &
  pids="$pids $!"
done
for pid in $pids; do
  wait "$pid"
done
# The login runs' traces (the runs below write the user folders' traces again).
for user in $users; do
  cp "$work/$user/AFL2/Logfiles/trace.txt" "$work/$user.login.trace" 2>/dev/null
done
# The party leg, before the match: alice hosts the program's party and invites bob by name
# (scripts/online_party_host.lua); bob accepts, says a party line and leaves
# (scripts/online_party_join.lua); neither plays a match.
partyrun() {
  (
    cd "$data" || exit 1
    XDG_DATA_HOME="$work/$1" "$program" -onlineservice "127.0.0.1:$port" -onlineuser "$1" \
      -Init "scripts/$2" -frontendframes 0 >"$work/$1.party.log" 2>&1
    echo $? >"$work/$1.party.code"
  )
}
partyrun alice online_party_host.lua &
hostpid=$!
sleep 1
partyrun bob online_party_join.lua &
joinpid=$!
wait "$hostpid"
wait "$joinpid"
for user in $users; do
  cp "$work/$user/AFL2/Logfiles/trace.txt" "$work/$user.party.trace" 2>/dev/null
done
# The match leg: alice hosts the lobby "make run" (scripts/online_host.lua), bob finds it by
# name in the online list and joins (scripts/online_join.lua); both record the match, and each
# replay is then played back alone in its own user folder (scripts/online_playback.lua).
matchrun() {
  (
    cd "$data" || exit 1
    XDG_DATA_HOME="$work/$1" "$program" -onlineservice "127.0.0.1:$port" -onlineuser "$1" \
      -Init "scripts/$2" -exec scripts/end_match.lua -frontendframes 0 -matchseconds 6 \
      >"$work/$1.match.log" 2>&1
    echo $? >"$work/$1.match.code"
  )
}
matchrun alice online_host.lua &
hostpid=$!
sleep 1
matchrun bob online_join.lua &
joinpid=$!
wait "$hostpid"
wait "$joinpid"
# The match runs' traces (their replays' playback writes the user folders' traces again).
for user in $users; do
  cp "$work/$user/AFL2/Logfiles/trace.txt" "$work/$user.match.trace" 2>/dev/null
done
# The statistics leg: alice logs in once more and reads back what the service keeps of her
# (her statistics and achievements, traced as they arrive).
(
  cd "$data" || exit 1
  XDG_DATA_HOME="$work/alice" "$program" -onlineservice "127.0.0.1:$port" -onlineuser alice \
    -frontendframes 200 >"$work/alice.stats.log" 2>&1
  echo $? >"$work/alice.stats.code"
)
cp "$work/alice/AFL2/Logfiles/trace.txt" "$work/alice.stats.trace" 2>/dev/null
stop_online_service

# Each instance's trace: its login (with the name its friend sees), and the friend it saw
# playing this game (alice sees bob, bob sees alice).
tracefile() { echo "$work/$1.login.trace"; }
persona() {
  sed -n 's/.*NET -- Online: logged in as \(.*\) (Steam id [0-9]*)$/\1/p' "$(tracefile "$1")" \
    2>/dev/null | head -n 1
}
loggedin=0
saw=0
exits=""
failed=""
for user in $users; do
  code=$(cat "$work/$user.code" 2>/dev/null)
  exits="${exits}${exits:+, }$user ${code:-none}"
  [ "${code:-1}" = 0 ] || failed="${failed}${failed:+; }$user exited ${code:-without a code}"
  if [ -n "$(persona "$user")" ]; then
    loggedin=$((loggedin + 1))
  else
    failed="${failed}${failed:+; }$user did not log in"
  fi
  case "$user" in alice) other=bob ;; *) other=alice ;; esac
  friend=$(persona "$other")
  if [ -n "$friend" ] &&
     grep -qF "NET -- Online: friend $friend seen online in this game" "$(tracefile "$user")" 2>/dev/null; then
    saw=$((saw + 1))
  else
    failed="${failed}${failed:+; }$user did not see $other online in this game"
  fi
done
[ "$servicecode" = 0 ] || failed="${failed}${failed:+; }the service exited $servicecode"
# The match: both ended 0 with the frames they simulated, and each replay plays back alone.
played=""
errors=0
for user in alice bob; do
  code=$(cat "$work/$user.match.code" 2>/dev/null)
  [ "${code:-1}" = 0 ] || failed="${failed}${failed:+; }$user's match exited ${code:-without a code}"
  frames=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$work/$user.match.log" |
    head -n 1)
  [ -n "$frames" ] || { failed="${failed}${failed:+; }$user played no match"; continue; }
  played=${played:-$frames}
  (
    cd "$data" || exit 1
    XDG_DATA_HOME="$work/$user" "$program" -Init scripts/online_playback.lua \
      -exec scripts/end_match.lua -quitframe "$frames" -matchseconds 30 >"$work/$user.play.log" 2>&1
  ) || failed="${failed}${failed:+; }$user's replay did not play back"
  bad=$(sed -n 's/^afl2: playback: .* \([0-9][0-9]*\) checksum errors$/\1/p' "$work/$user.play.log" |
    head -n 1)
  if [ -z "$bad" ]; then
    failed="${failed}${failed:+; }$user's replay reported no checksums"
  else
    errors=$((errors + bad))
  fi
done
[ "$errors" = 0 ] || failed="${failed}${failed:+; }$errors checksum errors in the replays"
# The statistics: the match report each instance posted was accepted (the schema id the
# service gave it), the service stored the reports, and alice's next login read back the
# statistics the instances stored.
schema=$(sed -n 's/.*PostStatsAsync::WaitFor[A-Za-z]*Schema - schema is id \([0-9][0-9]*\)$/\1/p' \
  "$work/alice.match.trace" 2>/dev/null | tail -n 1)
[ -n "$schema" ] || failed="${failed}${failed:+; }alice's match report got no schema id"
reports=$(grep -c "^ONLINE -- report [0-9]* of schema [0-9]* stored" "$work/service.log")
[ "$reports" -ge 2 ] || failed="${failed}${failed:+; }the service stored $reports reports"
[ "$(cat "$work/alice.stats.code" 2>/dev/null)" = 0 ] ||
  failed="${failed}${failed:+; }alice's statistics run did not exit 0"
statsline=$(sed -n "s/.*StatLogging - the local player's statistics arrived: //p" \
  "$work/alice.stats.trace" 2>/dev/null | head -n 1)
version=$(echo "$statsline" | sed -n 's/.*PVP_Stat_Version\[\([0-9-]*\)\].*/\1/p')
updated=$(echo "$statsline" | sed -n 's/.*Last_Updated_Time\[\([0-9-]*\)\].*/\1/p')
[ "${version:-0}" != 0 ] && [ "${updated:-0}" != 0 ] ||
  failed="${failed}${failed:+; }alice read back no stored statistics (${statsline:-none arrived})"
achieved=$(sed -n "s/.*ModAchievement - the player's achievements arrived: //p" \
  "$work/alice.stats.trace" 2>/dev/null | head -n 1)
# The party: alice saw bob join, heard his party line and saw him leave; both runs ended 0.
bobname=$(persona bob)
partytrace="$work/alice.party.trace"
for user in $users; do
  code=$(cat "$work/$user.party.code" 2>/dev/null)
  [ "${code:-1}" = 0 ] || failed="${failed}${failed:+; }$user's party run exited ${code:-without a code}"
done
grep -qF "SFE -- Party: $bobname joined" "$partytrace" 2>/dev/null ||
  failed="${failed}${failed:+; }bob did not join alice's party"
partylines=$(grep -c "SFE -- Party: line from $bobname: " "$partytrace" 2>/dev/null)
[ "${partylines:-0}" -ge 1 ] || failed="${failed}${failed:+; }alice heard no party line"
grep -qF "SFE -- Voice: heard bob" "$partytrace" 2>/dev/null ||
  failed="${failed}${failed:+; }alice heard no voice from bob in the party"
grep -qF "SFE -- Party: $bobname left" "$partytrace" 2>/dev/null ||
  failed="${failed}${failed:+; }bob did not leave alice's party"
# The chat in the lobby before the start: each instance's report of what it saw (the players
# online, the channel list, #Match joined), and alice heard bob's line in #Match.
chatreport() {
  sed -n 's/.*SFE -- Chat: saw \(.*\)$/\1/p' "$work/$1.match.trace" 2>/dev/null | head -n 1
}
online=""
channels=""
joinedby=0
for user in $users; do
  report=$(chatreport "$user")
  if [ -z "$report" ]; then
    failed="${failed}${failed:+; }$user reported no chat"
    continue
  fi
  count=$(echo "$report" | sed -n 's/^\([0-9][0-9]*\) players online,.*/\1/p')
  if [ -n "$count" ]; then
    online="${online}${online:+, }$user $count"
  else
    failed="${failed}${failed:+; }$user did not learn the players online"
  fi
  listed=$(echo "$report" | sed -n 's/.* the channel list (\([0-9][0-9]*\) channels),.*/\1/p')
  if [ -n "$listed" ]; then
    channels="${channels}${channels:+, }$user $listed"
  else
    failed="${failed}${failed:+; }$user read no channel list"
  fi
  case "$report" in
    *", #Match joined,"*) joinedby=$((joinedby + 1)) ;;
    *) failed="${failed}${failed:+; }$user did not join #Match" ;;
  esac
done
heard=$(chatreport alice | sed -n 's/.*, \([0-9][0-9]*\) lines* heard in it$/\1/p')
[ "${heard:-0}" -ge 1 ] || failed="${failed}${failed:+; }alice heard no line of bob's in #Match"
# One figure when both saw the same, else each one's ("alice 1, bob 2").
both() {
  case "$1" in
    "alice "*", bob "*)
      a=${1#alice }
      a=${a%%,*}
      [ "$a" = "${1##*bob }" ] && echo "$a" && return ;;
  esac
  echo "$1"
}
# "1 channel", "3 channels", "alice 3, bob 1 channels".
plural() {
  if [ "$1" = 1 ]; then echo "1 ${2%s}"; else echo "$1 $2"; fi
}
# The news: alice read the items of the service's feed during the party leg.
news=$(sed -n "s/.*SFE -- News: \([0-9][0-9]*\) items from the service's feed$/\1/p" "$partytrace" \
  2>/dev/null | head -n 1)
[ "${news:-0}" -ge 1 ] || failed="${failed}${failed:+; }alice read no news from the service's feed"
[ -z "$failed" ] ||
  fail "service on 127.0.0.1:$port, $loggedin users logged in, $saw saw the other online in this game: ${failed} (exits: $exits)"
echo "online: service on 127.0.0.1:$port, $loggedin users logged in, each saw the other online in this game; party: bob joined alice's party, $partylines party line, voice heard, bob left; news: $news items from the service's feed; alice hosted lobby \"make run\", bob found and joined it; $played frames played; both replays verified (0 checksum errors); statistics written and read back (alice: stat version $version, last updated at $updated), $reports match reports stored, alice's accepted (schema id $schema); achievements: ${achieved:-none read}; chat: $(plural "$(both "$online")" players) online, channel list read ($(plural "$(both "$channels")" channels)), #Match joined by both, bob's line heard there by alice"
