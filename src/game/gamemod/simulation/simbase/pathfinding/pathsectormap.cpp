/*
 * Holds the sector records and the id grid, hands out sector ids, and writes and reads it all as
 * one data chunk. Ids come from m_freeIds past m_cursor, then from the run at m_runNext, and last
 * from the recycled list. That run is empty in a new map until ResetSectorIds or RebuildFreeIds
 * fills it. Load passes the chunk's bytes to Parse, which builds in locals, commits after the last
 * check and then derives the free ids.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "engine/base/bytereader.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/chunky.h"

namespace
{
constexpr fs::ChunkId kChunkId("PASM");
}

PathSectorMap::PathSectorMap()
{
    m_freeIds.reserve(kIdCapacity);
    m_recycledIds.reserve(kIdCapacity);
}

uint16_t PathSectorMap::AllocateSectorId()
{
    m_settled = false;
    // After RebuildFreeIds left the list {3} and the run at 5, calls give 3, 5, 6 and so on up to
    // 0xFFFE; an id recycled meanwhile is reused only after that.
    if (m_cursor >= m_freeIds.size() && m_runNext > kLastId)
    {
        if (m_recycledIds.empty())
        {
            m_outOfIds = true;
            return kNoSector;
        }
        m_freeIds.clear();
        std::swap(m_freeIds, m_recycledIds);
        m_cursor = 0;
    }
    if (m_cursor < m_freeIds.size())
    {
        return m_freeIds[m_cursor++];
    }
    return static_cast<uint16_t>(m_runNext++);
}

std::vector<uint16_t> PathSectorMap::CopyFreeIds() const
{
    // Entries before the cursor are already handed out. With the list {3, 7}, the cursor at 1 and
    // the run at 0xFFFD this gives 7, 0xFFFD, 0xFFFE; recycled ids are left out.
    std::vector<uint16_t> ids(m_freeIds.begin() + static_cast<std::ptrdiff_t>(m_cursor),
                              m_freeIds.end());
    for (uint32_t id = m_runNext; id <= kLastId; ++id)
    {
        ids.push_back(static_cast<uint16_t>(id));
    }
    return ids;
}

void PathSectorMap::ResetSectorIds()
{
    m_settled = false;
    m_freeIds.clear();
    m_cursor = 0;
    m_runNext = kFirstId;
    m_recycledIds.clear();
    m_outOfIds = false;
}

void PathSectorMap::RebuildFreeIds()
{
    m_settled = false;
    m_freeIds.clear();
    for (size_t id = kFirstId; id < m_sectors.size(); ++id)
    {
        if (!m_sectors[id]->active)
        {
            m_freeIds.push_back(static_cast<uint16_t>(id));
        }
    }
    m_cursor = 0;
    // Without records the run still starts at 2, which keeps 0 and 1 from being handed out.
    m_runNext = static_cast<uint32_t>(std::max<size_t>(m_sectors.size(), kFirstId));
    // The scan already found the recycled ids whose records are inactive; keeping them here too
    // would hand them out twice.
    m_recycledIds.clear();
    m_outOfIds = false;
}

// The id lists stay as well, and cells may still hold ids whose records are gone; GetSector gives
// null for those.
void PathSectorMap::Clear()
{
    m_sectors.clear();
    m_loaded = false;
    m_settled = false;
}

PathSector* PathSectorMap::GetSector(uint32_t id)
{
    m_settled = false;
    return id < m_sectors.size() ? m_sectors[id].get() : nullptr;
}

const PathSector* PathSectorMap::GetSector(uint32_t id) const
{
    return id < m_sectors.size() ? m_sectors[id].get() : nullptr;
}

const PathSector* PathSectorMap::GetSectorAt(int32_t x, int32_t y) const
{
    // A cell holding 0 gives the placeholder record 0 once records exist, so a non-null result
    // does not prove that the cell has a sector.
    return m_grid.Contains(x, y) ? GetSector(m_grid.At(x, y)) : nullptr;
}

size_t PathSectorMap::GetActiveCount() const
{
    size_t count = 0;
    for (size_t id = kFirstId; id < m_sectors.size(); ++id)
    {
        count += m_sectors[id]->active ? 1 : 0;
    }
    return count;
}

size_t PathSectorMap::GetMemoryUsage() const
{
    size_t bytes = sizeof(*this) + m_grid.data.capacity() * sizeof(uint16_t);
    bytes += m_sectors.capacity() * sizeof(m_sectors[0]);
    for (const auto& sector : m_sectors)
    {
        bytes += sizeof(PathSector) + sector->lists.capacity() * sizeof(SectorLinkList) +
                 sector->buildings.capacity() * sizeof(uint32_t);
        for (const SectorLinkList& list : sector->lists)
        {
            bytes += list.GetLinks().capacity() * sizeof(SectorLink);
        }
    }
    bytes +=
        (m_freeIds.capacity() + m_recycledIds.capacity() + m_scratch.capacity()) * sizeof(uint16_t);
    return bytes;
}

void PathSectorMap::Save(fs::Chunky& chunky) const
{
    // The field order has to match Parse. Dead records are written too, because a record's
    // position is its id.
    chunky.WriteDataChunk(kChunkId, kChunkVersion, fs::Chunky::kAnyReader, "Path Sector Map");
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteFloat(m_cellSize);
    out.WriteInt32(m_grid.width);
    out.WriteInt32(m_grid.height);
    for (const uint16_t id : m_grid.data)
    {
        out.WriteUInt16(id);
    }
    out.WriteUInt32(static_cast<uint32_t>(m_sectors.size()));
    for (const auto& sector : m_sectors)
    {
        sector->Save(out);
    }
    chunky.PopChunk();
}

bool PathSectorMap::Load(fs::Chunky& chunky, int32_t width, int32_t height, uint32_t passTypeCount)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != kChunkId)
    {
        dbTracef("SIM -- The path sector map is not in the file");
        return false;
    }
    if (next.GetVersion() != kChunkVersion ||
        next.GetMinReaderVersion() > static_cast<int32_t>(kChunkVersion))
    {
        dbTracef("SIM -- The path sector map's version %u is not read", next.GetVersion());
        chunky.SkipNextChunk();
        return false;
    }
    chunky.ReadDataChunk(kChunkId, kChunkVersion);
    std::vector<uint8_t> bytes;
    chunky.GetStream().ReadRemaining(bytes);
    const bool loaded = Parse(bytes, width, height, passTypeCount);
    if (!loaded)
    {
        dbTracef("SIM -- The saved path sector map is refused; it is generated again");
        // A failed Parse has replaced no member but the settled flag, so this call is what drops
        // records from before the load.
        Clear();
    }
    chunky.PopChunk();
    return loaded;
}

bool PathSectorMap::Parse(const std::vector<uint8_t>& bytes, int32_t width, int32_t height,
                          uint32_t passTypeCount)
{
    m_settled = false;
    base::ByteReader in(bytes);
    float cellSize = 0.0f;
    int32_t storedWidth = 0;
    int32_t storedHeight = 0;
    in.ReadF32(cellSize);
    in.ReadI32(storedWidth);
    in.ReadI32(storedHeight);
    // The cell size test is a negated range so that NaN is refused too.
    if (in.HasFailed() || storedWidth != width || storedHeight != height || width <= 0 ||
        height <= 0 || !(cellSize > 0.0f && cellSize <= 1024.0f))
    {
        return false;
    }
    const uint64_t cellCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // Checked before the grid is allocated: 256 x 256 cells need 131072 bytes. The product is
    // taken in 64 bits because it could overflow int32_t.
    if (!in.CheckCount(cellCount, in.GetRemaining() / 2, 2))
    {
        return false;
    }
    CellGrid16 grid;
    ResizeCellGrid16(width, grid, height);
    for (uint16_t& id : grid.data)
    {
        in.ReadU16(id);
    }
    // A record is at least 35 bytes (a dead one without buildings or lists); ids reach 0xFFFE.
    uint32_t recordCount = 0;
    // The limit is 65535 records, so the highest index is 0xFFFE and a cell holding 0xFFFF fails
    // the range test below.
    if (!in.ReadCount(recordCount, size_t{kLastId} + 1, 35))
    {
        return false;
    }
    std::vector<std::unique_ptr<PathSector>> sectors;
    sectors.reserve(recordCount);
    for (uint32_t index = 0; index < recordCount; ++index)
    {
        auto sector = std::make_unique<PathSector>();
        if (!sector->Load(in, passTypeCount, recordCount, width, height) || sector->id != index)
        {
            return false;
        }
        sectors.push_back(std::move(sector));
    }
    if (!in.IsAtEnd())
    {
        return false;
    }
    // Cells and links name live sectors only (ids 0 and 1 mark cells without a sector).
    const auto live = [&sectors](uint16_t id) { return id < 2 || sectors[id]->active; };
    for (const uint16_t id : grid.data)
    {
        // The range test has to come first, as live indexes the records unchecked.
        if (id >= recordCount || !live(id))
        {
            return false;
        }
    }
    // Links are tested after all records are loaded, because a link may name a higher index.
    for (const auto& sector : sectors)
    {
        for (const SectorLinkList& list : sector->lists)
        {
            for (const SectorLink& link : list.GetLinks())
            {
                if (!live(link.neighbour))
                {
                    return false;
                }
            }
        }
    }
    m_cellSize = cellSize;
    m_grid = std::move(grid);
    m_sectors = std::move(sectors);
    RebuildFreeIds();
    m_loaded = true;
    return true;
}
