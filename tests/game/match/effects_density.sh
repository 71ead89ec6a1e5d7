#!/bin/sh
# Effects are presentation only: the sample match recorded with its presentation (the
# animators' hit and death actions start their effects) at "EffectsDensity" 0 and at 3 gives the
# checksum stream of the match recorded without a presentation, frame for frame.
#   effects_density.sh <afl2 program> <replaychecksums program>
set -u
program=$(realpath "$1")
checksums=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$(dirname "$0")/../../../data" || exit 1

# record <name> <density or "-"> <switches...>: the match recorded in a user folder of its own
# (with that effects density in its settings); its checksum stream is left as <name>.sums.
record() {
  name=$1
  density=$2
  shift 2
  user="$work/user_$name"
  mkdir -p "$user/AFL2/Settings"
  if [ "$density" != "-" ]; then
    printf '%s\n' "Settings =" "{" "	EffectsDensity = $density," "	EffectsFidelity = 3," "}" \
      >"$user/AFL2/Settings/configuration.lua"
  fi
  XDG_DATA_HOME="$user" "$program" -dev "$@" -Init scripts/match_record.lua \
    -exec scripts/match_save.lua -matchseconds 20 -simrate 50 >"$work/$name.txt" 2>&1 ||
    { echo "run $name failed:"; tail -20 "$work/$name.txt"; exit 1; }
  "$checksums" "$user/AFL2/Playback/match.rec" >"$work/$name.sums" ||
    { echo "the replay of run $name could not be read"; exit 1; }
}

record bare -
record low 0 -presentation scripts/match_presentation.lua
record high 3 -presentation scripts/match_presentation.lua

failed=0
frames=$(wc -l <"$work/bare.sums" | tr -d ' ')
for name in low high; do
  if [ "$frames" -lt 100 ] || ! cmp -s "$work/bare.sums" "$work/$name.sums"; then
    echo "the checksum stream of the presented run at density $name differs from the bare run's ($frames frames)"
    diff "$work/bare.sums" "$work/$name.sums" | head -5
    failed=1
  fi
done
[ "$failed" -eq 0 ] &&
  echo "effects density: the presented runs at 0 and 3 give the bare run's checksum stream ($frames frames)"
exit $failed
