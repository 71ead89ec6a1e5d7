#!/bin/sh
# Makes the match loading screen's pictures (small lettered squares) with `uidesc icons`:
# the default loading picture, the sample map's picture and minimaps, the survival exit
# picture of the restarting screen, and the row pictures.
#   scripts/make-loading-pictures.sh <path to uidesc>
set -e
UIDESC=${1:?usage: make-loading-pictures.sh <uidesc>}
F=data/GameAssets/Data/UI/textures/generic/fe
mkdir -p "$F/loading/minimaps_anh" "$F/loading/minimaps_vpc" "$F/game_load"
"$UIDESC" icons "$F/loading" default_loading_screen=L:3A4A5A ash_fields=A:7A5A30 \
    bastion_exit=B:503A5A
"$UIDESC" icons "$F/loading/minimaps_anh" ash_fields=M:4A6A3A
"$UIDESC" icons "$F/loading/minimaps_vpc" ash_fields=V:4A6A3A
"$UIDESC" icons "$F/game_load" mp_status_random=R:808080 mp_status_obsrvr=O:4060A0 \
    mp_status_referee=F:A08030 race_ordovar=O:B03030 race_vendrake=V:307030
