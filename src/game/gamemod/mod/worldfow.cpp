#include "game/gamemod/mod/worldfow.h"

#include <cmath>
#include <utility>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/mod/simterrain.h"

namespace
{
uint32_t CellsFor(float size)
{
    const float cells = std::trunc(size / 2.0f);
    return cells >= 1.0f ? static_cast<uint32_t>(cells) : 0u;
}

// The position of sample `index` of `count` spread from -half to +half.
float SpreadAt(uint32_t index, uint32_t count, float half)
{
    if (count < 2)
    {
        return 0.0f;
    }
    return -half + 2.0f * half * static_cast<float>(index) / static_cast<float>(count - 1);
}
}  // namespace

WorldFOW::WorldFOW(const SimTerrain& terrain, const CollisionSystem& collision)
    : m_width(CellsFor(terrain.GetWidth())),
      m_height(CellsFor(terrain.GetLength())),
      m_halfWidth(terrain.GetWidth() / 2.0f),
      m_halfLength(terrain.GetLength() / 2.0f),
      m_cells(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0u)
{
    m_shared.terrain = &terrain;
    m_shared.heights.resize(m_cells.size());
    for (uint32_t y = 0; y < m_height; ++y)
    {
        const float z = SpreadAt(y, m_height, m_halfLength);
        for (uint32_t x = 0; x < m_width; ++x)
        {
            m_shared.heights[static_cast<size_t>(y) * m_width + x] = collision.QueryTerrainHeight(
                SpreadAt(x, m_width, m_halfWidth), z, CollisionSystem::QT_All);
        }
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
    if (m_cells.size() > chunky.GetStream().Remaining() / 4)
    {
        throw fs::Chunky::Exception("WFOW: cells beyond the chunk");
    }
    std::vector<uint32_t> cells(m_cells.size());
    in.ReadArray(cells.data(), cells.size());
    chunky.PopChunk();
    m_cells = std::move(cells);
}
