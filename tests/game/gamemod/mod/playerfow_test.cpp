// The players' fog of war over the shared grid: discs, counts, sources and their expiry, the
// queries and what they log, the world's per-step update, rebuild and game-over reveal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/simmanager.h"
#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "fogtestworld.h"
#include "game/gamemod/mod/gamemodstatics.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "support/tracecapture.h"

namespace
{
using fogtest::FogWorld;
using fogtest::kBase;
using fogtest::UnitSight;

// A disc's reach is its radius in metres halved and cut to whole cells, because a cell is 2 m
// wide. DiscHalfWidths then gives one entry per row, and an entry h lights 2h + 1 cells centred on
// the disc's column: {0, 1, 0} is 1 + 3 + 1 = 5 cells, and reach 3 gives 3 + 5 + 7 + 7 + 7 + 5 + 3
// = 37.
TEST(PlayerFOWDisc, RadiusInCellsAndRowHalfWidths)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows pin the edges of the conversion: 3.9 / 2 = 1.95 is cut to 1, 256 / 2 = 128 is held
    // at 127, the sign is dropped so that -4 gives 2, and NaN must come out as 0 although ordered
    // comparisons with it are false.
    const struct
    {
        float radius;
        int32_t cells;
    } radii[] = {{1.9f, 0},     {2.0f, 1},      {3.9f, 1},  {35.0f, 17}, {255.9f, 127},
                 {256.0f, 127}, {1.0e30f, 127}, {-4.0f, 2}, {nan, 0}};
    for (const auto& c : radii)
    {
        EXPECT_EQ(PlayerFOW::DiscCells(c.radius), c.cells) << c.radius;
    }
    EXPECT_EQ(PlayerFOW::DiscHalfWidths(1), (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(PlayerFOW::DiscHalfWidths(3), (std::vector<int32_t>{1, 2, 3, 3, 3, 2, 1}));
    const std::vector<int32_t> big = PlayerFOW::DiscHalfWidths(127);
    // Reach 127 needs 2 * 127 + 1 = 255 rows, so index 127 is the centre row and the only one that
    // must show the full reach.
    ASSERT_EQ(big.size(), 255u);
    EXPECT_EQ(big[127], 127);
    EXPECT_EQ(big.front(), big.back());
}

// A terrain's metres are halved into columns and rows with the remainder dropped, while the half
// extents keep the exact size: width 513 still gives 256 columns but a half width of 256.5.
TEST(WorldFOWGrid, SizeHalfExtentsAndCellsFollowTheTerrain)
{
    const struct
    {
        uint32_t width;
        uint32_t length;
        uint32_t columns;
        uint32_t rows;
        float halfWidth;
    } terrains[] = {{512, 256, 256, 128, 256.0f}, {513, 256, 256, 128, 256.5f}};
    for (const auto& t : terrains)
    {
        const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(t.width, t.length);
        ModWorld world;
        world.SetTerrain(terrain.get());
        const WorldFOW& grid = *world.GetFogGrid();
        EXPECT_EQ(grid.GetWidth(), t.columns) << t.width;
        EXPECT_EQ(grid.GetHeight(), t.rows) << t.width;
        EXPECT_EQ(grid.GetHalfWidth(), t.halfWidth);
        EXPECT_EQ(grid.GetHalfLength(), 128.0f);
        // The stride of 97 samples the new grid instead of reading all 32768 cells; 97 shares no
        // factor with the 256 columns, so the samples don't line up in one column.
        for (uint32_t i = 0; i < grid.GetCellCount(); i += 97)
        {
            ASSERT_EQ(grid.GetCells()[i], 0u);
        }
    }
    // A column is (x + half width) / 2, so x = 0 gives 256 / 2 = 128. Positions well outside the
    // terrain fall into the first or last column instead of giving an index off the grid.
    const struct
    {
        float x;
        int32_t column;
    } cells[] = {{300.0f, 255}, {-300.0f, 0}, {0.0f, 128}};
    for (const auto& c : cells)
    {
        EXPECT_EQ(WorldFOW::GetCell(256.0f, 128.0f, c.x, 0.0f).column, c.column) << c.x;
    }
}

// The default world is 32 x 32 cells over -32 m to 32 m. Player 0 owns the units made with kBase,
// player 1 is its ally and player 2, at kBase + 2, is its enemy; the tests below rely on these
// roles.
class PlayerFOWTest : public FogWorld
{
};

// RevealArea only records a source and the next Update puts it on the grid, so each reveal here is
// followed by one. The duration -1 means that the area has no expiry.
TEST_F(PlayerFOWTest, SmallRadiiGiveNothingOrAPlus)
{
    const float x = CellCentre(10);
    const float z = CellCentre(20);
    // 1.9 m is less than one cell, so the reach is 0 and not even the centre cell is lit; from 2.0
    // m on the disc is a plus of five cells.
    Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, x, z, 1.9f);
    Fow(0).Update({});
    EXPECT_EQ(Fow(0).CountVisibleCells(), 0u);

    Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, x, z, 2.0f);
    Fow(0).Update({});
    EXPECT_EQ(Fow(0).CountVisibleCells(), 5u);
    for (const auto& [c, r] : std::vector<std::pair<uint32_t, uint32_t>>{
             {10, 20}, {9, 20}, {11, 20}, {10, 19}, {10, 21}})
    {
        EXPECT_TRUE(Visible(0, c, r)) << c << "," << r;
        EXPECT_EQ(Fow(0).GetSightCount(c, r), 1);
    }
    // The other players' fields are untouched.
    EXPECT_EQ(Fow(1).CountVisibleCells(), 0u);
    EXPECT_EQ(Fow(2).CountVisibleCells(), 0u);
}

