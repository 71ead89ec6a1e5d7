#include "game/gamemod/mod/terraincovermap.h"

#include <utility>

#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"

namespace
{
constexpr fs::ChunkId kChunkId("TCOV");
}

void TerrainCoverMap::CreateEmpty(uint32_t width, uint32_t height)
{
    m_grid.Assign(width, height, 0);
    m_built = true;
}

void TerrainCoverMap::Clear()
{
    m_grid.Clear();
    m_built = false;
}

void TerrainCoverMap::Save(fs::Chunky& chunky) const
{
    WriteByteGridChunk(chunky, kChunkId.Value(), kChunkVersion, nullptr, m_grid);
}

void TerrainCoverMap::Load(fs::Chunky& chunky)
{
    m_built = false;
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != kChunkId ||
        next.GetVersion() != kChunkVersion)
    {
        return;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kChunkId, kChunkVersion);
    ByteGrid grid;
    grid.Read(chunky.GetAdapter(), header.GetSize());
    chunky.PopChunk();
    m_grid = std::move(grid);
    m_built = true;
}

void TerrainCoverMap::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("TerrainCoverMap");
    static const Dictionary::Key s_width = keyedCRCEntry::s_dictionary.GetKey("Width");
    static const Dictionary::Key s_height = keyedCRCEntry::s_dictionary.GetKey("Height");
    static const Dictionary::Key s_cells = keyedCRCEntry::s_dictionary.GetKey("Cells");

    PushCRCSection(block, s_section);
    AddCRCValue(block, s_width, m_grid.GetWidth());
    AddCRCValue(block, s_height, m_grid.GetHeight());
    AddCRCValue(block, s_cells, m_grid.ComputeCRC());
    PopCRCSection(block);
}
