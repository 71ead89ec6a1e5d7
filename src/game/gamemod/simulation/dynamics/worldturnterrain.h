#pragma once

// The terrain of a mover's manoeuvres in the game world: segments walked over the pathfinding
// cells with the mover's pathing parameters and passability mask 5, the world's bounds half a
// cell in.

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/turnmanoeuvre.h"

class WorldTurnTerrain final : public ITurnTerrain
{
public:
    static constexpr uint32_t kPassabilityMask = 5;

    WorldTurnTerrain(const PathingParams& params, const Entity* mover);
    bool IsSegmentPassable(const Math::Vector2f& from, const Math::Vector2f& to) const override;
    void ClampInsideWorld(Math::Vector2f& point) const override;
    bool IsInsideWorld(const Math::Vector2f& point) const override;

private:
    PathingParams m_params;
    const Entity* m_mover;
};