TEST_F(PlayerFOWTest, DiscsAtTheMapEdgeAreClipped)
{
    // Radius 10 m = 5 cells at the corner cell (0, 0): rows -5..-1 are skipped and every
    // span starts at column 0.
    Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, -31.0f, -31.0f, 10.0f);
    Fow(0).Update({});
    const std::vector<int32_t> half = PlayerFOW::DiscHalfWidths(5);
    uint32_t expected = 0;
    // Index 5 is the centre row of the 11 entries, so the loop counts the rows that lie on the
    // map. In each of them only the centre column and the half width to its right remain, which
    // makes half + 1 cells.
    for (size_t i = 5; i < half.size(); ++i)
    {
        expected += static_cast<uint32_t>(half[i]) + 1;
    }
    EXPECT_EQ(Fow(0).CountVisibleCells(), expected);
    EXPECT_TRUE(Visible(0, 0, 0));
    EXPECT_FALSE(Visible(0, 31, 0));  // nothing wraps to the far side
    EXPECT_FALSE(Visible(0, 0, 31));
    EXPECT_FALSE(Visible(0, 31, 31));
}

// Each cell keeps a count of the discs over it, and the visible bit lasts while that count is
// above zero. Adding and removing must therefore cover exactly the same cells, or a cell stays lit
// for good or goes dark under a unit that still sees it.
TEST_F(PlayerFOWTest, OverlappingSightAndMovingUnitsKeepCountsBalanced)
{
    // With the default sight of 5 cells the first unit covers columns 5 to 15 of row 10 and the
    // second 9 to 19. Column 12 thus lies in both discs and column 6 only in the first.
    Entity* a = Unit(kBase, CellCentre(10), CellCentre(10));
    Entity* b = Unit(kBase, CellCentre(14), CellCentre(10));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    m_world->UpdateFogOfWar();
    EXPECT_EQ(Fow(0).GetSightCount(12, 10), 2);  // both discs of 5 cells
    EXPECT_TRUE(SightExt::Of(*a)->inFOW);
    EXPECT_EQ(SightExt::Of(*a)->lastFOW.cX, 10);

    // One goes: the shared cells stay visible, its own cells keep only the explored bit.
    Fow(0).RemoveEntitySight(a);
    EXPECT_FALSE(SightExt::Of(*a)->inFOW);
    EXPECT_TRUE(Visible(0, 12, 10));
    EXPECT_EQ(Fow(0).GetSightCount(12, 10), 1);
    EXPECT_FALSE(Visible(0, 6, 10));
    EXPECT_TRUE(Explored(0, 6, 10));

    // The other moves away: its old disc goes, the new one comes, nothing is counted twice.
    b->SetPosition(Math::Vector3f{CellCentre(25), 0.0f, CellCentre(25)});
    // Update takes the list of units whose sight it maintains. The first unit is left out, so its
    // removed disc doesn't come back.
    Fow(0).Update({b});
    EXPECT_FALSE(Visible(0, 12, 10));
    EXPECT_TRUE(Explored(0, 12, 10));
    EXPECT_EQ(Fow(0).GetSightCount(12, 10), 0);
    EXPECT_EQ(Fow(0).GetSightCount(25, 25), 1);
    // The disc at (25, 25) covers columns and rows 20 to 30 and so isn't clipped; this number is
    // what the rebuild below must reproduce.
    const uint32_t disc = Fow(0).CountVisibleCells();
    Fow(0).Update({b});  // unchanged: nothing is applied again
    EXPECT_EQ(Fow(0).GetSightCount(25, 25), 1);

    // The world's full rebuild keeps what was explored and re-applies the sight of the
    // spawned units.
    m_world->DespawnEntity(*a);
    const uint32_t explored = CountExplored(0);
    m_world->RequestFogRebuild();
    m_world->UpdateFogOfWar();
    EXPECT_FALSE(m_world->IsFogRebuildPending());
    EXPECT_EQ(CountExplored(0), explored);
    EXPECT_EQ(Fow(0).CountVisibleCells(), disc);
    EXPECT_EQ(Fow(0).GetSightCount(25, 25), 1);
}

// A move may touch only the cells that differ between the old and the new disc. A rebuild starts
// its counts from zero, so comparing the two after each move shows a drift at the step that caused
// it.
TEST_F(PlayerFOWTest, StepwiseMovesLeaveWhatAFreshRebuildGives)
{
    // Moves of one or a few cells, along the map's edge too, with keen sense: the counts and
    // bits after each move equal those of a rebuild from scratch.
    UnitSight keen;
    keen.keen = 6.0f;
    Entity* unit = Unit(kBase, CellCentre(2), CellCentre(2), keen);
    m_world->UpdateFogOfWar();
    // The path mixes short steps, where old and new disc overlap, with jumps such as (1, 0) to
    // (31, 31), where they share nothing. The corners add discs clipped on two sides, whose
    // removal must be clipped in the same way.
    const struct
    {
        int32_t column;
        int32_t row;
    } path[] = {{3, 2}, {3, 3}, {0, 0}, {1, 0}, {31, 31}, {30, 29}, {16, 16}, {18, 13}};
    for (const auto& to : path)
    {
        unit->SetPosition({CellCentre(to.column), 0.0f, CellCentre(to.row)});
        m_world->UpdateFogOfWar();
        // The moved state has to be copied before the rebuild overwrites it. The cell words carry
        // all players' bits, while the counts belong to player 0's view and are read separately.
        std::vector<uint32_t> moved;
        Grid().CopyCells(moved);
        std::vector<int16_t> counts;
        for (uint32_t r = 0; r < 32; ++r)
        {
            for (uint32_t c = 0; c < 32; ++c)
            {
                counts.push_back(Fow(0).GetSightCount(c, r));
                counts.push_back(Fow(0).GetKeenSenseCount(c, r));
            }
        }
        m_world->RequestFogRebuild();
        m_world->UpdateFogOfWar();
        std::vector<uint32_t> rebuilt;
        Grid().CopyCells(rebuilt);
        EXPECT_EQ(moved, rebuilt) << to.column << "," << to.row;
        // The index runs through the stored counts in the order they were pushed: row by row, with
        // sight first and keen sense second for each cell.
        size_t i = 0;
        for (uint32_t r = 0; r < 32; ++r)
        {
            for (uint32_t c = 0; c < 32; ++c)
            {
                ASSERT_EQ(counts[i++], Fow(0).GetSightCount(c, r)) << c << "," << r;
                ASSERT_EQ(counts[i++], Fow(0).GetKeenSenseCount(c, r)) << c << "," << r;
            }
        }
    }
}

