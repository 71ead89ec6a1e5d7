/*
 * Keeps the terrain's base heights, its per-chunk water and the objects built over them, and saves
 * and loads them as one chunk. Attach is the point where everything comes together: it takes
 * ownership of the heights and water, then builds the height field and the collision, which work
 * on raw pointers to them. Until it has run there is no current height field. The chunk height
 * bounds belong to the caller and are brought up to date only by the refresh methods, which have
 * to be called after heights or water change. Reading builds a manager and attaches to it only
 * once all its data has been accepted.
 */
#include "game/dirt/heightmanager.h"

#include <algorithm>
#include <string>

#include "game/dirt/heightaccessor.h"
#include "game/dirt/heightcollision.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightfieldio.h"

namespace Dirt
{
// The cell count is widened before the multiplication, and each cell starts as a null pointer,
// meaning no water. The grid's size is copied here, so this layout does not follow a later change
// of the grid.
WaterHeights::WaterHeights(const TerrainGrid* grid)
    : m_grid(grid),
      m_columns(grid->chunksX),
      m_rows(grid->chunksZ),
      m_chunks(static_cast<size_t>(grid->chunksX) * grid->chunksZ)
{
}

WaterHeights::~WaterHeights() = default;

// Copies the height data itself, so the two can be edited independently. The result takes its size
// from `grid`: cloning 4 columns over a grid of 3 drops column 3, because SetWaterChunk ignores
// it.
std::unique_ptr<WaterHeights> WaterHeights::Clone(const TerrainGrid* grid) const
{
    auto copy = std::make_unique<WaterHeights>(grid);
    for (uint32_t row = 0; row < m_rows; ++row)
    {
        for (uint32_t column = 0; column < m_columns; ++column)
        {
            const HeightFieldData* field =
                GetWaterChunk(static_cast<int32_t>(column), static_cast<int32_t>(row));
            if (field != nullptr)
            {
                copy->SetWaterChunk(static_cast<int32_t>(column), static_cast<int32_t>(row),
                                    std::make_unique<HeightFieldData>(*field));
            }
        }
    }
    return copy;
}

// Takes ownership in either case: outside the grid `data` is destroyed on return. Inside, the
// previous field is freed, so pointers obtained earlier from GetWaterChunk for this cell become
// invalid.
void WaterHeights::SetWaterChunk(int32_t column, int32_t row, std::unique_ptr<HeightFieldData> data)
{
    if (column < 0 || row < 0 || column >= static_cast<int32_t>(m_columns) ||
        row >= static_cast<int32_t>(m_rows))
    {
        return;
    }
    // Row by row: with 4 columns, column 1 of row 2 is cell 2 x 4 + 1 = 9.
    m_chunks[static_cast<size_t>(row) * m_columns + static_cast<size_t>(column)] = std::move(data);
}

const HeightFieldData* WaterHeights::GetWaterChunk(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || column >= static_cast<int32_t>(m_columns) ||
        row >= static_cast<int32_t>(m_rows))
    {
        return nullptr;
    }
    return m_chunks[static_cast<size_t>(row) * m_columns + static_cast<size_t>(column)].get();
}

float WaterHeights::GetWaterHeightAtSample(int32_t column, int32_t row) const
{
    const ChunkList chunks = ChunksOfSample(*m_grid, column, row);
    // A sample on a border is shared by several chunks, so a chunk without water, or with a field
    // too small to reach the sample, does not end the search; the next one may still answer.
    for (int32_t i = 0; i < chunks.count; ++i)
    {
        const SampleCoord& chunk = chunks.chunks[i];
        const HeightFieldData* field = GetWaterChunk(chunk.column, chunk.row);
        if (field == nullptr)
        {
            continue;
        }
        const SampleCoord local = SampleToChunkLocal(*m_grid, chunk.column, chunk.row, column, row);
        // A water field smaller than its chunk has no water beyond its samples.
        if (local.column >= 0 && local.row >= 0 &&
            local.column < static_cast<int32_t>(field->width) &&
            local.row < static_cast<int32_t>(field->height))
        {
            return field->GetHeightAt(static_cast<uint32_t>(local.column),
                                      static_cast<uint32_t>(local.row));
        }
    }
    // Callers cannot tell this from water whose surface really lies at 0.
    return 0.0f;
}

