#pragma once

// A grid of width x height bytes, row by row, as the game world's maps keep and save them: the
// can-build, can-shoot and terrain cover maps, the impass map's grids and the precise map's
// layers. Its saved form
// is the width (u32), the height (u32), then the cells.

#include <cstdint>
#include <vector>

namespace fs
{
class ByteStreamAdapter;
class Chunky;
}  // namespace fs

class ByteGrid
{
public:
    // Sides beyond this are refused by the reader.
    static constexpr uint32_t kMaxSide = 65536;

    void Assign(uint32_t width, uint32_t height, uint8_t value);
    // `cells` holds width x height bytes, row by row.
    void Assign(uint32_t width, uint32_t height, std::vector<uint8_t> cells);
    void Clear();

    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    bool IsEmpty() const { return m_cells.empty(); }
    // 0 outside the grid.
    uint8_t Get(uint32_t x, uint32_t y) const;
    // Nothing outside the grid.
    void Set(uint32_t x, uint32_t y, uint8_t value);
    const std::vector<uint8_t>& GetCells() const { return m_cells; }
    // The cells for writing in place, row by row; empty for an empty grid.
    uint8_t* GetData() { return m_cells.data(); }
    bool operator==(const ByteGrid&) const = default;

    void Write(fs::ByteStreamAdapter& out) const;
    // Reads what Write wrote from a stream with `left` bytes to go; throws
    // fs::Chunky::Exception, the grid unchanged, when the sides pass kMaxSide or the cells
    // would pass what is left.
    void Read(fs::ByteStreamAdapter& in, uint64_t left);

    // The CRC-32 of the sides and cells.
    uint32_t ComputeCRC() const;

private:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<uint8_t> m_cells;
};

// Opens the data chunk (with its name), writes the grid and closes the chunk.
void WriteByteGridChunk(fs::Chunky& chunky, uint32_t id, uint32_t version, const char* name,
                        const ByteGrid& grid);
