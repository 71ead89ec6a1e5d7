/*
 * Whether a cell blocks comes from the can-shoot count alone; the buildings in pathfinding are
 * then walked only to take ignored footprints off that count and to find an id to report. The
 * grid's own size bounds each lookup.
 */
#include "game/gamemod/mod/modshotlinemap.h"

#include <algorithm>
#include <span>

#include "game/gamemod/mod/canbuildmap.h"
#include "game/gamemod/mod/canshootmap.h"
#include "game/gamemod/mod/simworld.h"

int32_t ModShotLineMap::GetColumns() const
{
    return static_cast<int32_t>(m_world.GetCanShootMap().GetGrid().GetWidth());
}

int32_t ModShotLineMap::GetRows() const
{
    return static_cast<int32_t>(m_world.GetCanShootMap().GetGrid().GetHeight());
}

bool ModShotLineMap::CountedBlockerCovers(uint32_t id, int32_t column, int32_t row) const
{
    const auto& buildings = m_world.GetBuildingsInPathfinding();
    const auto found = buildings.find(id);
    ShotBlocker blocker;
    return found != buildings.end() && found->second != nullptr &&
           m_world.GetShotBlocker(*found->second, blocker) &&
           IsCellUnderBox(blocker.box, GetColumns(), GetRows(), column, row);
}

bool ModShotLineMap::IsCellBlocked(int32_t column, int32_t row, std::span<const uint32_t> ignored,
                                   uint32_t& blocker) const
{
    blocker = 0;
    // Cells off the grid let shots pass. The test also keeps negative values from reaching the
    // unsigned casts below.
    if (column < 0 || row < 0 || column >= GetColumns() || row >= GetRows())
    {
        return false;
    }
    int32_t count = m_world.GetCanShootMap().GetGrid().Get(static_cast<uint32_t>(column),
                                                           static_cast<uint32_t>(row));
    if (count == 0)
    {
        return false;
    }
    // Each covering id takes one off, so the ids must be distinct. A count of 2 with one ignored
    // building over the cell leaves 1 and still blocks.
    for (uint32_t id : ignored)
    {
        if (CountedBlockerCovers(id, column, row))
        {
            --count;
        }
    }
    if (count <= 0)
    {
        return false;
    }
    for (const auto& [id, entity] : m_world.GetBuildingsInPathfinding())
    {
        if (std::find(ignored.begin(), ignored.end(), id) == ignored.end() &&
            CountedBlockerCovers(id, column, row))
        {
            blocker = id;
            break;
        }
    }
    return true;
}
