/*
 * Supplies the rules of the sector flood fills: where a region may start, which cells join it,
 * what is written to them and when to stop. Fills write into the same grid or buffer that their
 * tests read, so a marked cell stops qualifying. The labelling fills must run before the splitting
 * ones, which read the component labels and, for footprints, the excluded pass types recorded per
 * label.
 */
#include "game/gamemod/simulation/simbase/pathfinding/subsectorfloodfills.h"

#include <algorithm>

#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectorhost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"

namespace
{
constexpr int32_t kBlobCells = 100;
}

void FillBox::Reset(int32_t x, int32_t y)
{
    minX = maxX = x;
    minY = maxY = y;
}

void FillBox::Widen(int32_t x, int32_t y)
{
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

// Bit k of excluded leaves pass type k out, so a cell fits when no type is left to test. A
// clearance equal to size is enough. The count must not exceed 64, the width of the mask being
// shifted.
bool ClearanceFits(const PreciseMap& precise, size_t passTypeCount, uint64_t excluded, int32_t x,
                   int32_t y, int32_t size)
{
    for (size_t k = 0; k < passTypeCount; ++k)
    {
        if ((excluded & (uint64_t{1} << k)) == 0 && precise.GetCell(k, x, y) < size)
        {
            return false;
        }
    }
    return true;
}

bool GenerateSubSectorFloodFill::IsSeed(int32_t x, int32_t y) const
{
    return grid->At(x, y) == PathSectorMap::kNoSector;
}

bool GenerateSubSectorFloodFill::CanFill(int32_t x, int32_t y) const
{
    // The equivalence is const here, so the caller must set its reference cell before the blob
    // grows.
    return grid->At(x, y) == PathSectorMap::kNoSector && equivalence->Equivalent({x, y});
}

bool GenerateSubSectorFloodFill::Fill(int32_t x, int32_t y, int32_t count)
{
    grid->At(x, y) = fillValue;
    box.Widen(x, y);
    // The cell is marked before the check, so a blob can be 16 columns wide: columns 0 to 15
    // differ by 15, the first value above 14.
    return count >= kBlobCells || box.SpansTooFar();
}

bool RebuildSubSectorFloodFill::CanFill(int32_t x, int32_t y) const
{
    // fillValue must differ from matchingId, or filled cells would go on qualifying.
    return grid->At(x, y) == matchingId;
}

bool RebuildSubSectorFloodFill::Fill(int32_t x, int32_t y, int32_t count)
{
    grid->At(x, y) = fillValue;
    box.Widen(x, y);
    return count >= kBlobCells || box.SpansTooFar();
}

bool ContinuitySubSectorFloodFill::IsSeed(int32_t x, int32_t y) const
{
    return blob->At(x, y) == 1;
}

bool ContinuitySubSectorFloodFill::CanFill(int32_t x, int32_t y) const
{
    return blob->At(x, y) == 1 && equivalence->Equivalent({x + offsetX, y + offsetY});
}

bool ContinuitySubSectorFloodFill::Fill(int32_t x, int32_t y, int32_t count)
{
    blob->At(x, y) = counter;
    return count >= kBlobCells;
}

bool ContinuitySubSectorFloodFill::OnSeed(int32_t x, int32_t y)
{
    // The equivalence works on map cells: with offsetX 40, local column 3 is map column 43. Each
    // region is compared with its own seed.
    equivalence->SetReference({x + offsetX, y + offsetY});
    return false;
}

bool ContinuitySubSectorFloodFill::OnRegionDone(int32_t count)
{
    // An empty region uses up no label, so last stays on the latest region that got cells.
    if (count == 0)
    {
        return true;
    }
    last = counter;
    labels->insert(counter);
    ++counter;
    return false;
}

bool ConnectivitySubSectorFloodFill::CanFill(int32_t x, int32_t y) const
{
    // Here x and y are map cells, so the offsets are subtracted for the two buffers, while the
    // precise map takes them unchanged.
    const int32_t lx = x - offsetX;
    const int32_t ly = y - offsetY;
    return blob->At(lx, ly) == component && split->At(lx, ly) == 0 &&
           ClearanceFits(*precise, passTypeCount, excluded, x, y, size);
}

bool ConnectivitySubSectorFloodFill::Fill(int32_t x, int32_t y, int32_t)
{
    split->At(x - offsetX, y - offsetY) = current;
    return false;
}

bool ContinuityAndMatchingSectorSubSectorFloodFill::IsSeed(int32_t x, int32_t y) const
{
    return mask->At(x, y) == 1;
}

bool ContinuityAndMatchingSectorSubSectorFloodFill::CanFill(int32_t x, int32_t y) const
{
    const PathCell cell{x + offsetX, y + offsetY};
    return mask->At(x, y) == 1 && equivalence->Equivalent(cell) &&
           map->GetCell(cell.x, cell.y) == matchingId;
}

bool ContinuityAndMatchingSectorSubSectorFloodFill::Fill(int32_t x, int32_t y, int32_t count)
{
    mask->At(x, y) = counter;
    return count >= kBlobCells;
}

bool ContinuityAndMatchingSectorSubSectorFloodFill::OnSeed(int32_t x, int32_t y)
{
    const PathCell cell{x + offsetX, y + offsetY};
    equivalence->SetReference(cell);
    // CanFill compares with this id, so a piece stays within its seed's sector.
    matchingId = map->GetCell(cell.x, cell.y);
    const PathSector* sector = map->GetSector(matchingId);
    // An id without a sector records an empty list, replacing one left under the same label.
    data->buildings[counter] = sector != nullptr ? sector->buildings : std::vector<uint32_t>{};
    uint64_t bits = 0;
    const size_t passTypes = host->GetPreciseMap().GetLayerCount();
    // The seed cell alone decides the mask for its whole piece. If pass types 0 and 2 are
    // impassable there, bits is 5. The limit of 64 keeps the shift defined.
    for (size_t k = 0; k < passTypes && k < 64; ++k)
    {
        if (!host->IsPassable(k, cell))
        {
            bits |= uint64_t{1} << k;
        }
    }
    data->excluded[counter] = bits;
    return false;
}

bool ContinuityAndMatchingSectorSubSectorFloodFill::OnRegionDone(int32_t count)
{
    if (count == 0)
    {
        return true;
    }
    last = counter;
    labels->insert(counter);
    ++counter;
    return false;
}

bool ConnectivityVirtualSubSectorFloodFill::CanFill(int32_t x, int32_t y) const
{
    // Indexing the map would insert a zero mask for an unknown label, so component must be one
    // already recorded.
    return mask->At(x, y) == component && split->At(x, y) == 0 &&
           ClearanceFits(*precise, passTypeCount, data->excluded[component], x + offsetX,
                         y + offsetY, size);
}

bool ConnectivityVirtualSubSectorFloodFill::Fill(int32_t x, int32_t y, int32_t)
{
    split->At(x, y) = current;
    return false;
}

bool ConnectivityVirtualSubSectorFloodFill::OnRegionDone(int32_t)
{
    // The new piece inherits its component's data before current moves on. current must start past
    // the labels in use, or their entries would be overwritten.
    data->excluded[current] = data->excluded[component];
    data->buildings[current] = data->buildings[component];
    ++current;
    return false;
}
