/*
 * Divides a grid of height samples into square chunks and converts between world positions,
 * samples and chunks. Build has to succeed first: it fixes the step along a chunk's edge and
 * stores a rectangle for each chunk, which later conversions read. World coordinates are centred
 * on the grid, and neighbouring chunks share the samples on their border, so one sample can belong
 * to up to four chunks. For a chunk outside the grid some functions extrapolate a rectangle and
 * others substitute an empty one.
 */
#include "game/dirt/terraingrid.h"

#include <algorithm>
#include <limits>

#include "game/dirt/heightfielddata.h"

namespace Dirt
{
namespace
{
int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The extrapolated rectangle of a chunk, in 64 bits so that no chunk index overflows it.
SampleRect ExtrapolatedChunkRect(int32_t step, int32_t column, int32_t row)
{
    const int64_t d = step;
    return {ClampToInt32(column * d), ClampToInt32((int64_t{column} + 1) * d),
            ClampToInt32(row * d), ClampToInt32((int64_t{row} + 1) * d)};
}

const SampleRect& StoredOrEmpty(const TerrainGrid& grid, int32_t column, int32_t row)
{
    // Static, so that the reference returned for a missing chunk outlives the call.
    static constexpr SampleRect kEmpty = SampleRect::Empty();
    return grid.HasChunk(column, row) ? grid.GetChunkRect(column, row) : kEmpty;
}
}  // namespace

bool TerrainGrid::Build(uint32_t newWidth, uint32_t newHeight, uint32_t newChunksX,
                        uint32_t newChunksZ)
{
    *this = TerrainGrid{};
    // The grid has just been reset, so a refused size leaves it in its default state and not as it
    // was before. The limit of one chunk per sample interval keeps the step at 1 or more.
    if (!HeightFieldData::IsValidSize(newWidth, newHeight) || newChunksX < 1 ||
        newChunksX > newWidth - 1 || newChunksZ < 1 || newChunksZ > newHeight - 1)
    {
        return false;
    }
    width = newWidth;
    height = newHeight;
    spacing = 1.0f;
    chunksX = newChunksX;
    chunksZ = newChunksZ;
    // Counts both border samples: 65 samples in 2 chunks give 64 / 2 + 1 = 33. The width alone
    // sets this, and the same step is used for the rows.
    chunkSamples = (width - 1) / chunksX + 1;
    const int32_t d = GetChunkStep();
    chunkRects.resize(static_cast<size_t>(chunksX) * chunksZ);
    for (int32_t row = 0; row < static_cast<int32_t>(chunksZ); ++row)
    {
        for (int32_t column = 0; column < static_cast<int32_t>(chunksX); ++column)
        {
            chunkRects[static_cast<size_t>(row) * chunksX + static_cast<size_t>(column)] = {
                column * d, (column + 1) * d, row * d, (row + 1) * d};
        }
    }
    return true;
}

float TerrainGrid::GetWorldWidth() const
{
    return spacing * static_cast<float>(width - 1);
}

float TerrainGrid::GetWorldLength() const
{
    return spacing * static_cast<float>(height - 1);
}

bool TerrainGrid::HasChunk(int32_t column, int32_t row) const
{
    return column >= 0 && row >= 0 && column < static_cast<int32_t>(chunksX) &&
           row < static_cast<int32_t>(chunksZ);
}

const SampleRect& TerrainGrid::GetChunkRect(int32_t column, int32_t row) const
{
    // Not checked: the caller makes sure with HasChunk, or the index runs into another row or past
    // the end.
    return chunkRects[static_cast<size_t>(row) * chunksX + static_cast<size_t>(column)];
}

void ChunkHeightBoundsArray::Resize(uint32_t columns, uint32_t rows)
{
    m_columns = columns;
    m_rows = rows;
    m_bounds.assign(static_cast<size_t>(columns) * rows, ChunkHeightBounds{});
}

ChunkHeightBounds& ChunkHeightBoundsArray::At(int32_t column, int32_t row)
{
    return m_bounds[static_cast<size_t>(row) * m_columns + static_cast<size_t>(column)];
}

const ChunkHeightBounds& ChunkHeightBoundsArray::At(int32_t column, int32_t row) const
{
    return m_bounds[static_cast<size_t>(row) * m_columns + static_cast<size_t>(column)];
}

GroundPoint SampleToWorld(const TerrainGrid& grid, int32_t column, int32_t row)
{
    // A width of 257 at spacing 1 puts sample 0 at -128, sample 128 at 0 and sample 256 at 128.
    const float s = grid.spacing;
    return {s * static_cast<float>(column) - s * static_cast<float>(grid.width - 1) * 0.5f,
            s * static_cast<float>(row) - s * static_cast<float>(grid.height - 1) * 0.5f};
}

SampleCoord WorldToSample(const TerrainGrid& grid, float x, float z)
{
    const float s = grid.spacing;
    // The half extent is cut to a whole number. With 257 samples at spacing 1 it is 128, so x =
    // -128 gives column 0 and x = 0.5 gives column 128.
    const int32_t halfX = static_cast<int32_t>(s * static_cast<float>((grid.width - 1) >> 1));
    const int32_t halfZ = static_cast<int32_t>(s * static_cast<float>((grid.height - 1) >> 1));
    const float inverse = 1.0f / s;
    SampleCoord sample;
    sample.column = ExactFloorToInt((static_cast<float>(halfX) + x) * inverse);
    sample.row = ExactFloorToInt((static_cast<float>(halfZ) + z) * inverse);
    // The last column and row are left out, so a valid sample has a neighbour at column + 1 and
    // row + 1. The coordinates are filled in even when the flag is false.
    sample.valid = sample.column >= 0 && sample.row >= 0 &&
                   sample.column < static_cast<int32_t>(grid.width) - 1 &&
                   sample.row < static_cast<int32_t>(grid.height) - 1;
    return sample;
}

WorldRect TerrainWorldRect(const TerrainGrid& grid)
{
    const float halfX = grid.spacing * static_cast<float>(grid.width - 1) * 0.5f;
    const float halfZ = grid.spacing * static_cast<float>(grid.height - 1) * 0.5f;
    return {-halfX, halfX, -halfZ, halfZ};
}

SampleRect WorldRectToSampleRect(const TerrainGrid& grid, const WorldRect& rect)
{
    // The valid flags are ignored and nothing is clamped, so the result can reach outside the
    // grid.
    const SampleCoord low = WorldToSample(grid, rect.minX, rect.minZ);
    const SampleCoord high = WorldToSample(grid, rect.maxX, rect.maxZ);
    return {low.column, high.column, low.row, high.row};
}

SampleRect ClampSampleRect(const TerrainGrid& grid, const SampleRect& rect)
{
    const int32_t lastColumn = static_cast<int32_t>(grid.width) - 1;
    const int32_t lastRow = static_cast<int32_t>(grid.height) - 1;
    return {std::clamp(rect.x0, 0, lastColumn), std::clamp(rect.x1, 0, lastColumn),
            std::clamp(rect.z0, 0, lastRow), std::clamp(rect.z1, 0, lastRow)};
}

bool IsInsideTerrain(const TerrainGrid& grid, float x, float z)
{
    const float w = grid.spacing * static_cast<float>(grid.width - 1);
    const float l = grid.spacing * static_cast<float>(grid.height - 1);
    const float px = x + w * 0.5f;
    const float pz = z + l * 0.5f;
    return px >= 0.0f && px <= w && pz >= 0.0f && pz <= l;
}

SampleRect ChunkSampleRect(const TerrainGrid& grid, int32_t column, int32_t row)
{
    return grid.HasChunk(column, row) ? grid.GetChunkRect(column, row)
                                      : ExtrapolatedChunkRect(grid.GetChunkStep(), column, row);
}

WorldRect ChunkWorldRect(const TerrainGrid& grid, int32_t column, int32_t row)
{
    // Computed for every chunk without a lookup; inside the grid it equals the stored rectangle,
    // which Build makes by the same formula.
    const SampleRect samples = ExtrapolatedChunkRect(grid.GetChunkStep(), column, row);
    const GroundPoint low = SampleToWorld(grid, samples.x0, samples.z0);
    const GroundPoint high = SampleToWorld(grid, samples.x1, samples.z1);
    return {low.x, high.x, low.z, high.z};
}

SampleRect ChunkRangeSampleRect(const TerrainGrid& grid, const ChunkRange& range)
{
    const SampleRect low = ChunkSampleRect(grid, range.c0, range.r0);
    const SampleRect high = ChunkSampleRect(grid, range.c1, range.r1);
    return {low.x0, high.x1, low.z0, high.z1};
}

SampleRect ChunkRangeRectFromStored(const TerrainGrid& grid, const ChunkRange& range)
{
    // Unlike in ChunkRangeSampleRect, a corner chunk outside the grid is not extrapolated: its
    // edges come from the empty rectangle.
    const SampleRect& low = StoredOrEmpty(grid, range.c0, range.r0);
    const SampleRect& high = StoredOrEmpty(grid, range.c1, range.r1);
    return {low.x0, high.x1, low.z0, high.z1};
}

ChunkRange SampleRectToChunkRange(const TerrainGrid& grid, const SampleRect& rect)
{
    // At least 1, so that the divisions below are defined. The - 1 on the low side takes in the
    // chunk before a border: with a step of 32, samples 32 to 64 give c0 = 31 / 32 = 0 and c1 = 64
    // / 32 = 2.
    const int64_t d = std::max(grid.GetChunkStep(), 1);
    // Integer division truncates toward zero, as the rule asks.
    ChunkRange range{ClampToInt32((int64_t{rect.x0} - 1) / d), ClampToInt32(rect.x1 / d),
                     ClampToInt32((int64_t{rect.z0} - 1) / d), ClampToInt32(rect.z1 / d)};
    const int32_t columns = static_cast<int32_t>(grid.chunksX);
    const int32_t rows = static_cast<int32_t>(grid.chunksZ);
    // A range past one side is pulled onto the nearest chunks, so a rectangle wholly outside the
    // grid still names an edge chunk and not an empty range.
    if (range.c0 < 0)
    {
        range.c0 = 0;
        range.c1 = std::max(range.c1, 0);
    }
    if (range.r0 < 0)
    {
        range.r0 = 0;
        range.r1 = std::max(range.r1, 0);
    }
    if (range.c1 >= columns)
    {
        range.c1 = columns - 1;
        range.c0 = std::min(range.c0, columns - 1);
    }
    if (range.r1 >= rows)
    {
        range.r1 = rows - 1;
        range.r0 = std::min(range.r0, rows - 1);
    }
    return range;
}

SampleCoord SampleToChunkLocal(const TerrainGrid& grid, int32_t chunkColumn, int32_t chunkRow,
                               int32_t column, int32_t row)
{
    // The returned flag says only that the chunk exists, not that the sample lies in it: with a
    // step of 32, column 10 relative to chunk column 1 gives -22 with the flag still set.
    const SampleRect& rect = StoredOrEmpty(grid, chunkColumn, chunkRow);
    return {ClampToInt32(int64_t{column} - rect.x0), ClampToInt32(int64_t{row} - rect.z0),
            grid.HasChunk(chunkColumn, chunkRow)};
}

ChunkList ChunksOfSample(const TerrainGrid& grid, int32_t column, int32_t row)
{
    ChunkList list;
    const int32_t d = grid.GetChunkStep();
    if (column < 0 || row < 0 || d < 1)
    {
        return list;
    }
    // With 101 samples in 3 chunks the step is 33. Column 99 finds chunk 2, and add drops the
    // missing neighbour 3; column 100 gives 99 / 33 = 3, which does not exist, so the list stays
    // empty.
    const int32_t c = column == 0 ? 0 : (column - 1) / d;
    const int32_t r = row == 0 ? 0 : (row - 1) / d;
    if (!grid.HasChunk(c, r))
    {
        return list;
    }
    const bool onX =
        column % d == 0 && column != 0 && column < static_cast<int32_t>(grid.width) - 1;
    const bool onZ = row % d == 0 && row != 0 && row < static_cast<int32_t>(grid.height) - 1;
    const auto add = [&](int32_t chunkColumn, int32_t chunkRow)
    {
        // A border sample of a grid whose chunks stop short of its edge has no chunk beyond.
        if (grid.HasChunk(chunkColumn, chunkRow))
        {
            list.chunks[list.count++] = {chunkColumn, chunkRow, true};
        }
    };
    add(c, r);
    if (onX)
    {
        add(c + 1, r);
    }
    if (onZ)
    {
        add(c, r + 1);
    }
    if (onX && onZ)
    {
        add(c + 1, r + 1);
    }
    return list;
}
}  // namespace Dirt
