#pragma once

// The world's terrain in its least form until the terrain data is read: a flat field at height
// 0 over the scenario's map size (width x length metres, centred on the origin), one height
// sample per metre. It offers no material map.

#include <cstdint>

#include "engine/corvane/collision/heightfield.h"

class SimTerrain
{
public:
    // A size outside the height field's limits is clamped to them.
    SimTerrain(uint32_t width, uint32_t length);

    float GetWidth() const { return m_heightField.GetMaxX() - m_heightField.GetMinX(); }
    float GetLength() const { return m_heightField.GetMaxZ() - m_heightField.GetMinZ(); }
    const HeightField& GetHeightField() const { return m_heightField; }

private:
    HeightField m_heightField;
};