uint32_t WaterHeights::CountWaterChunks() const
{
    return static_cast<uint32_t>(std::count_if(m_chunks.begin(), m_chunks.end(),
                                               [](const std::unique_ptr<HeightFieldData>& chunk)
                                               { return chunk != nullptr; }));
}

HeightManager::HeightManager(const TerrainGrid* grid, ChunkHeightBoundsArray* bounds)
    : m_grid(grid), m_bounds(bounds)
{
}

HeightManager::~HeightManager()
{
    // Users go before what they point to: the collision refers to the height field and the water,
    // and the height field to the base data. The destructor has to stay in this file, where the
    // types only declared in the header are complete.
    m_collision.reset();
    m_flat.reset();
    m_base.reset();
    m_water.reset();
}

void HeightManager::Attach(std::unique_ptr<HeightFieldData> base,
                           std::unique_ptr<WaterHeights> water)
{
    // The old objects are taken down from the top before the data under them is replaced, so none
    // is left pointing at freed heights. Pointers callers hold from the getters are invalid from
    // here on.
    m_collision.reset();
    m_current = nullptr;
    m_flat.reset();
    m_water = std::move(water);
    m_base = std::move(base);
    // Has to follow the move into `m_base`, since the height field is built on that raw pointer.
    m_flat = std::make_unique<HeightFieldFlatImp>(m_base.get());
    m_current = m_flat.get();
    m_collision = std::make_unique<HeightCollisionImp>(m_grid, m_bounds, m_current);
    // Null when the terrain has no water.
    m_collision->SetWaterHeights(m_water.get());
}

// Null until Attach has been called.
const HeightFieldInterface* HeightManager::GetCurrentHeightField() const
{
    return m_current;
}

HeightFieldInterface* HeightManager::GetCurrentHeightField()
{
    return m_current;
}

void HeightManager::RefreshChunkHeightBounds(const ChunkRange& range)
{
    if (m_current == nullptr || m_bounds == nullptr)
    {
        return;
    }
    // The smaller of the two sizes counts, so neither the grid nor the bounds array is overrun. If
    // the array has no columns, this becomes -1 and the loop does not run.
    const int32_t lastColumn = std::min(static_cast<int32_t>(m_grid->chunksX),
                                        static_cast<int32_t>(m_bounds->GetColumns())) -
                               1;
    const int32_t lastRow =
        std::min(static_cast<int32_t>(m_grid->chunksZ), static_cast<int32_t>(m_bounds->GetRows())) -
        1;
    // Reads through the current height field, so the bounds follow what deformation has written
    // there.
    const HeightFieldInterfaceAccessor ground(m_current);
    for (int32_t row = std::max(range.r0, 0); row <= std::min(range.r1, lastRow); ++row)
    {
        for (int32_t column = std::max(range.c0, 0); column <= std::min(range.c1, lastColumn);
             ++column)
        {
            // Starts fresh for each chunk; whatever has no valid range below keeps its initial
            // values.
            ChunkHeightBounds bounds;
            const HeightRange heights = GetHeightRange(ground, m_grid->GetChunkRect(column, row));
            if (heights.valid)
            {
                bounds.groundMin = heights.minimum;
                bounds.groundMax = heights.maximum;
            }
            const HeightFieldData* water =
                m_water != nullptr ? m_water->GetWaterChunk(column, row) : nullptr;
            if (water != nullptr)
            {
                // A water field has its own sample coordinates from 0, unlike the ground, which is
                // read by grid position. The rectangle's ends are inclusive: 17 samples give 0 to
                // 16.
                const HeightFieldAccessor waterAccessor(water);
                const HeightRange surface =
                    GetHeightRange(waterAccessor, {0, static_cast<int32_t>(water->width) - 1, 0,
                                                   static_cast<int32_t>(water->height) - 1});
                if (surface.valid)
                {
                    bounds.waterMin = surface.minimum;
                    bounds.waterMax = surface.maximum;
                }
            }
            // Replaces the whole entry, so the water range of a chunk that has lost its water
            // disappears as well.
            m_bounds->At(column, row) = bounds;
        }
    }
}

