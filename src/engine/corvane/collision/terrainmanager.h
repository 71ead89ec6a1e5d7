#pragma once

// The world's terrain as the simulation sees it: the height field (flat until a scenario's
// heights are set).

#include "engine/corvane/collision/heightfield.h"

class TerrainManager
{
public:
    TerrainManager() = default;
    virtual ~TerrainManager() = default;
    TerrainManager(const TerrainManager&) = delete;
    TerrainManager& operator=(const TerrainManager&) = delete;

    const HeightField& GetHeightField() const { return m_heightField; }

protected:
    void SetTerrainHeightField(HeightField heightField) { m_heightField = std::move(heightField); }

private:
    HeightField m_heightField;
};
