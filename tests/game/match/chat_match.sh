#!/bin/sh
# Instances of the program chat in a network match over UDP on 127.0.0.1, on a map of four
# start positions (made by the map tool in a copy of the sample data): the host and the joiner
# play on one team, the enemy on the other. The joiner types a team line, an all line and
# eighteen more lines through the HUD's chat (a UI script's chat steps); the flood guard refuses
# its twenty-first line within 30 seconds, which the joiner reads as the refusal and nobody else
# reads. The host, its ally, reads the team line and the all lines under the joiner's name; the
# enemy reads the all lines only. When an instance fails, its output and any crash report it
# left are printed.
#   chat_match.sh <afl2 program> <scenariomake program> [port]
set -u
program=$(realpath "$1")
scenariomake=$(realpath "$2")
port=${3:-40437}
here=$(realpath "$(dirname "$0")")
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/host/AFL2/Settings" "$work/joiner/AFL2/Settings" "$work/enemy/AFL2/Settings"
data="$work/data"
cp -R "$here/../../../data" "$data"
maps="$data/GameAssets/Data/Maps/PvP"
sed -e 's/maxplayers = 2/maxplayers = 4/' -e 's/"Ember Crossing"/"Quad"/' \
  "$maps/ember_crossing.info" >"$maps/chat_quad.info"
"$scenariomake" "$data/GameAssets/Data" Maps/PvP/chat_quad >"$work/map.txt" 2>&1 ||
  { echo "the map tool made no map:"; cat "$work/map.txt"; exit 1; }

cat >"$work/host.lua" <<EOF
local started = false
function SCRIPT_Before()
    SetConfigLocalInt("netport", $port)
    SetGameHost("chat_quad", "chat test")
    SetRandomSeed(20270103)
    UpdateLocalPlayerAndReadyUp("host", "vendrake", 0)
end
function SCRIPT_NetUpdate()
    if not started and GetClientCount() >= 2 then
        StartMultiplayer()
        started = true
    end
    return AllPlayersReady()
end
EOF
for joiner in joiner:0 enemy:1; do
  cat >"$work/${joiner%:*}.lua" <<EOF
function SCRIPT_Before()
    SetGameJoin("chat test", 60)
    SetGameJoinIP("127.0.0.1:$port")
    UpdateLocalPlayerAndReadyUp("${joiner%:*}", "vendrake", ${joiner#*:})
end
function SCRIPT_NetUpdate()
    return AllPlayersReady()
end
EOF
done
movie=UI/movies/hud/chat_panel_mp
cat >"$work/joiner_ui.lua" <<EOF
step { after = 0, wait = "$movie", frames = 1000000 }
step { simframe = 20, chat = "hold the ford" }
step { after = 1, chat = "gl hf", to = "all" }
for i = 3, 20 do
  step { after = 1, chat = "line " .. i, to = "all" }
end
step { after = 1, chat = "one too many", to = "all" }
step { after = 0, expect = "Receive_AddMessage", movie = "chat_panel_mp",
       args = { "", "* You are sending messages too quickly. Please wait a moment." }, count = 1 }
step { after = 0, expect = "Receive_AddMessage", movie = "chat_panel_mp",
       args = { "joiner:" }, count = 19 }
EOF
cat >"$work/host_ui.lua" <<EOF
step { after = 0, wait = "$movie", frames = 1000000 }
step { after = 0, expect = "Receive_AddMessage", movie = "chat_panel_mp",
       args = { "joiner (team):", "hold the ford" }, count = 1, frames = 100000 }
step { after = 0, expect = "Receive_AddMessage", movie = "chat_panel_mp",
       args = { "joiner:", "gl hf" }, count = 1, frames = 100000 }
step { after = 0, expect = "Receive_AddMessage", movie = "chat_panel_mp",
       args = { "joiner:", "line 20" }, count = 1, frames = 100000 }
step { after = 120, expect = "Receive_AddMessage", movie = "chat_panel_mp",
       args = { "joiner:", "one too many" }, count = 0 }
EOF

cat >"$work/enemy_ui.lua" <<EOF
step { after = 0, wait = "$movie", frames = 1000000 }
step { after = 0, expect = "Receive_AddMessage", movie = "chat_panel_mp",
       args = { "joiner:", "line 20" }, count = 1, frames = 100000 }
step { after = 120, expect = "Receive_AddMessage", movie = "chat_panel_mp",
       args = { "joiner (team):" }, count = 0 }
step { after = 0, expect = "Receive_AddMessage", movie = "chat_panel_mp",
       args = { "joiner:" }, count = 19 }
EOF

run() {
  user=$1
  shift
  (cd "$data" && XDG_DATA_HOME="$work/$user" "$program" -dev -no_sim_multithreading \
    -Init "$work/$user.lua" -exec scripts/end_match.lua -frontendframes 0 -showuiframe 2 \
    -matchseconds 12 -uiscript "$work/${user}_ui.lua" "$@" >"$work/$user.txt" 2>&1)
}
report() {
  echo "--- $1 printed:"
  cat "$work/$1.txt"
  find "$work/$1" -iname '*crash*' -o -iname '*.dmp' 2>/dev/null | while read -r file; do
    echo "--- crash report $file"
    head -c 20000 "$file"
  done
}

run host &
host=$!
sleep 1
run joiner &
joiner=$!
run enemy &
enemy=$!
failed=0
for user in host joiner enemy; do
  eval "wait \$$user"
  code=$?
  if [ "$code" -ne 0 ]; then
    echo "the chat match failed: $user ended with exit code $code"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  report host
  report joiner
  report enemy
  exit 1
fi
for user in host joiner enemy; do
  trace=$(sed -n 's/^afl2: trace log //p' "$work/$user.txt" | head -n 1)
  [ -n "$trace" ] && grep -h "UI -- expect\|UI -- chat to\|Spam prevention" "$trace" | sed "s/^/$user: /"
done
echo "chat: the ally read the team line and the all line, the enemy the all line only, the 21st line was refused"
