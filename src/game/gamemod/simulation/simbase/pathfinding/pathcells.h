#pragma once

// What the precise searches read of the pathfinding maps: the precise map's clearance bytes per
// layer, the sparse occupancy grid's cell test and clearance, and the reservation (footprint
// cell-id) map. The world's pathfinder answers it over its maps; tests answer it over grids of
// their own. Every call takes any cell: a cell outside the map has clearance 0, is hard-blocked
// (sparse answer 2) and is reserved by nobody.

#include <cstdint>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class Entity;

class IPathCells
{
public:
    // Sparse-grid answers.
    static constexpr int32_t kFree = 0;
    static constexpr int32_t kUnitsOnly = 1;
    static constexpr int32_t kBlocked = 2;

    virtual ~IPathCells() = default;

    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // The world position of cell (x, y)'s centre is (x + 0.5 - offsetX, y + 0.5 - offsetY).
    virtual float GetOffsetX() const = 0;
    virtual float GetOffsetY() const = 0;

    virtual bool HasPreciseMap() const = 0;
    // The precise clearance byte of the cell in the layer (0 outside or for an unknown layer).
    virtual int32_t GetClearance(int32_t layer, const PathCell& cell) const = 0;

    virtual bool HasSparseGrid() const = 0;
    // kFree, kUnitsOnly or kBlocked for a square of `size` cells on the cell (no self, no
    // collection of blockers).
    virtual int32_t TestSparseCell(const PathCell& cell, int32_t size, int32_t priority,
                                   int32_t passLayer, uint32_t flags) const = 0;
    // The same, with `self` never in its own way (the answers that have no occupants of their
    // own keep the default).
    virtual int32_t TestSparseCellFor(const PathCell& cell, int32_t size, int32_t priority,
                                      int32_t passLayer, uint32_t flags,
                                      const Entity* /*self*/) const
    {
        return TestSparseCell(cell, size, priority, passLayer, flags);
    }
    // The smaller of the sparse grid's clearance for the pass-layer mask and the precise
    // clearance of the cell; 0 without either map.
    virtual int32_t GetEffectiveClearance(int32_t layer, int32_t passLayer,
                                          const PathCell& cell) const = 0;

    // Every cell of the square of `size` on the cell is unreserved or reserved by allowedId.
    virtual bool IsCellFreeOfReservation(const PathCell& cell, int32_t size,
                                         uint32_t allowedId) const = 0;

    bool Contains(const PathCell& cell) const
    {
        return cell.x >= 0 && cell.y >= 0 && cell.x < GetWidth() && cell.y < GetHeight();
    }
};