// Keen sense has its own counts and bits beside plain sight, and its disc is centred on the unit
// too. A detector with the same 6 m radius adds nothing to those counts.
TEST_F(PlayerFOWTest, KeenSenseFollowsTheUnitAndDetectorsHaveNone)
{
    UnitSight keen;
    keen.keen = 6.0f;
    Unit(kBase, CellCentre(5), CellCentre(5), keen);
    UnitSight detector = keen;
    detector.detector = true;
    Unit(kBase, CellCentre(25), CellCentre(25), detector);
    m_world->UpdateFogOfWar();
    EXPECT_EQ(Fow(0).GetKeenSenseCount(5, 5), 1);
    EXPECT_EQ(Fow(0).GetKeenSenseCount(25, 25), 0);
    // A cell word holds the fields of several players. The field mask picks player 0's part and
    // kKeenSenseBits the keen-sense bit within it; without the first mask another player's bit
    // could pass the check.
    EXPECT_NE(Grid().GetCell(5, 5) & Fow(0).GetFieldMask() & PlayerFOW::kKeenSenseBits, 0u);

    // Sight 0 keeps the enemies from lighting cells themselves. The keen radius of 6 m reaches 3
    // cells, so the enemy one column away is inside the disc and the one at (15, 15) is far
    // outside.
    Entity* nearEnemy = Unit(kBase + 2, CellCentre(6), CellCentre(5), UnitSight{0.0f});
    Entity* farEnemy = Unit(kBase + 2, CellCentre(15), CellCentre(15), UnitSight{0.0f});
    EXPECT_TRUE(Fow(0).IsEntityDetected(nearEnemy));
    EXPECT_FALSE(Fow(0).IsEntityDetected(farEnemy));
    EXPECT_TRUE(Fow(1).IsEntityDetected(nearEnemy));  // the ally shares the vision
}

// Revealing the same place again with the same channel and radius updates the existing record and
// doesn't add a second one. The later expiry wins, and an area without expiry stays so.
TEST_F(PlayerFOWTest, RevealAreasKeepTheLaterExpiryAndExpireAfterTheirTick)
{
    // The first reveal is made at tick 90 and the second at tick 100. So 10 then 50 compares 100
    // with 150, while 50 then 10 compares 140 with 110 and keeps the older call's 140.
    const struct
    {
        int32_t first;
        int32_t second;
        int32_t expiry;
    } cases[] = {{10, 50, 150}, {50, 10, 140}, {-1, 10, PlayerFOW::kNever}};
    for (const auto& c : cases)
    {
        PlayerFOW fow(7);  // records only, no grid
        m_world->SetTick(90);
        fow.RevealArea(c.first, PlayerFOW::kChannelSight, 1.0f, 2.0f, 8.0f);
        m_world->SetTick(100);
        fow.RevealArea(c.second, PlayerFOW::kChannelSight, 1.0f, 2.0f, 8.0f);
        ASSERT_EQ(fow.GetRevealAreas().size(), 1u);
        EXPECT_EQ(fow.GetRevealAreas()[0].expiry, c.expiry) << c.first << " then " << c.second;
    }

    m_world->SetTick(10);
    // Made at tick 10 for 5 ticks, the area has expiry 15 and goes once the tick is greater than
    // that. Revealed entities differ: they already go on the tick that equals their expiry.
    Fow(0).RevealArea(5, PlayerFOW::kChannelSight, CellCentre(3), CellCentre(3), 4.0f);
    m_world->SetTick(15);  // its last tick: still applied
    Fow(0).Update({});
    EXPECT_TRUE(Visible(0, 3, 3));
    m_world->SetTick(16);
    Fow(0).Update({});
    EXPECT_FALSE(Visible(0, 3, 3));
    EXPECT_TRUE(Explored(0, 3, 3));
    EXPECT_TRUE(Fow(0).GetRevealAreas().empty());

    // Un-revealing an area ends it at the next update; unknown values change nothing.
    Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, CellCentre(8), CellCentre(8), 4.0f);
    Fow(0).Update({});
    // The radius must match the recorded one in metres. 4.5 m and 4.0 m both reach 2 cells and
    // would light the same disc, yet 4.5 finds no record and the area stays.
    Fow(0).UnRevealArea(CellCentre(8), CellCentre(8), 4.5f, PlayerFOW::kChannelSight);
    Fow(0).Update({});
    EXPECT_TRUE(Visible(0, 8, 8));
    Fow(0).UnRevealArea(CellCentre(8), CellCentre(8), 4.0f, PlayerFOW::kChannelSight);
    Fow(0).Update({});
    EXPECT_FALSE(Visible(0, 8, 8));
}

