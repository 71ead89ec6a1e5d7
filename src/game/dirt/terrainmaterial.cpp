/*
 * Holds a grid of one-byte material indices beside a table of names and keys, and answers lookups
 * by position, cell, index and name. Make fills both from a builder's values and Load from a chunk
 * stream; the queries afterwards only read. A position goes through CellOf to a cell and on to
 * GetMaterialAtCell, and the index found there selects a name or key. Save and Load must keep the
 * same chunk order, MATS and then GRID inside TMAT.
 */
#include "game/dirt/terrainmaterial.h"

#include <algorithm>
#include <utility>

#include "engine/numbrel/detmath.h"

namespace Dirt
{
namespace
{
// Beyond this a cell index lies outside every grid (sides are at most 8193 cells).
constexpr float kMaxCellCoordinate = 1.0e6f;

// Whatever Load has built by then is freed by its unique_ptr as the exception passes.
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("terrain material: " + what);
}

void CheckVersion(const fs::Chunky::ChunkHeader& header)
{
    // An older version is let through and read with the current layout, so a change of layout
    // needs a branch in Load as well as a new kVersion.
    if (header.GetVersion() > TerrainMaterial::kVersion)
    {
        Refuse(header.GetId().ToString() + " of unknown version " +
               std::to_string(header.GetVersion()));
    }
}

// The cell of a coordinate along one axis of `cells` cells over `extent` units centred on the
// origin, which may lie outside 0 .. cells - 1; -1 for NaN and for cells a million away, so that
// no float beyond the integers' range is converted.
int64_t CellOf(float position, float extent, uint32_t cells)
{
    // With 4 cells over an extent of 100, position -50 gives cell 0, 0 gives 2 and 50 gives 4. The
    // far edge thus lies one past the last cell and has no material.
    const float cell =
        Numbrel::Floor((position + extent / 2.0f) / (extent / static_cast<float>(cells)));
    // Written as a negation because NaN fails both comparisons; the infinity or NaN that an extent
    // of 0 produces ends here too.
    if (!(cell >= -kMaxCellCoordinate && cell <= kMaxCellCoordinate))
    {
        return -1;
    }
    return static_cast<int64_t>(cell);
}
}  // namespace

struct TerrainMaterialEntry
{
    std::string name;
    dca::Key key;
};

// Make and Load keep cells.size() equal to gridWidth x gridHeight, and GetMaterialAtCell relies on
// that for its index.
struct TerrainMaterialState
{
    float worldWidth = 0.0f;
    float worldLength = 0.0f;
    std::vector<TerrainMaterialEntry> materials;
    uint32_t gridWidth = 0;
    uint32_t gridHeight = 0;
    std::vector<uint8_t> cells;  // rows after rows

    void AddMaterial(std::string name)
    {
        if (name.size() > TerrainMaterial::kMaxNameLength)
        {
            name.resize(TerrainMaterial::kMaxNameLength);
        }
        // Taken after the cut and before the move: the key belongs to the stored name, and the
        // move below may leave the string empty.
        const dca::Key key = dca::GetKey(name);
        materials.push_back({std::move(name), key});
    }
};

TerrainMaterial::TerrainMaterial(float worldWidth, float worldLength)
    : m_state(std::make_unique<TerrainMaterialState>())
{
    m_state->worldWidth = worldWidth;
    m_state->worldLength = worldLength;
}

TerrainMaterial::~TerrainMaterial() = default;

std::unique_ptr<TerrainMaterial> TerrainMaterial::Make(float worldWidth, float worldLength,
                                                       std::vector<std::string> names,
                                                       uint32_t width, uint32_t height,
                                                       std::vector<uint8_t> cells)
{
    // The sides are checked along with the product, which is formed in size_t; the largest grid
    // allowed has 8193 x 8193 = 67125249 cells.
    if (width > kMaxGridSide || height > kMaxGridSide ||
        cells.size() != static_cast<size_t>(width) * height)
    {
        return nullptr;
    }
    const size_t count = names.size();
    // With three names the cells may hold 0, 1, 2 and 255, while a 3 refuses the whole grid. With
    // no names only 255 passes.
    if (std::any_of(cells.begin(), cells.end(),
                    [count](uint8_t cell) { return cell != kNoMaterial && cell >= count; }))
    {
        return nullptr;
    }
    auto material = std::make_unique<TerrainMaterial>(worldWidth, worldLength);
    TerrainMaterialState& state = *material->m_state;
    state.materials.reserve(count);
    for (std::string& name : names)
    {
        state.AddMaterial(std::move(name));
    }
    state.gridWidth = width;
    state.gridHeight = height;
    state.cells = std::move(cells);
    return material;
}

