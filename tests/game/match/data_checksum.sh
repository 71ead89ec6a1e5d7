#!/bin/sh
# The blueprints end to end, on a copy of the sample data:
# - a 1-second match is recorded, one blueprint value of the copy is changed, and the replay is
#   played back: the run's data checksum must change with the value, and the older replay must
#   be refused with the replay reader's message ("Error reading header for recorded game");
# - a reference to no blueprint is a content error: the match starts, the count of content
#   errors and the warnings log named on standard error;
# - a blueprint that does not parse fails the mod load: exit code 4, the error on the terminal;
#   so does the tuning blueprint cut short.
#   data_checksum.sh <afl2 program>
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$0")/../../../data" "$work/data"
export XDG_DATA_HOME="$work/user"
cd "$work/data" || exit 1
checksum() { sed -n 's/^afl2: blueprints: .*, data checksum //p' "$1" | head -n 1; }

"$program" -Init scripts/match_record.lua -exec scripts/end_match.lua -matchseconds 1 \
  >"$work/record.txt" 2>&1 || { echo "recording failed:"; cat "$work/record.txt"; exit 1; }
recorded=$(checksum "$work/record.txt")

tuning=GameAssets/Data/Simulation/Attrib/Tuning/tuning.attr
sed -i 's/light_rain_density_threshold = 18/light_rain_density_threshold = 19/' "$tuning"
grep -q "light_rain_density_threshold = 19" "$tuning" || { echo "the value was not changed"; exit 1; }
"$program" -Init scripts/match_playback.lua -exec scripts/end_match.lua -matchseconds 3 \
  >"$work/playback.txt" 2>&1
code=$?
changed=$(checksum "$work/playback.txt")
trace="$XDG_DATA_HOME/AFL2/Logfiles/trace.txt"
failed=0
if [ -z "$recorded" ] || [ -z "$changed" ] || [ "$recorded" = "$changed" ]; then
  echo "data checksum recorded '$recorded', after the change '$changed': expected two values"
  failed=1
fi
if [ "$code" -eq 0 ] || ! grep -q "Error reading header for recorded game playback:match.rec" "$trace" ||
   grep -q "^afl2: playback:" "$work/playback.txt"; then
  echo "the older replay was not refused (exit code $code); the run printed:"
  sed 's/^/  /' "$work/playback.txt"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "data checksum $recorded became $changed; the older replay was refused (exit code $code)"

# A reference to no blueprint is a content error: the match still starts, and the start-up
# gives their number and the warnings log on standard error.
sbp=GameAssets/Data/Simulation/Attrib/SBPs/vendrake/ember_line.attr
sed -i 's/squad_name_sets\\vendrake_squads/squad_name_sets\\none/' "$sbp"
"$program" -Init scripts/match_record.lua -exec scripts/end_match.lua -matchseconds 1 \
  >"$work/content.txt" 2>"$work/content_errors.txt"
code=$?
if [ "$code" -ne 0 ] || ! grep -q "^afl2: match: " "$work/content.txt" ||
   ! grep -q "^MOD -- The game data has 1 content errors; they are listed in .*warnings.txt$" \
     "$work/content_errors.txt"; then
  echo "a content error: exit code $code (expected 0, the count on standard error); it printed:"
  sed 's/^/  /' "$work/content.txt" "$work/content_errors.txt"
  failed=1
else
  echo "a content error: the match starts, its count and the warnings log on standard error"
fi
sed -i 's/squad_name_sets\\none/squad_name_sets\\vendrake_squads/' "$sbp"

printf 'attrib 1\nsquad_name_bag = { name_01 = }\n' \
  >GameAssets/Data/Simulation/Attrib/squad_name_sets/broken.attr
"$program" -Init scripts/match_record.lua -exec scripts/end_match.lua -matchseconds 1 \
  >"$work/broken.txt" 2>&1
code=$?
if [ "$code" -ne 4 ] ||
   ! grep -q "^afl2: blueprint error: squad_name_sets.broken: .*broken.attr:2:30: expected a value" \
     "$work/broken.txt"; then
  echo "a broken blueprint: exit code $code (expected 4); the run printed:"
  sed 's/^/  /' "$work/broken.txt"
  failed=1
else
  echo "a broken blueprint fails the mod load (exit code 4) and is named on the terminal"
fi

# The tuning blueprint cut short: refused as any other (never the fatal stop of a missing bag).
rm GameAssets/Data/Simulation/Attrib/squad_name_sets/broken.attr
head -n 10 "$tuning" >"$work/tuning.attr" && mv "$work/tuning.attr" "$tuning"
"$program" -Init scripts/match_record.lua -exec scripts/end_match.lua -matchseconds 1 \
  >"$work/tuning.txt" 2>&1
code=$?
if [ "$code" -ne 4 ] ||
   ! grep -q "^afl2: blueprint error: tuning.tuning: .*tuning.attr:[0-9]*:[0-9]*: " \
     "$work/tuning.txt"; then
  echo "a damaged tuning blueprint: exit code $code (expected 4); the run printed:"
  sed 's/^/  /' "$work/tuning.txt"
  failed=1
else
  echo "a damaged tuning blueprint fails the mod load (exit code 4) and is named on the terminal"
fi
exit "$failed"
