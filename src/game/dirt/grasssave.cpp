/*
 * Turns the grass manager's and the grass cells' save chunks into records and back, and separately
 * carries those chunks through a load and save without decoding them. The Read and Write functions
 * are mirror pairs: a chunk or field changed in one must change in the other, at the same place in
 * the order. GrassChunks checks the next folder's id and version, then stores it whole; its save
 * methods write that copy back, or the empty form from the matching Write function when nothing
 * was stored. A folder of the wrong id or of a too new version ends in an exception.
 */
#include "game/dirt/grasssave.h"

#include <string>
#include <utility>

#include "game/dirt/heightfieldio.h"

namespace Dirt
{
namespace
{
constexpr size_t kMaxNameLength = 259;
// Bytes of the smallest chunk: a header without a name and an empty payload.
constexpr uint64_t kChunkHeaderBytes = 24;
// A TYPE holds at least its name's length.
constexpr uint64_t kMinTypeBytes = kChunkHeaderBytes + 4;

// Does not return, so callers need no fallback path after a failed check.
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("grass: " + what);
}

std::string Size(uint32_t width, uint32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// The next chunk must be the folder `id` of a version no newer than `newest`.
void ExpectFolder(fs::Chunky& reader, fs::ChunkId id, uint32_t newest)
{
    fs::Chunky::ChunkHeader next;
    // Peeking leaves the folder unread, so ReadCarriedChunk can still take it from its header on.
    // A missing chunk, a data chunk and a different id all fail here.
    if (!reader.PeekNextChunk(next) || !next.IsFolder() || next.GetId() != id)
    {
        Refuse("no " + id.ToString() + " folder where one belongs");
    }
    if (next.GetVersion() > newest)
    {
        Refuse(id.ToString() + " of unknown version " + std::to_string(next.GetVersion()));
    }
}

// Three floats and four bytes make 3 x 4 + 4 = 16, the kGrassCellBytes that bounds the cell count
// in ReadGrassCells. Order and widths must stay those of WriteCell.
GrassCell ReadCell(fs::ByteStreamAdapter& in)
{
    GrassCell cell;
    cell.slopeX = in.ReadFloat();
    cell.slopeZ = in.ReadFloat();
    cell.height = in.ReadFloat();
    cell.type = in.ReadUInt8();
    cell.variant = in.ReadUInt8();
    cell.density = in.ReadUInt8();
    cell.flags = in.ReadUInt8();
    return cell;
}

void WriteCell(fs::ByteStreamAdapter& out, const GrassCell& cell)
{
    out.WriteFloat(cell.slopeX);
    out.WriteFloat(cell.slopeZ);
    out.WriteFloat(cell.height);
    out.WriteUInt8(cell.type);
    out.WriteUInt8(cell.variant);
    out.WriteUInt8(cell.density);
    out.WriteUInt8(cell.flags);
}
}  // namespace

GrassManagerRecord ReadGrassManagerRecord(fs::Chunky& reader)
{
    ReadTerrainFolder(reader, "GMGR", kGrassManagerVersion);
    ReadTerrainData(reader, "INFO", kGrassInfoVersion);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    GrassManagerRecord record;
    record.enabled = in.ReadBool();
    // A disabled record keeps its default bounds, extra values and empty name list. INFO and GMGR
    // are both open here, hence two pops.
    if (!record.enabled)
    {
        reader.PopChunk();  // what follows the byte is not read
        reader.PopChunk();
        return record;
    }
    for (float& value : record.bounds)
    {
        value = in.ReadFloat();
    }
    for (int32_t& value : record.extra)
    {
        value = in.ReadInt32();
    }
    // The count sits in INFO but describes TYPS, so it is kept until that folder is open.
    const uint32_t count = in.ReadUInt32();
    reader.PopChunk();

    const fs::Chunky::ChunkHeader types = ReadTerrainFolder(reader, "TYPS", kGrassTypeListVersion);
    // Checked before the reserve, so a corrupt count cannot ask for a huge allocation. At 28 bytes
    // or more a type, a TYPS of 280 bytes has room for 10 at most.
    fs::Chunky::CheckCount(count, types.GetSize(), kMinTypeBytes, "grass types");
    record.typeNames.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ReadTerrainData(reader, "TYPE", kGrassTypeListVersion);
        std::string name;
        in.ReadString(name, kMaxNameLength);
        record.typeNames.push_back(std::move(name));
        reader.PopChunk();
    }
    reader.PopChunk();  // TYPS
    reader.PopChunk();  // GMGR
    return record;
}

void WriteGrassManagerRecord(fs::Chunky& writer, const GrassManagerRecord& record)
{
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunk("GMGR", kGrassManagerVersion);
    writer.WriteDataChunk("INFO", kGrassInfoVersion);
    out.WriteBool(record.enabled);
    if (record.enabled)
    {
        for (const float value : record.bounds)
        {
            out.WriteFloat(value);
        }
        for (const int32_t value : record.extra)
        {
            out.WriteInt32(value);
        }
        // Taken from the same list the TYPE loop walks, so the count matches the chunks that
        // follow.
        out.WriteUInt32(static_cast<uint32_t>(record.typeNames.size()));
    }
    writer.PopChunk();
    if (record.enabled)
    {
        writer.WriteFolderChunk("TYPS", kGrassTypeListVersion);
        for (const std::string& name : record.typeNames)
        {
            writer.WriteDataChunk("TYPE", kGrassTypeListVersion);
            out.WriteString(name);
            writer.PopChunk();
        }
        writer.PopChunk();
    }
    writer.PopChunk();
}

