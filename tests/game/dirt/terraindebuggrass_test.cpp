// The "grass_" debug commands: they reach the grass manager of the current world's terrain,
// and do nothing without a world, a terrain of ours or grass.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drawfixtures.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/velloc.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/grass.h"
#include "game/dirt/grasssave.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terraindebug.h"
#include "game/dirt/terrainrenderstate.h"

namespace
{
using drawtest::SetTerrainDetail;

// The terrain's carried grass record: enabled, with the sample's one grass type.
void CarryGrassRecord(Dirt::Terrain& terrain)
{
    // LoadManager takes a reader and not a record, so the record is written to memory and read
    // back from there.
    Dirt::GrassManagerRecord record;
    record.enabled = true;
    record.typeNames = {"ash_grass"};
    fs::RamStream out;
    out.Open(0);
    {
        fs::Chunky writer(out, fs::Chunky::kPlatformNative);
        Dirt::WriteGrassManagerRecord(writer, record);
    }
    const std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetBufferLength());
    fs::RamStream in;
    in.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(in, fs::Chunky::kPlatformNative);
    // This comes before the render state is attached; the grass manager that the terrain answers
    // afterwards then holds the one type.
    terrain.GetCore().grassChunks->LoadManager(reader);
}

class TerrainDebugGrassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LuaBinding::StaticBind(m_state, Dirt::GetTerrainDebugCommands(),
                               Dirt::GetTerrainDebugCommandCount());
    }
    // Runs even when an ASSERT ends a test early, so the terrain detail, which lives outside the
    // fixture, is reset for the next test.
    void TearDown() override
    {
        LuaBinding::StaticClear(m_state, Dirt::GetTerrainDebugCommands(),
                                Dirt::GetTerrainDebugCommandCount());
        Dirt::ResetGrassTerrainDetail();
    }
    // Gives each grass command arguments it accepts, so that only the missing world, terrain or
    // grass can stop it. The check is that Lua reports no error.
    void RunAll()
    {
        ASSERT_TRUE(
            m_state.RunString("grass_reload() grass_save_texture() "
                              "grass_replace('a', 'b') grass_cleanup(1) "
                              "grass_remove('ash_grass')"))
            << m_state.GetLastError();
    }

    Velloc m_state{"grassdebug"};
};

// No world, a world without a terrain and a terrain without grass: nothing happens.
TEST_F(TerrainDebugGrassTest, NothingWithoutAWorldATerrainOrGrass)
{
    // The first run needs the state without any world, so one left by another test would make it
    // meaningless.
    ASSERT_EQ(g_World, nullptr);
    RunAll();
    World world;
    RunAll();
    std::unique_ptr<Dirt::Terrain> flat = Dirt::BuildFlatTerrain(64, 64);
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(flat->GetGrass(), nullptr);
    world.SetTerrain(flat.get());
    RunAll();
    // The flat terrain was declared after the world and is destroyed first, so the world must let
    // go of it here.
    world.SetTerrain(nullptr);
}

// The clean-up renumbers the cells past the type and clears the type's own; numbers below 1
// name no type; the removal takes the type away.
TEST_F(TerrainDebugGrassTest, CommandsReachTheWorldsGrassManager)
{
    SetTerrainDetail(2);
    drawtest::DeviceScope device;
    ASSERT_TRUE(device.Started()) << device.Reason();
    drawtest::LightingScope lighting;
    std::unique_ptr<Dirt::Terrain> terrain = drawtest::MakeDrawTerrain();
    ASSERT_NE(terrain, nullptr);
    CarryGrassRecord(*terrain);
    Dirt::HeightMirror mirror(*terrain);
    terrain->AttachRenderState(
        std::make_unique<Dirt::TerrainRenderState>(*terrain, mirror, device.Device()));
    // GetGrass answers an interface; the cast gives null if the object behind it is of another
    // class.
    auto* grass = dynamic_cast<Dirt::GrassManager*>(terrain->GetGrass());
    ASSERT_NE(grass, nullptr);
    ASSERT_EQ(grass->GetTypes().size(), 1u);

    const uint32_t side = grass->GetCellsPerChunkSide();
    auto cells = std::make_unique<Dirt::GrassCellGrid>();
    cells->width = cells->height = side;
    cells->cells.resize(static_cast<size_t>(side) * side);
    // Cells name types by number from 1, with 0 for none. The list holds one type, so 2 points
    // past it and is there to show the renumbering.
    cells->cells[0].type = 1;
    cells->cells[1].type = 2;
    grass->SetCells(0, 0, std::move(cells));

    World world;
    world.SetTerrain(terrain.get());
    ASSERT_TRUE(m_state.RunString("grass_cleanup(0) grass_cleanup(-3) grass_cleanup('x')"));
    // Cell 1 is the one to look at, since cleaning up any type below 2 would have lowered its
    // number.
    EXPECT_EQ(grass->GetCells(0, 0)->cells[1].type, 2);
    // 1.5 is taken as type 1: the cell of type 1 becomes 0 and the cell of type 2 moves down to 1.
    // The type list itself keeps its entry.
    ASSERT_TRUE(m_state.RunString("grass_cleanup(1.5)"));
    EXPECT_EQ(grass->GetCells(0, 0)->cells[0].type, 0);
    EXPECT_EQ(grass->GetCells(0, 0)->cells[1].type, 1);

    ASSERT_TRUE(m_state.RunString("grass_remove() grass_remove('nosuch')"));
    EXPECT_EQ(grass->GetTypes().size(), 1u);
    ASSERT_TRUE(m_state.RunString("grass_remove('ash_grass')"));
    EXPECT_TRUE(grass->GetTypes().empty());

    world.SetTerrain(nullptr);
    // The render state refers to the mirror, which is destroyed before the terrain that owns the
    // state, so the state has to go first.
    terrain->AttachRenderState(nullptr);
}
}  // namespace
