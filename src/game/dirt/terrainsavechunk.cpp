/*
 * Writes a terrain as one TERR folder chunk and builds a terrain back from such a folder. Saving
 * and loading walk the same fixed order: INFO, heights, chunk records, grass manager, ground
 * texture, material, deformation mask. The parts are found by position, so a step added or moved
 * on one side needs the same change on the other. Loading fills a TerrainCore as it goes, and
 * later parts lean on earlier ones: the layout from INFO sizes the grid, and the chunk records may
 * add water to the heights already read. Older files are handled by version tests, and data that
 * does not fit the grid ends the load with an exception.
 */
#include "game/dirt/terrainsavechunk.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/util/perfblock.h"
#include "game/dirt/deformation.h"
#include "game/dirt/grasssave.h"
#include "game/dirt/heightfieldio.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/tchunkmanager.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/dirt/terrainmaterial.h"
#include "game/dirt/terraintextureload.h"
#include "game/dirt/waterreflectiontexturemanager.h"

namespace Dirt
{
namespace
{
// The chunk manager and its records
constexpr uint32_t kChunkManagerVersion = 2000;     // TCHM, its DATA, CHNK, EXST
constexpr uint32_t kChunkRecordVersion = 2001;      // TCHK
constexpr uint32_t kChunkRecordDataVersion = 2000;  // TCHK's DATA
constexpr uint32_t kChunkComponentsVersion = 2008;  // COMP of a record
// Also the threshold in ReadChunkComponents: a WCNK below this version is taken to carry water
// heights after its flag. Raising the number alone would make files of version 1001, which hold
// only the flag, be read as if a height field followed.
constexpr uint32_t kWaterFlagVersion = 1001;        // WCNK
constexpr uint32_t kWaterFlagDataVersion = 1000;    // WCNK's DATA
// The folders of the terrain's other parts
constexpr uint32_t kDeformationMaskVersion = 1000;  // DMSK, PLAN
constexpr uint32_t kFogVersion = 1000;              // FOGC, FDAT
constexpr uint32_t kFogTerrainVersion = 2011;       // the only TERR version with FOGC

constexpr size_t kMaxNameLength = 259;
// Written to both INFO and TCHM but ignored on load, so a different value here would change the
// files and not the terrain read from them.
constexpr float kGridSpacing = 1.0f;
// Bytes of the smallest chunk: a header without a name and an empty payload.
constexpr uint64_t kChunkHeaderBytes = 24;

// Throws the same exception type as Check, so a caller handles a failed load and a failed save
// alike. Objects held by unique_ptr during the load are released as the stack unwinds, and no
// half-read terrain reaches the caller.
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("terrain: " + what);
}

std::string Position(uint32_t column, uint32_t row)
{
    return "(" + std::to_string(column) + ", " + std::to_string(row) + ")";
}

// Writing

// A part that could not be written fails the whole save: the caller keeps its old file.
void Check(bool written, const char* part)
{
    if (!written)
    {
        throw fs::Chunky::Exception(std::string("terrain: the ") + part + " could not be written");
    }
}

// The field order is the format: ReadInfo reads the values back one by one with no names or tags.
// A new field belongs at the end, behind a higher version, as the view flag and the water switch
// are, since older readers stop before it and ReadInfo tests the version for it.
void WriteInfo(fs::Chunky& writer, const Terrain& terrain)
{
    const TerrainCore& core = terrain.GetCore();
    const TerrainWaterSettings& water = core.waterReflection->GetSettings();
    writer.WriteDataChunk("INFO", kTerrainInfoVersion, fs::Chunky::kAnyReader);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    out.WriteUInt32(core.grid.width);
    out.WriteUInt32(core.grid.height);
    out.WriteFloat(kGridSpacing);
    out.WriteUInt32(0);  // reserved
    out.WriteFloat(core.playWidth);
    out.WriteFloat(core.playLength);
    out.WriteUInt32(core.grid.chunksX);
    out.WriteUInt32(core.grid.chunksZ);
    out.WriteString(water.normalMapName);
    out.WriteString(water.colourWindName);
    out.WriteFloat(water.value1);
    out.WriteFloat(water.windSpeedScale);
    out.WriteString(water.foamName);
    out.WriteBool(terrain.GetViewFlag());
    out.WriteBool(water.enabled);
    writer.PopChunk();
}

// The grass chunks from the drawing's grass manager while it runs, else as they were read.
struct GrassSave
{
    // Neither pointer is owned; both need to stay valid only while SaveTerrain runs. The writer
    // wins when both are set, because the drawing's grass manager may differ from the chunks that
    // were read.
    const GrassChunkWriter* writer = nullptr;
    const GrassChunks* carried = nullptr;