void HeightManager::RefreshAllChunkHeightBounds()
{
    // Chunk ranges include their last index, so 4 x 4 chunks are 0 to 3 both ways.
    RefreshChunkHeightBounds({0, static_cast<int32_t>(m_grid->chunksX) - 1, 0,
                              static_cast<int32_t>(m_grid->chunksZ) - 1});
}

// The result keeps `grid` and `bounds` as raw pointers, so both must outlive it. Neither this
// function nor Attach calls RefreshAllChunkHeightBounds.
std::unique_ptr<HeightManager> ReadHeightManager(fs::Chunky& reader, const TerrainGrid* grid,
                                                 ChunkHeightBoundsArray* bounds, bool loadWater)
{
    auto manager = std::make_unique<HeightManager>(grid, bounds);
    ReadTerrainFolder(reader, "HMAN", kHeightManagerVersion);
    auto base = std::make_unique<HeightFieldData>(ReadHeightField(reader));
    // ReadHeightField checks a field only against general limits; that it matches this particular
    // terrain can be checked only here.
    if (base->width != grid->width || base->height != grid->height)
    {
        throw fs::Chunky::Exception("terrain: base heights of " + std::to_string(base->width) +
                                    " x " + std::to_string(base->height) +
                                    " samples on a grid of " + std::to_string(grid->width) + " x " +
                                    std::to_string(grid->height));
    }
    std::unique_ptr<WaterHeights> water;
    if (loadWater)
    {
        water = ReadWaterHeights(reader, grid);
    }
    else
    {
        fs::Chunky::ChunkHeader next;
        // When water is not wanted, its chunk may also be absent; with `loadWater` it must be
        // there, even if only to say there is none.
        if (reader.PeekNextChunk(next) && next.GetId() == fs::ChunkId("H2OH"))
        {
            reader.SkipNextChunk();
        }
    }
    manager->Attach(std::move(base), std::move(water));
    reader.PopChunk();
    return manager;
}

// The manager must have heights attached unless `baseHeights` is given, as the chosen field is
// dereferenced.
bool WriteHeightManager(fs::Chunky& writer, const HeightManager& manager,
                        const HeightFieldData* baseHeights, const HeightFieldInterface* levelSource)
{
    writer.WriteFolderChunk("HMAN", kHeightManagerVersion);
    const HeightFieldData* base = baseHeights != nullptr ? baseHeights : manager.GetBaseData();
    const HeightFieldData* levels = levelSource != nullptr ? levelSource->GetData() : nullptr;
    // Declared outside the condition because `base` may point to it until the write below.
    HeightFieldData withLevels;
    // Levels of another size are passed over without an error, and the field's own are written.
    // The pointer test saves a copy when both are the same data.
    if (levels != nullptr && levels != base && levels->width == base->width &&
        levels->height == base->height && levels->levels.size() == base->levels.size())
    {
        // Combines heights and levels in a full copy, so neither source is changed by saving.
        withLevels = *base;
        withLevels.levels = levels->levels;
        base = &withLevels;
    }
    // The water chunk is written even when there is no water, which is what lets ReadHeightManager
    // expect it.
    if (!WriteHeightField(writer, *base) || !WriteWaterHeights(writer, manager.GetWaterHeights()))
    {
        return false;
    }
    writer.PopChunk();
    return true;
}
}  // namespace Dirt
