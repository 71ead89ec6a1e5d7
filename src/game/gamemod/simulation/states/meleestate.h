#pragma once

// Squad melee sub-state: the strike orders. It takes every member with a melee opponent and
// orders it (posture lock not running) to fight it: CMD_MeleeAttack, which the member's melee
// state absorbs while the opponent stays the same. Its sync token is the sub-state's.
//
// With the close-attacker flag (the plan steps that fight at range set it) it takes a member only
// while an enemy that fights it in melee stands within reach, and the member strikes back at that
// enemy: a squad shooting from where it stands defends itself without charging anyone.

#include <vector>

#include "engine/corvane/state/squadparallelstate.h"

class MeleeState : public SquadParallelState
{
public:
    MeleeState();
    bool HasWorkFor(const Entity& member) const override;
    void SetCloseAttackerOnly(bool on) { m_closeAttackerOnly = on; }
    bool IsCloseAttackerOnly() const { return m_closeAttackerOnly; }
    void Update(const std::vector<Entity*>& members) override;
    // Strike orders given in this process (for the match summary).
    static uint32_t GetStrikeOrderCount();

private:
    // The enemy the member strikes: in close-attacker mode its attacker in contact, else its
    // melee opponent.
    const Entity* OpponentOf(const Entity& member) const;

    bool m_closeAttackerOnly = false;
};