TEST_F(PlayerFOWTest, RevealedEntitiesKeepOneRecordWithTheLaterExpiry)
{
    ASSERT_TRUE(GameModStatics::RegisterGameModStatics());
    Entity* enemy = Unit(kBase + 2, CellCentre(20), CellCentre(20), UnitSight{0.0f});
    enemy->SetActor(std::make_unique<ModActor>(nullptr, *enemy));  // as the game's factory
    ModActor* actor = ModActor::Of(*enemy);
    ASSERT_NE(actor, nullptr);
    // Counts the reveal markers running on the actor's animator by their action key. The tag alone
    // can't tell one marker from several, which is what repeated reveals could cause.
    const auto markers = [actor]
    {
        const auto& running = actor->GetAnimator()->GetRunningActions();
        return std::count_if(running.begin(), running.end(),
                             [](const EntityAnimator::RunningAction& a)
                             { return a.allyAction == dca::GetKey("UI/FOW_Reveal"); });
    };
    m_world->SetTick(100);
    // A duration of 0 makes no record and returns 0; the call below returns the duration it was
    // given.
    EXPECT_EQ(Fow(0).RevealEntity(enemy, 0), 0);  // nothing
    EXPECT_TRUE(Fow(0).GetRevealedEntities().empty());
    EXPECT_EQ(Fow(0).RevealEntity(enemy, 10), 10);
    Fow(0).Update({});
    ASSERT_EQ(Fow(0).GetRevealedEntities().size(), 1u);
    EXPECT_TRUE(Fow(0).GetRevealedEntities()[0].applied);
    // The expiry goes from 110 to 150 with the first call, and the second, which would end at 120,
    // doesn't shorten it. The record stays applied, so the marker isn't started again.
    Fow(0).RevealEntity(enemy, 50);
    Fow(0).RevealEntity(enemy, 20);
    Fow(0).Update({});
    ASSERT_EQ(Fow(0).GetRevealedEntities().size(), 1u);
    EXPECT_EQ(Fow(0).GetRevealedEntities()[0].expiry, 150);
    EXPECT_TRUE(Fow(0).GetRevealedEntities()[0].applied);
    // The marker runs once on the entity's actor, under its tag, however often it was revealed.
    EXPECT_TRUE(actor->HasTaggedAction(PlayerFOW::kRevealTag));
    EXPECT_EQ(markers(), 1);
    // The 99 put in beforehand must be gone afterwards: GetRevealedEntityIDs replaces the caller's
    // list and doesn't append to it.
    std::vector<uint32_t> ids{99};
    Fow(0).GetRevealedEntityIDs(ids);
    EXPECT_EQ(ids, std::vector<uint32_t>{enemy->GetID()});
    // Player 0 has no sight at (20, 20), so the answer rests on the reveal record alone.
    EXPECT_TRUE(Fow(0).IsVisible(enemy, false));

    // Expiry equal to the current tick removes it on that tick.
    m_world->SetTick(150);
    Fow(0).Update({});
    EXPECT_TRUE(Fow(0).GetRevealedEntities().empty());
    EXPECT_FALSE(Fow(0).IsVisible(enemy, false));
    EXPECT_FALSE(actor->HasTaggedAction(PlayerFOW::kRevealTag));
    EXPECT_EQ(markers(), 0);
}

// A tagged enemy unit gives its own sight disc to the player who tagged it. Tagging and untagging
// take effect on the grid at the next Update, like the reveal areas.
TEST_F(PlayerFOWTest, TaggedEntitiesLendTheirSightUntilTheyAreGone)
{
    Entity* scout = Unit(kBase + 2, CellCentre(16), CellCentre(16));
    Fow(0).TagEntity(scout);
    Fow(0).Update({});
    EXPECT_TRUE(Visible(0, 16, 16));
    EXPECT_EQ(Fow(0).GetTaggedEntities().size(), 1u);
    Fow(0).UntagEntity(scout);
    Fow(0).Update({});
    EXPECT_FALSE(Visible(0, 16, 16));
    EXPECT_TRUE(Fow(0).GetTaggedEntities().empty());
}

// The share is cut to a whole percent but raised to 1 once something has been explored: 5 of 1024
// cells is 0.49 percent and reads as 1, while an untouched map reads 0. It counts the player's own
// field, so the ally stays at 0.
TEST_F(PlayerFOWTest, ExploredPercentIsAWholeShareAndAtLeastOne)
{
    EXPECT_EQ(Fow(0).GetExploredPercent(), 0);
    Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, 0.0f, 0.0f, 2.0f);  // 5 of 1024 cells
    Fow(0).Update({});
    EXPECT_EQ(Fow(0).GetExploredPercent(), 1);
    Fow(0).RevealAll();
    Fow(0).Update({});
    EXPECT_EQ(Fow(0).GetExploredPercent(), 100);
    EXPECT_EQ(Fow(1).GetExploredPercent(), 0);
}

// GetCell gives one column too many at the exact far edge, (32 + 32) / 2 = 32, though it returns
// 31 for 40 m, beyond the map. Code that indexes the cells needs CellOf, which limits the result
// to 31.
TEST_F(PlayerFOWTest, FarEdgePositionsStayInsideTheGrid)
{
    // Unclamped, the far edge is one past the last column.
    const struct
    {
        float x;
        int32_t column;
        int32_t clamped;
    } cases[] = {{32.0f, 32, 31}, {31.99f, 31, 31}, {40.0f, 31, 31},     {-32.0f, 0, 0},
                 {-40.0f, 0, 0},  {0.0f, 16, 16},   {-0.00001f, 16, 16}, {1.99999f, 17, 17}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(WorldFOW::GetCell(32.0f, 32.0f, c.x, 0.0f).column, c.column) << c.x;
        EXPECT_EQ(Grid().CellOf(c.x, 0.0f).column, c.clamped) << c.x;
    }
    Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, CellCentre(31), CellCentre(31), 2.0f);
    Fow(0).Update({});
    EXPECT_TRUE(Fow(0).IsPositionVisible({32.0f, 0.0f, 32.0f}));
    EXPECT_TRUE(Fow(0).IsPositionExplored({32.0f, 0.0f, 32.0f}));
    // The lit disc is at column 31, so the same row at the near edge must stay dark; clamping may
    // not carry a position across the map.
    EXPECT_FALSE(Fow(0).IsPositionVisible({-32.0f, 0.0f, 32.0f}));
}

