#pragma once

// The cover queries of a game world: an entity's cover type is what its cover extension keeps
// (unknown without one), the cover type of a position is the terrain's through the installed
// cover spots (unknown without them). Simulation thread.

#include "game/gamemod/simulation/cover/coverqueries.h"

class WorldCoverQueries final : public CoverQueries
{
public:
    int32_t GetEntityCoverType(const Entity& entity) const override;
    int32_t GetCoverTypeAt(const Math::Vector2f& position) const override;
};
