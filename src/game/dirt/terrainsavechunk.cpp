#include "game/dirt/terrainsavechunk.h"

#include <string>

#include "engine/debug/trace.h"
#include "engine/util/perfblock.h"
#include "game/dirt/heightfieldio.h"

namespace Dirt
{
namespace
{
// The height manager, the chunk manager and its records
constexpr uint32_t kHeightManagerVersion = 1000;    // HMAN
constexpr uint32_t kChunkManagerVersion = 2000;     // TCHM, its DATA, CHNK, EXST
constexpr uint32_t kChunkRecordVersion = 2001;      // TCHK
constexpr uint32_t kChunkRecordDataVersion = 2000;  // TCHK's DATA
constexpr uint32_t kChunkComponentsVersion = 2008;  // COMP of a record
constexpr uint32_t kWaterFlagVersion = 1001;        // WCNK
constexpr uint32_t kWaterFlagDataVersion = 1000;    // WCNK's DATA
constexpr uint32_t kGrassCellsVersion = 2002;       // GRAS
constexpr uint32_t kGrassCellsExistVersion = 1000;  // GRAS's EXST
// The folders of the terrain's other parts
constexpr uint32_t kGrassVersion = 2001;            // GMGR
constexpr uint32_t kGrassInfoVersion = 2002;        // GMGR's INFO
constexpr uint32_t kTextureVersion = 2002;          // TTEX
constexpr uint32_t kTextureDataVersion = 2001;      // TTEX's DATA
constexpr uint32_t kCompositeVersion = 2001;        // COMP of TTEX
constexpr uint32_t kPageSizesVersion = 1000;        // RCNG and its DATA
constexpr uint32_t kTilesVersion = 3001;            // RCTI
constexpr uint32_t kTilePartsVersion = 1000;        // HEAD, LAYR, MASK, USAG of RCTI
constexpr uint32_t kSplatsVersion = 2000;           // RCSP
constexpr uint32_t kSplatsHeadVersion = 2001;       // RCSP's HEAD
constexpr uint32_t kStripsVersion = 2001;           // RCST
constexpr uint32_t kStripsHeadVersion = 2001;       // RCST's HEAD
constexpr uint32_t kCellsExistVersion = 2000;       // EXST of RCSP and RCST
constexpr uint32_t kMaterialVersion = 2000;         // TMAT, MATS, GRID
constexpr uint32_t kDeformationMaskVersion = 1000;  // DMSK, PLAN
constexpr uint32_t kFogVersion = 1000;              // FOGC, FDAT
constexpr uint32_t kFogTerrainVersion = 2011;       // the only TERR version with FOGC

constexpr size_t kMaxNameLength = 259;
constexpr float kGridSpacing = 1.0f;
constexpr float kTexelsPerUnit = 32.0f;
constexpr uint32_t kPageSizeLists = 6;
// Bytes of the smallest chunk: a header without a name and an empty payload.
constexpr uint64_t kChunkHeaderBytes = 24;

[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("terrain: " + what);
}

std::string Position(uint32_t column, uint32_t row)
{
    return "(" + std::to_string(column) + ", " + std::to_string(row) + ")";
}

// Writing

void WriteInfo(fs::Chunky& writer, const TerrainData& terrain)
{
    writer.WriteDataChunk("INFO", kTerrainInfoVersion, fs::Chunky::kAnyReader);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    out.WriteUInt32(terrain.width);
    out.WriteUInt32(terrain.height);
    out.WriteFloat(kGridSpacing);
    out.WriteUInt32(0);  // reserved
    out.WriteFloat(terrain.playWidth);
    out.WriteFloat(terrain.playLength);
    out.WriteUInt32(terrain.chunksX);
    out.WriteUInt32(terrain.chunksZ);
    out.WriteString(terrain.water.normalMapName);
    out.WriteString(terrain.water.colourWindName);
    out.WriteFloat(terrain.water.value1);
    out.WriteFloat(terrain.water.windSpeedScale);
    out.WriteString(terrain.water.foamName);
    out.WriteBool(terrain.viewFlag);
    out.WriteBool(terrain.water.enabled);
    writer.PopChunk();
}

void WriteHeightManager(fs::Chunky& writer, const TerrainData& terrain)
{
    writer.WriteFolderChunk("HMAN", kHeightManagerVersion);
    WriteHeightField(writer, terrain.base);
    WriteWaterHeights(writer, terrain);
    writer.PopChunk();
}

void WriteChunkRecord(fs::Chunky& writer, const TerrainChunkRecord& record)
{
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunk("TCHK", kChunkRecordVersion);
    writer.WriteDataChunk("DATA", kChunkRecordDataVersion);
    out.WriteUInt32(record.column);
    out.WriteUInt32(record.row);
    writer.PopChunk();
    writer.WriteFolderChunk("COMP", kChunkComponentsVersion);
    writer.WriteFolderChunk("WCNK", kWaterFlagVersion);
    writer.WriteDataChunk("DATA", kWaterFlagDataVersion);
    out.WriteBool(record.hasWater);
    writer.PopChunk();
    writer.PopChunk();
    writer.WriteFolderChunk("GRAS", kGrassCellsVersion);
    writer.WriteDataChunk("EXST", kGrassCellsExistVersion);
    out.WriteBool(false);  // no grass cell grid
    writer.PopChunk();
    writer.PopChunk();
    writer.PopChunk();  // COMP
    writer.PopChunk();  // TCHK
}

void WriteChunkManager(fs::Chunky& writer, const TerrainData& terrain)
{
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunk("TCHM", kChunkManagerVersion);
    writer.WriteDataChunk("DATA", kChunkManagerVersion);
    out.WriteUInt32(terrain.chunksX);
    out.WriteUInt32(terrain.chunksZ);
    out.WriteUInt32(terrain.width);
    out.WriteUInt32(terrain.height);
    out.WriteFloat(kGridSpacing);
    writer.PopChunk();
    writer.WriteFolderChunk("CHNK", kChunkManagerVersion);
    for (uint32_t row = 0; row < terrain.chunksZ; ++row)
    {
        for (uint32_t column = 0; column < terrain.chunksX; ++column)
        {
            const TerrainChunkRecord* record = terrain.GetChunkRecord(column, row);
            writer.WriteDataChunk("EXST", kChunkManagerVersion);
            out.WriteBool(record != nullptr);
            writer.PopChunk();
            if (record != nullptr)
            {
                WriteChunkRecord(writer, *record);
            }
        }
    }
    writer.PopChunk();
    writer.PopChunk();
}

void WriteEmptyGrass(fs::Chunky& writer)
{
    writer.WriteFolderChunk("GMGR", kGrassVersion);
    writer.WriteDataChunk("INFO", kGrassInfoVersion);
    writer.GetAdapter().WriteBool(false);  // not enabled: nothing follows
    writer.PopChunk();
    writer.PopChunk();
}

// One byte per chunk, rows outer: no chunk has a cell list or uses a layer.
void WriteNoCells(fs::Chunky& writer, const TerrainData& terrain)
{
    const std::vector<uint8_t> none(static_cast<size_t>(terrain.chunksX) * terrain.chunksZ, 0);
    writer.GetAdapter().WriteBytes(none.data(), none.size());
}

// The ground texture with a compositor that has no page sizes, tile layers, splats or strips.
void WriteEmptyTexture(fs::Chunky& writer, const TerrainData& terrain)
{
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunk("TTEX", kTextureVersion);
    writer.WriteDataChunk("DATA", kTextureDataVersion);
    out.WriteUInt32(terrain.width);
    out.WriteUInt32(terrain.height);
    out.WriteFloat(kGridSpacing);
    out.WriteUInt32(terrain.chunksX);
    out.WriteUInt32(terrain.chunksZ);
    out.WriteFloat(kTexelsPerUnit);
    writer.PopChunk();

    writer.WriteFolderChunkName("COMP", kCompositeVersion, "RenderComposite");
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
    out.WriteUInt32(terrain.chunksX);
    out.WriteUInt32(terrain.chunksZ);
    WriteNoCells(writer, terrain);
    writer.PopChunk();
    writer.PopChunk();

    writer.WriteFolderChunk("RCSP", kSplatsVersion);
    writer.WriteDataChunk("HEAD", kSplatsHeadVersion);
    out.WriteUInt32(0);  // splats
    out.WriteUInt32(terrain.chunksX);
    out.WriteUInt32(terrain.chunksZ);
    out.WriteUInt32(1);  // next order
    writer.PopChunk();
    writer.WriteDataChunk("EXST", kCellsExistVersion);
    WriteNoCells(writer, terrain);
    writer.PopChunk();
    writer.PopChunk();

    writer.WriteFolderChunk("RCST", kStripsVersion);
    writer.WriteDataChunk("HEAD", kStripsHeadVersion);
    out.WriteUInt32(0);  // strips
    out.WriteUInt32(terrain.chunksX);
    out.WriteUInt32(terrain.chunksZ);
    out.WriteInt32(1);  // next strip id
    writer.PopChunk();
    writer.WriteDataChunk("EXST", kCellsExistVersion);
    WriteNoCells(writer, terrain);
    writer.PopChunk();
    writer.PopChunk();

    writer.PopChunk();  // COMP
    writer.PopChunk();  // TTEX
}

void WriteEmptyMaterial(fs::Chunky& writer)
{
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunk("TMAT", kMaterialVersion);
    writer.WriteDataChunk("MATS", kMaterialVersion);
    out.WriteUInt32(0);  // names
    writer.PopChunk();
    writer.WriteDataChunk("GRID", kMaterialVersion);
    out.WriteUInt32(0);  // width
    out.WriteUInt32(0);  // height
    writer.PopChunk();
    writer.PopChunk();
}

void WriteDeformationMask(fs::Chunky& writer, const DeformationMask& mask)
{
    writer.WriteFolderChunk("DMSK", kDeformationMaskVersion);
    writer.WriteDataChunk("PLAN", kDeformationMaskVersion, fs::Chunky::kAnyReader);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    out.WriteUInt32(mask.width);
    out.WriteUInt32(mask.rows);
    out.WriteArray(mask.words.data(), mask.words.size());
    writer.PopChunk();
    writer.PopChunk();
}

// Reading

void ReadInfo(fs::Chunky& reader, TerrainData& terrain)
{
    fs::Chunky::ChunkHeader next;
    if (!reader.PeekNextChunk(next))
    {
        Refuse("no INFO chunk");
    }
    // Any version: older ones lack the last fields, newer ones' further fields are passed over.
    const uint32_t version = reader.ReadDataChunk("INFO", next.GetVersion()).GetVersion();
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    terrain.width = in.ReadUInt32();
    terrain.height = in.ReadUInt32();
    in.ReadFloat();   // the grid spacing is 1
    in.ReadUInt32();  // reserved
    terrain.playWidth = in.ReadFloat();
    terrain.playLength = in.ReadFloat();
    terrain.chunksX = in.ReadUInt32();
    terrain.chunksZ = in.ReadUInt32();
    in.ReadString(terrain.water.normalMapName, kMaxNameLength);
    in.ReadString(terrain.water.colourWindName, kMaxNameLength);
    terrain.water.value1 = in.ReadFloat();
    terrain.water.windSpeedScale = in.ReadFloat();
    in.ReadString(terrain.water.foamName, kMaxNameLength);
    if (version >= 2007)
    {
        terrain.viewFlag = in.ReadBool();
    }
    if (version >= 2008)
    {
        terrain.water.enabled = in.ReadBool();
    }
    reader.PopChunk();

    if (!HeightFieldData::IsValidSize(terrain.width, terrain.height))
    {
        Refuse("grid of " + std::to_string(terrain.width) + " x " + std::to_string(terrain.height) +
               " samples");
    }
    if (terrain.chunksX == 0 || terrain.chunksZ == 0)
    {
        terrain.chunksX = TerrainData::DefaultChunkCount(terrain.width);
        terrain.chunksZ = TerrainData::DefaultChunkCount(terrain.height);
    }
    // A chunk spans at least one cell of the grid.
    if (terrain.chunksX > terrain.width - 1 || terrain.chunksZ > terrain.height - 1)
    {
        Refuse(std::to_string(terrain.chunksX) + " x " + std::to_string(terrain.chunksZ) +
               " chunks over a grid of " + std::to_string(terrain.width) + " x " +
               std::to_string(terrain.height) + " samples");
    }
}

void ReadHeightManager(fs::Chunky& reader, TerrainData& terrain, bool loadWater)
{
    ReadTerrainFolder(reader, "HMAN", kHeightManagerVersion);
    terrain.base = ReadHeightField(reader);
    if (terrain.base.width != terrain.width || terrain.base.height != terrain.height)
    {
        Refuse("base heights of " + std::to_string(terrain.base.width) + " x " +
               std::to_string(terrain.base.height) + " samples on a grid of " +
               std::to_string(terrain.width) + " x " + std::to_string(terrain.height));
    }
    if (loadWater)
    {
        ReadWaterHeights(reader, terrain);
    }
    else
    {
        fs::Chunky::ChunkHeader next;
        if (reader.PeekNextChunk(next) && next.GetId() == fs::ChunkId("H2OH"))
        {
            reader.SkipNextChunk();
        }
    }
    reader.PopChunk();
}

// The water flag and the grass cells of a chunk record.
void ReadChunkComponents(fs::Chunky& reader, TerrainData& terrain, TerrainChunkRecord& record,
                         bool loadWater)
{
    ReadTerrainFolder(reader, "COMP", kChunkComponentsVersion);
    fs::Chunky::ChunkHeader next;
    if (reader.PeekNextChunk(next) && next.GetId() == fs::ChunkId("WCNK"))
    {
        const uint32_t version = ReadTerrainFolder(reader, "WCNK", kWaterFlagVersion).GetVersion();
        ReadTerrainData(reader, "DATA", kWaterFlagDataVersion);
        record.hasWater = reader.GetAdapter().ReadBool();
        reader.PopChunk();
        // Older files keep the chunk's water heights here.
        if (version < kWaterFlagVersion && record.hasWater && loadWater)
        {
            HeightFieldData field = ReadHeightField(reader);
            const uint32_t chunkEdge = terrain.GetChunkSamples() + 1;
            if (field.width > chunkEdge || field.height > chunkEdge)
            {
                Refuse("water chunk " + Position(record.column, record.row) + " of " +
                       std::to_string(field.width) + " x " + std::to_string(field.height) +
                       " samples");
            }
            terrain.hasWaterHeights = true;
            terrain.waterChunks.insert_or_assign({record.row, record.column}, std::move(field));
        }
        reader.PopChunk();
    }
    // The grass cells wait for the grass: passed over whole.
    if (reader.PeekNextChunk(next) && next.GetId() == fs::ChunkId("GRAS"))
    {
        ReadTerrainFolder(reader, "GRAS", kGrassCellsVersion);
        reader.PopChunk();
    }
    reader.PopChunk();
}

void ReadChunkManager(fs::Chunky& reader, TerrainData& terrain, bool loadWater)
{
    ReadTerrainFolder(reader, "TCHM", kChunkManagerVersion);
    ReadTerrainData(reader, "DATA", kChunkManagerVersion);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    const uint32_t columns = in.ReadUInt32();
    const uint32_t rows = in.ReadUInt32();
    reader.PopChunk();  // the grid's values that follow are those of INFO

    const fs::Chunky::ChunkHeader chunks = ReadTerrainFolder(reader, "CHNK", kChunkManagerVersion);
    // Every position holds at least an EXST chunk of one byte.
    if (uint64_t{columns} * rows > chunks.GetSize() / (kChunkHeaderBytes + 1))
    {
        Refuse(std::to_string(columns) + " x " + std::to_string(rows) + " chunk records in " +
               std::to_string(chunks.GetSize()) + " bytes");
    }
    terrain.chunkRecords.clear();
    for (uint32_t row = 0; row < rows; ++row)
    {
        for (uint32_t column = 0; column < columns; ++column)
        {
            ReadTerrainData(reader, "EXST", kChunkManagerVersion);
            const bool exists = in.ReadUInt8() == 1;
            reader.PopChunk();
            fs::Chunky::ChunkHeader next;
            if (!exists || !reader.PeekNextChunk(next) || next.GetId() != fs::ChunkId("TCHK"))
            {
                continue;
            }
            ReadTerrainFolder(reader, "TCHK", kChunkRecordVersion);
            ReadTerrainData(reader, "DATA", kChunkRecordDataVersion);
            TerrainChunkRecord record;
            record.column = in.ReadUInt32();
            record.row = in.ReadUInt32();
            reader.PopChunk();
            if (column >= terrain.chunksX || row >= terrain.chunksZ)
            {
                Refuse("chunk record " + Position(column, row) + " outside the chunk grid");
            }
            if (record.column != column || record.row != row)
            {
                Refuse("chunk record at " + Position(column, row) + " names " +
                       Position(record.column, record.row));
            }
            ReadChunkComponents(reader, terrain, record, loadWater);
            reader.PopChunk();
            terrain.chunkRecords.push_back(record);
        }
    }
    reader.PopChunk();
    reader.PopChunk();
}

void ReadDeformationMask(fs::Chunky& reader, DeformationMask& mask)
{
    ReadTerrainFolder(reader, "DMSK", kDeformationMaskVersion);
    const fs::Chunky::ChunkHeader plan = ReadTerrainData(reader, "PLAN", kDeformationMaskVersion);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    const uint32_t width = in.ReadUInt32();
    const uint32_t rows = in.ReadUInt32();
    const uint64_t words = (uint64_t{width} + 31) / 32 * rows;
    if (words > (plan.GetSize() - 8) / 4)
    {
        Refuse("deformation mask of " + std::to_string(width) + " x " + std::to_string(rows) +
               " bits in " + std::to_string(plan.GetSize()) + " bytes");
    }
    mask.width = width;
    mask.rows = rows;
    mask.words.resize(static_cast<size_t>(words));
    in.ReadArray(mask.words.data(), mask.words.size());
    reader.PopChunk();
    reader.PopChunk();
}

// A folder of a part this build does not keep: its version is checked, its contents skipped.
void SkipPart(fs::Chunky& reader, fs::ChunkId id, uint32_t newest)
{
    ReadTerrainFolder(reader, id, newest);
    reader.PopChunk();
}
}  // namespace

void SaveTerrain(fs::Chunky& writer, const TerrainData& terrain)
{
    PerfBlock timer("");
    dbTracef("Saving Terrain....");
    writer.WriteFolderChunkName("TERR", kTerrainVersion, "Terrain");
    WriteInfo(writer, terrain);

    timer.Start();
    WriteHeightManager(writer, terrain);
    timer.Stop();
    dbTracef("    HeightManager::Save took %f seconds", timer.GetSeconds());
    timer.Start();
    WriteChunkManager(writer, terrain);
    timer.Stop();
    dbTracef("    TChunkManagerIO::Save took %f seconds", timer.GetSeconds());
    timer.Start();
    WriteEmptyGrass(writer);
    timer.Stop();
    dbTracef("    GrassManager::Save took %f seconds", timer.GetSeconds());
    timer.Start();
    WriteEmptyTexture(writer, terrain);
    timer.Stop();
    dbTracef("    TerrainTextureLoad::Save took %f seconds", timer.GetSeconds());
    timer.Start();
    WriteEmptyMaterial(writer);
    timer.Stop();
    dbTracef("    TerrainMaterial::Save took %f seconds", timer.GetSeconds());
    timer.Start();
    WriteDeformationMask(writer, terrain.deformationMask);
    timer.Stop();
    dbTracef("    DeformationMask::Save took %f seconds", timer.GetSeconds());

    writer.PopChunk();
}

std::unique_ptr<TerrainData> LoadTerrain(fs::Chunky& reader, bool loadWater)
{
    fs::Chunky::ChunkHeader header;
    if (!reader.FindNextChunk("TERR", &header))
    {
        return nullptr;
    }
    return ReadTerrain(reader, header.GetVersion(), loadWater);
}

std::unique_ptr<TerrainData> ReadTerrain(fs::Chunky& reader, uint32_t version, bool loadWater)
{
    if (version > kTerrainVersion)
    {
        Refuse("TERR of unknown version " + std::to_string(version));
    }
    reader.ReadFolderChunk("TERR", version);
    auto terrain = std::make_unique<TerrainData>();
    ReadInfo(reader, *terrain);
    ReadHeightManager(reader, *terrain, loadWater);
    ReadChunkManager(reader, *terrain, loadWater);
    SkipPart(reader, "GMGR", kGrassVersion);
    SkipPart(reader, "TTEX", kTextureVersion);
    SkipPart(reader, "TMAT", kMaterialVersion);
    if (version >= 2007)
    {
        ReadDeformationMask(reader, terrain->deformationMask);
    }
    if (version == kFogTerrainVersion)
    {
        ReadTerrainFolder(reader, "FOGC", kFogVersion);
        ReadTerrainData(reader, "FDAT", kFogVersion);
        terrain->fogLayerBaseHeight = reader.GetAdapter().ReadFloat();
        reader.PopChunk();
        reader.PopChunk();
    }
    reader.PopChunk();
    return terrain;
}
}  // namespace Dirt
