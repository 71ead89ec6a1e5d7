#!/bin/sh
# Makes the pictures of the command card's core buttons (small lettered squares) with
# `uidesc icons`: each action in its own colour, lighter under the pointer ("_over") and darker
# while pressed ("_down"), in the folder the core actions read them from.
#   scripts/make-hud-icons.sh <path to uidesc>
set -e
UIDESC=${1:?usage: make-hud-icons.sh <uidesc>}
T=data/GameAssets/Data/UI/textures/ordovars/icon_movement
mkdir -p "$T"
"$UIDESC" icons "$T" \
    attack_move=A:B03A2A attack_move_over=A:D8604E attack_move_down=A:6E2018 \
    attack_grnd=G:A06A1C attack_grnd_over=G:C8903E attack_grnd_down=G:5E3E0E \
    melee=M:7A2A8A melee_over=M:A050B0 melee_down=M:461650 \
    stop=S:3A3A3A stop_over=S:626262 stop_down=S:1E1E1E \
    retreat=R:2A7A3A retreat_over=R:50A060 retreat_down=R:164620
