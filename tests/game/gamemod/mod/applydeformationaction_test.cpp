// The deformation action over a match world: the crater lands at the start of the next step,
// the undoable one is undone once by stopping it, a stop or a destroyed command state before
// the deformation lands keeps the crater, and two machines posting from outside the step see
// the same heights on the same tick.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/dirt/craterkind.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/actions/actiontemplatetable.h"
#include "game/gamemod/simulation/actions/applydeformationaction.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"

namespace
{
// Runs one deformation action against small flat worlds and reads the terrain height back. The
// constructor installs the process-wide setup, the two deformation managers, the "crater" kind and
// the game interface, then loads the action. Each test makes its own ModWorld and ground. DigAt
// hands no world to the action, so a dig shows in the heights once that world's Simulate has run.
class DeformationActionTest : public ::testing::Test
{
protected:
    DeformationActionTest()
    {
        m_setup.Reset();
        m_setup.SetRandomSeed(5);
        ModSetup::SetInstance(&m_setup);
        ModTerrainDeformation::Create();
        TerrainDeformManager::Create();
        // The key must match the deform_decal_file the action is loaded with below. On flat ground
        // this bowl takes its centre lower than -0.9, the bound the tests check.
        TerrainDeformManager::i()->DefineKind("crater", terraintest::MakeBowlKind(1.0f));
        CreateModGameInterface();
        action = Load(
            "deform_decal = { deform_decal_file = \"crater\" }, scale = { 8, 4 },"
            " undoable = true");
    }
    ~DeformationActionTest() override
    {
        // Takes the instances down in the reverse order of their making. The setup is detached
        // last, while m_setup is still alive, since members are destroyed after this body.
        DestroyModGameInterface();
        TerrainDeformManager::Destroy();
        ModTerrainDeformation::Destroy();
        ModSetup::SetInstance(nullptr);
    }
    // Wraps the body in a format line and a table named "action", enters that table as the action
    // expects, and leaves it after loading. EXPECT is used because ASSERT cannot return from a
    // function with a result.
    static std::unique_ptr<ApplyDeformationAction> Load(const std::string& body)
    {
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse("attrib 1\naction = { " + body + " }\n", tree, error));
        AttributesInterface attributes(tree, "abilities\\dig");
        attributes.EnterTable("action");
        auto loaded = std::make_unique<ApplyDeformationAction>();
        EXPECT_TRUE(loaded->Load(attributes));
        attributes.LeaveTable();
        return loaded;
    }
    // Returns the command state that can later be stopped, or null when the action is not
    // undoable. The owner is empty, so the deformation depends on the position alone.
    std::unique_ptr<Action> DigAt(float x, float z) const
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return action->Execute(ConstOwnerPointer(), target, ActionExecuteContext());
    }
    static float Height(const ModWorld& world, float x, float z)
    {
        return world.GetTerrain()->GetHeight(x, z);
    }
    // Compares heights as bit patterns, so that even a difference in the last bit or in the sign
    // of zero counts as a change.
    static uint32_t HeightBits(const ModWorld& world, float x, float z)
    {
        return std::bit_cast<uint32_t>(Height(world, x, z));
    }
    // A flat 33 x 33 terrain for one world.
    static std::unique_ptr<Dirt::Terrain> MakeGround()
    {
        return Dirt::BuildTerrain(*Dirt::TerrainData::MakeFlat(33, 33, 32.0f, 32.0f));
    }

    ModSetup m_setup;
    std::unique_ptr<ApplyDeformationAction> action;
};

TEST_F(DeformationActionTest, LoadsItsDecalScaleAndFlagAndIsInTheTemplateTable)
{
    EXPECT_EQ(action->description.name, "crater");
    EXPECT_EQ(action->description.scale.x, 8.0f);
    EXPECT_EQ(action->description.scale.y, 4.0f);
    EXPECT_TRUE(action->undoable);
    // The terrain hit's node name is not read here.
    EXPECT_EQ(Load("deform_decl = { deform_decal_file = \"crater\" }")->description.name, "");
    // The table hands back the base type, so the cast is what proves the path is tied to this
    // action.
    const std::unique_ptr<ActionInfo> made =
        ActionTemplateTable::Create(ApplyDeformationAction::kTemplatePath);
    EXPECT_NE(dynamic_cast<ApplyDeformationAction*>(made.get()), nullptr);

    // The empty terrain_material adds no key: the one key expected is that of the splat texture.
    const auto splatted =
        Load("splat_list = { { terrain_material = \"\", splat_texture = \"scorch\" } }");
    std::vector<Dictionary::Key> keys;
    splatted->CollectSplatTextureKeys(keys);
    EXPECT_EQ(keys, std::vector<Dictionary::Key>{Dictionary::Instance().GetKey("scorch")});
}

