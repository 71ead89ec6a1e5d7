#!/bin/sh
# Makes the pictures of the command card's ability and structure buttons (small lettered
# squares) with `uidesc icons`: one per sample ability of its race, in the folder the abilities'
# "user_interface.icon_file_path" names, and one per structure a builder lays out, with the
# folder's shared state pictures ("state_toggled_on", "state_over", "state_down") a button shows
# while toggled on, under the pointer and pressed.
#   scripts/make-card-icons.sh <path to uidesc>
set -e
UIDESC=${1:?usage: make-card-icons.sh <uidesc>}
states="state_toggled_on=T:D0A040 state_over=H:4A8FD8 state_down=D:1B3F66"
V=data/GameAssets/Data/UI/textures/vendrake/icon_abilities
O=data/GameAssets/Data/UI/textures/ordovar/icon_abilities
mkdir -p "$V/build" "$O"
# shellcheck disable=SC2086
"$UIDESC" icons "$V" $states \
    smoke_barrage=B:6A6A8A watchfire=W:C8641E vigil=V:8A6AC8 grenade_toss=G:5A8A2A \
    rally_cry=R:B0302A shelling=S:8A4A2A smoke_veil=M:7A7A9A warden_flare=F:D8A02A \
    watch_flare=L:C8B040
# shellcheck disable=SC2086
"$UIDESC" icons "$V/build" $states drill_yard=Y:6A4A2A
# shellcheck disable=SC2086
"$UIDESC" icons "$O" $states stone_skin=K:7A7A6A undermine=U:6A5A3A
