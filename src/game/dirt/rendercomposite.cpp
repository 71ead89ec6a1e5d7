/*
 * Joins the tile, splat and strip compositors into one terrain composite that is set up, drawn,
 * saved and loaded as a whole. Most setters pass their values on to the layers that need them.
 * Texture pack page sizes are shared state: the splat and strip packs are built from them, and
 * Save writes them ahead of the layers. Load rebuilds the packs first and then reads the layers in
 * the order Save wrote them. LoadFrom and SaveTo pass the same chunk format through memory to and
 * from a CompositeChunks.
 */
#include "game/dirt/rendercomposite.h"

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "game/dirt/chunkmanager.h"
#include "game/dirt/compositechunks.h"
#include "game/dirt/meshshaders.h"

namespace Dirt::TT
{
namespace
{
constexpr uint32_t kPageSizesVersion = 1000;  // RCNG and its DATA
// Only a COMP folder with a version above this holds the RCNG page lists; 2000 itself still gets
// the default pages.
constexpr uint32_t kLastVersionWithoutPageSizes = 2000;
constexpr std::pair<int32_t, int32_t> kDefaultPage{2048, 2048};
// One page is a width and a height, each an int32.
constexpr uint64_t kPageSizeBytes = 8;

// Throws the chunk reader's own exception type, so callers handle a refusal here like one from the
// reader.
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("terrain composite: " + what);
}

// Adds one page to each list and keeps what is there: empty lists end with a single 2048 x 2048
// page.
void AppendDefaultPages(PackPageSizes& sizes)
{
    for (auto& list : sizes)
    {
        list.push_back(kDefaultPage);
    }
}

// Mirrors the RCNG part of Save: for each list a count, then width and height pairs. The two pops
// close DATA and then RCNG.
PackPageSizes ReadPageSizes(fs::Chunky& reader)
{
    PackPageSizes sizes;
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    reader.ReadFolderChunk("RCNG", kPageSizesVersion);
    reader.ReadDataChunk("DATA", kPageSizesVersion);
    for (auto& list : sizes)
    {
        list.resize(reader.ReadCount(kPageSizeBytes, "texture pack pages"));
        for (auto& [width, height] : list)
        {
            width = in.ReadInt32();
            height = in.ReadInt32();
        }
    }
    reader.PopChunk();
    reader.PopChunk();
    return sizes;
}

// Looks without consuming, so the chunk can still be read afterwards. False at the end of the data
// or for a data chunk of the same id.
bool NextIs(fs::Chunky& reader, fs::ChunkId id)
{
    fs::Chunky::ChunkHeader next;
    return reader.PeekNextChunk(next) && next.IsFolder() && next.GetId() == id;
}
}  // namespace

RenderComposite::RenderComposite(TerrainTextureSettings& settings, pm::Device* device)
    : RenderCompositeTiles(device),
      RenderCompositeSplats(&settings, device),
      RenderCompositeStrips(&settings, device),
      m_settings(&settings),
      m_device(device)
{
    // Makes this composite's splats the global instance and remembers the one before for the
    // destructor.
    m_previousSplats = SplatCompositorInterface::SetInstance(GetSplats());
}

RenderComposite::~RenderComposite()
{
    // Puts the earlier instance back only while this composite's splats are still the current one;
    // an instance set by someone else since then stays.
    if (SplatCompositorInterface::Instance() == GetSplats())
    {
        SplatCompositorInterface::SetInstance(m_previousSplats);
    }
}

// Only stores the lists; the packs are not rebuilt here.
void RenderComposite::SetPackPageSizes(const PackPageSizes& sizes)
{
    m_pageSizes = sizes;
}

// The page lists must be filled before the packs, which take their sizes from them.
void RenderComposite::CreateDefaults()
{
    AppendDefaultPages(m_pageSizes);
    BuildSplatPacks(m_pageSizes.data());
    CreateStripPacksFromPages(m_pageSizes);
    InstallDefaultLayers();
}

// Strips use three lists in a row, beginning at kStripDiffusePages.
void RenderComposite::CreateStripPacksFromPages(const PackPageSizes& sizes)
{
    CreateStripPacks(sizes[kStripDiffusePages], sizes[kStripDiffusePages + 1],
                     sizes[kStripDiffusePages + 2]);
}

void RenderComposite::SetChunkGrid(uint32_t columns, uint32_t rows)
{
    SetTileChunkGrid(columns, rows);
    SetSplatChunkGrid(columns, rows);
    SetStripChunkGrid(columns, rows);
}

void RenderComposite::SetChunkManager(const TChunkGrid* chunks)
{
    m_chunks = chunks;
    SetSplatChunkManager(chunks);
}

