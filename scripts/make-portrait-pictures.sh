#!/bin/sh
# Makes the selection portraits of the sample units and squads (small lettered squares, one
# colour each) with `uidesc icons`, in the texture folder each blueprint's portrait is read
# from: the race's folder for units of a race, "neutral" for units without one; a squad's
# portrait sits in the folder of its first unit.
#   scripts/make-portrait-pictures.sh <path to uidesc>
set -e
UIDESC=${1:?usage: make-portrait-pictures.sh <uidesc>}
T=data/GameAssets/Data/UI/textures
mkdir -p "$T/vendrake/portraits" "$T/ordovar/portraits" "$T/neutral/portraits"
"$UIDESC" icons "$T/vendrake/portraits" \
    vendrake_ash_kite=K:2060A0 vendrake_cinder_assault=C:A03020 vendrake_ember_line=E:C06010 \
    vendrake_ember_stalkers=S:406020 vendrake_ford_warden=W:806000 \
    ash_kite=A:3080C0 ashkeep=K:603010 cinder_raider=R:C04030 drill_yard=D:707070 \
    ember_bunker=B:505030 ember_rifleman=E:E08020 ember_sentry=T:208080 \
    ember_stalker=S:60A040 warden_of_the_ford=W:B09020 strategic_point=P:4040C0
"$UIDESC" icons "$T/ordovar/portraits" stonehall=H:606080
"$UIDESC" icons "$T/neutral/portraits" \
    ordovar_deepcut_captain=C:802060 ordovar_quarry_line=Q:408060 \
    ordovar_slate_breakers=B:305070 deepcut_captain=D:A04080 quarry_slinger=Q:60A080 \
    slate_breaker=L:4070A0