// A view owns four bits of each 32-bit cell, so a grid has room for eight. A view made after that
// gets the mask 0, and its reveals and queries must then have no effect on the other fields.
TEST_F(PlayerFOWTest, ANinthViewOwnsNoFieldAndChangesNoBit)
{
    // Three views exist; five more take the remaining fields.
    std::vector<PlayerFOW> views;
    for (uint32_t k = 3; k < 8; ++k)
    {
        // The vector may move its views to new storage as it grows. Their fields must stay taken
        // through such a move, or the ninth view below would find a free one.
        views.emplace_back(Grid());
        EXPECT_EQ(views.back().GetFieldMask(), 0xFu << (4 * k));
    }
    // The capture has to exist before the ninth view is made, because the message counted below
    // comes from its constructor.
    testsupport::TraceCapture trace;
    PlayerFOW ninth(Grid());
    EXPECT_EQ(ninth.GetFieldMask(), 0u);
    EXPECT_EQ(trace.Count("all taken"), 1u);
    ninth.RevealAll();
    ninth.Update({});
    // The whole cell word is compared, so this covers the bits of the eight real fields as well as
    // the ninth view.
    EXPECT_EQ(Grid().GetCell(5, 5), 0u);
    EXPECT_FALSE(ninth.IsPositionVisible({0.0f, 0.0f, 0.0f}));
}

// Counts are 16-bit signed numbers. Wrapping past 32767 would give a negative count and upset each
// later removal, so the update raises a fatal error instead.
TEST_F(PlayerFOWTest, CountsStopInsteadOfWrapping)
{
    // One scout tagged 32767 times fills the count of its cell; once more would wrap.
    Entity* scout = Unit(kBase + 2, CellCentre(16), CellCentre(16), UnitSight{2.0f});
    for (int32_t i = 0; i < INT16_MAX; ++i)
    {
        // Tagging the same unit again adds a further record, in contrast to reveals, which merge.
        // Each record adds one to the counts of the unit's disc.
        Fow(0).TagEntity(scout);
    }
    Fow(0).Update({});
    EXPECT_EQ(Fow(0).GetSightCount(16, 16), INT16_MAX);
    Fow(0).TagEntity(scout);
    // The handler turns the fatal error into an exception for as long as it is in scope, so it
    // must be set up before the Update that overflows.
    const dbFatal::ScopedThrowingHandler fatal;
    EXPECT_THROW(Fow(0).Update({}), dbFatal::FatalException);
}

// The rectangle becomes a range of cells that are checked for sight one after another. From 20 m
// to 32 m these are columns and rows 26 to 31, 36 cells with the lit (30, 30) among them; this
// grid's 1024 cells never reach the limit.
TEST_F(PlayerFOWTest, RectangleInspectsAtMost2046CellsInRowOrder)
{
    Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, CellCentre(30), CellCentre(30), 2.0f);
    Fow(0).Update({});
    EXPECT_TRUE(Fow(0).IsRectangleVisible(20.0f, 20.0f, 32.0f, 32.0f));
    EXPECT_TRUE(Fow(1).IsRectangleVisible(20.0f, 20.0f, 32.0f, 32.0f));  // shared with the ally
    EXPECT_FALSE(Fow(2).IsRectangleVisible(20.0f, 20.0f, 32.0f, 32.0f));
    EXPECT_FALSE(Fow(0).IsRectangleVisible(-32.0f, -32.0f, 0.0f, 0.0f));
}

// A grid of 4096 cells, so that a rectangle over the whole map goes past the 2046 cells that are
// inspected.
class LargePlayerFOWTest : public FogWorld
{
protected:
    LargePlayerFOWTest() : FogWorld(128) {}  // 64 x 64 cells
};

TEST_F(LargePlayerFOWTest, RectangleBeyondTheListIsCut)
{
    // Row 40 starts at listed cell 40 * 64 = 2560, past the 2046 the list holds.
    Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, 2.0f * 10.0f - 63.0f, 2.0f * 40.0f - 63.0f,
                      2.0f);
    Fow(0).Update({});
    // The list ends at cell 2045, which is column 61 of row 31. The lit plus occupies rows 39 to
    // 41 and is missed, although it lies inside the rectangle.
    EXPECT_FALSE(Fow(0).IsRectangleVisible(-64.0f, -64.0f, 64.0f, 64.0f));
    // Starting at 10 m the first row is (10 + 64) / 2 = 37, which leaves 27 rows of 64 cells.
    // These 1728 fit in the list, and the lit row 40 is reached.
    EXPECT_TRUE(Fow(0).IsRectangleVisible(-64.0f, 10.0f, 64.0f, 64.0f));
}

