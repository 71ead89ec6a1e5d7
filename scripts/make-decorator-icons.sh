#!/bin/sh
# Makes the squad icons of the status plates over the sample squads (small lettered squares)
# with `uidesc icons`, in the texture folder each squad's plate reads them from (that of its
# first unit: the race's folder, "neutral" for units without a race): one per relation of the
# viewer to the owner, "_self" blue, "_ally" green and "_enemy" red. Also the six team swatches
# a plate shows in free-for-all games.
#   scripts/make-decorator-icons.sh <path to uidesc>
set -e
UIDESC=${1:?usage: make-decorator-icons.sh <uidesc>}
T=data/GameAssets/Data/UI/textures
icons() {
    folder=$1
    shift
    mkdir -p "$folder"
    for entry in "$@"; do
        name=${entry%=*}
        letter=${entry#*=}
        "$UIDESC" icons "$folder" "${name}_self=$letter:2F6FB0" "${name}_ally=$letter:3A9A3A" \
            "${name}_enemy=$letter:B03A2A"
    done
}
icons "$T/vendrake/decorators" vendrake_ash_kite=K vendrake_cinder_assault=C \
    vendrake_ember_line=E vendrake_ember_stalkers=S vendrake_ford_warden=W
icons "$T/neutral/decorators" ordovar_deepcut_captain=D ordovar_quarry_line=Q \
    ordovar_slate_breakers=B
mkdir -p "$T/generic/decorators"
"$UIDESC" icons "$T/generic/decorators" team_swatch_00=A:C03030 team_swatch_01=B:3060C0 \
    team_swatch_02=C:30A040 team_swatch_03=D:D0C030 team_swatch_04=E:A040B0 \
    team_swatch_05=F:30B0B0
