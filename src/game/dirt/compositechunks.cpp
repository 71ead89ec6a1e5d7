#include "game/dirt/compositechunks.h"

#include <utility>

#include "game/dirt/terraintextureload.h"

namespace Dirt::TT
{
namespace
{
// The empty compositor's chunks
constexpr uint32_t kPageSizesVersion = 1000;     // RCNG and its DATA
constexpr uint32_t kTilesVersion = 3001;         // RCTI
constexpr uint32_t kTilePartsVersion = 1000;     // HEAD, LAYR, MASK, USAG of RCTI
constexpr uint32_t kSplatsVersion = 2000;        // RCSP
constexpr uint32_t kStripsVersion = 2001;        // RCST
constexpr uint32_t kCellListHeadVersion = 2001;  // HEAD of RCSP and RCST
constexpr uint32_t kCellsExistVersion = 2000;    // EXST of RCSP and RCST
constexpr uint32_t kPageSizeLists = 6;
}  // namespace

CompositeChunks::CompositeChunks(TerrainTextureSettings& settings) : m_settings(&settings) {}

CompositeChunks::~CompositeChunks() = default;

void CompositeChunks::SetHeightSources(const TerrainGrid* grid, const HeightManager* heights)
{
    m_grid = grid;
    m_heights = heights;
}

void CompositeChunks::SetWorldBounds(float minX, float maxX, float minZ, float maxZ)
{
    m_minX = minX;
    m_maxX = maxX;
    m_minZ = minZ;
    m_maxZ = maxZ;
}

void CompositeChunks::SetChunkGrid(uint32_t columns, uint32_t rows)
{
    m_chunkColumns = columns;
    m_chunkRows = rows;
}

void CompositeChunks::SetChunkManager(const TChunkManager* chunks)
{
    m_chunks = chunks;
}

void CompositeChunks::Load(fs::Chunky& reader)
{
    std::vector<CarriedChunk> carried;
    fs::Chunky::ChunkHeader next;
    while (reader.PeekNextChunk(next))
    {
        carried.push_back(ReadCarriedChunk(reader));
    }
    m_carried = std::move(carried);
}

void CompositeChunks::Save(fs::Chunky& writer) const
{
    if (m_carried.empty())
    {
        WriteEmpty(writer);
        return;
    }
    for (const CarriedChunk& chunk : m_carried)
    {
        WriteCarriedChunk(writer, chunk);
    }
}

// "COMP" with no page sizes, tile layers, splats or strips for the chunk grid.
void CompositeChunks::WriteEmpty(fs::Chunky& writer) const
{
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    // One byte per chunk, rows outer: no chunk has a cell list or uses a layer.
    const std::vector<uint8_t> noCells(static_cast<size_t>(m_chunkColumns) * m_chunkRows, 0);
    const auto writeNoCells = [&] { out.WriteBytes(noCells.data(), noCells.size()); };

    writer.WriteFolderChunkName("COMP", kVersion, "CompositeChunks");
    writer.WriteFolderChunk("RCNG", kPageSizesVersion);
    writer.WriteDataChunk("DATA", kPageSizesVersion);
    for (uint32_t list = 0; list < kPageSizeLists; ++list)
    {
        out.WriteUInt32(0);
    }
    writer.PopChunk();
    writer.PopChunk();

    writer.WriteFolderChunk("RCTI", kTilesVersion);
    writer.WriteDataChunk("HEAD", kTilePartsVersion);
    out.WriteUInt32(0);  // layers
    out.WriteUInt32(0);  // masks
    writer.PopChunk();
    writer.WriteFolderChunk("LAYR", kTilePartsVersion);
    writer.PopChunk();
    writer.WriteFolderChunk("MASK", kTilePartsVersion);
    writer.PopChunk();
    writer.WriteDataChunk("USAG", kTilePartsVersion);
    out.WriteUInt32(m_chunkColumns);
    out.WriteUInt32(m_chunkRows);
    writeNoCells();
    writer.PopChunk();
    writer.PopChunk();

    // Splats, then strips: no items, the chunk grid, the first order or id 1, no cell lists.
    for (const auto& [id, version] : {std::pair{fs::ChunkId("RCSP"), kSplatsVersion},
                                      std::pair{fs::ChunkId("RCST"), kStripsVersion}})
    {
        writer.WriteFolderChunk(id, version);
        writer.WriteDataChunk("HEAD", kCellListHeadVersion);
        out.WriteUInt32(0);
        out.WriteUInt32(m_chunkColumns);
        out.WriteUInt32(m_chunkRows);
        out.WriteUInt32(1);
        writer.PopChunk();
        writer.WriteDataChunk("EXST", kCellsExistVersion);
        writeNoCells();
        writer.PopChunk();
        writer.PopChunk();
    }

    writer.PopChunk();  // COMP
}
}  // namespace Dirt::TT
