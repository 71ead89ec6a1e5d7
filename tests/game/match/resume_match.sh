#!/bin/sh
# A match resumed from a saved game goes on as the uninterrupted match did: the first 64 frames
# of a match are recorded on a copy of the sample data with "dev", its world saved between two
# steps at frame 40; the replay is then played over that save, and every checksum from frame 40 to the
# last compared frame must equal the recorded match's. A copy of the save cut short fails the
# set-up script's first step (exit code -4, seen as 252, the failed read traced), and so does a
# copy with one byte changed (its checksum named).
#   resume_match.sh <afl2 program>
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$0")/../../../data" "$work/data"
export XDG_DATA_HOME="$work/user"
cd "$work/data" || exit 1
saves="$XDG_DATA_HOME/AFL2/Saved Games"
failed=0

# The recording ends at frame 64 (about ten seconds of play), or after 60 seconds on a machine so
# loaded that it simulates far slower than real time, so the frame-40 save is always reached.
"$program" -dev -Init scripts/match_record.lua -exec scripts/match_save.lua -quitframe 64 \
  -matchseconds 60 -saveframe 40 >"$work/record.txt" 2>&1 || { echo "recording failed:"; cat "$work/record.txt"; exit 1; }
frames=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$work/record.txt")
[ -f "$saves/match_f40.sv" ] || { echo "no frame-40 save was written:"; cat "$work/record.txt"; exit 1; }

# resume <save name> : plays the replay over "SAVE:<save name>.sv"
resume() {
  printf 'function SCRIPT_Before()\n    SetGamePlaybackFromSave("match", "SAVE:%s.sv")\nend\n' \
    "$1" >"scripts/resume_$1.lua"
  # It leaves a second after the recording's last frame; the seconds are a last resort for a
  # loaded machine that simulates slower than real time.
  "$program" -Init "scripts/resume_$1.lua" -exec scripts/end_match.lua -quitframe "${frames:-0}" \
    -matchseconds 60 >"$work/$1.txt" 2>&1
}

resume match_f40
code=$?
played=$(sed -n 's/^afl2: playback: \([0-9][0-9]*\) frames simulated, .* \([0-9][0-9]*\) frames verified, \([0-9][0-9]*\) checksum errors$/\1 \2 \3/p' "$work/match_f40.txt")
at=$(sed -n 's/^afl2: playback: resumed from a saved game at frame //p' "$work/match_f40.txt")
# The save is made between the first two steps after frame 40 was reached: on a loaded machine
# the session may step more than once per frame, so the saved frame can be later than 40. The
# replay's frame N carries the checksum of frame N - 1: the saved frame to the one before the
# last are compared.
case "$at" in '' | *[!0-9]*) at=0 ;; esac
if [ "$code" -ne 0 ] || [ "$at" -lt 40 ] || [ -z "$frames" ] ||
   [ "$played" != "$frames $((frames - at)) 0" ]; then
  echo "resumed match: exit code $code, resumed at '${at}', played '${played}'" \
    "(expected '$frames $((frames - at)) 0'); it printed:"
  sed 's/^/  /' "$work/match_f40.txt"
  failed=1
else
  echo "resumed match: from frame $at to frame $frames, $((frames - at)) checksums equal"
fi

# A save cut short: refused whole.
size=$(wc -c <"$saves/match_f40.sv")
head -c $((size / 2)) "$saves/match_f40.sv" >"$saves/cut.sv"
resume cut
code=$?
if [ "$code" -ne 252 ] ||
   ! grep -q "'SCRIPT_Before' failure (scripts/resume_cut.lua)" \
     "$XDG_DATA_HOME/AFL2/Logfiles/trace.txt" ||
   ! grep -q "unable to read the saved game (SAVE:cut.sv)" "$XDG_DATA_HOME/AFL2/Logfiles/trace.txt"; then
  echo "damaged save: exit code $code (expected 252, the set-up step's -4, the read traced);" \
    "it printed:"
  sed 's/^/  /' "$work/cut.txt"
  failed=1
else
  echo "damaged save: exit code 252 (-4), the set-up step refused it"
fi

# A save with one byte of its world changed: whole in length, refused by its checksum.
cp "$saves/match_f40.sv" "$saves/changed.sv"
offset=$((size / 2))
byte=$(od -An -tu1 -j "$offset" -N1 "$saves/changed.sv" | tr -d ' ')
printf "\\$(printf %03o $(((byte + 1) % 256)))" |
  dd of="$saves/changed.sv" bs=1 seek="$offset" conv=notrunc 2>/dev/null
resume changed
code=$?
if [ "$code" -ne 252 ] || cmp -s "$saves/match_f40.sv" "$saves/changed.sv" ||
   ! grep -q "the saved game 'SAVE:changed.sv' is damaged: its checksum" \
     "$XDG_DATA_HOME/AFL2/Logfiles/trace.txt"; then
  echo "changed save: exit code $code (expected 252, the checksum named); it printed:"
  sed 's/^/  /' "$work/changed.txt"
  failed=1
else
  echo "changed save: exit code 252 (-4), its checksum refused it"
fi
exit $failed
