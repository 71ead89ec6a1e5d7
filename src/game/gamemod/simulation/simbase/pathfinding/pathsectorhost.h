#pragma once

// What the sector generator asks of the pathfinder that owns it: the precise map (one
// clearance layer per pass type), the two passability tests per pass type (with and without
// the buildings), the cell-equivalence test, the building notifications that stamp or restore
// a footprint in the impass maps, the precise-map updates that follow, and the map priority of
// a building.

#include <cstddef>
#include <cstdint>

#include "engine/math/shapes.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class PreciseMap;
namespace pathmap
{
class IsEquivalent;
}

// A building as the sector map sees it: its entity id and footprint box (world units).
struct SectorBuilding
{
    uint32_t id = 0;
    Math::OBB2f box;
};

class IPathSectorHost
{
public:
    virtual ~IPathSectorHost() = default;

    virtual const PreciseMap& GetPreciseMap() const = 0;
    // The pass types' tests: the first when carving buildings, the second (ignoring the
    // buildings) when generating.
    virtual bool IsPassable(size_t passType, const PathCell& cell) const = 0;
    virtual bool IsPassableIgnoringBuildings(size_t passType, const PathCell& cell) const = 0;
    virtual pathmap::IsEquivalent& GetEquivalence() = 0;

    virtual void NotifyConstructBuilding(const SectorBuilding& building) = 0;
    virtual void NotifyRemoveBuilding(const SectorBuilding& building) = 0;
    // The precise maps again inside a box, or everywhere.
    virtual void UpdatePreciseMaps(const Math::OBB2f& box) = 0;
    virtual void RegeneratePreciseMaps() = 0;
    virtual int32_t GetMapPriority(uint32_t entityId) const = 0;
};
