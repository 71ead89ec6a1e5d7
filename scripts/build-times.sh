#!/usr/bin/env bash
# The slowest steps of a build, from the ninja log of its build folder:
#   build-times.sh [build folder (build/test)] [count (20)]
# Prints the build's span (first start to last end), the summed time of its compilations and
# of its links, then the <count> slowest translation units (end - start of their object, in
# seconds) as the rows of a Markdown table. Only the last run of each output counts; a log of
# an incremental build shows only what that run built.
set -euo pipefail
log="${1:-build/test}/.ninja_log"
count="${2:-20}"
[ -f "$log" ] || { echo "build-times: no $log" >&2; exit 2; }

# Each line after the header: start end mtime output hash (milliseconds).
awk 'NR > 1 { start[$4] = $1; end[$4] = $2 }
     END { for (o in start) print start[o], end[o], o }' "$log" >"${TMPDIR:-/tmp}/build-times.$$"
trap 'rm -f "${TMPDIR:-/tmp}/build-times.$$"' EXIT
awk '{ if (first == "" || $1 < first) first = $1; if ($2 > last) last = $2
       d = $2 - $1
       if ($3 ~ /\.o$/) { units++; compile += d } else if ($3 !~ /\.a$/ && d > 0) { links += d } }
     END { printf "span %.0f s; %d translation units, %.0f s compiling; %.0f s linking and other steps\n",
                  (last - first) / 1000, units, compile / 1000, links / 1000 }' \
    "${TMPDIR:-/tmp}/build-times.$$"
echo
echo "| s | translation unit |"
echo "|--:|---|"
awk '$3 ~ /\.o$/ { print $2 - $1, $3 }' "${TMPDIR:-/tmp}/build-times.$$" | sort -rn | head -n "$count" |
    awk '{ # <folder>/CMakeFiles/<target>.dir/<source path>.o, "__" for each ".." of the path
           unit = $2; target = unit
           sub(/\/CMakeFiles\/[^\/]*\.dir\//, "/", unit); sub(/\.o$/, "", unit)
           sub(/^.*\/CMakeFiles\//, "", target); sub(/\.dir\/.*$/, "", target)
           n = split(unit, part, "/"); depth = 0
           for (i = 1; i <= n; i++) { if (part[i] == "__") depth--; else kept[++depth] = part[i] }
           unit = kept[1]; for (i = 2; i <= depth; i++) unit = unit "/" kept[i]
           printf "| %.0f | %s (%s) |\n", $1 / 1000, unit, target }'
