/*
 * Paints per-cell simulation data (clearance, sector links, materials, cover, fog, plain grids)
 * into the one debug overlay that TerrainDebugDraw keeps. A painter sets the palette entries it
 * needs, fills cells with indices into that palette, then shows the overlay. Overlay and palette
 * are shared, so painters replace each other's picture instead of adding to it. Several shift the
 * index by a fixed offset on odd cells, which gives a checkerboard that keeps single cells
 * visible. Input a painter refuses outright returns before the overlay is touched. DebugGridPixels
 * reads the current picture back as packed colours.
 */
#include "game/gamemod/mod/debuggridpainters.h"

#include <algorithm>
#include <array>

#include "engine/corvane/collision/simterrain.h"
#include "engine/math/colourpacking.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/terraincovermap.h"
#include "game/gamemod/mod/terraindebugdraw.h"
#include "game/gamemod/mod/worldfow.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsector.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

namespace DebugGridPainters
{
namespace
{
using TerrainDebugDraw::FillDebugGridCell;
using TerrainDebugDraw::SetDebugOverlayColour;

// True when exactly one coordinate is odd: (1, 0) is odd, (1, 1) is not. Cells that share an edge
// therefore always differ.
bool IsOddCell(int32_t x, int32_t y)
{
    return ((x ^ y) & 1) != 0;
}

// Math::Colour is filled blue first, so the arguments are reordered here; callers can keep to red,
// green, blue.
Math::Colour Rgba(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    return Math::Colour{blue, green, red, alpha};
}

Math::Colour Hue(float hue, float alpha)
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    Math::HueToColour(hue, red, green, blue);
    return Math::MakeColour(red, green, blue, alpha);
}

// From red (tight) to green (wide) over `count` entries from `first`.
void SetRamp(uint32_t first, uint32_t count, float alpha)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // With five entries the shares are 0, 0.25, 0.5, 0.75 and 1, and a third of each gives
        // hues from 0 (red) to 1/3 (green). A single entry takes share 1, which avoids dividing by
        // zero.
        const float share =
            count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 1.0f;
        SetDebugOverlayColour(first + i, Hue(share / 3.0f, alpha));
    }
}

// Both sizes are 0 without a game or a terrain, so the grid painters then get no rows or columns
// and fill nothing.
void TerrainSize(float& width, float& length)
{
    const ModGameInterface* game = ModGameInterface::Instance();
    const SimTerrain* terrain = game != nullptr ? game->GetTerrain() : nullptr;
    width = terrain != nullptr ? terrain->GetWorldWidth() : 0.0f;
    length = terrain != nullptr ? terrain->GetWorldLength() : 0.0f;
}
}  // namespace

void PaintPreciseMap(const PreciseMap& map, const PreciseMapOptions& options)
{
    SetDebugOverlayColour(0, Rgba(0, 0, 0, 128));
    SetRamp(1, kPreciseMaxValue, 0.5f);
    SetDebugOverlayColour(kPreciseMarkEntry, Rgba(255, 255, 255, 128));
    const int32_t width = map.GetWidth();
    const int32_t height = map.GetHeight();
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t value = map.GetCell(options.passType, x, y);
            if (options.coarse != nullptr)
            {
                const int32_t coarse = options.coarse->GetCellClearance(x, y, ~0u);
                // The tighter of the two maps wins: precise 6 with coarse 4 gives 4. A negative
                // clearance is raised to 0 before the cast; as an unsigned number it would turn
                // huge and the precise value would win instead.
                value = std::min<uint32_t>(value, static_cast<uint32_t>(std::max(coarse, 0)));
            }
            // Capped before the parity offset is added, so the widest cells share the last ramp
            // entry and the index stays within its own half of the palette.
            value = std::min(value, kPreciseMaxValue);
            FillDebugGridCell(value + (IsOddCell(x, y) ? kPreciseOddOffset : 0), x, y, width,
                              height);
        }
    }
    // The path goes on after the map so that its cells replace the clearance colours, in yellow
    // and orange by the same parity rule.
    if (options.path != nullptr)
    {
        SetDebugOverlayColour(kPathEntry, Rgba(255, 255, 0, 200));
        SetDebugOverlayColour(kPathEntry + 1, Rgba(255, 160, 0, 200));
        for (const ImpassMap::Cell& cell : *options.path)
        {
            const bool oneOdd = ((cell.x & 1) != 0) != ((cell.y & 1) != 0);
            FillDebugGridCell(kPathEntry + (oneOdd ? 1 : 0), cell.x, cell.y, width, height);
        }
    }
    TerrainDebugDraw::ShowDebugOverlay();
}

