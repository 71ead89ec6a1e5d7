#pragma once

// The ids of the squad parallel sub-states (SquadParallelState::GetID, "SubStateID" in their
// sync tokens). Stable values: they reach the cross-machine checksum.

#include <cstdint>

enum ParallelStateID : int32_t
{
    PSID_OutOfOurControl = 0,
    PSID_WaitForFinish = 1,
    PSID_Finished = 2,
    PSID_FormationMovement = 3,
    PSID_DestinationFormation = 4,
    PSID_FaceTo = 5,
    PSID_Combat = 6,
    PSID_Delay = 7,
    PSID_CommonMoveTo = 8,
    PSID_Capture = 9,
    PSID_MeleeGetClose = 10,
    PSID_MeleeMoveTo = 11,
    PSID_Melee = 12,
    PSID_CombatWaitForLOS = 13,
    PSID_Jump = 14,
    PSID_JumpDone = 15,
    PSID_AbilityMoveToSlot = 16,
    PSID_Ability = 17,
    PSID_Animating = 18,
    PSID_Load = 19,
    PSID_HoldUnload = 20,
    PSID_Unload = 21,
    PSID_ConstructionFaceTo = 22,
    PSID_Construction = 23,
};
