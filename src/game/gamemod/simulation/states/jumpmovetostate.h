#pragma once

// The first link of the squad jump chain: brings members within jumping distance of the target
// (the inner radius, the whole part of the jump distance). A member already that close, or a
// target that names nothing, is not claimed; otherwise the base claim test decides. Newcomers
// (and, with reissue, members that left their move) get one entity move to the target with the
// inner radius as approach distance.
//
// Sync token: section "JumpMoveToState" around the CommonMoveToState token.

#include <vector>

#include "game/gamemod/simulation/states/commonmovetostate.h"

class JumpMoveToState : public CommonMoveToState
{
public:
    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;
};