void PaintSectorConnectivity(const PathSectorMap& sectors, size_t passType,
                             const std::vector<int32_t>& shownSectors)
{
    constexpr uint32_t kMaxLinkValue = 5;
    SetDebugOverlayColour(0, Rgba(0, 0, 0, 64));
    SetRamp(1, kMaxLinkValue, 0.5f);
    // Only cells along sector borders are filled below, so the overlay has to be reset first; the
    // painters that fill every cell have no need of it.
    TerrainDebugDraw::ResetDebugOverlay();
    const int32_t width = sectors.GetWidth();
    const int32_t height = sectors.GetHeight();
    for (const int32_t shown : shownSectors)
    {
        const PathSector* sector =
            shown >= 0 ? sectors.GetSector(static_cast<uint32_t>(shown)) : nullptr;
        // Sector numbers that are negative, unknown or inactive, or that have no link list for
        // this pass type, are skipped without stopping the rest.
        if (sector == nullptr || !sector->active || passType >= sector->lists.size())
        {
            continue;
        }
        const SectorLinkList& links = sector->lists[passType];
        const int32_t x1 = std::min(sector->x + sector->width, width);
        const int32_t y1 = std::min(sector->y + sector->height, height);
        // The sector's rectangle, clipped to the map, can also hold cells of other sectors. The
        // scan looks for those foreign cells and paints the shown sector's own cells beside them.
        for (int32_t y = std::max(sector->y, 0); y < y1; ++y)
        {
            for (int32_t x = std::max(sector->x, 0); x < x1; ++x)
            {
                const uint16_t other = sectors.GetCell(x, y);
                // The sector's own cells get -1 and are skipped just like cells of a sector it has
                // no link to.
                const int32_t link = other != sector->id ? links.FindWidth(other) : -1;
                if (link < 0)
                {
                    continue;
                }
                // The link width picks the ramp entry: 0 becomes 1, 3 stays 3, 9 becomes 5.
                const uint32_t value =
                    std::clamp(static_cast<uint32_t>(link), uint32_t{1}, kMaxLinkValue);
                constexpr std::array<std::array<int32_t, 2>, 4> kSides = {
                    {{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};
                for (const auto& side : kSides)
                {
                    const int32_t nx = x + side[0];
                    const int32_t ny = y + side[1];
                    // The bounds are tested before GetCell is asked. A cell that touches several
                    // linked sectors keeps the value painted last.
                    if (nx >= 0 && ny >= 0 && nx < width && ny < height &&
                        sectors.GetCell(nx, ny) == sector->id)
                    {
                        FillDebugGridCell(value, nx, ny, width, height);
                    }
                }
            }
        }
    }
    TerrainDebugDraw::ShowDebugOverlay();
}

void PaintMaterialMap(const std::vector<uint8_t>& materials, int32_t width, int32_t height)
{
    // A grid shorter than its stated size is refused, since the loop below indexes it unchecked.
    // The factors are widened before multiplying so that large sizes do not overflow int32_t.
    if (width <= 0 || height <= 0 ||
        materials.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    {
        return;
    }
    for (uint32_t i = 0; i < kMaterialOddOffset; ++i)
    {
        SetDebugOverlayColour(i, Hue(static_cast<float>(i) * 0.1f, 0.5f));
        // Odd cells use the same hue at half the opacity.
        SetDebugOverlayColour(i + kMaterialOddOffset, Hue(static_cast<float>(i) * 0.1f, 0.25f));
    }
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t material = materials[static_cast<size_t>(y) * width + x];
            FillDebugGridCell(material + (IsOddCell(x, y) ? kMaterialOddOffset : 0), x, y, width,
                              height);
        }
    }
    TerrainDebugDraw::ShowDebugOverlay();
}

void PaintCoverMap(const TerrainCoverMap& cover)
{
    // The four cover kinds: none, light, heavy, blocking.
    static const std::array<Math::Colour, 4> kCoverColours = {
        Rgba(128, 64, 0, 0), Rgba(0, 200, 0, 0), Rgba(128, 255, 0, 0), Rgba(128, 128, 128, 0)};
    for (uint32_t i = 0; i < kCoverColours.size(); ++i)
    {
        Math::Colour colour = kCoverColours[i];
        // The table's alpha of 0 is a placeholder: even cells get 128 here and odd cells 64 below.
        colour.alpha = 128;
        SetDebugOverlayColour(i, colour);
        colour.alpha = 64;
        SetDebugOverlayColour(i + kCoverOddOffset, colour);
    }
    // Stored values beyond the four kinds still get a colour of their own, up to the odd offset.
    for (uint32_t j = kCoverColours.size(); j < kCoverOddOffset; ++j)
    {
        const float hue = static_cast<float>(j) / 30.0f;
        SetDebugOverlayColour(j, Hue(hue, 0.5f));
        SetDebugOverlayColour(j + kCoverOddOffset, Hue(hue, 0.25f));
    }
    SetDebugOverlayColour(kOpaqueBlackEntry, Rgba(0, 0, 0, 255));
    const ByteGrid& grid = cover.GetGrid();
    const auto width = static_cast<int32_t>(grid.GetWidth());
    const auto height = static_cast<int32_t>(grid.GetHeight());
    const std::vector<uint8_t>& cells = grid.GetCells();
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const uint8_t stored = cells[static_cast<size_t>(y) * width + x];
            uint32_t value = (stored == TerrainCoverMap::kNone ? 0u : stored) +
                             (IsOddCell(x, y) ? kCoverOddOffset : 0);
            // Tested after the parity offset, so the limit applies to the palette index and not to
            // the stored value.
            if (value >= 61)
            {
                value = kOpaqueBlackEntry;
            }
            FillDebugGridCell(value, x, y, width, height);
        }
    }
    TerrainDebugDraw::ShowDebugOverlay();
}