std::unique_ptr<TerrainMaterial> TerrainMaterial::Load(fs::Chunky& reader, float playWidth,
                                                       float playLength)
{
    CheckVersion(reader.ReadFolderChunk("TMAT", kVersion));
    CheckVersion(reader.ReadDataChunk("MATS", kVersion));
    auto material = std::make_unique<TerrainMaterial>(playWidth, playLength);
    TerrainMaterialState& state = *material->m_state;
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    // Every name is at least its 32-bit length.
    const uint32_t count = reader.ReadCount(4, "terrain material names");
    state.materials.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        in.ReadString(name, kMaxNameLength);
        state.AddMaterial(std::move(name));
    }
    // MATS has to be closed before GRID can be opened beside it in the TMAT folder.
    reader.PopChunk();

    const fs::Chunky::ChunkHeader grid = reader.ReadDataChunk("GRID", kVersion);
    CheckVersion(grid);
    const uint32_t width = in.ReadUInt32();
    const uint32_t height = in.ReadUInt32();
    if (width > kMaxGridSide || height > kMaxGridSide)
    {
        Refuse("grid of " + std::to_string(width) + " x " + std::to_string(height) + " cells");
    }
    // Multiplied in 64 bits and compared with the bytes left before the resize, so that a wrong
    // size is refused before memory is taken for it.
    fs::Chunky::CheckCount(uint64_t{width} * height, reader.GetStream().Remaining(), 1,
                           "terrain material cells");
    state.gridWidth = width;
    state.gridHeight = height;
    state.cells.resize(static_cast<size_t>(width) * height);
    in.ReadBytes(state.cells.data(), state.cells.size());
    reader.PopChunk();
    // Closes the TMAT folder, leaving the reader after it for whatever the caller reads next.
    reader.PopChunk();
    return material;
}

void TerrainMaterial::Save(fs::Chunky& writer) const
{
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunk("TMAT", kVersion);
    writer.WriteDataChunk("MATS", kVersion);
    // The count goes first because Load reads it to know how many names follow.
    out.WriteUInt32(static_cast<uint32_t>(m_state->materials.size()));
    for (const TerrainMaterialEntry& entry : m_state->materials)
    {
        out.WriteString(entry.name);
    }
    writer.PopChunk();
    writer.WriteDataChunk("GRID", kVersion);
    out.WriteUInt32(m_state->gridWidth);
    out.WriteUInt32(m_state->gridHeight);
    out.WriteBytes(m_state->cells.data(), m_state->cells.size());
    writer.PopChunk();
    writer.PopChunk();
}

uint32_t TerrainMaterial::GetGridWidth() const
{
    return m_state->gridWidth;
}

uint32_t TerrainMaterial::GetGridHeight() const
{
    return m_state->gridHeight;
}

uint8_t TerrainMaterial::GetMaterialAt(float x, float z) const
{
    const TerrainMaterialState& state = *m_state;
    if (state.cells.empty())
    {
        return kNoMaterial;
    }
    const int64_t column = CellOf(x, state.worldWidth, state.gridWidth);
    const int64_t row = CellOf(z, state.worldLength, state.gridHeight);
    // Negative values must be turned away here, since the casts to unsigned below would make them
    // large columns and rows.
    if (column < 0 || row < 0 || column >= state.gridWidth || row >= state.gridHeight)
    {
        return kNoMaterial;
    }
    return GetMaterialAtCell(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
}

const char* TerrainMaterial::GetMaterialName(uint8_t index) const
{
    if (index == kNoMaterial || index >= m_state->materials.size())
    {
        return nullptr;
    }
    // The pointer is into the table, which does not change after Make or Load, so it holds as long
    // as the material lives.
    return m_state->materials[index].name.c_str();
}

uint8_t TerrainMaterial::GetMaterialAtCell(uint32_t column, uint32_t row) const
{
    const TerrainMaterialState& state = *m_state;
    if (column >= state.gridWidth || row >= state.gridHeight)
    {
        return kNoMaterial;
    }
    // Cell (1, 2) of a grid 4 wide is at 2 x 4 + 1 = 9.
    return state.cells[static_cast<size_t>(row) * state.gridWidth + column];
}

dca::Key TerrainMaterial::GetMaterialKey(uint8_t index) const
{
    if (index == kNoMaterial || index >= m_state->materials.size())
    {
        return dca::Key::INVALID;
    }
    // An index outside the table can come from a loaded grid, whose cells Load does not compare
    // with the table; hence the check above.
    return m_state->materials[index].key;
}

bool TerrainMaterial::FindMaterial(const char* name, uint8_t& index) const
{
    // Index 254 and above are never found: 255 means no material.
    constexpr size_t kSearchable = 254;
    const dca::Key key = dca::GetKey(name);
    // The highest index searched is 253, so the cast to a byte below loses nothing.
    const size_t count = std::min(m_state->materials.size(), kSearchable);
    for (size_t i = 0; i < count; ++i)
    {
        // Keys are compared instead of strings, and of two entries with the same key the lower
        // index wins.
        if (m_state->materials[i].key == key)
        {
            index = static_cast<uint8_t>(i);
            return true;
        }
    }
    return false;
}

int32_t TerrainMaterial::GetMaterialCount() const
{
    // Counts the whole table, including entries beyond those FindMaterial searches.
    return static_cast<int32_t>(m_state->materials.size());
}

float TerrainMaterial::GetWorldWidth() const
{
    return m_state->worldWidth;
}

float TerrainMaterial::GetWorldLength() const
{
    return m_state->worldLength;
}
}  // namespace Dirt
