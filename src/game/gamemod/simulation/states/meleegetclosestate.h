#pragma once

// Squad melee sub-state: walks members that are far from their melee opponents. It takes a
// member with melee and combat extensions and an opponent, that may take move orders, whose
// last move to that opponent did not end for want of a path, and that stands at least
// m_requiredDistance from it; each update orders such a member (posture lock not running) to
// move to the opponent when it needs a new move (MemberNeedsNewMove): a member whose walk to
// the opponent runs plainly is left to it.
// Sync token "MeleeGetCloseState": the sub-state's token, "m_requiredDistance".

#include <vector>

#include "engine/corvane/state/squadparallelstate.h"

class MeleeGetCloseState : public SquadParallelState
{
public:
    static constexpr float kRequiredDistance = 10.0f;

    MeleeGetCloseState();
    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;

private:
    float m_requiredDistance = kRequiredDistance;
};
