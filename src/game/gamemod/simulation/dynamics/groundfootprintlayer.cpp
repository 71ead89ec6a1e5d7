/*
 * Keeps an entity's footprint registered in the sparse grid as either one square or three: centre,
 * front and back. Create sets the entries up, then Place or PlaceSaved stores the grid pointer and
 * inserts them; until then there is no grid to act on. Each entry has a remembered cell beside it,
 * and the two can disagree: an entry may be out of the grid while its cell is kept.
 * LiftOverlapping and Restore rely on this to take squares out for a while and put them back,
 * whereas Remove forgets the cells too.
 */
#include "game/gamemod/simulation/dynamics/groundfootprintlayer.h"

#include <cmath>

#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"
#include "game/gamemod/simulation/states/overridesynctoken.h"

// Walks the whole array rather than the first m_count entries, and goes through the stored grid,
// which must therefore still exist while an entry is in it.
GroundFootprintLayer::~GroundFootprintLayer() noexcept
{
    for (SparseGridEntry& entry : m_entries)
    {
        if (entry.inGrid && m_grid != nullptr)
        {
            m_grid->Remove(entry);
        }
    }
}

void GroundFootprintLayer::Create(Entity& owner, int32_t size, int32_t priority, bool threeEntries)
{
    m_count = threeEntries ? 3 : 1;
    for (int32_t i = 0; i < m_count; ++i)
    {
        SparseGridEntry& entry = m_entries[static_cast<size_t>(i)];
        entry.entity = &owner;
        entry.SetSize(static_cast<uint32_t>(size));
        entry.priority = priority;
        m_cells[static_cast<size_t>(i)] = {kNoCell, kNoCell};
    }
}

// The cell is recorded even when the entry is already in the grid or no grid is set; in those
// cases the grid itself is left unchanged.
void GroundFootprintLayer::Insert(int32_t i, const PathCell& cell)
{
    SparseGridEntry& entry = m_entries[static_cast<size_t>(i)];
    m_cells[static_cast<size_t>(i)] = cell;
    if (!entry.inGrid && m_grid != nullptr)
    {
        m_grid->Insert(cell, entry);
    }
}

// Bit i stands for entry i, the form PlaceSaved takes back: centre and back placed without the
// front gives 1 + 4 = 5.
uint32_t GroundFootprintLayer::GetPlacedMask() const
{
    uint32_t mask = 0;
    for (int32_t i = 0; i < m_count; ++i)
    {
        mask |= m_entries[static_cast<size_t>(i)].inGrid ? 1u << i : 0u;
    }
    return mask;
}

void GroundFootprintLayer::PlaceSaved(SparseGrid& grid, const std::array<PathCell, 3>& cells,
                                      uint32_t placedMask)
{
    if (m_count == 0 || m_entries[0].inGrid)
    {
        return;
    }
    m_grid = &grid;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const PathCell& cell = cells[static_cast<size_t>(i)];
        const bool inside =
            cell.x >= 0 && cell.y >= 0 && cell.x < grid.GetWidth() && cell.y < grid.GetHeight();
        if ((placedMask & (1u << i)) != 0 && inside)
        {
            Insert(i, cell);
        }
        else
        {
            // The cell is still remembered, so an entry that was lifted when the mask was taken
            // can return through Restore.
            m_cells[static_cast<size_t>(i)] = cell;
        }
    }
}