    // Picks its source by the same tests as WriteCells, so the manager record and the cells of one
    // save come from the same place. With neither source a default record is still written, as the
    // loader expects a grass manager at this point in the file.
    void WriteManager(fs::Chunky& out) const
    {
        if (writer != nullptr)
        {
            writer->WriteManager(out);
        }
        else if (carried != nullptr)
        {
            carried->SaveManager(out);
        }
        else
        {
            WriteGrassManagerRecord(out, GrassManagerRecord{});
        }
    }
    void WriteCells(fs::Chunky& out, uint32_t column, uint32_t row) const
    {
        if (writer != nullptr)
        {
            writer->WriteCells(out, column, row);
        }
        else if (carried != nullptr)
        {
            carried->SaveCells(out, column, row);
        }
        else
        {
            WriteGrassCells(out, nullptr);
        }
    }
};

// Nests DATA and COMP inside TCHK, with WCNK and the grass cells inside COMP. Each PopChunk closes
// the innermost open chunk, so the pops have to mirror the opens exactly.
void WriteChunkRecord(fs::Chunky& writer, const TerrainChunkRecord& record, const GrassSave& grass)
{
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunk("TCHK", kChunkRecordVersion);
    writer.WriteDataChunk("DATA", kChunkRecordDataVersion);
    // The position repeats what the record's place in CHNK already tells; ReadChunkManager
    // compares the two and refuses a file where they differ.
    out.WriteUInt32(record.column);
    out.WriteUInt32(record.row);
    writer.PopChunk();
    writer.WriteFolderChunk("COMP", kChunkComponentsVersion);
    writer.WriteFolderChunk("WCNK", kWaterFlagVersion);
    writer.WriteDataChunk("DATA", kWaterFlagDataVersion);
    out.WriteBool(record.hasWater);
    writer.PopChunk();
    writer.PopChunk();
    // Comes after WCNK is closed and while COMP is still open, because ReadChunkComponents looks
    // for the grass cells there, and only after the water flag.
    grass.WriteCells(writer, record.column, record.row);
    writer.PopChunk();  // COMP
    writer.PopChunk();  // TCHK
}

// Writes an EXST flag for every grid position, row by row, and a TCHK only where a record exists.
// On a 2 x 2 grid with a single record at column 1, row 0, CHNK holds EXST false, EXST true, TCHK,
// EXST false, EXST false. A null chunk manager gives a full set of false flags.
void WriteChunkManager(fs::Chunky& writer, const TerrainGrid& grid, const TChunkManager* chunks,
                       const GrassSave& grass)
{
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunk("TCHM", kChunkManagerVersion);
    writer.WriteDataChunk("DATA", kChunkManagerVersion);
    out.WriteUInt32(grid.chunksX);
    out.WriteUInt32(grid.chunksZ);
    out.WriteUInt32(grid.width);
    out.WriteUInt32(grid.height);
    out.WriteFloat(kGridSpacing);
    writer.PopChunk();
    writer.WriteFolderChunk("CHNK", kChunkManagerVersion);
    for (uint32_t row = 0; row < grid.chunksZ; ++row)
    {
        for (uint32_t column = 0; column < grid.chunksX; ++column)
        {
            const TerrainChunkRecord* record =
                chunks != nullptr ? chunks->GetChunkRecord(column, row) : nullptr;
            writer.WriteDataChunk("EXST", kChunkManagerVersion);
            out.WriteBool(record != nullptr);
            writer.PopChunk();
            if (record != nullptr)
            {
                WriteChunkRecord(writer, *record, grass);
            }
        }
    }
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
    // The word count is not stored. ReadDeformationMask derives it from the width and rows, so
    // words must hold exactly the width divided by 32, rounded up, times the rows.
    out.WriteArray(mask.words.data(), mask.words.size());
    writer.PopChunk();
    writer.PopChunk();
}

// Reading

// INFO's fields into a record's, the chunk counts made when none are stored; refuses a grid
// or a chunk division the terrain cannot have.
TerrainData ReadInfo(fs::Chunky& reader)
{
    fs::Chunky::ChunkHeader next;
    if (!reader.PeekNextChunk(next))
    {
        Refuse("no INFO chunk");
    }
    // Any version: older ones lack the last fields, newer ones' further fields are passed over.
    const uint32_t version = reader.ReadDataChunk("INFO", next.GetVersion()).GetVersion();
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    TerrainData info;
    info.width = in.ReadUInt32();
    info.height = in.ReadUInt32();
    in.ReadFloat();   // the grid spacing is 1
    in.ReadUInt32();  // reserved
    info.playWidth = in.ReadFloat();
    info.playLength = in.ReadFloat();
    info.chunksX = in.ReadUInt32();
    info.chunksZ = in.ReadUInt32();
    in.ReadString(info.water.normalMapName, kMaxNameLength);
    in.ReadString(info.water.colourWindName, kMaxNameLength);
    info.water.value1 = in.ReadFloat();
    info.water.windSpeedScale = in.ReadFloat();
    in.ReadString(info.water.foamName, kMaxNameLength);
    // The version here is that of INFO, not of TERR. Version 2006 has neither field, 2007 has the
    // view flag only and 2008 has both; a field that is absent keeps its TerrainData default.
    if (version >= 2007)
    {
        info.viewFlag = in.ReadBool();
    }
    if (version >= 2008)
    {
        info.water.enabled = in.ReadBool();
    }
    reader.PopChunk();

    const std::string grid =
        std::to_string(info.width) + " x " + std::to_string(info.height) + " samples";
    // Has to precede the chunk tests below, which take width - 1 and height - 1: in unsigned
    // arithmetic a size of 0 would wrap to a huge number and let any chunk count pass.
    if (!HeightFieldData::IsValidSize(info.width, info.height))
    {
        Refuse("grid of " + grid);
    }
    // One missing count replaces both: a stored 8 x 0 is dropped entirely in favour of the
    // defaults for the grid's size.
    if (info.chunksX == 0 || info.chunksZ == 0)
    {
        info.chunksX = TerrainData::DefaultChunkCount(info.width);
        info.chunksZ = TerrainData::DefaultChunkCount(info.height);
    }
    const std::string chunks =
        std::to_string(info.chunksX) + " x " + std::to_string(info.chunksZ) + " chunks";
    // A chunk spans at least one cell of the grid.
    if (info.chunksX > info.width - 1 || info.chunksZ > info.height - 1)
    {
        Refuse(chunks + " over a grid of " + grid);
    }
    // Cells per chunk plus one, because a run of cells has a sample at both ends. A grid 257
    // samples wide in 4 chunks gives 256 / 4 + 1 = 65 samples along a chunk's side.
    const uint32_t samplesX = (info.width - 1) / info.chunksX + 1;
    const uint32_t samplesZ = (info.height - 1) / info.chunksZ + 1;
    if (samplesX > kMaxChunkSamples || samplesZ > kMaxChunkSamples)
    {
        Refuse(chunks + " over a grid of " + grid + ": more than " +
               std::to_string(kMaxChunkSamples) + " samples along a chunk's side");
    }
    return info;
}

// The records of TCHM; water heights that older files keep in a record's WCNK go to `water`.
void ReadChunkComponents(fs::Chunky& reader, const TerrainGrid& grid, TerrainChunkRecord& record,
                         bool loadWater, std::unique_ptr<WaterHeights>& water, GrassChunks& grass)
{
    ReadTerrainFolder(reader, "COMP", kChunkComponentsVersion);
    fs::Chunky::ChunkHeader next;
    // Both WCNK and GRAS are optional, so each is peeked at before it is entered. Without a WCNK
    // the record keeps its default water flag.
    if (reader.PeekNextChunk(next) && next.GetId() == fs::ChunkId("WCNK"))
    {
        const uint32_t version = ReadTerrainFolder(reader, "WCNK", kWaterFlagVersion).GetVersion();
        ReadTerrainData(reader, "DATA", kWaterFlagDataVersion);
        record.hasWater = reader.GetAdapter().ReadBool();
        reader.PopChunk();
        // With loadWater false the flag read above still stands, and only the heights are left
        // unread; popping WCNK passes over them.
        if (version < kWaterFlagVersion && record.hasWater && loadWater)
        {
            HeightFieldData field = ReadHeightField(reader);
            // A field smaller than a chunk is accepted; only one that exceeds the chunk's samples
            // on either side is refused.
            if (field.width > grid.chunkSamples || field.height > grid.chunkSamples)
            {
                Refuse("water chunk " + Position(record.column, record.row) + " of " +
                       std::to_string(field.width) + " x " + std::to_string(field.height) +
                       " samples");
            }
            // Made at the first old water chunk, so a null pointer after the loop in
            // ReadChunkManager means that no record carried heights.
            if (water == nullptr)
            {
                water = std::make_unique<WaterHeights>(&grid);
            }
            water->SetWaterChunk(static_cast<int32_t>(record.column),
                                 static_cast<int32_t>(record.row),
                                 std::make_unique<HeightFieldData>(std::move(field)));
        }
        reader.PopChunk();
    }
    // The grass cells are kept as read: the drawing's grass manager reads them.
    if (reader.PeekNextChunk(next) && next.GetId() == fs::ChunkId("GRAS"))
    {
        grass.LoadCells(reader, record.column, record.row);
    }
    reader.PopChunk();
}

// Needs core.grid laid out, core.heightManager read and core.grassChunks present, as it uses all
// three. Returns the records and, for older files, changes the height manager as a side effect.
std::unique_ptr<TChunkManager> ReadChunkManager(fs::Chunky& reader, TerrainCore& core,
                                                bool loadWater)
{
    const TerrainGrid& grid = core.grid;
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
    // Sized by the grid of INFO, while the loops below run over the counts stored in TCHM.
    // Positions beyond the stored counts simply have no record.
    auto manager = std::make_unique<TChunkManager>(grid.chunksX, grid.chunksZ);
    std::unique_ptr<WaterHeights> oldWater;
    for (uint32_t row = 0; row < rows; ++row)
    {
        for (uint32_t column = 0; column < columns; ++column)
        {
            ReadTerrainData(reader, "EXST", kChunkManagerVersion);
            const bool exists = in.ReadUInt8() == 1;
            reader.PopChunk();
            fs::Chunky::ChunkHeader next;
            // Only a byte of exactly 1 counts as present. A position flagged present but not
            // followed by TCHK is also treated as empty, and the chunk peeked at is left for the
            // next step to read.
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
            // Tested only for positions that hold a record, so stored counts larger than the grid
            // are tolerated as long as the extra positions are empty.
            if (column >= grid.chunksX || row >= grid.chunksZ)
            {
                Refuse("chunk record " + Position(column, row) + " outside the chunk grid");
            }
            if (record.column != column || record.row != row)
            {
                Refuse("chunk record at " + Position(column, row) + " names " +
                       Position(record.column, record.row));
            }
            ReadChunkComponents(reader, grid, record, loadWater, oldWater, *core.grassChunks);
            reader.PopChunk();
            // Stored only after ReadChunkComponents has set the water flag in the local record.
            manager->SetChunkRecord(column, row, record);
        }
    }
    reader.PopChunk();
    reader.PopChunk();
    if (oldWater != nullptr)
    {
        // The water heights of an older file join the heights read before them.
        HeightManager& heights = *core.heightManager;
        // Attach takes both parts as owning pointers, so the current base heights are copied and
        // handed back together with the new water.
        heights.Attach(std::make_unique<HeightFieldData>(*heights.GetBaseData()),
                       std::move(oldWater));
    }
    return manager;
}

std::unique_ptr<DeformationMask> ReadDeformationMask(fs::Chunky& reader)
{
    ReadTerrainFolder(reader, "DMSK", kDeformationMaskVersion);
    const fs::Chunky::ChunkHeader plan = ReadTerrainData(reader, "PLAN", kDeformationMaskVersion);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    auto mask = std::make_unique<DeformationMask>();
    mask->width = in.ReadUInt32();
    mask->rows = in.ReadUInt32();
    // Each row starts on a fresh 32-bit word: a mask 33 bits wide and 10 rows high takes (33 + 31)
    // / 32 = 2 words a row, 20 in all. In 64 bits even the largest width and row count stay below
    // 2^59, so the product cannot wrap.
    const uint64_t words = (uint64_t{mask->width} + 31) / 32 * mask->rows;
    // Comes before the resize, so that a damaged size is refused instead of causing an enormous
    // allocation.
    if (words > reader.GetStream().Remaining() / 4)
    {
        Refuse("deformation mask of " + std::to_string(mask->width) + " x " +
               std::to_string(mask->rows) + " bits in " + std::to_string(plan.GetSize()) +
               " bytes");
    }
    mask->words.resize(static_cast<size_t>(words));
    in.ReadArray(mask->words.data(), mask->words.size());
    reader.PopChunk();
    reader.PopChunk();
    return mask;
}

}  // namespace

