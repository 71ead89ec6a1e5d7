#!/bin/sh
# Makes the decorators' icons (small lettered squares) with `uidesc icons`, in the texture
# folders the plates read them from:
#  - the squad icons of the status plates over the sample squads, in the folder of each
#    squad's first unit (the race's folder, "neutral" for units without a race): one per
#    relation of the viewer to the owner, "_self" blue, "_ally" green and "_enemy" red; and
#    the six team swatches a plate shows in free-for-all games;
#  - the resource point plate's icons: power (P), requisition (R) and victory points (V),
#    each for the viewer's own point (green), an enemy's (red) and an unowned one (grey), and
#    the free-for-all pictures of owner teams 0 to 5 (one colour per team).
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
"$UIDESC" icons "$T/neutral/decorators" \
    power_ally=P:2E8B3A power_enemy=P:B03A2A power_ntrl=P:6A6A6A \
    req_ally=R:2E8B3A req_enemy=R:B03A2A req_ntrl=R:6A6A6A \
    vp_ally=V:2E8B3A vp_enemy=V:B03A2A vp_ntrl=V:6A6A6A \
    ffa_power_0=P:2F6FB0 ffa_power_1=P:B03A2A ffa_power_2=P:2E8B3A \
    ffa_power_3=P:C8A030 ffa_power_4=P:7A2A8A ffa_power_5=P:2A9A9A \
    ffa_req_0=R:2F6FB0 ffa_req_1=R:B03A2A ffa_req_2=R:2E8B3A \
    ffa_req_3=R:C8A030 ffa_req_4=R:7A2A8A ffa_req_5=R:2A9A9A \
    ffa_vp_0=V:2F6FB0 ffa_vp_1=V:B03A2A ffa_vp_2=V:2E8B3A \
    ffa_vp_3=V:C8A030 ffa_vp_4=V:7A2A8A ffa_vp_5=V:2A9A9A
