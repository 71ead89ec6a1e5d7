#pragma once

// The settings of a computer player that its scripts tune through plain Lua globals: the
// military block (attacking, advancing, falling back, retreating), the target choice (the
// weight of each kind of military point, the victory-point override and the target counts)
// and two task numbers. BindAIPlayerSettings binds each field to a global of the host's state
// with a getter and a setter, so scripts read and write the fields directly.
//
// A float global takes any number; an int global takes only a number that is an integer
// (2.0 stores 2, 2.5 is the script error "bound variable set to invalid value"), and reads as
// the unsigned 32-bit value (the invalid player id reads as 4294967295).

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/corvane/player.h"

class Velloc;

struct AIMilitarySettings
{
    float attackPercentage = 0.5f;
    uint32_t targetPlayerID = Player::InvalidID;
    float advanceRatingPercentage = 1.2f;
    int32_t advanceSquadCount = 5;
    int32_t advanceTimer = 3000;
    float advanceInertiaMultiplier = 0.9f;
    float fallbackRatingPercentage = 0.75f;
    float fallbackHealthPercentage = 0.3f;
    float fallbackCapacityPercentage = 0.4f;
    float fallbackChance = 0.1f;
    int32_t fallbackChanceReevaluateTicks = 40;
    float fallbackHealthPercentageAlways = 0.2f;
    float retreatHealthPercentage = 0.33f;
    float retreatCapacityPercentage = 0.51f;
    float retreatPinnedOrSuppressedPercentage = 0.55f;
    int32_t retreatChanceReevaluateTicks = 40;
    float interruptOnTaskHealthPercentage = 0.7f;
    float attackMovePercentage = 0.1f;
};

struct AITargetChoice
{
    // By military point kind: 0 none, 1 power point, 2 requisition point, 3 victory point,
    // 4 HQ, 5 spawner, 6 defence, 7 immobile defence, 8 support structure.
    static constexpr size_t kKinds = 9;

    std::array<float, kKinds> importance{};
    float victoryPointPercentageOverride = -1.0f;  // below 0: no override
    int32_t maxDefendTargets = 3;
    int32_t maxAttackTargets = 3;
};

// The task numbers the scripts tune.
struct AIMiscSettings
{
    float taskAP = 20.0f;
    float chanceToAvoid = 0.8f;
};

// The target choice a new host starts with: the importance values and target counts of the AI
// tuning blueprint; without one, the defaults above (importance 1.0 for kinds 1 to 8) and one
// content message per program run.
AITargetChoice MakeDefaultTargetChoice();

// Binds the three records to the globals "military_*", "targetChoice_*", "misc_taskAP" and
// "misc_chanceToAvoid" of the state, and sets "PLAYER_INVALIDID". The records must outlive
// the state's use of the globals (the host owns both).
void BindAIPlayerSettings(Velloc& state, AIMilitarySettings& military, AITargetChoice& targets,
                          AIMiscSettings& misc);
