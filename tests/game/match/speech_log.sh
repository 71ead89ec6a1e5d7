#!/bin/sh
# The battle speech of the sample match is presentation only and repeatable: two recordings
# with the same presentation seed ("speechseed"), each stepped on the main thread at a fixed
# frame rate (so the speech clock and the silent sounds follow the frames), write the same speech
# log (tick, event, speaker, character, file path, slot) with lines of the channel's slots and
# of chatter; a third recording with "nospeech" says nothing, and its checksum stream equals the
# speech run's frame for frame.
#   speech_log.sh <afl2 program> <replaychecksums program>
set -u
program=$(realpath "$1")
checksums=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$0")/../../../data" "$work/data"
cd "$work/data" || exit 1
{ echo 'app_fixedframerate(8)'; cat scripts/match_save.lua; } >scripts/fixed_rate.lua

# record <name> <switches...>: the match recorded in its own user folder; its speech log and its
# checksum stream are left as <name>.log and <name>.sums. The match ends itself at its game over;
# the seconds are a last resort well beyond it, so that a loaded machine, which steps the fixed
# frame rate late, still records the whole match in every run.
record() {
  name=$1
  shift
  user="$work/user_$name"
  XDG_DATA_HOME="$user" "$program" -dev -no_sim_multithreading "$@" \
    -Init scripts/match_record.lua -exec scripts/fixed_rate.lua -matchseconds 60 \
    >"$work/$name.txt" 2>&1 || { echo "run $name failed:"; tail -20 "$work/$name.txt"; exit 1; }
  sed -n 's/^([^)]*) \(SPEECH -- tick .*\)/\1/p' "$user/AFL2/Logfiles/trace.txt" >"$work/$name.log"
  "$checksums" "$user/AFL2/Playback/match.rec" >"$work/$name.sums" ||
    { echo "the replay of run $name could not be read"; exit 1; }
}

record first -speech -speechseed 5
record second -speech -speechseed 5
record silent -nospeech

failed=0
lines=$(wc -l <"$work/first.log" | tr -d ' ')
if ! cmp -s "$work/first.log" "$work/second.log"; then
  echo "two runs with the same presentation seed wrote different speech logs:"
  diff "$work/first.log" "$work/second.log" | head -20
  failed=1
fi
if [ "$lines" -lt 5 ] || ! grep -q ' slot [01] ' "$work/first.log" ||
  ! grep -q ' slot 2 ' "$work/first.log"; then
  echo "the speech log lacks lines of the channel or of chatter ($lines lines):"
  cat "$work/first.log"
  failed=1
fi
if [ -s "$work/silent.log" ]; then
  echo "the run with nospeech spoke:"
  head -5 "$work/silent.log"
  failed=1
fi
frames=$(wc -l <"$work/first.sums" | tr -d ' ')
if [ "$frames" -lt 100 ] || ! cmp -s "$work/first.sums" "$work/silent.sums"; then
  echo "the checksum stream with speech differs from the one without ($frames frames)"
  diff "$work/first.sums" "$work/silent.sums" | head -5
  failed=1
fi
[ "$failed" -eq 0 ] &&
  echo "speech log: $lines equal lines in both runs; checksum streams with and without speech equal ($frames frames)"
exit $failed
