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
constexpr uint32_t kPageSizesVersion = 1000;     // RCNG and its DATA
constexpr uint32_t kStripsVersion = 2001;        // RCST
constexpr uint32_t kCellListHeadVersion = 2001;  // HEAD of RCSP and RCST
constexpr uint32_t kCellsExistVersion = 2000;    // EXST of RCSP and RCST
constexpr uint32_t kLastVersionWithoutPageSizes = 2000;
constexpr std::pair<int32_t, int32_t> kDefaultPage{2048, 2048};
constexpr uint64_t kPageSizeBytes = 8;

[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("terrain composite: " + what);
}

void AppendDefaultPages(PackPageSizes& sizes)
{
    for (auto& list : sizes)
    {
        list.push_back(kDefaultPage);
    }
}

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

bool NextIs(fs::Chunky& reader, fs::ChunkId id)
{
    fs::Chunky::ChunkHeader next;
    return reader.PeekNextChunk(next) && next.IsFolder() && next.GetId() == id;
}
}  // namespace

RenderComposite::RenderComposite(TerrainTextureSettings& settings, pm::Device* device)
    : RenderCompositeTiles(device),
      RenderCompositeSplats(&settings, device),
      m_settings(&settings),
      m_device(device)
{
    m_previousSplats = SplatCompositorInterface::SetInstance(GetSplats());
}

RenderComposite::~RenderComposite()
{
    if (SplatCompositorInterface::Instance() == GetSplats())
    {
        SplatCompositorInterface::SetInstance(m_previousSplats);
    }
}

void RenderComposite::SetPackPageSizes(const PackPageSizes& sizes)
{
    m_pageSizes = sizes;
}

void RenderComposite::CreateDefaults()
{
    AppendDefaultPages(m_pageSizes);
    BuildSplatPacks(m_pageSizes.data());
    InstallDefaultLayers();
}

void RenderComposite::SetChunkGrid(uint32_t columns, uint32_t rows)
{
    SetTileChunkGrid(columns, rows);
    SetSplatChunkGrid(columns, rows);
}

void RenderComposite::SetChunkManager(const TChunkGrid* chunks)
{
    m_chunks = chunks;
    SetSplatChunkManager(chunks);
}

void RenderComposite::CreateChunkCell(uint32_t column, uint32_t row)
{
    // Strips keep no cell lists yet.
    CreateSplatChunkCell(column, row);
}

void RenderComposite::SetWorldBounds(float minX, float maxX, float minZ, float maxZ)
{
    SetTileWorldBounds(minX, maxX, minZ, maxZ);
    SetSplatWorldBounds(minX, maxX, minZ, maxZ);
}

void RenderComposite::SetHeightSources(const TerrainGrid* grid, const HeightFieldInterface* heights)
{
    SetSplatHeightSources(grid, heights);
}

