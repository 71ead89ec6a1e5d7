#pragma once

// The formation movement of a fighting squad that brings members into line of fire: it claims
// only members with a combat extension none of whose weapons could fire at the (non-position)
// target from where they stand, and moves them towards it as the formation movement does.
//
// Sync token: the formation movement's.

#include "game/gamemod/simulation/states/formationmovementstate.h"

class CombatMoveToLOSState : public FormationMovementState
{
public:
    using FormationMovementState::FormationMovementState;

    bool HasWorkFor(const Entity& member) const override;
};
