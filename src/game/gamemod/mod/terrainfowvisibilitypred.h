#pragma once

// The terrain's decal visibility by one player's fog of war: a rectangle is visible when any
// of its cells is visible to that player.

#include "game/dirt/terrainvis.h"

class PlayerFOW;

class TerrainFOWVisibilityPred final : public TerrainVis::VisibilityInterface
{
public:
    explicit TerrainFOWVisibilityPred(const PlayerFOW& fow) : m_fow(fow) {}
    bool IsVisible(float minX, float minZ, float maxX, float maxZ) const override;

private:
    const PlayerFOW& m_fow;
};
