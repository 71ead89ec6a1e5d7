#pragma once

// The "move_away" step: a member nearer the plan target than "distance_to_get_from_target_min"
// walks a drawn further distance ('MAWY') away from it, to cover near that goal when
// "cover_search_radius" is above 0, else to a free spot near it; a member already far enough,
// or without a spot, passes on. Speed ('MGRS') and jump ('MAJP') as PlanStateSpotMove.

#include "game/gamemod/simulation/plans/planstatespotmove.h"

class PlanStateMoveAway final : public PlanStateSpotMove
{
public:
    using PlanStateSpotMove::PlanStateSpotMove;
    const char* GetName() const override { return "PlanStateMoveAway"; }

protected:
    MoveSettings GetMoveSettings() const override;
    bool FindDestination(const Entity& member, Math::Vector2f& destination,
                         uint32_t& coverObjectID) override;
    void BeginUpdate() override;

private:
    Math::Vector2f m_targetPos{0.0f, 0.0f};  // taken at the start of each update
};
