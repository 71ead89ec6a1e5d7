/*
 * Stores a map as one byte per cell and saves, loads and checksums it. The cell of (x, y) is at y
 * * width + x, and the vector's size is kept equal to width * height by Assign, Clear and Read.
 */
#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"

#include <utility>

#include "engine/base/crc.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"

void ByteGrid::Assign(uint32_t width, uint32_t height, uint8_t value)
{
    m_width = width;
    m_height = height;
    m_cells.assign(static_cast<size_t>(width) * height, value);
}

void ByteGrid::Assign(uint32_t width, uint32_t height, std::vector<uint8_t> cells)
{
    // Forces the size to fit the sides: missing cells become 0 and surplus ones are dropped.
    cells.resize(static_cast<size_t>(width) * height, 0);
    m_width = width;
    m_height = height;
    m_cells = std::move(cells);
}

void ByteGrid::Clear()
{
    m_width = 0;
    m_height = 0;
    m_cells.clear();
}

uint8_t ByteGrid::Get(uint32_t x, uint32_t y) const
{
    // Both sides are tested, since an x past the width would otherwise land in the next row.
    return x < m_width && y < m_height ? m_cells[static_cast<size_t>(y) * m_width + x] : 0;
}

void ByteGrid::Set(uint32_t x, uint32_t y, uint8_t value)
{
    if (x < m_width && y < m_height)
    {
        m_cells[static_cast<size_t>(y) * m_width + x] = value;
    }
}

void ByteGrid::Write(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt32(m_width);
    out.WriteUInt32(m_height);
    out.WriteBytes(m_cells.data(), m_cells.size());
}

void ByteGrid::Read(fs::ByteStreamAdapter& in, uint64_t left)
{
    if (left < 8)
    {
        throw fs::Chunky::Exception("byte grid: truncated size");
    }
    const uint32_t width = in.ReadUInt32();
    const uint32_t height = in.ReadUInt32();
    if (width > kMaxSide || height > kMaxSide)
    {
        throw fs::Chunky::Exception("byte grid: side too large");
    }
    // Multiplied in 64 bits: two sides of 65536 give 4294967296, which would wrap to 0 in 32.
    const uint64_t count = static_cast<uint64_t>(width) * height;
    // Checked before the allocation, so a damaged size cannot ask for more memory than the stream
    // has bytes left.
    if (count > left - 8)
    {
        throw fs::Chunky::Exception("byte grid: cells beyond the chunk");
    }
    std::vector<uint8_t> cells(static_cast<size_t>(count));
    in.ReadBytes(cells.data(), cells.size());
    // The members change only after the read has succeeded, so an exception leaves the old grid
    // whole.
    m_width = width;
    m_height = height;
    m_cells = std::move(cells);
}

uint32_t ByteGrid::ComputeCRC() const
{
    // The sides go in first, so a 2 x 8 and a 4 x 4 grid with equal cells feed different bytes to
    // the checksum.
    uint32_t crc = CRC32Update(0, &m_width, sizeof(m_width));
    crc = CRC32Update(crc, &m_height, sizeof(m_height));
    return CRC32Update(crc, m_cells.data(), m_cells.size());
}

void WriteByteGridChunk(fs::Chunky& chunky, uint32_t id, uint32_t version, const char* name,
                        const ByteGrid& grid)
{
    chunky.WriteDataChunk(id, version, fs::Chunky::kAnyReader, name != nullptr ? name : "");
    grid.Write(chunky.GetAdapter());
    chunky.PopChunk();
}
