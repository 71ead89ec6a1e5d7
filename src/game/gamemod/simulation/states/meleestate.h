#pragma once

// Squad melee sub-state: the strike orders. It takes every member with a melee opponent and
// orders it (posture lock not running) to fight it: CMD_MeleeAttack, which the member's melee
// state absorbs while the opponent stays the same. Its sync token is the sub-state's.

#include <vector>

#include "engine/corvane/state/squadparallelstate.h"

class MeleeState : public SquadParallelState
{
public:
    MeleeState();
    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    // Strike orders given in this process (for the match summary).
    static uint32_t GetStrikeOrderCount();
};
