/*
 * Moves the terrain's height fields and water grid between memory and nested chunks. Each writer
 * opens a chunk, fills it and pops it again, and the matching reader takes the same steps in the
 * same order, so a change to one side has to be made on the other too. Samples go out as a small
 * header of sizes followed by a compressed body; on the way back the sizes are checked against the
 * enclosing field before the body is expanded. Readers report bad data by throwing, while writers
 * return false and leave their chunks open. The water functions reuse the height field functions
 * for each chunk that has water.
 */
#include "game/dirt/heightfieldio.h"

#include <string>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/compressor.h"
#include "engine/filesystem/expander.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/terraingrid.h"

namespace Dirt
{
namespace
{
constexpr size_t kCompressStep = 4096;

// Never returns, so callers can use the checked values straight after their test. The exception
// leaves the reader inside whatever chunks were open at that point.
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("terrain: " + what);
}

std::string Size(uint32_t width, uint32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Only newer versions are refused. An older one passes, so a reader whose layout depends on the
// version must look at the returned header, as ReadWaterHeights does.
void CheckNewest(const fs::Chunky::ChunkHeader& header, uint32_t newest)
{
    if (header.GetVersion() > newest)
    {
        Refuse("chunk " + header.GetId().ToString() + " of unknown version " +
               std::to_string(header.GetVersion()));
    }
}

// HEAD and VALS of an HVAL or LVAL folder: `unitSize` bytes per sample.
bool WriteValues(fs::Chunky& writer, fs::ChunkId id, uint32_t width, uint32_t height,
                 const std::vector<uint8_t>& bytes)
{
    writer.WriteFolderChunk(id, kValuesVersion);
    writer.WriteDataChunk("HEAD", kValuesVersion);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    out.WriteUInt32(width);
    out.WriteUInt32(height);
    // The count comes from the vector and is not compared with the sample counts here. The caller
    // has to pass exactly width x height x sample size bytes, or ReadValues will refuse the
    // result.
    out.WriteUInt32(static_cast<uint32_t>(bytes.size()));
    writer.PopChunk();
    writer.WriteDataChunk("VALS", kValuesVersion);
    if (!CompressValues(writer, bytes.data(), bytes.size()))
    {
        // VALS and its folder are still open here, so nothing more can be written sensibly after a
        // false.
        return false;
    }
    writer.PopChunk();
    writer.PopChunk();
    return true;
}

// Enters the folder, checks HEAD against the size the caller already accepted, then expands VALS.
// On return both levels are popped and the vector holds exactly width x height x `unitSize` bytes.
std::vector<uint8_t> ReadValues(fs::Chunky& reader, fs::ChunkId id, uint32_t width, uint32_t height,
                                uint32_t unitSize)
{
    ReadTerrainFolder(reader, id, kValuesVersion);
    ReadTerrainData(reader, "HEAD", kValuesVersion);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    const uint32_t storedWidth = in.ReadUInt32();
    const uint32_t storedHeight = in.ReadUInt32();
    const uint32_t byteCount = in.ReadUInt32();
    reader.PopChunk();
    // The product is taken in 64 bits: 32768 x 32768 samples of 4 bytes make 2^32, which would
    // wrap to 0 in 32 bits and agree with a stored count of 0.
    const uint64_t expected = uint64_t{width} * height * unitSize;
    // For a 5 x 5 field this accepts only 100 bytes of heights and 25 of levels. It comes before
    // the expansion, so `byteCount` is known to fit the field when it is used as the output size.
    if (storedWidth != width || storedHeight != height || byteCount != expected)
    {
        Refuse(id.ToString() + " of " + Size(storedWidth, storedHeight) + " samples and " +
               std::to_string(byteCount) + " bytes in a height field of " + Size(width, height));
    }
    // HEAD holds only the expanded size; the compressed size is the size of the VALS chunk itself,
    // hence the header is kept.
    const fs::Chunky::ChunkHeader vals = ReadTerrainData(reader, "VALS", kValuesVersion);
    std::vector<uint8_t> bytes = ExpandValues(reader, vals.GetSize(), byteCount);
    reader.PopChunk();
    reader.PopChunk();
    return bytes;
}
}  // namespace

fs::Chunky::ChunkHeader ReadTerrainFolder(fs::Chunky& reader, fs::ChunkId id, uint32_t newest)
{
    fs::Chunky::ChunkHeader header = reader.ReadFolderChunk(id, newest);
    CheckNewest(header, newest);
    return header;
}

fs::Chunky::ChunkHeader ReadTerrainData(fs::Chunky& reader, fs::ChunkId id, uint32_t newest)
{
    fs::Chunky::ChunkHeader header = reader.ReadDataChunk(id, newest);
    CheckNewest(header, newest);
    return header;
}

bool WriteHeightField(fs::Chunky& writer, const HeightFieldData& data)
{
    writer.WriteFolderChunk("HITE", kHeightFieldVersion);
    writer.WriteDataChunk("DATA", kHeightFieldVersion, kHeightFieldVersion);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    out.WriteUInt32(data.width);
    out.WriteUInt32(data.height);
    out.WriteFloat(data.spacing);
    writer.PopChunk();

    std::vector<uint8_t> bytes;
    bytes.reserve(data.heights.size() * 4);
    base::ByteWriter heights(bytes);
    for (const float height : data.heights)
    {
        heights.WriteF32(height);
    }
    // The heights are serialized to bytes first, while the levels are bytes already. If HVAL
    // fails, LVAL is not started.
    if (!WriteValues(writer, "HVAL", data.width, data.height, bytes) ||
        !WriteValues(writer, "LVAL", data.width, data.height, data.levels))
    {
        return false;
    }
    writer.PopChunk();
    return true;
}

HeightFieldData ReadHeightField(fs::Chunky& reader)
{
    ReadTerrainFolder(reader, "HITE", kHeightFieldVersion);
    ReadTerrainData(reader, "DATA", kHeightFieldVersion);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    HeightFieldData data;
    data.width = in.ReadUInt32();
    data.height = in.ReadUInt32();
    data.spacing = in.ReadFloat();
    reader.PopChunk();
    // Must come before the level count is derived and before the value chunks are read, since both
    // rely on these sizes.
    if (!HeightFieldData::IsValidSize(data.width, data.height))
    {
        Refuse("height field of " + Size(data.width, data.height) + " samples");
    }
    // The level count is not stored in the chunk; it follows from the width.
    data.levelCount = HeightFieldData::LevelCountFor(data.width);

    const std::vector<uint8_t> bytes = ReadValues(reader, "HVAL", data.width, data.height, 4);
    // Divides without remainder, because ReadValues returned exactly 4 bytes per sample.
    data.heights.resize(bytes.size() / 4);
    base::ByteReader heights(bytes);
    for (float& height : data.heights)
    {
        heights.ReadF32(height);  // the byte count was checked
    }
    data.levels = ReadValues(reader, "LVAL", data.width, data.height, 1);
    reader.PopChunk();
    return data;
}

bool WriteWaterHeights(fs::Chunky& writer, const WaterHeights* water)
{
    writer.WriteFolderChunk("H2OH", kWaterHeightsVersion);
    writer.WriteDataChunk("DATA", kHeightFieldVersion, kHeightFieldVersion);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    // ReadWaterHeights takes this back as a single byte, and the grid size follows only when it is
    // set.
    out.WriteBool(water != nullptr);
    if (water != nullptr)
    {
        out.WriteUInt32(water->GetColumns());
        out.WriteUInt32(water->GetRows());
    }
    writer.PopChunk();
    if (water != nullptr)
    {
        // Rows outer, columns inner.
        writer.WriteFolderChunk("ALLC", kWaterGridVersion);
        for (uint32_t row = 0; row < water->GetRows(); ++row)
        {
            for (uint32_t column = 0; column < water->GetColumns(); ++column)
            {
                const HeightFieldData* field =
                    water->GetWaterChunk(static_cast<int32_t>(column), static_cast<int32_t>(row));
                // Chunks without water leave no trace in ALLC. The coordinates in COOR tell the
                // reader where each field belongs, so gaps need no filler.
                if (field == nullptr)
                {
                    continue;
                }
                writer.WriteFolderChunk("CHNK", kWaterGridVersion);
                writer.WriteDataChunk("COOR", kHeightFieldVersion, kHeightFieldVersion);
                // `out` was fetched before these chunks were opened and is used across all of
                // them, which relies on the writer keeping one adapter throughout.
                out.WriteUInt32(column);
                out.WriteUInt32(row);
                writer.PopChunk();
                if (!WriteHeightField(writer, *field))
                {
                    return false;
                }
                writer.PopChunk();
            }
        }
        writer.PopChunk();
    }
    writer.PopChunk();
    return true;
}

std::unique_ptr<WaterHeights> ReadWaterHeights(fs::Chunky& reader, const TerrainGrid* grid)
{
    // The version is kept because it decides below whether DATA starts with the present byte.
    const uint32_t version = ReadTerrainFolder(reader, "H2OH", kWaterHeightsVersion).GetVersion();
    ReadTerrainData(reader, "DATA", kHeightFieldVersion);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    // Version 1000 has no present byte: its water grid always follows.
    if (version > 1000 && in.ReadUInt8() == 0)
    {
        // Leaves DATA, then H2OH, so the caller continues behind the water chunk just as it does
        // after a full read.
        reader.PopChunk();
        reader.PopChunk();
        return nullptr;
    }
    // These stored sizes only limit the coordinates below; the result is sized from `grid`. A
    // stored 8 x 8 over a terrain of 4 x 4 chunks is accepted as long as each water chunk lies
    // within the 4 x 4.
    const uint32_t columns = in.ReadUInt32();
    const uint32_t rows = in.ReadUInt32();
    reader.PopChunk();

    // A water field covers one chunk: its samples and those of its borders.
    auto water = std::make_unique<WaterHeights>(grid);
    ReadTerrainFolder(reader, "ALLC", kWaterGridVersion);
    fs::Chunky::ChunkHeader next;
    // Peeking does not consume the chunk, so the loop body still enters it. The number of water
    // chunks is not stored; the loop ends at the first chunk of another id or when none is left.
    while (reader.PeekNextChunk(next) && next.GetId() == fs::ChunkId("CHNK"))
    {
        ReadTerrainFolder(reader, "CHNK", kWaterGridVersion);
        ReadTerrainData(reader, "COOR", kHeightFieldVersion);
        const uint32_t column = in.ReadUInt32();
        const uint32_t row = in.ReadUInt32();
        reader.PopChunk();
        // Checked here because SetWaterChunk drops coordinates outside the grid without a word,
        // which would lose water unnoticed.
        if (column >= columns || row >= rows || column >= grid->chunksX || row >= grid->chunksZ)
        {
            Refuse("water chunk (" + std::to_string(column) + ", " + std::to_string(row) +
                   ") outside the chunk grid of " + Size(grid->chunksX, grid->chunksZ));
        }
        HeightFieldData field = ReadHeightField(reader);
        // Smaller fields are allowed; GetWaterHeightAtSample treats the samples beyond them as
        // having no water.
        if (field.width > grid->chunkSamples || field.height > grid->chunkSamples)
        {
            Refuse("water chunk of " + Size(field.width, field.height) + " samples in chunks of " +
                   Size(grid->chunkSamples, grid->chunkSamples));
        }
        // If two chunks carry the same coordinates, the later one replaces the earlier.
        water->SetWaterChunk(static_cast<int32_t>(column), static_cast<int32_t>(row),
                             std::make_unique<HeightFieldData>(std::move(field)));
        reader.PopChunk();
    }
    reader.PopChunk();
    reader.PopChunk();
    return water;
}

// Hands the whole input to the compressor once, then drains it piece by piece into the current
// chunk. The caller opens and closes that chunk.
bool CompressValues(fs::Chunky& writer, const uint8_t* bytes, size_t count)
{
    fs::Compressor compressor;
    if (!compressor.Start(bytes, count, fs::Compressor::ModeNormal))
    {
        dbTracef("TERRAIN -- Unknown Error encountered during Map save while compressing values");
        return false;
    }
    uint8_t piece[kCompressStep];
    for (;;)
    {
        size_t produced = 0;
        const fs::Compressor::Status status = compressor.Compress(piece, sizeof(piece), produced);
        if (status == fs::Compressor::StatusError)
        {
            dbTracef(
                "TERRAIN -- Unknown Error encountered during Map save while compressing values");
            return false;
        }
        // The piece is written before the status is tested for the end, since the call that
        // reports done may also deliver the last bytes. A call that produces nothing and is not
        // done simply leads to another round.
        if (produced > 0)
        {
            writer.GetAdapter().WriteBytes(piece, produced);
        }
        if (status == fs::Compressor::StatusDone)
        {
            return true;
        }
    }
}

// Reads from the reader's current position, so the caller must have just entered the VALS chunk
// and pass that chunk's size.
std::vector<uint8_t> ExpandValues(fs::Chunky& reader, uint32_t storedSize, size_t count)
{
    // The stored bytes lie inside the chunk (the container checked its size), and the output
    // grows only as the data really expands.
    std::vector<uint8_t> stored(storedSize);
    reader.GetAdapter().ReadBytes(stored.data(), stored.size());
    std::vector<uint8_t> bytes;
    // Success alone is not enough: output of another length is refused too, because
    // ReadHeightField sizes its samples from this vector without checking again.
    if (!fs::Expander::Expand(stored.data(), stored.size(), bytes, count) || bytes.size() != count)
    {
        Refuse("height values that do not expand to " + std::to_string(count) + " bytes");
    }
    return bytes;
}
}  // namespace Dirt
