#pragma once

// The world's terrain as the simulation sees it: the height field (flat until a scenario's
// heights are set) and who hears of its deformations.

#include "engine/corvane/collision/heightfield.h"
#include "engine/corvane/collision/simterraindeformationinterface.h"

class TerrainManager
{
public:
    TerrainManager() = default;
    virtual ~TerrainManager() = default;
    TerrainManager(const TerrainManager&) = delete;
    TerrainManager& operator=(const TerrainManager&) = delete;

    const HeightField& GetHeightField() const { return m_heightField; }
    // The heights for the terrain deformations only, which write them at a fixed point of the
    // step on every machine.
    HeightField& GetHeightFieldForDeformation() { return m_heightField; }
    SimTerrainDeformationInterface& GetDeformationInterface() { return m_deformation; }

protected:
    void SetTerrainHeightField(HeightField heightField) { m_heightField = std::move(heightField); }

private:
    HeightField m_heightField;
    SimTerrainDeformationInterface m_deformation;
};
