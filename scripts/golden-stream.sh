#!/bin/sh
# The golden checksum stream of the sample match: the per-frame checksums of the match that
# `make run` records (scripts/match_record.lua: the sample map, its fixed seed, two computer
# players), kept in tests/golden/ash_fields_match.txt as "<frame> <checksum>" lines.
#
#   golden-stream.sh compare <replaychecksums> <replay> <golden file>
#     prints "golden stream: equal (N frames)", or "... equal over the first N of M frames"
#     when the recording stopped early, or names the first frame that differs; exits 0 unless
#     a frame differs, the recording runs past the golden stream or a file is unreadable.
#   golden-stream.sh make <afl2> <replaychecksums> <data folder> <golden file>
#     records the sample match on the data folder (in a fresh user folder) and writes its
#     stream to the golden file. `make golden` runs it on data/ with the release build.
#   golden-stream.sh make-skirmish <afl2> <replaychecksums> <data folder> <golden file>
#     the same for the skirmish between computer players (scripts/skirmish_record.lua), kept in
#     tests/golden/ash_fields_skirmish.txt.
set -u

compare() {
  tool=$1 replay=$2 golden=$3
  stream=$(mktemp)
  trap 'rm -f "$stream"' EXIT
  if ! "$tool" "$replay" >"$stream"; then
    echo "golden stream: the replay $replay could not be read"
    return 1
  fi
  if [ ! -s "$golden" ]; then
    echo "golden stream: no golden stream in $golden (make golden writes it)"
    return 1
  fi
  # The first line where the two differ: "frame recorded golden", or "frame - golden" when
  # the recording ended there, or "frame recorded -" when it went on past the golden end.
  awk 'NR == FNR { golden[$1] = $2; last = $1; count++; next }
       { frames++; if (!($1 in golden)) { print $1, $2, "-"; exit }
         if (golden[$1] != $2) { print $1, $2, golden[$1]; exit } }
       END { if (frames == 0) print "0 - -" }' "$golden" "$stream" >"$stream.first"
  first=$(cat "$stream.first")
  rm -f "$stream.first"
  recorded=$(wc -l <"$stream" | tr -d ' ')
  total=$(wc -l <"$golden" | tr -d ' ')
  if [ -z "$first" ]; then
    if [ "$recorded" -eq "$total" ]; then
      echo "golden stream: equal ($total frames)"
    else
      echo "golden stream: equal over the first $recorded of $total frames (the recording stopped early)"
    fi
    return 0
  fi
  set -- $first
  if [ "$1" = 0 ]; then
    echo "golden stream: the replay holds no frames"
  elif [ "$3" = - ]; then
    echo "golden stream: differs at frame $1, past the golden stream's $total frames"
  else
    echo "golden stream: differs first at frame $1 (recorded $2, golden $3)"
  fi
  return 1
}

# record_golden <afl2> <replaychecksums> <data folder> <golden file> <replay name> <label>
#   <program arguments...>: records the match the arguments set up in a fresh user folder and
#   writes the stream of its replay "playback:<replay name>.rec" to the golden file.
record_golden() {
  program=$(realpath "$1") tool=$(realpath "$2") data=$3 golden=$4 name=$5 label=$6
  shift 6
  user=$(mktemp -d)
  trap 'rm -rf "$user"' EXIT
  (cd "$data" && XDG_DATA_HOME="$user" "$program" "$@" >"$user/record.txt" 2>&1) ||
    { echo "golden stream: the ${label}recording failed:"; sed 's/^/  /' "$user/record.txt"; return 1; }
  replay="$user/AFL2/Playback/$name.rec"
  "$tool" "$replay" >"$golden.new" && [ -s "$golden.new" ] ||
    { rm -f "$golden.new"; echo "golden stream: the ${label}replay could not be read"; return 1; }
  mv "$golden.new" "$golden"
  echo "golden stream: $(wc -l <"$golden" | tr -d ' ') ${label}frames written to $golden"
}

# As `make run` records it (its frame-50 save included).
make_golden() {
  record_golden "$1" "$2" "$3" "$4" match "" -dev -Init scripts/match_record.lua \
    -exec scripts/match_save.lua -matchseconds 120
}

make_skirmish_golden() {
  record_golden "$1" "$2" "$3" "$4" skirmish "skirmish " -Init scripts/skirmish_record.lua \
    -exec scripts/skirmish_end.lua -simrate 1000
}

case "${1:-}" in
  compare) [ $# -eq 4 ] && { compare "$2" "$3" "$4"; exit $?; } ;;
  make) [ $# -eq 5 ] && { make_golden "$2" "$3" "$4" "$5"; exit $?; } ;;
  make-skirmish) [ $# -eq 5 ] && { make_skirmish_golden "$2" "$3" "$4" "$5"; exit $?; } ;;
esac
echo "usage: golden-stream.sh compare <replaychecksums> <replay> <golden file>" >&2
echo "       golden-stream.sh make <afl2> <replaychecksums> <data folder> <golden file>" >&2
echo "       golden-stream.sh make-skirmish <afl2> <replaychecksums> <data folder> <golden file>" >&2
exit 2