// The checks cover the ways to an answer: no entity, an own or allied one, one inside a sight
// disc, one in the dark, and one that is revealed by its blueprint. The second half checks which
// entries two of these ways add to the control log.
TEST_F(PlayerFOWTest, EntityTestOutcomesAndWhatTheyLog)
{
    UnitSight blind{0.0f};
    Entity* own = Unit(kBase, CellCentre(4), CellCentre(4));
    Entity* ally = Unit(kBase + 1, CellCentre(28), CellCentre(28), blind);
    Entity* seenEnemy = Unit(kBase + 2, CellCentre(5), CellCentre(4), blind);
    Entity* hiddenEnemy = Unit(kBase + 2, CellCentre(20), CellCentre(20), blind);
    UnitSight beacon = blind;
    beacon.alwaysRevealed = true;
    Entity* revealedBeacon = Unit(kBase + 2, CellCentre(12), CellCentre(25), beacon);
    m_world->UpdateFogOfWar();

    EXPECT_FALSE(Fow(0).IsVisible(nullptr, false));
    EXPECT_TRUE(Fow(0).IsVisible(own, false));
    EXPECT_TRUE(Fow(0).IsVisible(ally, false));
    EXPECT_TRUE(Fow(0).IsVisible(seenEnemy, false));
    EXPECT_FALSE(Fow(0).IsVisible(hiddenEnemy, false));
    EXPECT_TRUE(Fow(0).IsVisible(revealedBeacon, false));
    // The second argument set to true leaves out the blueprint's permanent reveal, so the beacon
    // is judged by the cell it stands on, which is dark.
    EXPECT_FALSE(Fow(0).IsVisible(revealedBeacon, true));
    EXPECT_TRUE(Fow(0).IsFootprintVisible(m_blueprints[0].get(), seenEnemy->GetPosition(),
                                          {1.0f, 0.0f, 0.0f}));

    // The log: the same entries as written by hand, and none while suspended.
    SimManager expected;
    expected.EnableControlLogging();
    m_world->EnableControlLogging();
    const uint32_t crc = m_world->GetControlCRC();
    const uint32_t count = m_world->GetControlCount();
    expected.RestoreControlLog(crc, count);
    // An allied entity is decided by its owner, so the log ends without a look at the cells. The
    // value logged under "m_playerFOWID" is the field mask.
    EXPECT_TRUE(Fow(0).IsVisible(ally, false));
    expected.LogControlData("PlayerFOW::IsVisible");
    expected.LogControlComment("m_playerFOWID");
    expected.LogControlValue(Fow(0).GetFieldMask());
    expected.LogControlComment("Entity ID");
    expected.LogControlValue(ally->GetID());
    expected.LogControl(FourLetterID("XXX5"));
    EXPECT_EQ(m_world->GetControlCRC(), expected.GetControlCRC());
    EXPECT_EQ(m_world->GetControlCount(), expected.GetControlCount());

    // This enemy isn't settled by owner or reveal, so the query goes on to the cell test. That
    // adds the nested IsChannelSet entries, with the vision mask that includes the ally, before
    // the closing mark.
    EXPECT_FALSE(Fow(0).IsVisible(hiddenEnemy, false));
    expected.LogControlData("PlayerFOW::IsVisible");
    expected.LogControlComment("m_playerFOWID");
    expected.LogControlValue(Fow(0).GetFieldMask());
    expected.LogControlComment("Entity ID");
    expected.LogControlValue(hiddenEnemy->GetID());
    expected.LogControlData("PlayerFOW::IsChannelSet");
    expected.LogControlComment("fowQueryID");
    expected.LogControlValue(Fow(0).GetVisionMask());
    expected.LogControlComment("channels");
    expected.LogControlValue(PlayerFOW::kChannelSight);
    expected.LogControl(FourLetterID("XXX8"));
    EXPECT_EQ(m_world->GetControlCRC(), expected.GetControlCRC());
    EXPECT_EQ(m_world->GetControlCount(), expected.GetControlCount());

    {
        // Both a hit and a miss are asked while logging is suspended; the unchanged count after
        // the scope shows that neither left an entry.
        const ScopedControlLogDisabler unlogged;
        EXPECT_TRUE(Fow(0).IsVisible(seenEnemy, false));
        EXPECT_FALSE(Fow(0).IsRectangleVisible(0.0f, 0.0f, 4.0f, 4.0f));
    }
    EXPECT_EQ(m_world->GetControlCount(), expected.GetControlCount());
    m_world->DisableControlLogging();
}

// Being out of the game stops neither the update nor the rebuild of a player's fog. If the rebuild
// skipped the reset for that player, its disc would be applied on top of the old one and the count
// would be 2.
TEST_F(PlayerFOWTest, WorldUpdatesEveryPlayerAndGameOverRevealsAll)
{
    Unit(kBase, CellCentre(4), CellCentre(4));
    Unit(kBase + 2, CellCentre(20), CellCentre(20));
    P(2)->SetOutOfGame(true);
    m_world->UpdateFogOfWar();
    EXPECT_TRUE(Visible(0, 4, 4));
    EXPECT_TRUE(Visible(2, 20, 20));  // out of the game, still updated
    // A rebuild resets the player out of the game as well: its sight comes back, counted once.
    m_world->RequestFogRebuild();
    m_world->UpdateFogOfWar();
    EXPECT_TRUE(Visible(2, 20, 20));
    EXPECT_EQ(Fow(2).GetSightCount(20, 20), 1);
    // A radius of 10 m lights 97 cells; at cell (4, 4) the map edge cuts it to 87. Each
    // player's line ends with its fog.
    const std::string state = m_world->DescribeMatchState();
    // The percentages are cut: 87 of 1024 cells is 8.49 percent and 97 is 9.47. The ally reads 0
    // although it shares player 0's vision, because the line counts its own field only.
    EXPECT_NE(state.find("; fog: cells seen 87, explored 8%\nplayer 1001: "), std::string::npos)
        << state;
    EXPECT_NE(state.find("; fog: cells seen 0, explored 0%\nplayer 1002: "), std::string::npos)
        << state;
    EXPECT_NE(state.find("; fog: cells seen 97, explored 9%\nincome: "), std::string::npos)
        << state;

    // No fog update follows here: the reveal has to be on the grid when OnGameOver returns.
    m_world->OnGameOver();
    for (size_t p = 0; p < 3; ++p)
    {
        EXPECT_EQ(Fow(p).CountVisibleCells(), Grid().GetCellCount()) << p;
        EXPECT_EQ(Fow(p).GetExploredPercent(), 100);
    }
}

