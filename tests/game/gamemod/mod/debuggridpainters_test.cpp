// The debug overlay's painters: the palette entries each sets, the indices it writes for its
// source cells, the hand-over to the renderer, and the picture of the overlay.
#include "game/gamemod/mod/debuggridpainters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/math/colourpacking.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terraincovermap.h"
#include "game/gamemod/mod/terraindebugdraw.h"
#include "game/gamemod/mod/worldfow.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsector.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"

namespace
{
using namespace DebugGridPainters;
using TerrainDebugDraw::GetDebugOverlay;
using TerrainDebugDraw::GetDebugOverlayPalette;

// The two sides differ, so a painter or a check that swapped x and y would miss its cells. The
// terrain, the play area and the raster all use these numbers, which makes a raster coordinate
// also a position in metres.
constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 20;

// The arguments come in the order red, green, blue, alpha, but alpha goes into the top byte:
// Rgba(255, 0, 15, 128) gives 0x80FF000F. Nothing is masked, so each value has to stay within 0 to
// 255 or it spills into the next channel.
uint32_t Rgba(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// The expected colour takes the engine's own path from hue to packed value, so a fraction such as
// an alpha of 0.5 is rounded to a byte by the engine's rule and not by one of the test's.
uint32_t HuePacked(float hue, float alpha)
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    Math::HueToColour(hue, red, green, blue);
    return Math::MakeColour(red, green, blue, alpha).Packed();
}

// Passable from column 10 on.
class WallOnTheLeft : public pathmap::IsPassable
{
public:
    bool Passable(int32_t x, int32_t y) const override
    {
        // Cells outside the map count as blocked too, so the map's edges limit clearance just as
        // the wall does.
        return x >= 10 && x < kWidth && y >= 0 && y < kHeight;
    }
};

// A world over a flat terrain of 40 x 20 metres; the overlay at one cell a metre.
class DebugGridPaintersTest : public ::testing::Test
{
protected:
    class Recorder : public TerrainDebugDraw::OverlayRenderer
    {
    public:
        void ShowGrid(const std::vector<uint8_t>& cells, int32_t width, int32_t height,
                      const std::vector<Math::Colour>& palette) const override
        {
            ++shown;
            shownCells = cells.size();
            shownWidth = width;
            shownHeight = height;
            paletteSize = palette.size();
        }
        // ShowGrid is const in the interface, so what it notes down has to be mutable. The count
        // adds up over calls, while the other fields hold only the latest call.
        mutable int shown = 0;
        mutable size_t shownCells = 0;
        mutable int32_t shownWidth = 0;
        mutable int32_t shownHeight = 0;
        mutable size_t paletteSize = 0;
    };

    void SetUp() override
    {
        ModSetup::SetInstance(&m_setup);
        // The interface gets a plain pointer and the fixture goes on owning the terrain, so
        // TearDown destroys the interface before the fixture's members go.
        CreateModGameInterface().SetTerrain(m_terrain.get());
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(kWidth, kHeight);
        TerrainDebugDraw::SetOverlayRenderer(&m_renderer);
        // The raster needs its size before Clear writes to it.
        TerrainDebugDraw::EnsureDebugOverlaySize();
        Clear();
    }
    // Takes things down in the reverse order of SetUp: the world goes while the interface and the
    // setup it was made under still stand. The renderer is unset because it is a member of this
    // fixture and would otherwise be left registered after its end.
    void TearDown() override
    {
        TerrainDebugDraw::SetOverlayRenderer(nullptr);
        m_world.reset();
        DestroyModGameInterface();
        ModSetup::SetInstance(nullptr);
    }
    // Every raster cell 99, so that a cell a painter left shows.
    static void Clear()
    {
        for (int32_t y = 0; y < kHeight; ++y)
        {
            for (int32_t x = 0; x < kWidth; ++x)
            {
                // The source grid given here has the raster's own size, so each call fills exactly
                // one raster cell. 99 is an index that no case below expects a painter to write.
                TerrainDebugDraw::FillDebugGridCell(99, x, y, kWidth, kHeight);
            }
        }
    }
    static uint8_t Cell(int32_t x, int32_t y)
    {
        // The raster is stored row by row: (3, 1) is at 1 * 40 + 3 = 43. The index is not checked,
        // so x and y have to lie on the map.
        return GetDebugOverlay()[static_cast<size_t>(y) * kWidth + x];
    }
    static uint32_t Entry(size_t index) { return GetDebugOverlayPalette()[index].Packed(); }