// Only splats and strips have a cell to make here; the tiles get none.
void RenderComposite::CreateChunkCell(uint32_t column, uint32_t row)
{
    CreateSplatChunkCell(column, row);
    CreateStripChunkCell(column, row);
}

void RenderComposite::SetWorldBounds(float minX, float maxX, float minZ, float maxZ)
{
    SetTileWorldBounds(minX, maxX, minZ, maxZ);
    SetSplatWorldBounds(minX, maxX, minZ, maxZ);
    SetStripWorldBounds(minX, maxX, minZ, maxZ);
}

void RenderComposite::SetHeightSources(const TerrainGrid* grid, const HeightFieldInterface* heights)
{
    SetSplatHeightSources(grid, heights);
    SetStripHeightSources(grid, heights);
}

void RenderComposite::Render(const std::vector<VisibleChunk>& chunks, bool drawSplats,
                             bool drawStrips)
{
    if (m_device == nullptr)
    {
        return;
    }
    for (const VisibleChunk& visible : chunks)
    {
        // The signs are checked before the casts, since -1 would turn into 4294967295.
        // PrepareChunk must come right before the Draw of the same chunk: m_geometry is one shader
        // shared by all of them and holds the layers of one chunk at a time.
        if (m_geometry == nullptr || visible.mesh == nullptr || visible.column < 0 ||
            visible.row < 0 ||
            !PrepareChunk(*m_geometry, static_cast<uint32_t>(visible.column),
                          static_cast<uint32_t>(visible.row)))
        {
            continue;
        }
        LightManager* lighting = visible.chunk != nullptr ? visible.chunk->lighting : nullptr;
        const LitObject* context = visible.chunk != nullptr ? visible.chunk->lightContext : nullptr;
        m_geometry->Draw(*m_device, *visible.mesh, lighting, context);
    }
    // The strips over the tiles, the splats on top.
    if (drawStrips)
    {
        std::vector<StripDrawChunk> strips;
        strips.reserve(chunks.size());
        for (const VisibleChunk& visible : chunks)
        {
            const TChunk* chunk = visible.chunk;
            // Every visible chunk is listed, also those whose tiles were skipped above; one
            // without a TChunk goes in with no lights.
            strips.push_back({visible.column, visible.row,
                              chunk != nullptr ? chunk->lighting : nullptr,
                              chunk != nullptr ? chunk->lightContext : nullptr});
        }
        DrawStrips(strips);
    }
    if (drawSplats)
    {
        RenderSplats(chunks);
    }
}

void RenderComposite::SubmitChunks(const TerrainGrid* grid, const HeightCollisionInterface* heights,
                                   const std::vector<std::pair<int32_t, int32_t>>& chunks)
{
    SubmitStripChunks(grid, heights, chunks);
    // Splats take references and so need both sources; strips take the pointers as they are, null
    // included.
    if (grid != nullptr && heights != nullptr)
    {
        SubmitSplatChunks(*grid, *heights, chunks);
    }
}

bool RenderComposite::AppendChunkStats(uint32_t column, uint32_t row, std::string& text) const
{
    // Both results are stored first so that both texts are added; joined directly by &&, a false
    // from the splats would skip the strips.
    const bool splats = AppendSplatChunkStats(column, row, text);
    const bool strips = AppendStripChunkStats(column, row, text);
    char line[64];
    // Each set bit of the usage mask is one layer: 0b1011 prints 3.
    std::snprintf(line, sizeof(line), "Tile - Num Layers: %d\n",
                  std::popcount(GetChunkLayerUsage(column, row)));
    text += line;
    return splats && strips;
}

bool RenderComposite::AppendMaterialStats(std::string& text) const
{
    text += "Splat Material:\n";
    GetSplatMaterials().AppendStats(text);
    text += "Strip Material:\n";
    GetStripMaterials().AppendStats(text);
    return true;
}

// The order is fixed: page lists, tiles, splats, strips. LoadLayers tests for the folders in this
// same order, and the last pop closes COMP.
void RenderComposite::Save(fs::Chunky& writer) const
{
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunkName("COMP", kVersion, "RenderComposite");
    writer.WriteFolderChunk("RCNG", kPageSizesVersion);
    writer.WriteDataChunk("DATA", kPageSizesVersion);
    for (const auto& list : m_pageSizes)
    {
        out.WriteUInt32(static_cast<uint32_t>(list.size()));
        for (const auto& [width, height] : list)
        {
            out.WriteInt32(width);
            out.WriteInt32(height);
        }
    }
    writer.PopChunk();
    writer.PopChunk();
    SaveTiles(writer);
    SaveSplats(writer);
    SaveStrips(writer);
    writer.PopChunk();
}

