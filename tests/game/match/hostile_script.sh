#!/bin/sh
# A hostile map script: on a copy of the sample data the map's script gets four rules that all
# fail in one step a second into the match (a deep pattern, a backtracking pattern, an endless
# loop, a memory fill). Each ends in a script error with its message in the trace, the program
# neither crashes nor hangs (the single-player match pauses at a script error, and the exec
# script's timer ends the run with exit code 0), and the replay of the match plays through the
# same errors with every checksum equal.
#   hostile_script.sh <afl2 program>
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$0")/../../../data" "$work/data"
export XDG_DATA_HOME="$work/user"
cd "$work/data" || exit 1
trace="$XDG_DATA_HOME/AFL2/Logfiles/trace.txt"
failed=0

cat >>GameAssets/Data/Maps/FreeForAll/ash_fields.vesk <<'EOF'

function HostileDeep() return string.rep("a", 100000):find(string.rep("a?", 100000)) end
function HostileBacktrack() return string.rep("a", 30):match(string.rep("a*", 30) .. "b") end
function HostileEndless() while true do end end
function HostileFill() local t = {} while true do t[#t + 1] = {} end end
GameSetup_Add(function()
	Rule_AddOneShot(HostileDeep, 1)
	Rule_AddOneShot(HostileBacktrack, 1)
	Rule_AddOneShot(HostileEndless, 1)
	Rule_AddOneShot(HostileFill, 1)
end)
EOF

# check <run name> <exit code>: the run's exit code and the four failures in its trace.
check() {
  ok=1
  [ "$2" -eq 0 ] || ok=0
  for expected in "'HostileDeep' of the scenario script failed: .*pattern too complex (nested too deeply)" \
                  "'HostileBacktrack' of the scenario script failed: .*pattern too complex (too much backtracking)" \
                  "'HostileEndless' of the scenario script failed: .*instruction limit exceeded" \
                  "'HostileFill' of the scenario script failed: .*not enough memory"; do
    grep -q "VESK -- warning: The rule $expected" "$trace" || { echo "$1: not traced: $expected"; ok=0; }
  done
  if [ "$ok" -eq 1 ]; then
    echo "$1: exit code 0, the four rules failed with their messages"
  else
    echo "$1: exit code $2; it printed:"
    sed 's/^/  /' "$work/$1.txt"
    failed=1
  fi
}

rm -f "$trace"
"$program" -Init scripts/match_record.lua -exec scripts/end_match.lua -matchseconds 4 \
  >"$work/record.txt" 2>&1
check record $?
frames=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$work/record.txt")

rm -f "$trace"
"$program" -Init scripts/match_playback.lua -exec scripts/end_match.lua -quitframe "${frames:-0}" \
  -matchseconds 60 >"$work/playback.txt" 2>&1
check playback $?
if ! grep -q "^afl2: playback: .* 0 checksum errors$" "$work/playback.txt"; then
  echo "playback: checksums differ from the recording's:"
  grep "^afl2: playback" "$work/playback.txt"
  failed=1
fi
exit $failed