    PreciseMap MakePreciseMap() const
    {
        PreciseMap map;
        // One layer, to match the single passability rule given to Generate.
        map.SetLayerCount(1);
        const WallOnTheLeft passable;
        map.Generate({&passable}, kWidth, kHeight);
        return map;
    }

    // Members are built in this order and destroyed in reverse, so the simulation scope is open
    // before the terrain is built and closes after everything else is gone.
    GameEventSys::SimulationScope m_simulation;
    ModSetup m_setup;
    std::unique_ptr<Dirt::Terrain> m_terrain = Dirt::BuildFlatTerrain(kWidth, kHeight);
    Recorder m_renderer;
    std::unique_ptr<ModWorld> m_world;
};

TEST_F(DebugGridPaintersTest, PalettesOfThePainters)
{
    const PreciseMap precise = MakePreciseMap();
    TerrainCoverMap cover;
    cover.Generate(kWidth, kHeight);
    const WorldFOW fog(*m_terrain, m_world->GetCollisionSystem());
    // Every cell is material 0, yet entries 3 and 13 are checked below: the painter sets its
    // palette whatever materials the map holds.
    const std::vector<uint8_t> materials(8, 0);
    struct Case
    {
        const char* painter;
        std::function<void()> paint;
        std::vector<std::pair<size_t, uint32_t>> entries;
    };
    // Alternate cells have entries of their own, with the same hue at half the alpha. For
    // materials these lie 10 higher (3 and 13, alpha 0.5 and 0.25), for cover 30 higher (3 and 33,
    // alpha 128 and 64).
    const std::vector<Case> cases = {
        {"precise map",
         [&] { PaintPreciseMap(precise, {}); },
         // Clearances from red (1) to green (8).
         {{0, Rgba(0, 0, 0, 128)},
          {1, HuePacked(0.0f, 0.5f)},
          {kPreciseMaxValue, HuePacked(1.0f / 3.0f, 0.5f)},
          {kPreciseMarkEntry, Rgba(255, 255, 255, 128)}}},
        {"material map",
         [&] { PaintMaterialMap(materials, 4, 2); },
         {{0, HuePacked(0.0f, 0.5f)}, {3, HuePacked(0.3f, 0.5f)}, {13, HuePacked(0.3f, 0.25f)}}},
        {"cover map",
         [&] { PaintCoverMap(cover); },
         {{0, Rgba(128, 64, 0, 128)},
          {1, Rgba(0, 200, 0, 128)},
          {2, Rgba(128, 255, 0, 128)},
          {3, Rgba(128, 128, 128, 128)},
          {33, Rgba(128, 128, 128, 64)},
          {4, HuePacked(4.0f / 30.0f, 0.5f)},
          {59, HuePacked(29.0f / 30.0f, 0.25f)},
          {255, Rgba(0, 0, 0, 255)}}},
        {"grid lines",
         [] { PaintGridLines(5); },
         {{0, Rgba(255, 255, 255, 0)}, {1, Rgba(0, 0, 0, 128)}}},
        {"fog of war",
         [&] { PaintFogOfWar(fog, 0); },
         {{0, Rgba(255, 0, 15, 128)}, {1, Rgba(0, 255, 15, 128)}, {2, Rgba(0, 255, 255, 128)}}},
    };
    for (const Case& c : cases)
    {
        m_renderer.shown = 0;
        // The palette is shared and is not reset between cases, so the entries have to be read
        // right after the case's own paint, before the next painter sets its colours.
        c.paint();
        for (const auto& [index, colour] : c.entries)
        {
            EXPECT_EQ(Entry(index), colour) << c.painter << " entry " << index;
        }
        // The painted raster goes to the renderer with the whole palette.
        EXPECT_EQ(m_renderer.shown, 1) << c.painter;
        EXPECT_EQ(m_renderer.shownWidth, kWidth);
        EXPECT_EQ(m_renderer.shownHeight, kHeight);
        EXPECT_EQ(m_renderer.shownCells, static_cast<size_t>(kWidth * kHeight));
        // A raster cell is a uint8_t, so 256 entries give every possible index a colour.
        EXPECT_EQ(m_renderer.paletteSize, 256u);
    }
}

TEST_F(DebugGridPaintersTest, CellsOfThePainters)
{
    // A cell whose x + y is odd gets 10 added to its value. Blocked (1, 0) becomes 0 + 10 = 10,
    // and (21, 10) becomes 17 where its even neighbour (20, 10) shows a plain 7.
    const PreciseMap precise = MakePreciseMap();
    // Path cells replace the clearance and alternate as well: 128 where x + y is even, 129 where
    // it is odd. (23, 11) is off the path and keeps its 7.
    const std::vector<ImpassMap::Cell> path = {{20, 10}, {21, 10}, {22, 11}};
    // Index 30 comes about in two ways below: cover 0 on the alternate cell (1, 0) gives 0 + 30,
    // and cover 30 on the plain cell (4, 0) stays as it is. At (3, 0) the sum is 70, which is
    // drawn as 255.
    TerrainCoverMap cover;
    cover.Generate(kWidth, kHeight);
    cover.PaintCell(2, 0, 3);
    cover.PaintCell(3, 0, 40);  // 40 + 30 on an alternate cell: 61 or more
    cover.PaintCell(4, 0, 30);  // 30 on a plain cell stays
    WorldFOW fog(*m_terrain, m_world->GetCollisionSystem());  // 20 x 10 cells of 2 metres
    // Each player has four bits, shifted by four times the player's number. Fog cell (1, 0) covers
    // raster columns 2 and 3 of rows 0 and 1, so player 1 sees index 1 there and player 0 sees
    // index 0. With both 0x4 and 0x2 set, as in the next cell, the index is 2.
    fog.SetCell(1, 0, 0x2u << 4);                             // visible to player 1
    fog.SetCell(2, 0, (0x4u | 0x2u) << 4);
    fog.SetCell(3, 0, 0x2u);                                          // player 0's
    // The alternation goes by source cell, not raster cell. (15, 5) lies in source cell (1, 0),
    // material 1 on an odd sum, so 11; (35, 19) lies in (3, 1), material 7 on an even sum, so 7. A
    // size of 4 x 3 needs 12 entries, and with only 8 the raster is left alone.
    const std::vector<uint8_t> materials = {0, 1, 2, 3, 4, 5, 6, 7};  // 4 x 2 of 10 x 10 cells

    struct Case
    {
        const char* painter;
        std::function<void()> paint;
        std::vector<std::tuple<int32_t, int32_t, uint8_t>> cells;  // x, y, index
    };
    // PaintGrid(10) gives 1 to blocks whose column and row add up to an even number: (39, 19) is
    // in block (3, 1), so 1. PaintGridLines(5) draws the last column and row of each block of 5,
    // so x = 4 and x = 9 are lines. A spacing of 0 paints nothing.
    const std::vector<Case> cases = {
        {"precise map",
         [&] { PaintPreciseMap(precise, {}); },
         {{0, 0, 0}, {1, 0, 10}, {10, 10, 1}, {20, 10, 7}, {21, 10, 17}, {11, 10, 13}}},
        {"precise map with a path",
         [&] { PaintPreciseMap(precise, {.path = &path}); },
         {{20, 10, 128}, {21, 10, 129}, {22, 11, 129}, {23, 11, 7}}},
        {"material map",
         [&] { PaintMaterialMap(materials, 4, 2); },
         {{0, 0, 0}, {15, 5, 11}, {35, 19, 7}, {25, 15, 16}}},
        {"material map short of cells", [&] { PaintMaterialMap(materials, 4, 3); }, {{0, 0, 99}}},
        {"cover map",
         [&] { PaintCoverMap(cover); },
         {{0, 0, 0}, {1, 0, 30}, {2, 0, 3}, {3, 0, 255}, {4, 0, 30}}},
        {"grid",
         [] { PaintGrid(10); },
         {{0, 0, 1}, {9, 9, 1}, {10, 0, 0}, {10, 10, 1}, {39, 19, 1}}},
        {"grid of 0", [] { PaintGrid(0); }, {{0, 0, 99}, {10, 0, 99}}},
        {"grid lines",
         [] { PaintGridLines(5); },
         {{0, 0, 0}, {4, 0, 1}, {0, 4, 1}, {3, 3, 0}, {9, 12, 1}}},
        {"grid lines of 0", [] { PaintGridLines(0); }, {{4, 0, 99}}},
        {"fog of war of player 1",
         [&] { PaintFogOfWar(fog, 1); },
         {{2, 0, 1}, {3, 1, 1}, {4, 0, 2}, {6, 0, 0}, {0, 0, 0}}},
        {"fog of war of player 0", [&] { PaintFogOfWar(fog, 0); }, {{2, 0, 0}, {6, 1, 1}}},
        {"fog of war of player 8", [&] { PaintFogOfWar(fog, 8); }, {{2, 0, 99}}},
    };
    for (const Case& c : cases)
    {
        // Without this a case that expects 99 would find what the case before it drew, as "grid of
        // 0" comes right after a grid that sets (0, 0) to 1.
        Clear();
        c.paint();
        for (const auto& [x, y, index] : c.cells)
        {
            EXPECT_EQ(Cell(x, y), index) << c.painter << " at " << x << ", " << y;
        }
    }
}

// Sector 2 holds the whole map but a 2 x 2 island of sector 3 at (10, 5), linked to it by a
// crossing 3 wide; sector 4 is a dead record.
TEST_F(DebugGridPaintersTest, SectorConnectivityMarksTheCellsBesideALinkedSector)
{
    PathSectorMap sectors;
    ResizeCellGrid16(kWidth, sectors.GetGrid(), kHeight);
    auto& records = sectors.GetRecords();
    // The records are added in id order, so a record's index is its id. Each gets one list of
    // links, which leaves pass type 1 without any.
    for (uint16_t id = 0; id < 5; ++id)
    {
        auto sector = std::make_unique<PathSector>();
        sector->id = id;
        sector->lists.resize(1);
        sector->width = kWidth;
        sector->height = kHeight;
        records.push_back(std::move(sector));
    }
    records[4]->active = false;
    records[2]->lists[0].AddLink(3, 3);
    records[4]->lists[0].AddLink(3, 3);
    for (int32_t y = 0; y < kHeight; ++y)
    {
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const bool island = x >= 10 && x < 12 && y >= 5 && y < 7;
            sectors.GetGrid().At(x, y) = island ? 3 : 2;
        }
    }
    struct Case
    {
        std::vector<int32_t> shown;
        size_t passType;
        uint8_t beside;  // at (9, 5), (12, 6), (10, 4) and (11, 7)
    };
    // The painter clears the map's rectangle first: cells it does not mark are 0.
    const Case cases[] = {
        {{2}, 0, 3},
        {{}, 0, 0},          // nothing listed
        {{4, -1, 9}, 0, 0},  // dead, negative and unknown ids
        {{2}, 1, 0},         // a pass type the sector has no links for
    };
    for (const Case& c : cases)
    {
        // With the raster back at 99, a 0 below shows that the painter cleared the rectangle, even
        // when no sector is listed.
        Clear();
        PaintSectorConnectivity(sectors, c.passType, c.shown);
        // One cell for each side of the island, which fills columns 10 and 11 of rows 5 and 6:
        // left, right, above and below.
        for (const auto& [x, y] : {std::pair{9, 5}, {12, 6}, {10, 4}, {11, 7}})
        {
            EXPECT_EQ(Cell(x, y), c.beside) << x << ", " << y;
        }
        EXPECT_EQ(Cell(10, 5), 0);  // the island's own cells
        EXPECT_EQ(Cell(8, 5), 0);   // two cells away
        EXPECT_EQ(Cell(9, 4), 0);   // diagonal
    }
    EXPECT_EQ(Entry(3), HuePacked(0.5f / 3.0f, 0.5f));
}

TEST_F(DebugGridPaintersTest, ThePictureShowsEachCellInItsPaletteColour)
{
    PaintGrid(10);
    // The picture is made from the raster and palette that the last paint left, one pixel a cell,
    // row by row. Pixel 10 is (10, 0) in the second block, and (15, 15) is in block (1, 1), which
    // has the first block's colour again.
    const std::vector<uint32_t> pixels = DebugGridPixels();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(pixels[0], Entry(1));
    EXPECT_EQ(pixels[10], Entry(0));
    EXPECT_EQ(pixels[static_cast<size_t>(15) * kWidth + 15], Entry(1));
    // If the two entries were equal, the checks above would also hold for a picture of a single
    // colour.
    EXPECT_NE(Entry(0), Entry(1));
}
}  // namespace
