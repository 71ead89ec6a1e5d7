#pragma once

// What the impass map's generation asks of the terrain: the ground height and whether water
// covers a point, and the water's height there. The world's terrain answers through
// MakeImpassTerrain; tests give their own shapes.

#include <memory>

class SimTerrain;

class ImpassTerrain
{
public:
    virtual ~ImpassTerrain() = default;
    virtual float GetHeight(float x, float z) const = 0;
    // True when water stands over the ground at the point.
    virtual bool IsWater(float x, float z) const = 0;
    virtual float GetWaterHeight(float x, float z) const = 0;
};

// The terrain's ground and water heights; the terrain must outlive
// the result.
std::unique_ptr<ImpassTerrain> MakeImpassTerrain(const SimTerrain& terrain);
