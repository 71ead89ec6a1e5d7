#!/bin/sh
# The golden checksum stream guards the simulation's behaviour: on a copy of the sample data
# with one blueprint value changed (a raider's top speed), the recorded match leaves the
# committed golden stream and the comparison names the first frame that differs; after the
# golden stream is made again from the changed copy (what `make golden` does on data/), the
# same recording equals it.
#   golden_stream.sh <afl2 program> <replaychecksums program>
set -u
program=$(realpath "$1")
checksums=$(realpath "$2")
here=$(realpath "$(dirname "$0")")
golden_script="$here/../../../scripts/golden-stream.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/../../../data" "$work/data"
cp "$here/../../golden/ash_fields_match.txt" "$work/golden.txt"

unit=GameAssets/Data/Simulation/Attrib/EBPs/vendrake/cinder_raider.attr
sed -i 's/^\tspeed_max = 5.5,$/\tspeed_max = 6.5,/' "$work/data/$unit"
grep -q "speed_max = 6.5," "$work/data/$unit" || { echo "the value was not changed"; exit 1; }

(cd "$work/data" && XDG_DATA_HOME="$work/user" "$program" -dev -Init scripts/match_record.lua \
  -exec scripts/match_save.lua -matchseconds 120 >"$work/record.txt" 2>&1) ||
  { echo "recording failed:"; cat "$work/record.txt"; exit 1; }
replay="$work/user/AFL2/Playback/match.rec"

failed=0
before=$("$golden_script" compare "$checksums" "$replay" "$work/golden.txt")
code=$?
case "$before" in
  "golden stream: differs first at frame "*) ;;
  *) code=0 ;;
esac
if [ "$code" -eq 0 ]; then
  echo "the changed blueprint did not leave the golden stream: '$before'"
  failed=1
else
  echo "changed blueprint: $before"
fi

"$golden_script" make "$program" "$checksums" "$work/data" "$work/golden.txt" >"$work/make.txt" ||
  { echo "making the golden stream failed:"; cat "$work/make.txt"; exit 1; }
after=$("$golden_script" compare "$checksums" "$replay" "$work/golden.txt")
case "$after" in
  "golden stream: equal ("*) echo "after the golden stream was made again: $after" ;;
  *)
    echo "the golden stream made from the changed data differs from its recording: '$after'"
    failed=1
    ;;
esac
exit $failed