TEST_F(DeformationActionTest, StoppingUndoesOnceAtTheNextStep)
{
    const std::unique_ptr<Dirt::Terrain> ground = MakeGround();
    ModWorld world;
    world.SetTerrain(ground.get());
    const uint32_t flat = HeightBits(world, 0.0f, 0.0f);
    std::unique_ptr<Action> state = DigAt(0.0f, 0.0f);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(HeightBits(world, 0.0f, 0.0f), flat) << "nothing changes inside the step";
    world.Simulate();
    EXPECT_LT(Height(world, 0.0f, 0.0f), -0.9f);
    // The undo record exists once the crater has landed, so HoldsUndo is asked after the step.
    auto& command = static_cast<ApplyDeformationCommandState&>(*state);
    EXPECT_TRUE(command.HoldsUndo());
    EXPECT_STREQ(command.GetName(), "ApplyDeformationCommandState");

    // Both stops come before one step, and the ground must return to exactly the flat bits.
    state->Stop();
    state->Stop();
    world.Simulate();
    EXPECT_EQ(HeightBits(world, 0.0f, 0.0f), flat);
    // The record is used up: a second stop undoes nothing more.
    world.Simulate();
    EXPECT_EQ(HeightBits(world, 0.0f, 0.0f), flat);

    // Without "undoable" nothing is left running and the crater stays.
    action->undoable = false;
    // The ground is flat again here, so the depth below comes from this dig alone.
    EXPECT_EQ(DigAt(0.0f, 0.0f), nullptr);
    world.Simulate();
    EXPECT_LT(Height(world, 0.0f, 0.0f), -0.9f);
}

TEST_F(DeformationActionTest, AStopOrADestroyedStateBeforeTheCraterLandsKeepsIt)
{
    for (const bool destroy : {false, true})
    {
        const std::unique_ptr<Dirt::Terrain> ground = MakeGround();
        ModWorld world;
        world.SetTerrain(ground.get());
        std::unique_ptr<Action> state = DigAt(4.0f, 4.0f);
        ASSERT_NE(state, nullptr);
        if (destroy)
        {
            state.reset();  // the queued deformation holds no pointer to it
        }
        else
        {
            state->Stop();
        }
        world.Simulate();
        const float dug = Height(world, 4.0f, 4.0f);
        EXPECT_LT(dug, -0.9f) << destroy;
        if (state != nullptr)
        {
            // The early stop had no record to undo, and the landing must not hand one over
            // afterwards. Otherwise the next stop would fill the crater.
            EXPECT_FALSE(static_cast<ApplyDeformationCommandState&>(*state).HoldsUndo());
            state->Stop();
        }
        world.Simulate();
        EXPECT_EQ(Height(world, 4.0f, 4.0f), dug) << destroy;
    }
}

TEST_F(DeformationActionTest, TwoMachinesPostingBetweenStepsReadOneHeightOnOneTick)
{
    // The machines run one after the other, each with its own world and ground, and are compared
    // through their recorded heights.
    std::vector<std::vector<uint32_t>> runs;
    for (int machine = 0; machine < 2; ++machine)
    {
        const std::unique_ptr<Dirt::Terrain> ground = MakeGround();
        ModWorld world;
        world.SetTerrain(ground.get());
        std::vector<uint32_t> run;
        std::unique_ptr<Action> state;
        // Each tick steps first and records last. The dig comes after the step of tick 1, so
        // entries 0 and 1 are flat and entry 2 is the first to show the crater.
        for (uint32_t tick = 0; tick < 4; ++tick)
        {
            world.Simulate();
            if (tick == 1)
            {
                // As a frame callback between steps would.
                state = DigAt(-3.0f, 2.0f);
            }
            run.push_back(HeightBits(world, -3.0f, 2.0f));
        }
        runs.push_back(run);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0][1], runs[0][0]);
    EXPECT_NE(runs[0][2], runs[0][1]) << "the crater lands at the start of the next step";
}
}  // namespace
