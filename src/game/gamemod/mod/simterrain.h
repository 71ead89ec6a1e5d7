#pragma once

// The world's terrain for the simulation. Read from the world data's TERR chunk it keeps the
// terrain record and builds the core's height field from its base heights (one sample per
// metre, centred on the origin); a scenario without TERR gets a flat field at height 0 over
// the map size (width x length metres). It offers no material map.

#include <cstdint>
#include <memory>

#include "engine/corvane/collision/heightfield.h"
#include "engine/filesystem/chunky.h"
#include "game/dirt/terraindata.h"

class ModSimTerrain
{
public:
    // The flat form: a size outside the height field's limits is clamped to them.
    ModSimTerrain(uint32_t width, uint32_t length);
    // From a terrain record as the TERR reader gives it (its grid within the height field's
    // limits, its base heights covering the grid).
    explicit ModSimTerrain(std::unique_ptr<Dirt::TerrainData> data);
    ~ModSimTerrain();

    // Persistence: the next TERR chunk of the enclosing folder, or null (nothing read) when
    // none follows; throws fs::Chunky::Exception on a malformed one. Write gives the flat form
    // the TERR tree of a flat terrain of its size.
    static std::unique_ptr<ModSimTerrain> Read(fs::Chunky& reader, bool loadWater);
    void Write(fs::Chunky& writer) const;

    float GetWidth() const { return m_heightField.GetMaxX() - m_heightField.GetMinX(); }
    float GetLength() const { return m_heightField.GetMaxZ() - m_heightField.GetMinZ(); }
    const HeightField& GetHeightField() const { return m_heightField; }
    float GetHeight(float x, float z) const { return m_heightField.GetInterpolatedHeight(x, z); }
    // The water's height at the nearest sample of the record's grid; 0 without water data.
    float GetWaterHeight(float x, float z) const;
    // True when water stands over the ground at the point.
    bool IsWater(float x, float z) const;
    // The ground, or the water's surface where water stands over it.
    float GetHeightWithWater(float x, float z) const;
    // The terrain record read; null for the flat form.
    const Dirt::TerrainData* GetTerrainData() const { return m_data.get(); }

private:
    // The nearest sample of `samples` along an axis, kept on the grid (NaN gives the first).
    static uint32_t NearestSample(float offset, uint32_t samples);

    HeightField m_heightField;
    std::unique_ptr<Dirt::TerrainData> m_data;
};
