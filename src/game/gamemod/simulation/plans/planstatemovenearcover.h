#pragma once

// The "move_cover" step: sends each arriving member to the best cover spot within
// "cover_search_radius" of where it stands (line of fire to the target kept unless
// "allow_leave_los"), at a speed drawn from the speed range ('MGRS'), or jumping ('MNJP'); a
// radius of 0, or no spot, passes the member on (PlanStateSpotMove).

#include "game/gamemod/simulation/plans/planstatespotmove.h"

class PlanStateMoveNearCover final : public PlanStateSpotMove
{
public:
    using PlanStateSpotMove::PlanStateSpotMove;
    const char* GetName() const override { return "PlanStateMoveNearCover"; }

protected:
    MoveSettings GetMoveSettings() const override;
    bool FindDestination(const Entity& member, Math::Vector2f& destination,
                         uint32_t& coverObjectID) override;
};
