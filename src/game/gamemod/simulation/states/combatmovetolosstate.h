#pragma once

// The formation movement of a fighting squad that brings entities into line of fire: it takes
// only entities with a combat extension that cannot fire at the (non-position) target from
// where they stand, moves them towards it as the formation movement does, and reports every
// entity newly handed to it with a game event (also one the movement does not take for a
// deployed weapon).
//
// Sync token: the formation movement's.

#include "game/gamemod/simulation/states/formationmovementstate.h"

class CombatMoveToLOSState : public FormationMovementState
{
public:
    // The game event of an entity that starts moving to line of sight; its value is the
    // target's object id.
    static constexpr int32_t kGameEventMoveToLOS = 40;

    using FormationMovementState::FormationMovementState;
    bool HasWorkFor(const Entity& member) const override;

protected:
    void OnEntitiesAdded(const std::vector<uint32_t>& added) override;
};