// The render state, the chunk manager and the carried grass chunks may be null, each with a
// fallback. The water reflection, heights, ground texture, material and deformation mask are used
// directly and must exist.
void SaveTerrain(fs::Chunky& writer, const Terrain& terrain, const HeightFieldData* baseHeights)
{
    const TerrainCore& core = terrain.GetCore();
    const TerrainRenderStateInterface* drawing = terrain.GetRenderState();
    const GrassSave grass{drawing != nullptr ? drawing->GetGrassWriter() : nullptr,
                          core.grassChunks.get()};
    PerfBlock timer("");
    dbTracef("Saving Terrain....");
    writer.WriteFolderChunkName("TERR", kTerrainVersion, "Terrain");
    WriteInfo(writer, terrain);

    timer.Start();
    // WriteHeightManager reports failure by its return value, which Check turns into an exception,
    // so none of the later parts are written after a failure here.
    Check(WriteHeightManager(writer, *core.heightManager, baseHeights, core.levelSource),
          "heights");
    timer.Stop();
    dbTracef("    HeightManager::Save took %f seconds", timer.GetSeconds());
    timer.Start();
    WriteChunkManager(writer, core.grid, core.chunkManager.get(), grass);
    timer.Stop();
    dbTracef("    TChunkManagerIO::Save took %f seconds", timer.GetSeconds());
    timer.Start();
    grass.WriteManager(writer);
    timer.Stop();
    dbTracef("    GrassManager::Save took %f seconds", timer.GetSeconds());
    timer.Start();
    core.terrainTexture->Save(writer);
    timer.Stop();
    dbTracef("    TerrainTextureLoad::Save took %f seconds", timer.GetSeconds());
    timer.Start();
    core.material->Save(writer);
    timer.Stop();
    dbTracef("    TerrainMaterial::Save took %f seconds", timer.GetSeconds());
    timer.Start();
    WriteDeformationMask(writer, *core.deformationMask);
    timer.Stop();
    dbTracef("    DeformationMask::Save took %f seconds", timer.GetSeconds());

    writer.PopChunk();
}

