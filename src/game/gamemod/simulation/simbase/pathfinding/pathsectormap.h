#pragma once

// The path sector map: the sector id of every precise cell, the sector records indexed by id
// and the ids still to hand out. Ids: 0 no sector, 1 reserved (never written by generation,
// never linked), 2 .. 0xFFFE sectors, 0xFFFF the transient mark of the blob being processed.
// Records 0 and 1 are placeholders; a dead sector's record stays (inactive) until compaction.
// Ids come from the free list in order; when it runs dry the ids recycled since it was filled
// become the free list. Saved as the data chunk "PASM" 2030 ("Path Sector Map").
// Simulation thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/cellgrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsector.h"

namespace fs
{
class Chunky;
}

class PathSectorMap
{
public:
    static constexpr uint16_t kNoSector = 0;
    static constexpr uint16_t kReserved = 1;
    static constexpr uint16_t kFirstId = 2;
    static constexpr uint16_t kLastId = 0xFFFE;
    static constexpr uint16_t kBlobMark = 0xFFFF;
    static constexpr uint32_t kChunkVersion = 2030;
    static constexpr size_t kIdCapacity = 65535;

    PathSectorMap();

    // Ids
    // The next free id; 0 when none is free and nothing was recycled (the map then reports
    // RanOutOfIds until ResetSectorIds or RebuildFreeIds).
    uint16_t AllocateSectorId();
    void RecycleSectorId(uint16_t id)
    {
        m_settled = false;
        m_recycledIds.push_back(id);
    }
    // Free ids 2 .. 0xFFFE, nothing recycled.
    void ResetSectorIds();
    // Free ids: the inactive records' from 2 up, then every id from the record count to 0xFFFE.
    void RebuildFreeIds();
    bool RanOutOfIds() const { return m_outOfIds; }
    // Settled: compaction found every record live under its own id and rebuilt the free ids
    // over them, and since then no id was handed out, recycled or reset and the records were
    // neither handed out for change, cleared nor loaded; compacting again would change nothing.
    bool IsSettled() const { return m_settled; }
    void MarkSettled() { m_settled = true; }
    // The ids still to hand out, in order (written out; for checks and reports).
    std::vector<uint16_t> CopyFreeIds() const;
    const std::vector<uint16_t>& GetRecycledIds() const { return m_recycledIds; }

    // Every record destroyed, the loaded flag cleared; the grid stays.
    void Clear();

    // Records
    // Null when id is not below the record count. A record handed out for change unsettles
    // the map.
    PathSector* GetSector(uint32_t id);
    const PathSector* GetSector(uint32_t id) const;
    // The record of the id at a cell inside the grid, or null.
    const PathSector* GetSectorAt(int32_t x, int32_t y) const;
    size_t GetRecordCount() const { return m_sectors.size(); }
    size_t GetActiveCount() const;
    // Handing out the records for change unsettles the map (see IsSettled).
    std::vector<std::unique_ptr<PathSector>>& GetRecords()
    {
        m_settled = false;
        return m_sectors;
    }
    const std::vector<std::unique_ptr<PathSector>>& GetRecords() const { return m_sectors; }

    // The grid
    CellGrid16& GetGrid() { return m_grid; }
    const CellGrid16& GetGrid() const { return m_grid; }
    int32_t GetWidth() const { return m_grid.width; }
    int32_t GetHeight() const { return m_grid.height; }
    // 0 outside the grid.
    uint16_t GetCell(int32_t x, int32_t y) const
    {
        return m_grid.Contains(x, y) ? m_grid.At(x, y) : kNoSector;
    }
    float GetCellSize() const { return m_cellSize; }
    void SetCellSize(float size) { m_cellSize = size; }

    bool IsLoaded() const { return m_loaded; }
    void SetLoaded(bool loaded) { m_loaded = loaded; }
    // The grid, every record with its lists at their capacity, both id lists and the map.
    size_t GetMemoryUsage() const;
    // Work space of the sector-graph flood.
    std::vector<uint16_t>& GetScratchQueue() { return m_scratch; }

    // Persistence. Load reads "PASM" when it is next and of version 2030 into an empty map of
    // `width` x `height` cells and `passTypeCount` link lists per record; another version is
    // skipped. Anything that does not fit (another grid size, counts beyond the bytes left or
    // the id range, a record whose id is not its index, a link or a cell naming an id with no
    // record) is refused with a trace, the chunk skipped and the map left empty and unloaded.
    void Save(fs::Chunky& chunky) const;
    bool Load(fs::Chunky& chunky, int32_t width, int32_t height, uint32_t passTypeCount);

private:
    bool Parse(const std::vector<uint8_t>& bytes, int32_t width, int32_t height,
               uint32_t passTypeCount);

    bool m_loaded = false;
    float m_cellSize = 0.0f;
    CellGrid16 m_grid;
    std::vector<std::unique_ptr<PathSector>> m_sectors;
    // The free-id list is m_freeIds from the cursor on, then the run of ids from m_runNext up
    // to 0xFFFE (kept as a range, not written out).
    std::vector<uint16_t> m_freeIds;
    std::vector<uint16_t> m_recycledIds;
    size_t m_cursor = 0;
    uint32_t m_runNext = kLastId + 1;
    bool m_outOfIds = false;
    bool m_settled = false;
    std::vector<uint16_t> m_scratch;
};