void GroundFootprintLayer::Place(SparseGrid& grid, const GroundMovementMaps& maps,
                                 const Math::Vector2f& position, const Math::Vector2f& heading,
                                 float extraLength)
{
    if (m_count == 0 || m_entries[0].inGrid)
    {
        return;
    }
    m_grid = &grid;
    const PathCell centre = maps.CellOf(position);
    Insert(0, centre);
    // Written as a negated comparison so that a NaN length also ends here, with only the centre
    // placed.
    if (!(extraLength > 0.0f) || m_count < 3)
    {
        return;
    }
    // Keeps the whole end square on the map: size 5 gives margin 2, so in a grid 100 wide the
    // cell's x must be 2 to 97.
    const int32_t margin = (static_cast<int32_t>(m_entries[0].size) - 1) / 2;
    const auto inside = [&](const PathCell& cell)
    {
        return cell.x >= margin && cell.y >= margin && cell.x < grid.GetWidth() - margin &&
               cell.y < grid.GetHeight() - margin;
    };
    const PathCell front =
        maps.CellOf({position.x + heading.x * extraLength, position.y + heading.y * extraLength});
    const PathCell back =
        maps.CellOf({position.x - heading.x * extraLength, position.y - heading.y * extraLength});
    const PathCell ends[2] = {front, back};
    for (int32_t i = 1; i < 3; ++i)
    {
        const PathCell& cell = ends[i - 1];
        // A short length can round an end into the centre's cell, where a second square would add
        // nothing.
        if (!(cell == centre) && inside(cell))
        {
            Insert(i, cell);
        }
        else
        {
            m_cells[static_cast<size_t>(i)] = {kNoCell, kNoCell};
        }
    }
}

void GroundFootprintLayer::Remove()
{
    if (!IsPlaced())
    {
        return;
    }
    for (int32_t i = 0; i < m_count; ++i)
    {
        SparseGridEntry& entry = m_entries[static_cast<size_t>(i)];
        if (entry.inGrid)
        {
            m_grid->Remove(entry);
        }
        // With the cell forgotten, a later Restore has nothing to put back.
        m_cells[static_cast<size_t>(i)] = {kNoCell, kNoCell};
    }
}

// Both corners are inclusive and `from` must be the lower one. A size 5 entry at x 10 covers 8 to
// 12, so it is lifted for from.x 12 but not for 13. m_cells stays untouched for Restore.
void GroundFootprintLayer::LiftOverlapping(const PathCell& from, const PathCell& to)
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        SparseGridEntry& entry = m_entries[static_cast<size_t>(i)];
        const PathCell& cell = m_cells[static_cast<size_t>(i)];
        const int32_t half = static_cast<int32_t>(entry.size) / 2;
        if (entry.inGrid && cell.x + half >= from.x && cell.x - half <= to.x &&
            cell.y + half >= from.y && cell.y - half <= to.y)
        {
            m_grid->Remove(entry);
        }
    }
}

void GroundFootprintLayer::Restore()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        SparseGridEntry& entry = m_entries[static_cast<size_t>(i)];
        const PathCell& cell = m_cells[static_cast<size_t>(i)];
        if (!entry.inGrid && cell.x != kNoCell && m_grid != nullptr)
        {
            m_grid->Insert(cell, entry);
        }
    }
}

void GroundFootprintLayer::SetMoving(bool moving)
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        m_entries[static_cast<size_t>(i)].skippable = moving;
    }
}

void GroundFootprintLayer::SetPriority(int32_t priority)
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        m_entries[static_cast<size_t>(i)].priority = priority;
    }
}

// Covers all entries whatever m_count is, and Create does not assign layerMask, so the order of
// the two calls is free.
void GroundFootprintLayer::SetPassLayerMask(uint32_t mask)
{
    for (SparseGridEntry& entry : m_entries)
    {
        entry.layerMask = mask;
    }
}

void GroundFootprintLayer::AddPassLayerBits(uint32_t bits)
{
    for (SparseGridEntry& entry : m_entries)
    {
        entry.layerMask |= bits;
    }
}

void GroundFootprintLayer::RemovePassLayerBits(uint32_t bits)
{
    for (SparseGridEntry& entry : m_entries)
    {
        entry.layerMask &= ~bits;
    }
}

// Writes the cell even for an entry out of the grid, so a lifted entry and a removed one give
// different values.
void GroundFootprintLayer::GetSyncToken(CRCBlock& block) const
{
    OverrideSyncToken token(block, "Sparse Entries");
    token.Value("Sparse Count", static_cast<uint32_t>(m_count));
    for (int32_t i = 0; i < m_count; ++i)
    {
        token.Value("EntryAdded", m_entries[static_cast<size_t>(i)].inGrid);
        token.Value("CellLocX", m_cells[static_cast<size_t>(i)].x);
        token.Value("CellLocY", m_cells[static_cast<size_t>(i)].y);
    }
}