void RenderComposite::Load(fs::Chunky& reader)
{
    fs::Chunky::ChunkHeader next;
    // Empty data changes nothing.
    if (!reader.PeekNextChunk(next))
    {
        return;
    }
    if (next.IsFolder() && next.GetId() == fs::ChunkId("COMP"))
    {
        const fs::Chunky::ChunkHeader folder = reader.ReadFolderChunk("COMP", kVersion);
        // Checked before anything is built, so an unknown version leaves the composite as it was.
        if (folder.GetVersion() > kVersion)
        {
            Refuse("COMP of unknown version " + std::to_string(folder.GetVersion()));
        }
        PackPageSizes sizes;
        if (folder.GetVersion() > kLastVersionWithoutPageSizes)
        {
            sizes = ReadPageSizes(reader);
        }
        else
        {
            AppendDefaultPages(sizes);
        }
        BuildSplatPacks(sizes.data());
        CreateStripPacksFromPages(sizes);
        LoadLayers(reader, true);
        reader.PopChunk();
        // Taken over last: if LoadLayers throws, m_pageSizes keeps its earlier lists.
        m_pageSizes = std::move(sizes);
        return;
    }
    // Saved before the composite had a folder: the tiles and splats at this level, no strips,
    // and every chunk ready to take some.
    PackPageSizes sizes;
    AppendDefaultPages(sizes);
    BuildSplatPacks(sizes.data());
    CreateStripPacksFromPages(sizes);
    // With false, LoadLayers neither reads strips nor makes their cells, hence the
    // CreateAllStripCells call below.
    LoadLayers(reader, false);
    AppendDefaultPages(m_pageSizes);
    CreateAllStripCells();
}

// Each folder is optional, but they are looked for in one fixed order. When strips are wanted and
// no RCST follows, empty cells are made instead.
void RenderComposite::LoadLayers(fs::Chunky& reader, bool strips)
{
    // The splat and strip folders are checked after the tiles are taken: a refusal there puts
    // the tiles back as they were.
    const std::vector<uint8_t> before = SavedTiles();
    bool taken = false;
    try
    {
        if (NextIs(reader, "RCTI"))
        {
            LoadTiles(reader);
            // Set only after LoadTiles has returned, so the handler below restores tiles only when
            // the new ones were fully taken.
            taken = true;
        }
        if (NextIs(reader, "RCSP"))
        {
            LoadSplats(reader);
        }
        if (strips && NextIs(reader, "RCST"))
        {
            LoadStrips(reader);
        }
        else if (strips)
        {
            CreateAllStripCells();
        }
    }
    catch (const fs::Chunky::Exception&)
    {
        if (taken)
        {
            RestoreTiles(before);
        }
        // Passes the same exception on, so the caller still learns of the refusal.
        throw;
    }
}

std::vector<uint8_t> RenderComposite::SavedTiles() const
{
    fs::RamStream stream;
    stream.Open(4096);
    {
        // The inner scope ends the writer before the buffer is read; the bytes are then copied
        // out, since the stream ends with this method.
        fs::Chunky writer(stream);
        SaveTiles(writer);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

void RenderComposite::RestoreTiles(const std::vector<uint8_t>& saved)
{
    fs::RamStream stream;
    stream.Attach(saved.data(), saved.size());
    fs::Chunky reader(stream);
    LoadTiles(reader);
}

// The world bounds and the chunk grid come straight from the carrier and are set before the layers
// are loaded. The second stream reads the written bytes from their start.
void RenderComposite::LoadFrom(const CompositeChunks& carrier)
{
    SetWorldBounds(carrier.GetMinX(), carrier.GetMaxX(), carrier.GetMinZ(), carrier.GetMaxZ());
    SetChunkGrid(carrier.GetChunkColumns(), carrier.GetChunkRows());
    fs::RamStream stream;
    stream.Open(4096);
    {
        fs::Chunky writer(stream);
        carrier.Save(writer);
    }
    fs::RamStream bytes;
    bytes.Attach(stream.GetBuffer(), stream.GetBufferLength());
    fs::Chunky reader(bytes);
    Load(reader);
}

// The way back, without bounds or grid calls: the carrier gets just what Save writes.
void RenderComposite::SaveTo(CompositeChunks& carrier) const
{
    fs::RamStream stream;
    stream.Open(4096);
    {
        fs::Chunky writer(stream);
        Save(writer);
    }
    fs::RamStream bytes;
    bytes.Attach(stream.GetBuffer(), stream.GetBufferLength());
    fs::Chunky reader(bytes);
    carrier.Load(reader);
}

// Tiles and splats add to the same list; strips are not asked.
void RenderComposite::CollectTextureUse(std::vector<uint32_t>& ids) const
{
    CollectTileTextureUse(ids);
    CollectSplatTextureUse(ids);
}
}  // namespace Dirt::TT
