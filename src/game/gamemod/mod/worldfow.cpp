/*
 * Builds the fog grid from the terrain's size, samples one height per cell, then serves
 * bounds-checked reads and writes, hands out the players' fields and saves or restores the cell
 * words. World positions pass through the static GetCell for a raw index, or through CellOf for
 * one clamped to the grid. Cells and heights share the row-major index y * width + x, so both
 * arrays must keep the size fixed at construction.
 */
#include "game/gamemod/mod/worldfow.h"

#include <cmath>
#include <utility>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/simterrain.h"
#include "engine/filesystem/chunky.h"

namespace
{
// A partial cell is dropped: 513 gives 256 cells. A size below 2, a negative one or NaN fails the
// comparison and gives 0, so the cast never sees a value it cannot hold.
uint32_t CellsFor(float size)
{
    const float cells = std::trunc(size / 2.0f);
    return cells >= 1.0f ? static_cast<uint32_t>(cells) : 0u;
}

// The position of sample `index` of `count` spread over a terrain `size` long, edge to edge:
// (index / (count - 1) - 0.5) x size. A single sample lies at the centre.
float SpreadAt(uint32_t index, uint32_t count, float size)
{
    if (count < 2)
    {
        return 0.0f;
    }
    // The samples span both edges, so they are not cell centres: 5 samples over a size of 10 lie
    // at -5, -2.5, 0, 2.5 and 5, which is 2.5 apart although a cell is 2 wide.
    return (static_cast<float>(index) / static_cast<float>(count - 1) - 0.5f) * size;
}
}  // namespace

// m_cells is sized from m_width and m_height, which works because they are declared before it. The
// terrain is kept as a plain pointer and must outlive the grid; the collision system is used only
// during construction.
WorldFOW::WorldFOW(const SimTerrain& terrain, const CollisionSystem& collision)
    : m_width(CellsFor(terrain.GetWorldWidth())),
      m_height(CellsFor(terrain.GetWorldLength())),
      m_halfWidth(terrain.GetWorldWidth() / 2.0f),
      m_halfLength(terrain.GetWorldLength() / 2.0f),
      m_cells(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0u)
{
    m_shared.terrain = &terrain;
    m_shared.heights.assign(m_cells.size(), 0.0f);
    for (uint32_t y = 0; y < m_height; ++y)
    {
        const float z = SpreadAt(y, m_height, terrain.GetWorldLength());
        for (uint32_t x = 0; x < m_width; ++x)
        {
            m_shared.heights[static_cast<size_t>(y) * m_width + x] = collision.QueryTerrainHeight(
                SpreadAt(x, m_width, terrain.GetWorldWidth()), z, CollisionSystem::QT_All);
        }
    }
}

WorldFOW::CellIndex WorldFOW::GetCell(float halfWidth, float halfLength, float x, float z)
{
    // With a half extent of 5, -3 gives round(1.50001) - 1 = 1. A value of 6 is pulled to 4 and
    // gives cell 4, the last, while exactly 5 is not pulled and gives 5.
    const auto toCell = [](float half, float value)
    {
        if (value > half)
        {
            value = half - 1.0f;
        }
        else if (value < -half)
        {
            value = 1.0f - half;
        }
        // Round-to-nearest of the checked floating-point state, on single precision.
        const float rounded = std::nearbyintf((half + value) * 0.5f + 0.50001f);
        // Far outside any grid (or NaN): a cell that no grid holds.
        if (!(rounded > -1.0e9f && rounded < 1.0e9f))
        {
            return -1;
        }
        return static_cast<int32_t>(rounded) - 1;
    };
    return {toCell(halfWidth, x), toCell(halfLength, z)};
}

WorldFOW::CellIndex WorldFOW::CellOf(float x, float z) const
{
    CellIndex cell = GetCell(m_halfWidth, m_halfLength, x, z);
    const auto clamp = [](int32_t value, uint32_t count)
    {
        // In an empty grid the last index is -1, and the result is still 0; GetCell and GetHeight
        // then answer 0 for that index.
        const int32_t last = static_cast<int32_t>(count) - 1;
        return value < 0 ? 0 : (value > last ? (last < 0 ? 0 : last) : value);
    };
    cell.column = clamp(cell.column, m_width);
    cell.row = clamp(cell.row, m_height);
    return cell;
}

bool WorldFOW::TakeField(uint32_t& shift)
{
    // The eighth call hands out 28 and leaves the counter at 32, which must not be used to shift a
    // 32-bit word. On failure the caller's shift is left untouched.
    if (m_shared.nibbleShift >= kFieldCount * 4)
    {
        return false;
    }
    shift = m_shared.nibbleShift;
    m_shared.nibbleShift = static_cast<uint8_t>(m_shared.nibbleShift + 4);
    return true;
}

// The mask covers all eight fields at once, so a per-player bit has to be repeated in each nibble:
// 0x11111111 turns 0x23 into 0x01.
void WorldFOW::AndMaskCells(uint32_t mask)
{
    for (uint32_t& cell : m_cells)
    {
        cell &= mask;
    }
}

uint32_t WorldFOW::GetCell(uint32_t x, uint32_t y) const
{
    return x < m_width && y < m_height ? m_cells[static_cast<size_t>(y) * m_width + x] : 0u;
}

float WorldFOW::GetHeight(uint32_t x, uint32_t y) const
{
    return x < m_width && y < m_height ? m_shared.heights[static_cast<size_t>(y) * m_width + x]
                                       : 0.0f;
}

void WorldFOW::SetCell(uint32_t x, uint32_t y, uint32_t value)
{
    if (x < m_width && y < m_height)
    {
        m_cells[static_cast<size_t>(y) * m_width + x] = value;
    }
}

void WorldFOW::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("WFOW", kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(m_width);
    out.WriteUInt32(m_height);
    out.WriteArray(m_cells.data(), m_cells.size());
    chunky.PopChunk();
}

void WorldFOW::Load(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("WFOW", kChunkVersion);
    if (header.GetVersion() != kChunkVersion)
    {
        throw fs::Chunky::Exception("WFOW: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    if (chunky.GetStream().Remaining() < 8)
    {
        throw fs::Chunky::Exception("WFOW: truncated size");
    }
    const uint32_t width = in.ReadUInt32();
    const uint32_t height = in.ReadUInt32();
    if (width != m_width || height != m_height)
    {
        throw fs::Chunky::Exception("WFOW: the grid does not fit the map");
    }
    // Dividing the remaining bytes, rather than multiplying the cell count, keeps the comparison
    // free of overflow.
    if (m_cells.size() > chunky.GetStream().Remaining() / 4)
    {
        throw fs::Chunky::Exception("WFOW: cells beyond the chunk");
    }
    std::vector<uint32_t> cells(m_cells.size());
    in.ReadArray(cells.data(), cells.size());
    chunky.PopChunk();
    // Replaced only after the whole read succeeded, so an earlier throw leaves the grid as it was.
    // The move swaps the buffer, so pointers taken from GetCells before a Load are no longer
    // valid.
    m_cells = std::move(cells);
}
