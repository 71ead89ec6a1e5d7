/*
 * Passes the manoeuvre builders' terrain questions on to GroundDynamicsUtils, adding the mover's
 * own parameters to the line test.
 */
#include "game/gamemod/simulation/dynamics/worldturnterrain.h"

// The parameters are copied, but the mover is only pointed to and must stay valid while segments
// are tested.
WorldTurnTerrain::WorldTurnTerrain(const PathingParams& params, const Entity* mover)
    : m_params(params), m_mover(mover)
{
}

bool WorldTurnTerrain::IsSegmentPassable(const Math::Vector2f& from, const Math::Vector2f& to) const
{
    return GroundDynamicsUtils::TestLineAllCells(from, to, m_params, kPassabilityMask, m_mover,
                                                 nullptr);
}

void WorldTurnTerrain::ClampInsideWorld(Math::Vector2f& point) const
{
    GroundDynamicsUtils::ClampPointInsideWorld2D(point);
}

bool WorldTurnTerrain::IsInsideWorld(const Math::Vector2f& point) const
{
    return GroundDynamicsUtils::IsPointInsideWorld2D(point);
}