// The disc must come off while the old owner is still known, because its counts are in that
// player's view. Taken off later, it would reduce the new owner's counts and leave the old owner's
// cells lit.
TEST_F(PlayerFOWTest, AnOwnerChangeMovesTheSightAtOnce)
{
    Entity* unit = Unit(kBase, CellCentre(10), CellCentre(10));
    ASSERT_NE(unit, nullptr);
    m_world->UpdateFogOfWar();
    ASSERT_TRUE(Visible(0, 10, 10));
    m_world->ChangeEntityOwner(*unit, kBase + 2);
    // The old owner's disc came off with the change, the explored bits stay.
    EXPECT_FALSE(Visible(0, 10, 10));
    EXPECT_TRUE(Explored(0, 10, 10));
    EXPECT_EQ(Fow(0).GetSightCount(10, 10), 0);
    m_world->UpdateFogOfWar();
    EXPECT_TRUE(Visible(2, 10, 10));
    EXPECT_EQ(Fow(2).GetSightCount(10, 10), 1);
    EXPECT_FALSE(Visible(0, 10, 10));
    // Back to no owner: nobody keeps its sight.
    m_world->ChangeEntityOwner(*unit, Player::InvalidID);
    m_world->UpdateFogOfWar();
    EXPECT_EQ(Fow(2).GetSightCount(10, 10), 0);
    EXPECT_FALSE(Visible(2, 10, 10));
}

TEST_F(PlayerFOWTest, AReloadedGridLosesItsVisibleBitsUntilTheRebuild)
{
    Unit(kBase, CellCentre(4), CellCentre(4));
    m_world->UpdateFogOfWar();
    // As a loaded game: the saved cells carry visible bits, the new views have zero counts.
    const uint32_t explored = CountExplored(0);
    // The empty list means that no unit's sight is applied again after the counts are cleared.
    // RebuildCellBits then brings the bits in line with those zero counts: visible bits go and
    // explored bits stay.
    Fow(0).ResetSight({});
    Fow(0).RebuildCellBits();
    EXPECT_EQ(Fow(0).CountVisibleCells(), 0u);
    EXPECT_EQ(CountExplored(0), explored);
    m_world->RequestFogRebuild();
    m_world->UpdateFogOfWar();
    EXPECT_TRUE(Visible(0, 4, 4));
    EXPECT_EQ(Fow(0).GetSightCount(4, 4), 1);
}

// The views point to a grid that they don't own, and the players are still there after
// DestroyWorld. Each view must have dropped its pointer by then, and later calls on it must return
// without touching cells.
TEST_F(PlayerFOWTest, TeardownDetachesTheViewsBeforeTheGridGoes)
{
    Unit(kBase, CellCentre(4), CellCentre(4));
    m_world->UpdateFogOfWar();
    ASSERT_NE(Fow(0).GetGrid(), nullptr);
    m_world->DestroyWorld();
    EXPECT_EQ(m_world->GetFogGrid(), nullptr);
    for (size_t p = 0; p < m_world->GetPlayerCount(); ++p)
    {
        EXPECT_EQ(Fow(p).GetGrid(), nullptr);
        Fow(p).RemoveEntitySight(nullptr);
        Fow(p).Update({});  // nothing without a grid
    }
}

