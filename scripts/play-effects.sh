#!/bin/sh
# The sample effects played one after another with fxplay over the null device, and one line of
# what they did together: the effects played and the largest count of objects and of batches
# any of them reached in a frame. Each sample plays with the options of its row below (the
# trail moving along a path); a sample whose ".bfx" is not in the data folder is passed over,
# so a row may name one still to come. A run that fails stops the script with its error.
# With EFFECT_FRAMES set to a folder, each sample is then drawn once more over the GL device, its
# frames written as PNG files to EFFECT_FRAMES/<name>/ (a device that cannot draw says so).
#   scripts/play-effects.sh <fxplay program> <data folder> [options for every run, e.g. --map]
set -eu

if [ $# -lt 2 ]; then
    echo "usage: scripts/play-effects.sh <fxplay program> <data folder> [fxplay options]" >&2
    exit 2
fi
fxplay=$1
data=$2
shift 2

# One sample a row: its name, then its own options.
samples='laser_beam --at 10 0 30 --seconds 1 --camera 10 20 -60 10 26 30
shell_trail --path -2 2 30 22 2 30 --seconds 1
heat_haze --at 10 1 30 --seconds 3
muzzle_light --at 10 0 30 --seconds 0.5
sun_flare --at 12 24 80 --seconds 2
spin_square --at 10 1 30 --seconds 2
debris_mesh --at 10 2 30 --seconds 3'

played=""
objects=0
batches=0
output=$(mktemp)
trap 'rm -f "$output"' EXIT
while read -r name options; do
    [ -f "$data/art/fx/$name.bfx" ] || continue
    # shellcheck disable=SC2086 # the row's options are words
    if ! "$fxplay" "$data" "$name" $options "$@" >"$output" 2>&1 </dev/null; then
        echo "effects: $name failed:" >&2
        tail -n 5 "$output" >&2
        exit 1
    fi
    # The summary: "effects: <name> <s> s, peak <P> objects, <B> batches, ..."
    summary=$(grep '^effects: ' "$output" | tail -n 1)
    peak=$(echo "$summary" | sed -n 's/.*peak \([0-9]*\) objects, \([0-9]*\) batches.*/\1 \2/p')
    if [ -z "$peak" ]; then
        echo "effects: $name printed no summary" >&2
        exit 1
    fi
    p=${peak% *}
    b=${peak#* }
    if [ "$p" -gt "$objects" ]; then objects=$p; fi
    if [ "$b" -gt "$batches" ]; then batches=$b; fi
    played="${played:+$played, }$name"
    if [ -n "${EFFECT_FRAMES:-}" ]; then
        rm -rf "${EFFECT_FRAMES:?}/$name" && mkdir -p "$EFFECT_FRAMES/$name"
        # shellcheck disable=SC2086 # the row's options are words
        "$fxplay" "$data" "$name" $options "$@" --png "$EFFECT_FRAMES/$name" >/dev/null 2>&1 \
            </dev/null || echo "effects: $name drew no frames" >&2
    fi
done <<EOF
$samples
EOF

echo "effects: $played played (peak $objects objects, $batches batches)"
if [ -n "${EFFECT_FRAMES:-}" ]; then
    echo "effect frames: $(find "$EFFECT_FRAMES" -name '*.png' | wc -l) written to $EFFECT_FRAMES/<effect>"
fi
