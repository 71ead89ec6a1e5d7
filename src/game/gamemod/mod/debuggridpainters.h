#pragma once

// The painters of the debug overlay (terraindebugdraw.h): each sets the palette entries it uses,
// writes one palette index per cell of its source grid into the overlay raster and hands the
// result to the overlay renderer. Sources: the pathfinder's precise map and sector map, a
// material grid, the terrain cover map, the terrain's extent (checkerboard and grid lines) and
// the fog-of-war grid. On alternate cells of a checkerboard (the parities of x and y differ)
// most painters add an offset so that neighbouring cells can be told apart. Presentation only,
// main thread: the sources are read between steps.

#include <cstdint>
#include <vector>

#include "game/gamemod/mod/impassmap.h"

class PathSectorMap;
class PreciseMap;
class SparseGrid;
class TerrainCoverMap;
class WorldFOW;

namespace DebugGridPainters
{
// Palette entries of the precise map: 0 blocked, 1 to 8 the clearance (higher clearances show
// as 8), kPreciseOddOffset added on alternate cells, kPathEntry (+1 on cells with exactly one odd
// coordinate) for the cells of a path.
constexpr uint32_t kPreciseOddOffset = 10;
constexpr uint32_t kPreciseMaxValue = 8;
constexpr uint32_t kPreciseMarkEntry = 64;
constexpr uint32_t kPathEntry = 128;
constexpr uint32_t kCoverOddOffset = 30;
constexpr uint32_t kMaterialOddOffset = 10;
constexpr uint32_t kOpaqueBlackEntry = 255;

struct PreciseMapOptions
{
    size_t passType = 0;
    // When set, a cell shows the smaller of its precise value and this grid's clearance.
    const SparseGrid* coarse = nullptr;
    // Cells drawn over the map with kPathEntry; null draws none.
    const std::vector<ImpassMap::Cell>* path = nullptr;
};
void PaintPreciseMap(const PreciseMap& map, const PreciseMapOptions& options);

// For every listed, active sector: each cell of its box that belongs to a sector linked to it
// for the pass type gives that link's width (1 to 5) to the sector's own cells beside it.
void PaintSectorConnectivity(const PathSectorMap& sectors, size_t passType,
                             const std::vector<int32_t>& shownSectors);

// A width x height grid of material indices, row-major (fewer cells than that: nothing).
void PaintMaterialMap(const std::vector<uint8_t>& materials, int32_t width, int32_t height);

// Each cell's cover type (none counts as 0) plus kCoverOddOffset on alternate cells; values of 61
// or more show as opaque black.
void PaintCoverMap(const TerrainCoverMap& cover);

// The terrain in cells of `size` units as a checkerboard; nothing for a size below 1.
void PaintGrid(int32_t size);
// The terrain's whole-unit cells: 1 on every size-th row and column, else 0; nothing for a
// size below 1.
void PaintGridLines(int32_t size);

// The player's field of each fog-of-war cell: 2 for the 0x4 bit, else 1 for the visible bit,
// else 0. Nothing for a player index of 8 or more.
void PaintFogOfWar(const WorldFOW& fog, uint32_t playerIndex);

// The overlay as a picture: each cell in its palette colour (0xAARRGGBB), the first raster row
// first; empty for an empty overlay.
std::vector<uint32_t> DebugGridPixels();
}  // namespace DebugGridPainters