void PaintGrid(int32_t size)
{
    // Also keeps the divisions below from dividing by zero.
    if (size < 1)
    {
        return;
    }
    SetDebugOverlayColour(0, Rgba(255, 255, 255, 64));
    SetDebugOverlayColour(1, Rgba(0, 0, 0, 64));
    float terrainWidth = 0.0f;
    float terrainLength = 0.0f;
    TerrainSize(terrainWidth, terrainLength);
    // The fraction is dropped: a width of 100 with size 30 gives 3 columns.
    const auto columns = static_cast<int32_t>(terrainWidth / static_cast<float>(size));
    const auto rows = static_cast<int32_t>(terrainLength / static_cast<float>(size));
    for (int32_t y = 0; y < rows; ++y)
    {
        for (int32_t x = 0; x < columns; ++x)
        {
            FillDebugGridCell(IsOddCell(x, y) ? 0 : 1, x, y, columns, rows);
        }
    }
    TerrainDebugDraw::ShowDebugOverlay();
}

void PaintGridLines(int32_t size)
{
    if (size < 1)
    {
        return;
    }
    SetDebugOverlayColour(0, Rgba(255, 255, 255, 0));
    SetDebugOverlayColour(1, Rgba(0, 0, 0, 128));
    float terrainWidth = 0.0f;
    float terrainLength = 0.0f;
    TerrainSize(terrainWidth, terrainLength);
    const auto columns = static_cast<int32_t>(terrainWidth);
    const auto rows = static_cast<int32_t>(terrainLength);
    for (int32_t y = 0; y < rows; ++y)
    {
        for (int32_t x = 0; x < columns; ++x)
        {
            // Here a cell is one world unit, and the last cell of each block is the line: size 4
            // marks 3, 7, 11 and so on. Size 1 makes every cell a line.
            const bool line = (y + 1) % size == 0 || (x + 1) % size == 0;
            FillDebugGridCell(line ? 1 : 0, x, y, columns, rows);
        }
    }
    TerrainDebugDraw::ShowDebugOverlay();
}

void PaintFogOfWar(const WorldFOW& fog, uint32_t playerIndex)
{
    if (playerIndex >= WorldFOW::kFieldCount)
    {
        return;
    }
    SetDebugOverlayColour(0, Rgba(255, 0, 15, 128));
    SetDebugOverlayColour(1, Rgba(0, 255, 15, 128));
    SetDebugOverlayColour(2, Rgba(0, 255, 255, 128));
    // Each player has four bits of a cell: index 2 selects 0xF00. The index check above must come
    // first, as a shift by 32 or more is undefined.
    const uint32_t field = 15u << (4 * playerIndex);
    const auto width = static_cast<int32_t>(fog.GetWidth());
    const auto height = static_cast<int32_t>(fog.GetHeight());
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t bits =
                fog.GetCell(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) & field;
            // The masks repeat one bit for every player, and `field` has already cut the cell down
            // to one of them. The higher bit wins: 0x60 for player 1 gives 2, 0x20 gives 1, and
            // neither bit gives 0.
            const uint32_t value = (bits & 0x44444444u) != 0   ? 2
                                   : (bits & 0x22222222u) != 0 ? 1
                                                               : 0;
            FillDebugGridCell(value, x, y, width, height);
        }
    }
    TerrainDebugDraw::ShowDebugOverlay();
}

// One packed colour per overlay cell, in the overlay's order; empty when there is no overlay.
std::vector<uint32_t> DebugGridPixels()
{
    const std::vector<uint8_t>& cells = TerrainDebugDraw::GetDebugOverlay();
    const std::vector<Math::Colour>& palette = TerrainDebugDraw::GetDebugOverlayPalette();
    std::vector<uint32_t> pixels;
    if (cells.empty())
    {
        return pixels;
    }
    pixels.reserve(cells.size());
    for (const uint8_t cell : cells)
    {
        // A cell whose index lies past the palette gets a fixed value instead of reading out of
        // range.
        pixels.push_back(cell < palette.size() ? palette[cell].Packed() : 0x00FFFFFFu);
    }
    return pixels;
}

}  // namespace DebugGridPainters
