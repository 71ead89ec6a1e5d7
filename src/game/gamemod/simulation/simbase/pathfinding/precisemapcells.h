#pragma once

// The world pathfinder's answer to what the precise searches read: the precise map's clearance
// bytes, the sparse occupancy grid's cell test and span clearance, and the reservation map. Any
// of the three may be missing: no precise map means clearance 0 everywhere, no sparse grid
// means no occupant anywhere (a cell outside the map still answers hard-blocked), no
// reservation map means nothing is reserved. The maps must outlive it.

#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"

class PreciseMap;
class ReservationMap;
class SparseGrid;

class PreciseMapCells final : public IPathCells
{
public:
    PreciseMapCells() = default;
    PreciseMapCells(const PreciseMap* preciseMap, const SparseGrid* sparseGrid,
                    const ReservationMap* reservationMap);

    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    float GetOffsetX() const override;
    float GetOffsetY() const override;

    bool HasPreciseMap() const override { return m_precise != nullptr; }
    int32_t GetClearance(int32_t layer, const PathCell& cell) const override;

    bool HasSparseGrid() const override { return m_sparse != nullptr; }
    int32_t TestSparseCell(const PathCell& cell, int32_t size, int32_t priority, int32_t passLayer,
                           uint32_t flags) const override;
    int32_t TestSparseCellFor(const PathCell& cell, int32_t size, int32_t priority,
                              int32_t passLayer, uint32_t flags, const Entity* self) const override;
    int32_t GetEffectiveClearance(int32_t layer, int32_t passLayer,
                                  const PathCell& cell) const override;

    bool IsCellFreeOfReservation(const PathCell& cell, int32_t size,
                                 uint32_t allowedId) const override;

private:
    const PreciseMap* m_precise = nullptr;
    const SparseGrid* m_sparse = nullptr;
    const ReservationMap* m_reservation = nullptr;
};
