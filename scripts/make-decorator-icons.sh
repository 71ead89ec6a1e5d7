#!/bin/sh
# Makes the resource point plate's icons (small lettered squares) with `uidesc icons`: power
# (P), requisition (R) and victory points (V), each for the viewer's own point (green), an
# enemy's (red) and an unowned one (grey), and the free-for-all pictures of owner teams 0 to 5
# (one colour per team), in the folder the plate reads them from.
#   scripts/make-decorator-icons.sh <path to uidesc>
set -e
UIDESC=${1:?usage: make-decorator-icons.sh <uidesc>}
T=data/GameAssets/Data/UI/textures/neutral/decorators
mkdir -p "$T"
"$UIDESC" icons "$T" \
    power_ally=P:2E8B3A power_enemy=P:B03A2A power_ntrl=P:6A6A6A \
    req_ally=R:2E8B3A req_enemy=R:B03A2A req_ntrl=R:6A6A6A \
    vp_ally=V:2E8B3A vp_enemy=V:B03A2A vp_ntrl=V:6A6A6A \
    ffa_power_0=P:2F6FB0 ffa_power_1=P:B03A2A ffa_power_2=P:2E8B3A \
    ffa_power_3=P:C8A030 ffa_power_4=P:7A2A8A ffa_power_5=P:2A9A9A \
    ffa_req_0=R:2F6FB0 ffa_req_1=R:B03A2A ffa_req_2=R:2E8B3A \
    ffa_req_3=R:C8A030 ffa_req_4=R:7A2A8A ffa_req_5=R:2A9A9A \
    ffa_vp_0=V:2F6FB0 ffa_vp_1=V:B03A2A ffa_vp_2=V:2E8B3A \
    ffa_vp_3=V:C8A030 ffa_vp_4=V:7A2A8A ffa_vp_5=V:2A9A9A
