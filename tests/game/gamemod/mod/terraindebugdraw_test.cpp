// Terrain-following debug drawing: what the shapes hand to the debug-render channels, and the
// debug overlay's raster and palette.
#include "game/gamemod/mod/terraindebugdraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/util/debugrender.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

namespace
{
using namespace TerrainDebugDraw;

constexpr Math::Colour kRed{0, 0, 255, 255};

// A world over a flat terrain of 40 x 20 metres, the overlay at two cells a metre across.
class TerrainDebugDrawTest : public ::testing::Test
{
protected:
    class Densities : public OverlayRenderer
    {
    public:
        float GetHorizontalDensity() const override { return 2.0f; }
        float GetVerticalDensity() const override { return 1.0f; }
    };

    void SetUp() override
    {
        ModSetup::SetInstance(&m_setup);
        CreateModGameInterface().SetTerrain(m_terrain.get());
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(20.0f, 10.0f);
        SetOverlayRenderer(&m_densities);
        for (const char* channel : {kTerrainLine, kGlobalFrame, "circles"})
        {
            DebugRender::Clear(channel);
        }
    }
    void TearDown() override
    {
        SetOverlayRenderer(nullptr);
        m_world.reset();
        DestroyModGameInterface();
        ModSetup::SetInstance(nullptr);
    }

    GameEventSys::SimulationScope m_simulation;
    ModSetup m_setup;
    std::unique_ptr<Dirt::Terrain> m_terrain = Dirt::BuildFlatTerrain(40, 20);
    Densities m_densities;
    std::unique_ptr<ModWorld> m_world;
};

TEST_F(TerrainDebugDrawTest, ShapesFollowTheGround)
{
    // A line of 4 steps from b towards a: 3 pieces, each end at the ground plus 0.3.
    DrawTerrainLine(Math::Vector3f{4.0f, 9.0f, 0.0f}, Math::Vector3f{0.0f, 9.0f, 0.0f}, kRed, 4);
    DrawTerrainLine(Math::Vector3f{4.0f, 0.0f, 0.0f}, Math::Vector3f{}, kRed, 1);
    const auto lines = DebugRender::GetLines(kTerrainLine);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FLOAT_EQ(lines[0].from.x, 0.0f);
    EXPECT_FLOAT_EQ(lines[2].to.x, 3.0f);
    EXPECT_FLOAT_EQ(lines[1].from.y, kLineLift);
    EXPECT_EQ(lines[0].colour, 0xFFFF0000u);

    // A circle of 3 corners is a closed triangle starting at angle 2 pi.
    DebugDrawTerrainCircle(3, Math::Vector3f{}, 2.0f, kRed, "circles");
    const auto circle = DebugRender::GetLines("circles");
    ASSERT_EQ(circle.size(), 3u);
    EXPECT_NEAR(circle[0].from.x, 2.0f, 1e-5f);
    EXPECT_NEAR(circle[2].to.x, circle[0].from.x, 1e-6f);
    EXPECT_NEAR(circle[2].to.z, circle[0].from.z, 1e-6f);

    // A pie slice: 15 triangles from the centre; none when the end is not above the start.
    DrawTerrainPie(Math::Vector3f{}, 0.5f, Math::Vector3f{1.0f, 0.0f, 0.0f}, 3.0f, 0.5f, kRed);
    EXPECT_TRUE(DebugRender::GetTris(kTerrainLine).empty());
    DrawTerrainPie(Math::Vector3f{}, 1.0f, Math::Vector3f{2.0f, 0.0f, 0.0f}, 3.0f, 0.0f, kRed);
    const auto pie = DebugRender::GetTris(kTerrainLine);
    ASSERT_EQ(pie.size(), kPieSteps - 1);
    EXPECT_NEAR(pie[0].corners[1].x, 3.0f, 1e-5f);  // the direction, normalised, at angle 0

    // A box: its four corners joined into a closed outline at the ground plus 0.2.
    Math::OBB2f box;
    box.extents[0] = 2.0f;
    box.extents[1] = 1.0f;
    DrawTerrainBox(box, kRed);
    const auto outline = DebugRender::GetLines(kTerrainLine);
    ASSERT_EQ(outline.size(), 3u + 4u);
    EXPECT_FLOAT_EQ(outline[3].from.y, kBoxLift);
    EXPECT_FLOAT_EQ(outline[6].to.x, outline[3].from.x);

    DrawFlatArrow(Math::Vector3f{1.0f, 0.0f, 0.0f}, Math::Vector3f{}, 4.0f, 1.0f, kRed);
    const auto arrow = DebugRender::GetLines(kGlobalFrame);
    ASSERT_EQ(arrow.size(), 4u);
    EXPECT_FLOAT_EQ(arrow[0].to.x, 4.0f);
    EXPECT_FLOAT_EQ(arrow[0].from.y, 1.2f);
}

TEST_F(TerrainDebugDrawTest, OverlayRasterAndPalette)
{
    EnsureDebugOverlaySize();
    ASSERT_EQ(GetDebugOverlayWidth(), 80);  // 40 metres at 2 cells
    ASSERT_EQ(GetDebugOverlayHeight(), 20);
    // Four blocks across, two down: block (1, 1) is columns 20 .. 39 of rows 10 .. 19.
    FillDebugGridCell(7, 1, 1, 4, 2);
    FillDebugGridCell(256, 0, 0, 4, 2);  // ignored
    FillDebugGridCell(9, 4, 0, 4, 2);    // outside the 4 x 2 grid: ignored
    FillDebugGridCell(9, 0, -1, 4, 2);   // ignored
    const auto& cells = GetDebugOverlay();
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 7), 20 * 10);
    EXPECT_EQ(cells[10 * 80 + 20], 7);
    EXPECT_EQ(cells[0], 0);
    // The world rectangle (20 x 10 metres around the origin) is cleared: columns 20 .. 59,
    // rows 5 .. 14 of the raster.
    ResetDebugOverlay();
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 7), 20 * 10 - 20 * 5);
    EXPECT_EQ(cells[15 * 80 + 20], 7);
    // The palette: 256 entries of (1, 1, 1, 0) at the first colour set.
    SetDebugOverlayColour(3, kRed);
    ASSERT_EQ(GetDebugOverlayPalette().size(), 256u);
    EXPECT_EQ(GetDebugOverlayPalette()[3], kRed);
    EXPECT_EQ(GetDebugOverlayPalette()[0].Packed(), 0x00FFFFFFu);
}
}  // namespace
