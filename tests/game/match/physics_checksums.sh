#!/bin/sh
# The presentation's physics world takes no part in the simulation: the sample match recorded
# with its presentation at "Physics" 1 (the world stepped each frame over the height mirror and
# written to the logs folder at frame 100), at "Physics" 2 (the highest level, where the physics
# commands of the actions act) and at "Physics" 0 (where they do nothing) gives the checksum
# stream of the match recorded without a presentation, frame for frame. The run with physics says so on its
# "physics:" line, and its snapshot is a Bullet file of the size that line gives; the run
# without has no world and writes no snapshot.
#   physics_checksums.sh <afl2 program> <replaychecksums program>
set -u
program=$(realpath "$1")
checksums=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$(dirname "$0")/../../../data" || exit 1

# record <name> <physics or "-"> <switches...>: the match recorded in a user folder of its own
# (with that physics setting in its settings); its checksum stream is left as <name>.sums.
record() {
  name=$1
  physics=$2
  shift 2
  user="$work/user_$name"
  mkdir -p "$user/AFL2/Settings"
  if [ "$physics" != "-" ]; then
    printf '%s\n' "Settings =" "{" "	Physics = $physics," "}" \
      >"$user/AFL2/Settings/configuration.lua"
  fi
  XDG_DATA_HOME="$user" "$program" -dev "$@" -Init scripts/match_record.lua \
    -exec scripts/match_save.lua -matchseconds 20 -simrate 50 >"$work/$name.txt" 2>&1 ||
    { echo "run $name failed:"; tail -20 "$work/$name.txt"; exit 1; }
  "$checksums" "$user/AFL2/Playback/match.rec" >"$work/$name.sums" ||
    { echo "the replay of run $name could not be read"; exit 1; }
}

record bare -
record on 1 -presentation scripts/match_presentation.lua
record high 2 -presentation scripts/match_presentation.lua
record off 0 -presentation scripts/match_presentation.lua

failed=0
frames=$(wc -l <"$work/bare.sums" | tr -d ' ')
for name in on high off; do
  if [ "$frames" -lt 100 ] || ! cmp -s "$work/bare.sums" "$work/$name.sums"; then
    echo "the checksum stream of the presented run with physics $name differs from the bare run's ($frames frames)"
    diff "$work/bare.sums" "$work/$name.sums" | head -5
    failed=1
  fi
done

line=$(sed -n 's/^afl2: presentation: physics: //p' "$work/on.txt" | head -n 1)
steps=$(echo "$line" | sed -n 's/^world stepped \([0-9]*\) times over \([0-9]*\) frames, terrain 257 x 257 height field, snapshot \([0-9]*\) bytes$/\1/p')
bytes=$(echo "$line" | sed -n 's/.*, snapshot \([0-9]*\) bytes$/\1/p')
snapshot="$work/user_on/AFL2/Logfiles/physics_snapshot.bullet"
if [ -z "$steps" ] || [ "$steps" -eq 0 ]; then
  echo "the run with physics gave no stepped world over the 257 x 257 height field: '$line'"
  failed=1
elif [ ! -f "$snapshot" ] || [ "$(head -c 6 "$snapshot")" != BULLET ] ||
     [ "$(wc -c <"$snapshot" | tr -d ' ')" != "$bytes" ]; then
  echo "the run with physics wrote no Bullet snapshot of $bytes bytes"
  failed=1
fi
high=$(sed -n 's/^afl2: presentation: physics: //p' "$work/high.txt" | head -n 1)
case "$high" in
  "world stepped "*) ;;
  *) echo "the run with physics 2 gave no stepped world: '$high'"; failed=1 ;;
esac
offline=$(sed -n 's/^afl2: presentation: physics: //p' "$work/off.txt" | head -n 1)
if [ "$offline" != off ] || [ -e "$work/user_off/AFL2/Logfiles/physics_snapshot.bullet" ]; then
  echo "the run without physics had a world: '$offline'"
  failed=1
fi
[ "$failed" -eq 0 ] &&
  echo "physics checksums: the presented runs with physics 1, 2 and 0 give the bare run's checksum stream ($frames frames); $line"
exit $failed
