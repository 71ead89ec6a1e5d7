#pragma once

// The terrain's material map as the physics glue reads it (the terrain's material grid
// implements it). Read-only queries.

#include <cstdint>

namespace Havok
{
class HavokTerrainMaterialInterface
{
public:
    virtual ~HavokTerrainMaterialInterface() = default;
    virtual uint32_t GetGridWidth() const = 0;
    virtual uint32_t GetGridHeight() const = 0;
    // The material index of the cell holding world (x, z); 255 outside or on an empty grid.
    virtual uint8_t GetMaterialAt(float x, float z) const = 0;
    // Null for 255 and for an index beyond the table.
    virtual const char* GetMaterialName(uint8_t index) const = 0;
};
}  // namespace Havok
