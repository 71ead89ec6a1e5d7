#pragma once

// One of a ground unit's three footprint layers in an occupancy grid: one entry, or three for a
// long unit (centre, front and back along its heading), each with the cell it was put at
// (kNoCell both ways when not placed). Layer 0 is the unit's own footprint, layer 1 its
// predicted one in the prediction grid, layer 2 the one another unit stamps while it searches.
// Entries stay in the layer for the unit's life and are taken out of their grid before they go.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegridentry.h"

class CRCBlock;
class Entity;
class SparseGrid;
struct GroundMovementMaps;

class GroundFootprintLayer
{
public:
    static constexpr int32_t kNoCell = 2147483647;

    GroundFootprintLayer() = default;
    ~GroundFootprintLayer() noexcept;
    GroundFootprintLayer(const GroundFootprintLayer&) = delete;
    GroundFootprintLayer& operator=(const GroundFootprintLayer&) = delete;

    // One entry (three with `threeEntries`) of the owner, size and priority; no cell.
    void Create(Entity& owner, int32_t size, int32_t priority, bool threeEntries);
    // Entry 0 at the position's cell; with extraLength above 0, entries 1 and 2 at the cells
    // extraLength ahead and behind, when those differ from the centre's and lie (size - 1) / 2
    // cells inside the grid. An entry that does not fit the grid keeps its cell, not inserted.
    void Place(SparseGrid& grid, const GroundMovementMaps& maps, const Math::Vector2f& position,
               const Math::Vector2f& heading, float extraLength);
    // Every entry out of its grid, cells none; nothing when entry 0 is not in a grid.
    void Remove();
    // The entries whose square (cell +- size / 2) meets the rectangle go out of the grid; their
    // cells are kept for Restore.
    void LiftOverlapping(const PathCell& from, const PathCell& to);
    // The lifted entries go back at their cells.
    void Restore();
    // A saved layer: the cells and which entries were in the grid (bit i for entry i), and
    // putting those entries back into `grid` at those cells (a layer already placed stays).
    uint32_t GetPlacedMask() const;
    void PlaceSaved(SparseGrid& grid, const std::array<PathCell, 3>& cells, uint32_t placedMask);
    const std::array<PathCell, 3>& GetCells() const { return m_cells; }

    int32_t GetCount() const { return m_count; }
    bool IsPlaced() const { return m_count > 0 && m_entries[0].inGrid; }
    const PathCell& GetCell(int32_t i) const { return m_cells[static_cast<size_t>(i)]; }
    SparseGridEntry& GetEntry(int32_t i) { return m_entries[static_cast<size_t>(i)]; }
    const SparseGridEntry& GetEntry(int32_t i) const { return m_entries[static_cast<size_t>(i)]; }
    // Entry marks
    void SetMoving(bool moving);
    void SetPriority(int32_t priority);
    void SetPassLayerMask(uint32_t mask);
    void AddPassLayerBits(uint32_t bits);
    void RemovePassLayerBits(uint32_t bits);

    // "Sparse Entries": "Sparse Count", then per entry "EntryAdded", "CellLocX", "CellLocY".
    void GetSyncToken(CRCBlock& block) const;

private:
    void Insert(int32_t i, const PathCell& cell);

    std::array<SparseGridEntry, 3> m_entries;
    std::array<PathCell, 3> m_cells{PathCell{kNoCell, kNoCell}, PathCell{kNoCell, kNoCell},
                                    PathCell{kNoCell, kNoCell}};
    int32_t m_count = 0;
    SparseGrid* m_grid = nullptr;
};
