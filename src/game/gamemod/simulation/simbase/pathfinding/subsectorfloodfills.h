#pragma once

// The six flood-fill members of the sector code, one per step (their callers set the fields
// directly). Map-cell members work on the sector grid; local members on a buffer of labels
// the size of a blob's or a footprint's box, whose cell (x, y) is map cell (x + offsetX,
// y + offsetY). Labels start at 2 (0 is outside, 1 is unlabelled) and are 32-bit, so a blob
// that needs many never wraps them.
// - GenerateSubSectorFloodFill: grows a generation blob over cells holding 0;
// - RebuildSubSectorFloodFill: grows a blob over the cells of one sector being rebuilt;
// - ContinuitySubSectorFloodFill: labels a blob's equivalent components;
// - ConnectivitySubSectorFloodFill: splits one component by the clearance of a unit size;
// - ContinuityAndMatchingSectorSubSectorFloodFill: labels a footprint's pieces (equivalent,
//   one sector each) with their buildings and excluded pass types;
// - ConnectivityVirtualSubSectorFloodFill: splits one footprint piece by a unit size.
// The grid fills stop after the 100th cell or when their box spans more than 14 cells.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/cellgrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/floodfillpackage.h"

class IPathSectorHost;
class PathSectorMap;
class PreciseMap;
namespace pathmap
{
class IsEquivalent;
}

// Labels of a local buffer, row by row.
struct LabelBuffer
{
    std::vector<uint32_t> cells;
    int32_t width = 0;
    int32_t height = 0;

    void Assign(int32_t w, int32_t h)
    {
        width = w;
        height = h;
        cells.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    }
    uint32_t& At(int32_t x, int32_t y) { return cells[static_cast<size_t>(y) * width + x]; }
    uint32_t At(int32_t x, int32_t y) const { return cells[static_cast<size_t>(y) * width + x]; }
};

using LabelSet = std::set<uint32_t>;

// The box a grid fill has marked.
struct FillBox
{
    int32_t minX = 0;
    int32_t minY = 0;
    int32_t maxX = 0;
    int32_t maxY = 0;

    void Reset(int32_t x, int32_t y);
    void Widen(int32_t x, int32_t y);
    bool SpansTooFar() const { return maxX - minX > 14 || maxY - minY > 14; }
};

class GenerateSubSectorFloodFill final : public FloodFillPackage
{
public:
    bool IsSeed(int32_t x, int32_t y) const override;
    bool CanFill(int32_t x, int32_t y) const override;
    bool Fill(int32_t x, int32_t y, int32_t count) override;

    uint16_t fillValue = 0xFFFF;
    const pathmap::IsEquivalent* equivalence = nullptr;
    FillBox box;
    CellGrid16* grid = nullptr;
};

class RebuildSubSectorFloodFill final : public FloodFillPackage
{
public:
    bool IsSeed(int32_t x, int32_t y) const override { return CanFill(x, y); }
    bool CanFill(int32_t x, int32_t y) const override;
    bool Fill(int32_t x, int32_t y, int32_t count) override;

    uint16_t fillValue = 0xFFFF;
    uint16_t matchingId = 0;
    FillBox box;
    CellGrid16* grid = nullptr;
};

class ContinuitySubSectorFloodFill final : public FloodFillPackage
{
public:
    bool IsSeed(int32_t x, int32_t y) const override;
    bool CanFill(int32_t x, int32_t y) const override;
    bool Fill(int32_t x, int32_t y, int32_t count) override;
    bool OnSeed(int32_t x, int32_t y) override;
    bool OnRegionDone(int32_t count) override;

    LabelBuffer* blob = nullptr;
    pathmap::IsEquivalent* equivalence = nullptr;
    LabelSet* labels = nullptr;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    uint32_t counter = 2;
    uint32_t last = 0;
};

class ConnectivitySubSectorFloodFill final : public FloodFillPackage
{
public:
    bool IsSeed(int32_t x, int32_t y) const override { return CanFill(x, y); }
    bool CanFill(int32_t x, int32_t y) const override;
    bool Fill(int32_t x, int32_t y, int32_t count) override;

    int32_t size = 0;
    uint32_t current = 0;
    uint32_t component = 0;
    size_t passTypeCount = 0;
    const PreciseMap* precise = nullptr;
    LabelBuffer* split = nullptr;
    const LabelBuffer* blob = nullptr;
    uint64_t excluded = 0;
    int32_t offsetX = 0;  // the blob box's top-left map cell
    int32_t offsetY = 0;
};

// Per label of a footprint: its buildings and its excluded pass types.
struct FootprintLabelData
{
    std::map<uint32_t, uint64_t> excluded;
    std::map<uint32_t, std::vector<uint32_t>> buildings;
};

class ContinuityAndMatchingSectorSubSectorFloodFill final : public FloodFillPackage
{
public:
    bool IsSeed(int32_t x, int32_t y) const override;
    bool CanFill(int32_t x, int32_t y) const override;
    bool Fill(int32_t x, int32_t y, int32_t count) override;
    bool OnSeed(int32_t x, int32_t y) override;
    bool OnRegionDone(int32_t count) override;

    PathSectorMap* map = nullptr;
    const IPathSectorHost* host = nullptr;
    LabelBuffer* mask = nullptr;
    pathmap::IsEquivalent* equivalence = nullptr;
    LabelSet* labels = nullptr;
    FootprintLabelData* data = nullptr;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    uint32_t counter = 2;
    uint32_t last = 0;
    uint16_t matchingId = 0;
};

class ConnectivityVirtualSubSectorFloodFill final : public FloodFillPackage
{
public:
    bool IsSeed(int32_t x, int32_t y) const override { return CanFill(x, y); }
    bool CanFill(int32_t x, int32_t y) const override;
    bool Fill(int32_t x, int32_t y, int32_t count) override;
    bool OnRegionDone(int32_t count) override;

    const PreciseMap* precise = nullptr;
    LabelBuffer* split = nullptr;
    const LabelBuffer* mask = nullptr;
    FootprintLabelData* data = nullptr;
    size_t passTypeCount = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t size = 0;
    uint32_t current = 0;
    uint32_t component = 0;
};

// Whether a precise cell lets a unit of `size` stand in every pass type not excluded.
bool ClearanceFits(const PreciseMap& precise, size_t passTypeCount, uint64_t excluded, int32_t x,
                   int32_t y, int32_t size);