std::unique_ptr<GrassCellGrid> ReadGrassCells(fs::Chunky& reader, uint32_t maxSide)
{
    const uint32_t version = ReadTerrainFolder(reader, "GRAS", kGrassCellsVersion).GetVersion();
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    // Older folders have no EXST and always hold a grid.
    bool exists = true;
    // The constant is also the version written, so raising it changes which stored folders are
    // expected to hold EXST.
    if (version >= kGrassCellsVersion)
    {
        ReadTerrainData(reader, "EXST", kGrassCellsExistVersion);
        // Any value other than 1 counts as no grid.
        exists = in.ReadUInt8() == 1;
        reader.PopChunk();
    }
    if (!exists)
    {
        reader.PopChunk();
        return nullptr;
    }
    ReadTerrainData(reader, "SEED", kGrassSeedVersion);
    auto grid = std::make_unique<GrassCellGrid>();
    grid->seed = in.ReadUInt32();
    grid->width = in.ReadUInt32();
    grid->height = in.ReadUInt32();
    if (grid->width > maxSide || grid->height > maxSide)
    {
        Refuse("a grass cell grid of " + Size(grid->width, grid->height) + " in a chunk of " +
               Size(maxSide, maxSide) + " cells");
    }
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits. A side of 0 gives a
    // grid without cells, not null.
    const uint64_t cells = uint64_t{grid->width} * grid->height;
    fs::Chunky::CheckCount(cells, reader.GetStream().Remaining(), kGrassCellBytes, "grass cells");
    grid->cells.reserve(static_cast<size_t>(cells));
    for (uint64_t i = 0; i < cells; ++i)
    {
        grid->cells.push_back(ReadCell(in));
    }
    reader.PopChunk();  // SEED
    reader.PopChunk();  // GRAS
    return grid;
}

void WriteGrassCells(fs::Chunky& writer, const GrassCellGrid* grid)
{
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunk("GRAS", kGrassCellsVersion);
    writer.WriteDataChunk("EXST", kGrassCellsExistVersion);
    out.WriteBool(grid != nullptr);
    writer.PopChunk();
    if (grid != nullptr)
    {
        writer.WriteDataChunk("SEED", kGrassSeedVersion);
        out.WriteUInt32(grid->seed);
        out.WriteUInt32(grid->width);
        out.WriteUInt32(grid->height);
        // The list is written as it stands, while the reader takes its count from width x height,
        // so the grid must hold exactly that many cells.
        for (const GrassCell& cell : grid->cells)
        {
            WriteCell(out, cell);
        }
        writer.PopChunk();
    }
    writer.PopChunk();
}

GrassChunks::GrassChunks(uint32_t columns, uint32_t rows)
    : m_columns(columns), m_rows(rows), m_cells(static_cast<size_t>(columns) * rows)
{
}

void GrassChunks::LoadManager(fs::Chunky& reader)
{
    ExpectFolder(reader, "GMGR", kGrassManagerVersion);
    m_manager = ReadCarriedChunk(reader);
}

void GrassChunks::LoadCells(fs::Chunky& reader, uint32_t column, uint32_t row)
{
    ExpectFolder(reader, "GRAS", kGrassCellsVersion);
    // Read even when the position lies outside the grid, so that the reader moves past the folder;
    // the chunk is then dropped.
    CarriedChunk chunk = ReadCarriedChunk(reader);
    if (column < m_columns && row < m_rows)
    {
        // Column 2 of row 3 with 10 columns is slot 2 + 3 x 10 = 32. Loading a position again
        // replaces its chunk.
        m_cells[column + static_cast<size_t>(row) * m_columns] = std::move(chunk);
    }
}

// Null both for a position outside the grid and for one never loaded. The pointer leads into
// m_cells, so it must not outlive this object.
const CarriedChunk* GrassChunks::GetCells(uint32_t column, uint32_t row) const
{
    if (column >= m_columns || row >= m_rows)
    {
        return nullptr;
    }
    const std::optional<CarriedChunk>& cells =
        m_cells[column + static_cast<size_t>(row) * m_columns];
    return cells ? &*cells : nullptr;
}

void GrassChunks::SaveManager(fs::Chunky& writer) const
{
    if (m_manager)
    {
        WriteCarriedChunk(writer, *m_manager);
        return;
    }
    WriteGrassManagerRecord(writer, GrassManagerRecord{});
}

void GrassChunks::SaveCells(fs::Chunky& writer, uint32_t column, uint32_t row) const
{
    if (const CarriedChunk* cells = GetCells(column, row))
    {
        WriteCarriedChunk(writer, *cells);
        return;
    }
    WriteGrassCells(writer, nullptr);
}
}  // namespace Dirt
