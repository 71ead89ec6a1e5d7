/*
 * Answers the path searches by forwarding their questions to up to three borrowed maps, with a
 * fixed answer where a map is absent. The precise map supplies size, offsets and terrain
 * clearance, the sparse grid supplies occupants, and the reservation map supplies claimed cells.
 * Nothing is cached, so changes to the maps show at once.
 */
#include "game/gamemod/simulation/simbase/pathfinding/precisemapcells.h"

#include <algorithm>

#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

PreciseMapCells::PreciseMapCells(const PreciseMap* preciseMap, const SparseGrid* sparseGrid,
                                 const ReservationMap* reservationMap)
    : m_precise(preciseMap), m_sparse(sparseGrid), m_reservation(reservationMap)
{
}

int32_t PreciseMapCells::GetWidth() const
{
    return m_precise != nullptr ? m_precise->GetWidth() : 0;
}

int32_t PreciseMapCells::GetHeight() const
{
    return m_precise != nullptr ? m_precise->GetHeight() : 0;
}

float PreciseMapCells::GetOffsetX() const
{
    // Half the map's width, which puts world 0 in the middle: on a map 100 cells wide the offset
    // is 50 and world 0 falls into cell 50.
    return m_precise != nullptr ? m_precise->GetHalfWidth() : 0.0f;
}

float PreciseMapCells::GetOffsetY() const
{
    return m_precise != nullptr ? m_precise->GetHalfHeight() : 0.0f;
}

int32_t PreciseMapCells::GetClearance(int32_t layer, const PathCell& cell) const
{
    // A negative layer must not reach the cast to size_t; one that is too large gets 0 from
    // GetCell.
    if (m_precise == nullptr || layer < 0)
    {
        return 0;
    }
    return m_precise->GetCell(static_cast<size_t>(layer), cell.x, cell.y);
}

int32_t PreciseMapCells::TestSparseCell(const PathCell& cell, int32_t size, int32_t priority,
                                        int32_t passLayer, uint32_t flags) const
{
    return TestSparseCellFor(cell, size, priority, passLayer, flags, nullptr);
}

int32_t PreciseMapCells::TestSparseCellFor(const PathCell& cell, int32_t size, int32_t priority,
                                           int32_t passLayer, uint32_t flags,
                                           const Entity* self) const
{
    if (!Contains(cell))
    {
        return kBlocked;
    }
    if (m_sparse == nullptr)
    {
        return kFree;
    }
    // The size serves as the required clearance, and passLayer goes in as a bit mask, not as a
    // layer index like the one GetClearance takes.
    return m_sparse->TestCell(cell, size, priority, static_cast<uint32_t>(passLayer), flags, self,
                              nullptr);
}

int32_t PreciseMapCells::GetEffectiveClearance(int32_t layer, int32_t passLayer,
                                               const PathCell& cell) const
{
    // Without a sparse grid the answer here is 0, whereas TestSparseCellFor then reports the cell
    // free.
    if (m_precise == nullptr || m_sparse == nullptr || !Contains(cell))
    {
        return 0;
    }
    // The tighter limit wins: terrain clearance 5 beside an occupant that leaves 3 gives 3.
    return std::min(GetClearance(layer, cell),
                    m_sparse->GetCellClearance(cell.x, cell.y, static_cast<uint32_t>(passLayer)));
}

bool PreciseMapCells::IsCellFreeOfReservation(const PathCell& cell, int32_t size,
                                              uint32_t allowedId) const
{
    return m_reservation == nullptr ||
           m_reservation->IsCellFreeOfReservation(cell, size, allowedId);
}
