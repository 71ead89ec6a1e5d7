#pragma once

// The least squad target search of the squad combat states, until the movement subsystem's own
// arrives: among the squad's close enemies (nearest first, equal distances by id), the first
// that the squad may attack (CanSquadTargetWithAttack with the relationship and visibility
// tests) and whose squad, when it has one, is visible to the squad's owner. The answer is that
// enemy's squad, or the enemy itself when it has none; empty when there is none.
//
// Modes: kNearSquad prefers a member of the given squad when one qualifies, kByStance takes the
// first. A squad holding fire (its cease-fire count above 0) finds nothing. The melee mode
// needs the melee states and finds nothing.

#include <cstdint>

#include "engine/corvane/target/target.h"

class Squad;

enum SquadTargetMode : int32_t
{
    kMelee = 1,
    kNearSquad = 2,
    kByStance = 3,
};

Target FindSquadTarget(const Squad& squad, int32_t mode, const Squad* near);
