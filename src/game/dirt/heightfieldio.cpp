#include "game/dirt/heightfieldio.h"

#include <string>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/debug/fatal.h"
#include "engine/filesystem/compressor.h"
#include "engine/filesystem/expander.h"
#include "game/dirt/terraindata.h"

namespace Dirt
{
namespace
{
constexpr size_t kCompressStep = 4096;

[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("terrain: " + what);
}

std::string Size(uint32_t width, uint32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

void CheckNewest(const fs::Chunky::ChunkHeader& header, uint32_t newest)
{
    if (header.GetVersion() > newest)
    {
        Refuse("chunk " + header.GetId().ToString() + " of unknown version " +
               std::to_string(header.GetVersion()));
    }
}

// HEAD and VALS of an HVAL or LVAL folder: `unitSize` bytes per sample.
void WriteValues(fs::Chunky& writer, fs::ChunkId id, uint32_t width, uint32_t height,
                 const std::vector<uint8_t>& bytes)
{
    writer.WriteFolderChunk(id, kValuesVersion);
    writer.WriteDataChunk("HEAD", kValuesVersion);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    out.WriteUInt32(width);
    out.WriteUInt32(height);
    out.WriteUInt32(static_cast<uint32_t>(bytes.size()));
    writer.PopChunk();
    writer.WriteDataChunk("VALS", kValuesVersion);
    CompressValues(writer, bytes.data(), bytes.size());
    writer.PopChunk();
    writer.PopChunk();
}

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
    const uint64_t expected = uint64_t{width} * height * unitSize;
    if (storedWidth != width || storedHeight != height || byteCount != expected)
    {
        Refuse(id.ToString() + " of " + Size(storedWidth, storedHeight) + " samples and " +
               std::to_string(byteCount) + " bytes in a height field of " + Size(width, height));
    }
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

void WriteHeightField(fs::Chunky& writer, const HeightFieldData& data)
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
    WriteValues(writer, "HVAL", data.width, data.height, bytes);
    WriteValues(writer, "LVAL", data.width, data.height, data.levels);
    writer.PopChunk();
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
    if (!HeightFieldData::IsValidSize(data.width, data.height))
    {
        Refuse("height field of " + Size(data.width, data.height) + " samples");
    }
    data.levelCount = HeightFieldData::LevelCountFor(data.width);

    const std::vector<uint8_t> bytes = ReadValues(reader, "HVAL", data.width, data.height, 4);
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

void WriteWaterHeights(fs::Chunky& writer, const TerrainData& terrain)
{
    writer.WriteFolderChunk("H2OH", kWaterHeightsVersion);
    writer.WriteDataChunk("DATA", kHeightFieldVersion, kHeightFieldVersion);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    out.WriteBool(terrain.hasWaterHeights);
    if (terrain.hasWaterHeights)
    {
        out.WriteUInt32(terrain.chunksX);
        out.WriteUInt32(terrain.chunksZ);
    }
    writer.PopChunk();
    if (terrain.hasWaterHeights)
    {
        writer.WriteFolderChunk("ALLC", kWaterGridVersion);
        for (const auto& [position, field] : terrain.waterChunks)
        {
            writer.WriteFolderChunk("CHNK", kWaterGridVersion);
            writer.WriteDataChunk("COOR", kHeightFieldVersion, kHeightFieldVersion);
            out.WriteUInt32(position.second);
            out.WriteUInt32(position.first);
            writer.PopChunk();
            WriteHeightField(writer, field);
            writer.PopChunk();
        }
        writer.PopChunk();
    }
    writer.PopChunk();
}

void ReadWaterHeights(fs::Chunky& reader, TerrainData& terrain)
{
    terrain.hasWaterHeights = false;
    terrain.waterChunks.clear();
    const uint32_t version = ReadTerrainFolder(reader, "H2OH", kWaterHeightsVersion).GetVersion();
    ReadTerrainData(reader, "DATA", kHeightFieldVersion);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    // Version 1000 has no present byte: its water grid always follows.
    if (version > 1000 && in.ReadUInt8() == 0)
    {
        reader.PopChunk();
        reader.PopChunk();
        return;
    }
    const uint32_t columns = in.ReadUInt32();
    const uint32_t rows = in.ReadUInt32();
    reader.PopChunk();
    terrain.hasWaterHeights = true;

    // A water field covers one chunk: its samples and those of its borders.
    const uint32_t chunkEdge = terrain.GetChunkSamples() + 1;
    ReadTerrainFolder(reader, "ALLC", kWaterGridVersion);
    fs::Chunky::ChunkHeader next;
    while (reader.PeekNextChunk(next) && next.GetId() == fs::ChunkId("CHNK"))
    {
        ReadTerrainFolder(reader, "CHNK", kWaterGridVersion);
        ReadTerrainData(reader, "COOR", kHeightFieldVersion);
        const uint32_t column = in.ReadUInt32();
        const uint32_t row = in.ReadUInt32();
        reader.PopChunk();
        if (column >= columns || row >= rows || column >= terrain.chunksX || row >= terrain.chunksZ)
        {
            Refuse("water chunk (" + std::to_string(column) + ", " + std::to_string(row) +
                   ") outside the chunk grid of " + Size(terrain.chunksX, terrain.chunksZ));
        }
        HeightFieldData field = ReadHeightField(reader);
        if (field.width > chunkEdge || field.height > chunkEdge)
        {
            Refuse("water chunk of " + Size(field.width, field.height) + " samples in chunks of " +
                   Size(chunkEdge, chunkEdge));
        }
        terrain.waterChunks.insert_or_assign({row, column}, std::move(field));
        reader.PopChunk();
    }
    reader.PopChunk();
    reader.PopChunk();
}

void CompressValues(fs::Chunky& writer, const uint8_t* bytes, size_t count)
{
    fs::Compressor compressor;
    if (!compressor.Start(bytes, count, fs::Compressor::ModeNormal))
    {
        dbFatalf("Unknown Error encountered during Map save while compressing values");
    }
    uint8_t piece[kCompressStep];
    for (;;)
    {
        size_t produced = 0;
        const fs::Compressor::Status status = compressor.Compress(piece, sizeof(piece), produced);
        if (status == fs::Compressor::StatusError)
        {
            dbFatalf("Unknown Error encountered during Map save while compressing values");
        }
        if (produced > 0)
        {
            writer.GetAdapter().WriteBytes(piece, produced);
        }
        if (status == fs::Compressor::StatusDone)
        {
            return;
        }
    }
}

std::vector<uint8_t> ExpandValues(fs::Chunky& reader, uint32_t storedSize, size_t count)
{
    // The stored bytes lie inside the chunk (the container checked its size), and the output
    // grows only as the data really expands.
    std::vector<uint8_t> stored(storedSize);
    reader.GetAdapter().ReadBytes(stored.data(), stored.size());
    std::vector<uint8_t> bytes;
    if (!fs::Expander::Expand(stored.data(), stored.size(), bytes, count) || bytes.size() != count)
    {
        Refuse("height values that do not expand to " + std::to_string(count) + " bytes");
    }
    return bytes;
}
}  // namespace Dirt