// Returns null only when no TERR chunk is found; a TERR that cannot be accepted raises an
// exception instead. FindNextChunk merely locates the folder, and ReadTerrain enters it.
std::unique_ptr<Terrain> LoadTerrain(fs::Chunky& reader, float* fogLayerBaseHeight, bool loadWater)
{
    fs::Chunky::ChunkHeader header;
    if (!reader.FindNextChunk("TERR", &header))
    {
        return nullptr;
    }
    std::unique_ptr<Terrain> terrain =
        ReadTerrain(reader, header.GetVersion(), fogLayerBaseHeight, loadWater);
    // ReadTerrain leaves this step to its caller, so code that calls ReadTerrain directly has to
    // finish the load itself.
    terrain->FinishLoad();
    return terrain;
}

std::unique_ptr<Terrain> ReadTerrain(fs::Chunky& reader, uint32_t version,
                                     float* fogLayerBaseHeight, bool loadWater)
{
    // Stricter than INFO, where newer versions are accepted: a newer TERR may hold other parts or
    // another order, which reading by position cannot cope with.
    if (version > kTerrainVersion)
    {
        Refuse("TERR of unknown version " + std::to_string(version));
    }
    reader.ReadFolderChunk("TERR", version);
    auto terrain = std::make_unique<Terrain>();
    TerrainCore& core = terrain->GetCore();
    if (!terrain->InitLayout(ReadInfo(reader)))
    {
        Refuse("a grid that cannot be built");
    }
    core.heightManager = ReadHeightManager(reader, &core.grid, &core.chunkHeightBounds, loadWater);
    // Must follow the heights, since old water chunks are merged into core.heightManager, and
    // precede the ground texture, whose loader is given the chunk manager.
    core.chunkManager = ReadChunkManager(reader, core, loadWater);
    core.grassChunks->LoadManager(reader);
    core.terrainTexture = TerrainTextureLoad::Load(reader, core.chunkManager.get(), &core.grid,
                                                   core.heightManager.get());
    core.material = TerrainMaterial::Load(reader, core.playWidth, core.playLength);
    if (version >= 2007)
    {
        core.deformationMask = ReadDeformationMask(reader);
    }
    // Files from 2009 on are marked as having this done already. A 2008 file has a deformation
    // mask but leaves the flag false.
    core.lodPropagated = version >= 2009;
    if (version == kFogTerrainVersion)
    {
        ReadTerrainFolder(reader, "FOGC", kFogVersion);
        ReadTerrainData(reader, "FDAT", kFogVersion);
        const float fog = reader.GetAdapter().ReadFloat();
        // The output is written for TERR version 2011 alone. For any other version the caller's
        // value stays as it was, so it should be initialised before the call.
        if (fogLayerBaseHeight != nullptr)
        {
            *fogLayerBaseHeight = fog;
        }
        reader.PopChunk();
        reader.PopChunk();
    }
    reader.PopChunk();
    return terrain;
}

}  // namespace Dirt