void RenderComposite::Render(const std::vector<VisibleChunk>& chunks, bool drawSplats,
                             bool /*drawStrips*/)
{
    if (m_device == nullptr)
    {
        return;
    }
    for (const VisibleChunk& visible : chunks)
    {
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
    // Strips would follow here (none are kept); the splats lie on top.
    if (drawSplats)
    {
        RenderSplats(chunks);
    }
}

void RenderComposite::SubmitChunks(const TerrainGrid* grid, const HeightCollisionInterface* heights,
                                   const std::vector<std::pair<int32_t, int32_t>>& chunks)
{
    SubmitStripChunks(chunks);
    if (grid != nullptr && heights != nullptr)
    {
        SubmitSplatChunks(*grid, *heights, chunks);
    }
}

bool RenderComposite::AppendChunkStats(uint32_t column, uint32_t row, std::string& text) const
{
    const bool splats = AppendSplatChunkStats(column, row, text);
    const bool strips = AppendStripChunkStats(column, row, text);
    char line[64];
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
    // Strips: no items, the chunk grid, the first id, no chunk with a cell list.
    const std::vector<uint8_t> noCells(static_cast<size_t>(GetChunkColumns()) * GetChunkRows(), 0);
    for (const auto& [id, version] : {std::pair{fs::ChunkId("RCST"), kStripsVersion}})
    {
        writer.WriteFolderChunk(id, version);
        writer.WriteDataChunk("HEAD", kCellListHeadVersion);
        out.WriteUInt32(0);
        out.WriteUInt32(GetChunkColumns());
        out.WriteUInt32(GetChunkRows());
        out.WriteUInt32(1);
        writer.PopChunk();
        writer.WriteDataChunk("EXST", kCellsExistVersion);
        out.WriteBytes(noCells.data(), noCells.size());
        writer.PopChunk();
        writer.PopChunk();
    }
    writer.PopChunk();
}

// The splat or strip folder: its grid must be the chunk grid and its cell flags one byte a
// chunk; what it holds is dropped (none are kept).
void RenderComposite::SkipCellLists(fs::Chunky& reader, fs::ChunkId id, uint32_t version) const
{
    const std::string name = id.ToString();
    reader.ReadFolderChunk(id, version);
    fs::Chunky::ChunkHeader next;
    if (reader.PeekNextChunk(next) && !next.IsFolder() && next.GetId() == fs::ChunkId("HEAD"))
    {
        fs::ByteStreamAdapter& in = reader.GetAdapter();
        reader.ReadDataChunk("HEAD", kCellListHeadVersion);
        in.ReadUInt32();  // items
        const uint32_t columns = in.ReadUInt32();
        const uint32_t rows = in.ReadUInt32();
        reader.PopChunk();
        if (columns != GetChunkColumns() || rows != GetChunkRows())
        {
            Refuse(name + " grid " + std::to_string(columns) + " x " + std::to_string(rows) +
                   " for a chunk grid of " + std::to_string(GetChunkColumns()) + " x " +
                   std::to_string(GetChunkRows()));
        }
        if (reader.PeekNextChunk(next) && !next.IsFolder() && next.GetId() == fs::ChunkId("EXST") &&
            next.GetSize() != static_cast<uint64_t>(columns) * rows)
        {
            Refuse(name + " cell flags of " + std::to_string(next.GetSize()) + " bytes");
        }
    }
    reader.PopChunk();
}

void RenderComposite::Load(fs::Chunky& reader)
{
    fs::Chunky::ChunkHeader next;
    if (!reader.PeekNextChunk(next))
    {
        return;
    }
    if (next.IsFolder() && next.GetId() == fs::ChunkId("COMP"))
    {
        const fs::Chunky::ChunkHeader folder = reader.ReadFolderChunk("COMP", kVersion);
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
        LoadLayers(reader, true);
        reader.PopChunk();
        m_pageSizes = std::move(sizes);
        return;
    }
    // Saved before the composite had a folder: the tiles and splats at this level, no strips.
    PackPageSizes sizes;
    AppendDefaultPages(sizes);
    BuildSplatPacks(sizes.data());
    LoadLayers(reader, false);
    AppendDefaultPages(m_pageSizes);
}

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
            taken = true;
        }
        if (NextIs(reader, "RCSP"))
        {
            LoadSplats(reader);
        }
        if (strips && NextIs(reader, "RCST"))
        {
            SkipCellLists(reader, "RCST", kStripsVersion);
        }
    }
    catch (const fs::Chunky::Exception&)
    {
        if (taken)
        {
            RestoreTiles(before);
        }
        throw;
    }
}

std::vector<uint8_t> RenderComposite::SavedTiles() const
{
    fs::RamStream stream;
    stream.Open(4096);
    {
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

void RenderComposite::CollectTextureUse(std::vector<uint32_t>& ids) const
{
    CollectTileTextureUse(ids);
    CollectSplatTextureUse(ids);
}
}  // namespace Dirt::TT