// The writer has its own scope so that it is finished before the bytes are copied out of the
// stream's buffer.
std::vector<uint8_t> SaveBytes(const PlayerFOW& fow)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    {
        fs::Chunky writer(stream);
        fow.Save(writer);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// The bytes are taken by value, so this copy lives as long as the stream that is attached to it.
// An exception from Load passes on to the caller, which the damaged-chunk checks below depend on.
void LoadBytes(std::vector<uint8_t> bytes, PlayerFOW& fow)
{
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(in);
    fow.Load(reader);
}

TEST_F(PlayerFOWTest, SourcesSurviveSaveAndLoadAndADamagedChunkChangesNothing)
{
    Entity* revealed = Unit(kBase + 2, CellCentre(20), CellCentre(20), UnitSight{0.0f});
    Entity* tagged = Unit(kBase + 2, CellCentre(28), CellCentre(4));
    Entity* gone = Unit(kBase + 2, CellCentre(21), CellCentre(20), UnitSight{0.0f});
    Fow(0).RevealArea(50, PlayerFOW::kChannelSight, CellCentre(10), CellCentre(25), 6.0f);
    Fow(0).RevealArea(-1, PlayerFOW::kChannelKeenSense, CellCentre(2), CellCentre(2), 4.0f);
    Fow(0).RevealEntity(revealed, 30);
    Fow(0).RevealEntity(gone, 30);
    Fow(0).TagEntity(tagged);
    Fow(0).AddVisionMask(Fow(2).GetFieldMask());
    m_world->UpdateFogOfWar();
    // The entity is deleted after its reveal was applied but before the save, so the saver meets a
    // record whose entity no longer exists and has to leave it out.
    m_world->DeleteEntity(gone->GetID());
    const std::vector<uint8_t> bytes = SaveBytes(Fow(0));

    // Into another view, as a loaded game's player: the same sources, not yet applied; the
    // gone entity's record was not saved.
    LoadBytes(bytes, Fow(1));
    EXPECT_EQ(Fow(1).GetVisionMask(), Fow(0).GetVisionMask());
    ASSERT_EQ(Fow(1).GetRevealAreas().size(), 2u);
    EXPECT_EQ(Fow(1).GetRevealAreas()[0].expiry, 50);
    EXPECT_EQ(Fow(1).GetRevealAreas()[1].expiry, PlayerFOW::kNever);
    EXPECT_EQ(Fow(1).GetRevealAreas()[1].channel, PlayerFOW::kChannelKeenSense);
    EXPECT_FALSE(Fow(1).GetRevealAreas()[0].applied);
    std::vector<uint32_t> ids;
    Fow(1).GetRevealedEntityIDs(ids);
    EXPECT_EQ(ids, std::vector<uint32_t>{revealed->GetID()});
    ASSERT_EQ(Fow(1).GetTaggedEntities().size(), 1u);
    EXPECT_EQ(Fow(1).GetTaggedEntities()[0].entity.GetID(), tagged->GetID());
    // Player 0's sources were applied when it was saved and player 1's aren't, yet the bytes
    // agree, so the applied flag isn't part of the saved data.
    EXPECT_EQ(SaveBytes(Fow(1)), bytes);
    m_world->UpdateFogOfWar();
    EXPECT_TRUE(Visible(1, 10, 25)) << "the loaded reveal area is applied";
    EXPECT_TRUE(Visible(1, 28, 4)) << "the loaded tag lends its sight";

    // Cut anywhere, or with a bad value, the chunk is refused and the view keeps its sources.
    const std::vector<uint8_t> kept = SaveBytes(Fow(1));
    for (size_t cut = 1; cut < bytes.size(); ++cut)
    {
        EXPECT_THROW(LoadBytes({bytes.begin(), bytes.begin() + static_cast<long>(cut)}, Fow(1)),
                     fs::Chunky::Exception)
            << cut;
    }
    const auto damaged = [&](const std::function<void(fs::Chunky&)>& write)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(256));
        {
            fs::Chunky writer(stream);
            write(writer);
        }
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    };
    // Builds a chunk with a single reveal area and otherwise plain values, so that one argument
    // alone decides whether it is refused. The fields follow the order of Load: the vision mask,
    // the number of areas, the area itself, then two zeros for the empty lists of the other
    // sources.
    const auto oneArea = [&](uint32_t version, float radius, uint8_t channel)
    {
        return damaged(
            [=](fs::Chunky& out)
            {
                out.WriteDataChunk("PFOW", version);
                out.GetAdapter().WriteUInt32(0xF);
                out.GetAdapter().WriteUInt32(1);
                for (const float value : {0.0f, 0.0f, radius})
                {
                    out.GetAdapter().WriteFloat(value);
                }
                out.GetAdapter().WriteInt32(10);
                out.GetAdapter().WriteUInt8(channel);
                out.GetAdapter().WriteUInt32(0);
                out.GetAdapter().WriteUInt32(0);
                out.PopChunk();
            });
    };
    const std::vector<uint8_t> refused[] = {
        oneArea(2, 4.0f, PlayerFOW::kChannelSight),
        oneArea(1, std::numeric_limits<float>::infinity(), PlayerFOW::kChannelSight),
        oneArea(1, std::numeric_limits<float>::quiet_NaN(), PlayerFOW::kChannelSight),
        oneArea(1, 4.0f, 0x40),
        damaged(
            [](fs::Chunky& out)
            {
                out.WriteDataChunk("PFOW", 1);
                out.GetAdapter().WriteUInt32(0xF);
                // A count of this size has to be checked against the bytes left in the chunk
                // before memory is set aside for it.
                out.GetAdapter().WriteUInt32(0x40000000);  // more areas than the chunk holds
                out.PopChunk();
            }),
    };
    for (const std::vector<uint8_t>& bad : refused)
    {
        EXPECT_THROW(LoadBytes(bad, Fow(1)), fs::Chunky::Exception);
    }
    EXPECT_EQ(SaveBytes(Fow(1)), kept);
    // The same layout with permitted values loads, so the refusals above come from the changed
    // value and not from the hand-written chunk.
    LoadBytes(oneArea(1, PlayerFOW::kWholeMap, PlayerFOW::kChannelRevealAll), Fow(1));
    EXPECT_EQ(Fow(1).GetRevealAreas().size(), 1u) << "the whole map is a finite radius";
}

// A game saved after the step of tick 40 is rebuilt as of that tick: what expires at tick 41
// is still revealed when the first resumed step begins, and that step expires it.
TEST_F(PlayerFOWTest, ALoadedGamesRebuildExpiresNothingBeforeTheNextStep)
{
    Entity* enemy = Unit(kBase + 2, CellCentre(20), CellCentre(20), UnitSight{0.0f});
    m_world->SetTick(31);
    Fow(0).RevealEntity(enemy, 10);  // expires at 41
    Fow(0).RevealArea(9, PlayerFOW::kChannelSight, CellCentre(5), CellCentre(25), 6.0f);  // 40
    m_world->UpdateFogOfWar();
    m_world->SetTick(41);  // the saved game's tick
    // The rebuild counts as of tick 40, one before the world's tick. The entity's expiry of 41 is
    // still ahead and the area's 40 is its last tick; judged by tick 41, both would be gone too
    // early.
    m_world->OnSimulatePreEnd(false);
    EXPECT_TRUE(Fow(0).IsVisible(enemy, false));
    EXPECT_TRUE(Visible(0, 5, 25)) << "an area lasts through its expiry tick";
    // Now the tick is 41: the entity goes because its expiry equals the tick, the area because its
    // 40 is less.
    m_world->UpdateFogOfWar();  // the step of tick 41
    EXPECT_FALSE(Fow(0).IsVisible(enemy, false));
    EXPECT_FALSE(Visible(0, 5, 25));
    EXPECT_TRUE(Fow(0).GetRevealAreas().empty());
}
}  // namespace
