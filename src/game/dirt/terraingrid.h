#pragma once

// The terrain's sample grid and its division into chunks, and every conversion between world
// positions, samples and chunks that the terrain code uses. The grid is centred on the world
// origin: sample (column, row) lies at x = column x spacing - spacing x (width - 1) x 0.5, and
// likewise for z. A chunk covers (chunk samples) x (chunk samples) samples and shares its
// border samples with its neighbours.

#include <cstdint>
#include <vector>

namespace Dirt
{
// An inclusive rectangle of samples.
struct SampleRect
{
    // The rectangle that contains nothing.
    static constexpr SampleRect Empty()
    {
        return {2147483647, -2147483647 - 1, 2147483647, -2147483647 - 1};
    }
    friend constexpr bool operator==(const SampleRect&, const SampleRect&) = default;

    int32_t x0 = 0;
    int32_t x1 = 0;
    int32_t z0 = 0;
    int32_t z1 = 0;
};

// An inclusive range of chunk columns (c0 .. c1) and rows (r0 .. r1).
struct ChunkRange
{
    friend constexpr bool operator==(const ChunkRange&, const ChunkRange&) = default;

    int32_t c0 = 0;
    int32_t c1 = 0;
    int32_t r0 = 0;
    int32_t r1 = 0;
};

// A rectangle on the ground.
struct WorldRect
{
    friend constexpr bool operator==(const WorldRect&, const WorldRect&) = default;

    float minX = 0.0f;
    float maxX = 0.0f;
    float minZ = 0.0f;
    float maxZ = 0.0f;
};

// A point on the ground.
struct GroundPoint
{
    friend constexpr bool operator==(const GroundPoint&, const GroundPoint&) = default;

    float x = 0.0f;
    float z = 0.0f;
};

// A sample (or chunk) position; `valid` says whether it lies inside the grid's cells.
struct SampleCoord
{
    friend constexpr bool operator==(const SampleCoord&, const SampleCoord&) = default;

    int32_t column = 0;
    int32_t row = 0;
    bool valid = true;
};

// The chunks a sample belongs to: one, two on a chunk border, four at a chunk corner.
struct ChunkList
{
    int32_t count = 0;
    SampleCoord chunks[4];
};

struct TerrainGrid
{
    // Sets the sizes, spacing 1 and the chunk rectangles: chunk samples = (width - 1) / chunks
    // x + 1 for both axes, chunk (j, i) spanning samples j x d .. (j + 1) x d by i x d .. (i +
    // 1) x d with d = chunk samples - 1. False, with the grid left empty, unless width and
    // height lie in 2 .. 8193 and the chunk counts in 1 .. width - 1 and 1 .. height - 1.
    bool Build(uint32_t width, uint32_t height, uint32_t chunksX, uint32_t chunksZ);

    // spacing x (width - 1) and spacing x (height - 1).
    float GetWorldWidth() const;
    float GetWorldLength() const;
    // Samples along a chunk's edge minus one.
    int32_t GetChunkStep() const { return static_cast<int32_t>(chunkSamples) - 1; }
    bool HasChunk(int32_t column, int32_t row) const;
    // The stored rectangle of a chunk of the grid.
    const SampleRect& GetChunkRect(int32_t column, int32_t row) const;

    uint32_t width = 0;   // samples along x
    uint32_t height = 0;  // samples along z
    float spacing = 1.0f;
    uint32_t chunksX = 0;
    uint32_t chunksZ = 0;
    uint32_t chunkSamples = 0;
    std::vector<SampleRect> chunkRects;  // column + row x chunks x
};

// Per chunk the range of its ground heights and of its water heights (0 and 0 without water).
struct ChunkHeightBounds
{
    friend constexpr bool operator==(const ChunkHeightBounds&, const ChunkHeightBounds&) = default;

    float groundMin = 0.0f;
    float groundMax = 0.0f;
    float waterMin = 0.0f;
    float waterMax = 0.0f;
};

// The chunk height bounds of a grid, chunks x by chunks z.
class ChunkHeightBoundsArray
{
public:
    // Every chunk 0.
    void Resize(uint32_t columns, uint32_t rows);
    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetRows() const { return m_rows; }
    // (column, row) must lie in the array.
    ChunkHeightBounds& At(int32_t column, int32_t row);
    const ChunkHeightBounds& At(int32_t column, int32_t row) const;

private:
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    std::vector<ChunkHeightBounds> m_bounds;
};

// The world position of a sample.
GroundPoint SampleToWorld(const TerrainGrid& grid, int32_t column, int32_t row);
// The sample at or below and left of a position: valid when it is the lower corner of a cell
// (column below width - 1, row below height - 1). NaN, infinite and huge positions give
// invalid samples without reaching an integer conversion.
SampleCoord WorldToSample(const TerrainGrid& grid, float x, float z);
// The floor of a float, exact: the argument is clamped to +-1e6 first (far outside any
// terrain), NaN to -1e6, so that the conversion to an integer is always defined; truncation
// towards zero is 1 too high for a negative value with a fraction. Every height query asks it
// twice, so it is inline and free of unpredictable branches.
inline int32_t ExactFloorToInt(float value)
{
    constexpr float kLimit = 1.0e6f;
    // Written as the processor's max and min: NaN fails the first comparison.
    value = value > -kLimit ? value : -kLimit;
    value = value < kLimit ? value : kLimit;
    const int32_t truncated = static_cast<int32_t>(value);
    return truncated - static_cast<int32_t>(static_cast<float>(truncated) > value);
}
inline float ExactFloor(float value)
{
    return static_cast<float>(ExactFloorToInt(value));
}

// The terrain's extent on the ground.
WorldRect TerrainWorldRect(const TerrainGrid& grid);
// The samples of the corners of a world rectangle (validity ignored), and clamped to the grid.
SampleRect WorldRectToSampleRect(const TerrainGrid& grid, const WorldRect& rect);
SampleRect ClampSampleRect(const TerrainGrid& grid, const SampleRect& rect);
// Within the terrain's extent, edges included.
bool IsInsideTerrain(const TerrainGrid& grid, float x, float z);

// A chunk's samples: the stored rectangle inside the grid, extrapolated outside it.
SampleRect ChunkSampleRect(const TerrainGrid& grid, int32_t column, int32_t row);
WorldRect ChunkWorldRect(const TerrainGrid& grid, int32_t column, int32_t row);
// The samples of a range of chunks, from the extrapolated and from the stored rectangles (a
// chunk outside the grid gives the empty rectangle's values).
SampleRect ChunkRangeSampleRect(const TerrainGrid& grid, const ChunkRange& range);
SampleRect ChunkRangeRectFromStored(const TerrainGrid& grid, const ChunkRange& range);
// The chunks that hold the samples of a rectangle, clamped to the chunk grid.
ChunkRange SampleRectToChunkRange(const TerrainGrid& grid, const SampleRect& rect);
// A sample relative to a chunk's lower corner.
SampleCoord SampleToChunkLocal(const TerrainGrid& grid, int32_t chunkColumn, int32_t chunkRow,
                               int32_t column, int32_t row);
// The chunks a sample belongs to, in the order (c, r), (c + 1, r), (c, r + 1), (c + 1, r + 1).
ChunkList ChunksOfSample(const TerrainGrid& grid, int32_t column, int32_t row);
}  // namespace Dirt
