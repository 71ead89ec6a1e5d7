/*
 * Keeps a per-cell count of shot blockers and lets a caller lift a group of them out for a while.
 * The grid and m_excluded belong together: a blocker in the list has its footprint subtracted from
 * the grid, so the grid alone is the full picture just when the list is empty. SetExclusions moves
 * blockers between the two states, ForgetExcluded drops an entry without touching the grid, and
 * Save adds the excluded footprints back into a copy.
 */
#include "game/gamemod/mod/canshootmap.h"

#include <algorithm>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/mod/canbuildmap.h"
#include "game/gamemod/mod/impassmap.h"

namespace
{
constexpr fs::ChunkId kChunkId("CANS");

bool Holds(const std::vector<ShotBlocker>& group, uint32_t id)
{
    return std::any_of(group.begin(), group.end(),
                       [id](const ShotBlocker& blocker) { return blocker.id == id; });
}
}  // namespace

void CanShootMap::BuildFromImpassMap(const ImpassMap& impass)
{
    m_grid.Assign(static_cast<uint32_t>(impass.GetWidth()),
                  static_cast<uint32_t>(impass.GetHeight()), 0);
    m_excluded.clear();
    m_built = true;
    m_loaded = false;
}

void CanShootMap::Clear()
{
    m_grid.Clear();
    m_excluded.clear();
    m_built = false;
    m_loaded = false;
}

bool CanShootMap::CanShoot(int32_t x, int32_t y) const
{
    return x >= 0 && y >= 0 && static_cast<uint32_t>(x) < m_grid.GetWidth() &&
           static_cast<uint32_t>(y) < m_grid.GetHeight() &&
           m_grid.Get(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) == 0;
}

void CanShootMap::AddBlocker(const ShotBlocker& blocker)
{
    AddCountsUnderBox(m_grid, blocker.box, 1, "CanShootMap");
}

void CanShootMap::RemoveBlocker(const ShotBlocker& blocker)
{
    AddCountsUnderBox(m_grid, blocker.box, -1, "CanShootMap");
}

void CanShootMap::SetExclusions(const std::vector<ShotBlocker>& group)
{
    // No increment in the loop header: when an entry is put back, the last one takes its place at
    // i and must be examined next.
    for (size_t i = 0; i < m_excluded.size();)
    {
        if (Holds(group, m_excluded[i].id))
        {
            ++i;
            continue;
        }
        // Uses the stored copy of the box, so the cells raised are the ones lowered at exclusion,
        // even if the caller's box for that id has since changed.
        AddBlocker(m_excluded[i]);
        m_excluded[i] = m_excluded.back();
        m_excluded.pop_back();
    }
    for (const ShotBlocker& blocker : group)
    {
        // Testing the list as it grows also covers duplicates: for a group with ids 7, 7 the first
        // is subtracted and appended, the second is found and skipped.
        if (!Holds(m_excluded, blocker.id))
        {
            RemoveBlocker(blocker);
            m_excluded.push_back(blocker);
        }
    }
}

void CanShootMap::ForgetExcluded(uint32_t id)
{
    m_excluded.erase(std::remove_if(m_excluded.begin(), m_excluded.end(),
                                    [id](const ShotBlocker& blocker) { return blocker.id == id; }),
                     m_excluded.end());
}

void CanShootMap::Save(fs::Chunky& chunky) const
{
    // Works on a copy because the method is const and the exclusions must stay in force after
    // saving.
    ByteGrid grid = m_grid;
    for (const ShotBlocker& blocker : m_excluded)
    {
        AddCountsUnderBox(grid, blocker.box, 1, "CanShootMap");
    }
    WriteByteGridChunk(chunky, kChunkId.Value(), kChunkVersion, "CanShootMap", grid);
}

void CanShootMap::Load(fs::Chunky& chunky, const ImpassMap& impass)
{
    Clear();
    ByteGrid grid;
    if (ReadCountGridChunk(chunky, kChunkId, kChunkVersion, "CanShootMap", impass, grid))
    {
        m_grid = std::move(grid);
        m_built = true;
        m_loaded = true;
    }
}
