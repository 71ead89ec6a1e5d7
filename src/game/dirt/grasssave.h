#pragma once

// The grass's save chunks inside the terrain's "TERR" (docs/formats/scenario.md): the grass
// manager's folder "GMGR" (whether grass was on, the carried bounds and extra values, the type
// names) and each chunk record's grass cell folder "GRAS" (a grid of 16-byte cells). Readers
// and writers of both, field by field, and the carrier that keeps the chunks as they were read
// while nothing draws grass, so a save without grass writes them back byte for byte.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/dirt/carriedchunk.h"

namespace Dirt
{
constexpr uint32_t kGrassManagerVersion = 2001;     // GMGR
constexpr uint32_t kGrassInfoVersion = 2002;        // GMGR's INFO
constexpr uint32_t kGrassTypeListVersion = 2000;    // TYPS and each TYPE
constexpr uint32_t kGrassCellsVersion = 2002;       // GRAS
constexpr uint32_t kGrassCellsExistVersion = 1000;  // GRAS's EXST
constexpr uint32_t kGrassSeedVersion = 2002;        // GRAS's SEED
// Types a manager holds at most; GMGR never lists more.
constexpr uint32_t kMaxGrassTypes = 84;
constexpr size_t kGrassCellBytes = 16;

// One grass cell of a chunk, as stored.
struct GrassCell
{
    static constexpr uint8_t kJitterMask = 0x3F;  // flags bits 0-5: distance jitter
    static constexpr uint8_t kKeptFlag = 0x40;    // kept by type replacement
    static constexpr uint8_t kBurntFlag = 0x80;   // draws the burnt texture

    bool operator==(const GrassCell&) const = default;

    float slopeX = 0.0f;  // rise of the ground per world unit along x
    float slopeZ = 0.0f;  // along z
    float height = 0.0f;  // ground height at the cell's corner
    uint8_t type = 0;     // 1-based type number; 0: no grass
    uint8_t variant = 0;  // tuft variant 0-7
    uint8_t density = 0;  // 0: no grass; tuft size x density / 255
    uint8_t flags = 0;
};

// The cells of one terrain chunk, row after row.
struct GrassCellGrid
{
    bool operator==(const GrassCellGrid&) const = default;

    GrassCell& At(uint32_t column, uint32_t row) { return cells[column + row * width]; }
    const GrassCell& At(uint32_t column, uint32_t row) const { return cells[column + row * width]; }

    // Carried by the save; the drawing also takes it as the most vertices of the chunk.
    uint32_t seed = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<GrassCell> cells;
};

// What GMGR holds.
struct GrassManagerRecord
{
    bool operator==(const GrassManagerRecord&) const = default;

    bool enabled = false;
    // Only carried through the save.
    std::array<float, 4> bounds{};
    std::array<int32_t, 2> extra{};
    std::vector<std::string> typeNames;  // in table order
};

// GMGR: the folder that comes next, read whole; the type count is bounded by the bytes of
// "TYPS" (the manager refuses names past kMaxGrassTypes as it adds them). Throws
// fs::Chunky::Exception on anything malformed.
GrassManagerRecord ReadGrassManagerRecord(fs::Chunky& reader);
// A record that is not enabled is written as the enabled byte alone.
void WriteGrassManagerRecord(fs::Chunky& writer, const GrassManagerRecord& record);

// GRAS: the folder that comes next; null when it holds no grid. A grid is at most
// `maxSide` cells a side (the chunk's cells) and must fit the bytes its SEED has left; its
// cells are read field by field and keep every type byte they hold. Throws
// fs::Chunky::Exception on anything malformed.
std::unique_ptr<GrassCellGrid> ReadGrassCells(fs::Chunky& reader, uint32_t maxSide);
// "EXST" 1 and "SEED" with `grid`, or "EXST" 0 when it is null.
void WriteGrassCells(fs::Chunky& writer, const GrassCellGrid* grid);

// Writes the terrain's grass chunks when something keeps them other than as read: the
// drawing's grass manager while it runs.
class GrassChunkWriter
{
public:
    virtual ~GrassChunkWriter() = default;
    virtual void WriteManager(fs::Chunky& writer) const = 0;
    virtual void WriteCells(fs::Chunky& writer, uint32_t column, uint32_t row) const = 0;
};

// The grass chunks of a terrain as read: GMGR and the GRAS of every chunk record, whole.
// What was not read is written in its empty form (GMGR not enabled, GRAS without a grid).
class GrassChunks
{
public:
    GrassChunks() = default;
    GrassChunks(uint32_t columns, uint32_t rows);

    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetRows() const { return m_rows; }

    // Take the folder that comes next, whole (its version checked first).
    void LoadManager(fs::Chunky& reader);
    void LoadCells(fs::Chunky& reader, uint32_t column, uint32_t row);
    // What was read, or null.
    const CarriedChunk* GetManager() const { return m_manager ? &*m_manager : nullptr; }
    const CarriedChunk* GetCells(uint32_t column, uint32_t row) const;

    void SaveManager(fs::Chunky& writer) const;
    void SaveCells(fs::Chunky& writer, uint32_t column, uint32_t row) const;

private:
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    std::optional<CarriedChunk> m_manager;
    std::vector<std::optional<CarriedChunk>> m_cells;  // column + row * columns
};
}  // namespace Dirt
