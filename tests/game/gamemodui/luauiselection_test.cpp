// The scripts' selection and input functions over this machine's interface: the control groups
// (a negative index refused, 10 out of range, the free group after 1 to 9), the on-screen test's
// clamped fraction, the boundary colour's bytes, the input switches and looks as tasks, the
// scripts' record of the interface, and the squads' decorator overrides.
#include "game/gamemodui/luauiselection.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/math/camera.h"
#include "engine/platform/input.h"
#include "engine/velloc/velloc.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/squaduiext.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uiscriptstate.h"
#include "game/gamemodui/worldviewsm.h"
#include "shared/velloc/binding/luabind.h"
#include "support/queuedtasks.h"

namespace
{
// Id of the one player, who owns the squads and entities spawned here and for whom the interface
// is created.
constexpr uint32_t kMe = 1003;

std::vector<Squad*> g_squads;
// An index outside the list answers a null squad instead of reading past the end. The tests use 0
// to 9, one squad for every control group.
Squad* GetSquad(int index)
{
    return index >= 0 && index < static_cast<int>(g_squads.size()) ? g_squads[index] : nullptr;
}
Entity* g_entity = nullptr;
Entity* GetEntity()
{
    return g_entity;
}

// The game camera at (0, 0, -20) looking along +z.
class FixedCamera : public CameraInterface
{
public:
    // Rows 0 to 2 hold the axes and row 3 the position, so an entity at z = 0 lies 20 in front of
    // the camera and the squads at z = -60 lie 40 behind it.
    FixedCamera()
    {
        Math::Matrix4f transform = Math::Matrix4f::Identity();
        transform.SetRow3(0, {1.0f, 0.0f, 0.0f});
        transform.SetRow3(1, {0.0f, 1.0f, 0.0f});
        transform.SetRow3(2, {0.0f, 0.0f, 1.0f});
        transform.SetRow3(3, {0.0f, 0.0f, -20.0f});
        camera.SetTransform(transform);
    }
    // Both getters give the same camera, so the on-screen answers do not depend on which of the
    // two a function asks for.
    const Math::Camera* GetCamera() override { return &camera; }
    const Math::Camera* GetTopCamera() override { return &camera; }
    // From here on the overrides do nothing and report no focus point and no handled input, which
    // keeps the view fixed for a whole test.
    bool GetFocusPoint(Math::Vector3f&) override { return false; }
    void MoveGameplayCamera(float, float) override {}
    void ResetGameplayCamera(const Math::Vector3f&, const Math::Vector3f&, bool) override {}
    bool HandleCameraInput(const Plat::InputEvent&) override { return false; }
    void ReleaseCameraCursor() override {}
    void SetCameraInputEnabled(bool) override {}
    void UpdateCameraInput(float) override {}
    void StopCameraMovement() override {}

    Math::Camera camera;
};

class LuaUISelectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto player = std::make_unique<ModPlayer>(kMe);
        // The raw pointer is taken before the move, since the world owns the player afterwards and
        // ModUI::Create still needs it below.
        m_player = player.get();
        sim.world.AddPlayer(std::move(player));
        const PropertyBagGroup* member = sim.blueprints.Make("trooper", {});
        const PropertyBagGroup* squad = sim.SquadBlueprint("squad\\line");
        for (int i = 0; i < 10; ++i)
        {
            g_squads.push_back(sim.SpawnSquad(squad, member, kMe, 1, 2.0f * i, -60.0f));
        }
        CreateModGameInterface().SetTaskInterface(&tasks);
        GameEventSys::SetInstance(&sim.eventSys);
        UICreationContext context;
        context.camera = &m_camera;
        ASSERT_NE(ModUI::Create(m_player, nullptr, context), nullptr);
        ASSERT_TRUE(LuaUI::Instance().Register(state));
        m_bindings.push_back(LuaBinding::Bind(state, "GetSquad", &GetSquad));
        m_bindings.push_back(LuaBinding::Bind(state, "GetEntity", &GetEntity));
    }
    void TearDown() override
    {
        m_bindings.clear();
        LuaUI::Instance().Unregister(state);
        // The interface goes while the player, the camera and sim are still alive. One test has
        // already destroyed it by then, so this call must also cope with there being no interface.
        ModUI::Destroy();
        DestroyModGameInterface();
        GameEventSys::SetInstance(&sim.eventSys);
        g_squads.clear();
        g_entity = nullptr;
    }
    std::string Error(const std::string& text)
    {
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }
    // The expression's value travels through the script global "answer". A script error fails the
    // test but does not end it.
    bool Answer(const std::string& expression)
    {
        EXPECT_EQ(Error("answer = " + expression), "") << expression;
        bool answer = false;
        state.GetBoolean("answer", answer);
        return answer;
    }
    double Number(const std::string& expression)
    {
        EXPECT_EQ(Error("answer = " + expression), "") << expression;
        // No expectation here names -99, so an answer that is not a number cannot pass for -1, the
        // answer for no group.
        double answer = -99.0;
        state.GetNumber("answer", answer);
        return answer;
    }

    simtest::SimWorld sim;
    ModPlayer* m_player = nullptr;
    FixedCamera m_camera;
    testsupport::QueuedTasks tasks;
    Velloc state{"selection test", true};
    std::vector<LuaBinding::Obj> m_bindings;
};

TEST_F(LuaUISelectionTest, ControlGroupIndicesAreCheckedAndTheFreeGroupFollowsTheRequests)
{
    // With no group taken the search answers 1 and not 0; group 0 is offered last, as the requests
    // below show.
    EXPECT_EQ(Number("Misc_GetEmptyControlGroup()"), 1.0);
    // A negative index is refused; 10 is beyond the ten groups.
    EXPECT_FALSE(Answer("Misc_SetSquadControlGroup(GetSquad(0), -1)"));
    // Unlike -1, which answers false, 10 stops the script with an error, so the message is tested
    // and not an answer.
    const std::string error = Error("Misc_SetSquadControlGroup(GetSquad(0), 10)");
    EXPECT_NE(error.find("UI_SetSquadControlGroup: group index 10 out of range. Valid range is 0 "
                         "to 9."),
              std::string::npos)
        << error;
    // Neither refused index left a request behind.
    EXPECT_EQ(ModUI::Instance()->GetSelection()->GetPreAssignmentCount(), 0u);

    // Groups 1 to 9 named by the scripts: group 0 is the free one, then none.
    for (int i = 1; i <= 9; ++i)
    {
        // No task is run in this test, so a request counts against the free groups as soon as it
        // is made.
        EXPECT_TRUE(Answer("Misc_SetSquadControlGroup(GetSquad(" + std::to_string(i) + "), " +
                           std::to_string(i) + ")"));
    }
    EXPECT_EQ(Number("Misc_GetEmptyControlGroup()"), 0.0);
    EXPECT_TRUE(Answer("Misc_SetSquadControlGroup(GetSquad(0), 0)"));
    // With 0 requested as well all ten groups are taken, and -1 says that none is free.
    EXPECT_EQ(Number("Misc_GetEmptyControlGroup()"), -1.0);
    // Without a mirror no squad is found in a group.
    EXPECT_EQ(Number("Misc_GetSquadControlGroup(GetSquad(3))"), -1.0);
}

TEST_F(LuaUISelectionTest, TheOnScreenFractionIsClamped)
{
    // 10 to the side and 20 ahead is about 27 degrees off the view axis: inside the full screen,
    // but outside half of it.
    g_entity = sim.Spawn(sim.blueprints.Make("post", {}), kMe, 10.0f, 0.0f);
    // The flag is set by hand, because without it the entity would be off screen whatever the
    // fraction.
    g_entity->SetEntityFlag(Entity::EF_Visible);
    struct Case
    {
        const char* fraction;
        bool onScreen;
    } cases[] = {
        {"1", true},    {"2", true},                  // as 1
        {"0.5", false}, {"0", false}, {"-1", false},  // as 0
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Answer(std::string("Misc_IsEntityOnScreen(GetEntity(), ") + c.fraction + ")"),
                  c.onScreen)
            << c.fraction;
    }
    // At the screen's centre a narrow cone still sees it, no cone does not.
    g_entity = sim.Spawn(sim.blueprints.Make("post2", {}), kMe, 0.0f, 0.0f);
    g_entity->SetEntityFlag(Entity::EF_Visible);
    // The entity now stands on the view axis, so even 0.1 is wide enough. -1 is clamped to 0, and
    // a cone of no width does not take in its own axis.
    EXPECT_TRUE(Answer("Misc_IsEntityOnScreen(GetEntity(), 0.1)"));
    EXPECT_FALSE(Answer("Misc_IsEntityOnScreen(GetEntity(), -1)"));
    // An entity the drawing does not show is never on screen; the squads behind the camera are not.
    g_entity->ClearEntityFlag(Entity::EF_Visible);
    // The place is unchanged and the fraction is the full one, so the cleared flag alone makes the
    // difference.
    EXPECT_FALSE(Answer("Misc_IsEntityOnScreen(GetEntity(), 1)"));
    EXPECT_FALSE(Answer("Misc_IsSquadOnScreen(GetSquad(0), 1)"));
}

TEST(LuaUISelectionColour, BoundaryColoursAreClampedBytes)
{
    // Fractions are cut off, not rounded: 255.9 gives 255 (FF) and 128.9 gives 128 (80). 300 is
    // held at 255, -5 at 0, and NaN counts as 0. The bytes stand as 0x00RRGGBB, so 10 and 20 in
    // the last row end in 0A14.
    struct Case
    {
        float red, green, blue;
        uint32_t colour;
    } cases[] = {
        {255.9f, 0.0f, 0.0f, 0x00FF0000u},
        {-5.0f, 128.9f, 300.0f, 0x000080FFu},
        {1.0f, 2.0f, 3.0f, 0x00010203u},
        {std::numeric_limits<float>::quiet_NaN(), 10.0f, 20.0f, 0x00000A14u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MakeSelectionBoundaryColour(c.red, c.green, c.blue), c.colour)
            << c.red << " " << c.green << " " << c.blue;
    }
}

TEST_F(LuaUISelectionTest, InputSwitchesAreTasksOfThePresentation)
{
    WorldViewSM* view = ModUI::Instance()->GetWorldView();
    ASSERT_NE(view, nullptr);
    const int32_t before = view->GetInputFlags();
    ASSERT_EQ(Error("Camera_SetInputEnabled(false) Misc_SetSelectionInputEnabled(false)"
                    " Misc_SetDefaultCommandsEnabled(false) UI_SetSelectionUIVisible(false)"
                    " UI_SetColourForSelectionBoundary(1, 255.9, 0, 0) UI_CoverPreviewHide()"),
              "");
    EXPECT_EQ(view->GetInputFlags(), before);  // nothing inside the script's step
    // One task for every one of the six calls, all in the same channel.
    EXPECT_EQ(tasks.channels, std::vector<int>(6, TaskInterface::TC_Presentation));
    tasks.RunAll();
    // The bits of the three input switches used above. Masking with them keeps other input flags
    // of the view out of the comparison.
    const int32_t off =
        WorldViewSM::kInputCamera | WorldViewSM::kInputDragSelect | WorldViewSM::kInputOrder;
    EXPECT_EQ(view->GetInputFlags() & off, 0);
    ASSERT_EQ(Error("Camera_SetInputEnabled(true) UI_ShowCoverOnNonSelectedUnits(false)"), "");
    // Still on, because the script's change waits in the queue until RunAll.
    EXPECT_TRUE(ModUI::Instance()->GetShowCoverOnUnselectedUnits());
    tasks.RunAll();
    // The camera alone was switched on again, so its bit must be the single one set; the other two
    // stay off from the first batch.
    EXPECT_EQ(view->GetInputFlags() & off, WorldViewSM::kInputCamera);
    EXPECT_FALSE(ModUI::Instance()->GetShowCoverOnUnselectedUnits());
    // The spotting switches run before the next step.
    tasks.channels.clear();
    ASSERT_EQ(Error("Ghost_EnableSpotting() Ghost_DisableSpotting()"), "");
    // RunAll does not empty the list of channels, which is why it was cleared first; these two
    // entries belong to the spotting calls.
    EXPECT_EQ(tasks.channels, std::vector<int>(2, TaskInterface::TC_SimulationFrame));
    tasks.RunAll();
}

TEST_F(LuaUISelectionTest, TheScriptsRecordAndTheSquadsOverrides)
{
    UIScriptState* record = ModUI::Instance()->GetScriptState();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(Error("UI_SetAlliedBandBoxSelection(true) UI_HideSquadControlGroupBindings(true)"),
              "");
    // No task has run, so these functions write to the record within the script call. The setting
    // is kept as a number, true being 1.
    EXPECT_EQ(record->GetAlliedBandBoxSelection(), 1);
    // Hiding the bindings clears the flag, so the script's argument and the flag have opposite
    // senses.
    EXPECT_FALSE(record->GetFlag(UIScriptState::FL_ControlGroupBindings));
    ASSERT_EQ(Error("UI_UnrestrictBuildingPlacement()"), "");
    EXPECT_EQ(record->GetPlacementMarker(), UIScriptState::kNoMarker);

    SquadUIExt* ext = SquadUIExt::OfSquad(g_squads[2]);
    ASSERT_NE(ext, nullptr);
    ASSERT_EQ(Error("UI_EnableSquadDecorator(GetSquad(2), false)"
                    " UI_EnableSquadMinimapIndicator(GetSquad(2), false)"),
              "");
    EXPECT_EQ(ext->GetDecoratorOverride(), SquadUIExt::kDecoratorHidden);
    EXPECT_FALSE(ext->IsMinimapIndicatorShown());
    ASSERT_EQ(Error("UI_ResetSquadDecorator(GetSquad(2))"), "");
    // The reset does not simply switch the decorator on; it gives a further setting that leaves
    // the choice to the blueprint.
    EXPECT_EQ(ext->GetDecoratorOverride(), SquadUIExt::kDecoratorByBlueprint);

    // Nothing is selected here; the pointer is over nothing.
    EXPECT_FALSE(Answer("Misc_IsSquadSelected(GetSquad(2))"));
    EXPECT_FALSE(Answer("Misc_IsMouseOverEntity()"));
    // Answer reads booleans and Number reads numbers, so the script itself compares with nil, and
    // a failing assert comes back as the error text.
    EXPECT_EQ(Error("assert(Misc_GetMouseOverEntity() == nil)"), "");
    EXPECT_FALSE(Answer("Misc_QuickTipsEnabled()"));
    // A weapon id that names no weapon plays nothing.
    g_entity = sim.Spawn(sim.blueprints.Make("target", {}), kMe, 0.0f, 0.0f);
    EXPECT_EQ(Error("Misc_DoWeaponHitEffectOnPosition({x = 0, y = 0, z = 0}, 987654)"
                    " Misc_DoWeaponHitEffectOnEntity(GetEntity(), {x = 0, y = 0, z = 0}, 987654)"),
              "");
    // Without an interface the functions do nothing and answer nothing.
    ModUI::Destroy();
    EXPECT_EQ(Error("UI_SetAlliedBandBoxSelection(false)"), "");
    // The same -1 as when all ten groups are taken, so a script cannot tell the two cases apart.
    EXPECT_EQ(Number("Misc_GetEmptyControlGroup()"), -1.0);
    // True although there is no interface to hold the request, so the answer does not prove that a
    // group was recorded.
    EXPECT_TRUE(Answer("Misc_SetSquadControlGroup(GetSquad(1), 3)"));
    // Whatever is still queued runs with the interface gone, so a leftover task has to cope
    // without it.
    tasks.RunAll();
}
}  // namespace

namespace
{
// "UI_IsKeyDown" tests the key whose code is the text's first character; the empty text tests
// code 0.
TEST_F(LuaUISelectionTest, IsKeyDownTestsTheFirstCharactersCode)
{
    // The event is pushed and then polled, so that the key's new state is in place when the next
    // script asks.
    auto press = [](int32_t code, bool down)
    {
        Plat::InputEvent event;
        event.device = Plat::InputDevice_Keyboard;
        event.type = down ? Plat::InputEvent_KeyPress : Plat::InputEvent_KeyRelease;
        event.key = static_cast<Plat::InputKey>(code);
        Plat::Input::PushEvent(event);
        Plat::Input::Poll();
    };
    press('A', true);
    // Code 0 is held down so that the empty text has a pressed key to find.
    press(0, true);
    struct Case
    {
        const char* key;
        bool down;
    } cases[] = {{"A", true}, {"AZ", true}, {"Z", false}, {"", true}};
    // "AZ" is down through its A alone, as the Z case shows that Z is not pressed.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Answer(std::string("UI_IsKeyDown('") + c.key + "')"), c.down) << c.key;
    }
    // With code 0 released the empty text answers false, so the earlier true came from the key and
    // not from a default.
    press(0, false);
    EXPECT_FALSE(Answer("UI_IsKeyDown('')"));
    press('A', false);
    EXPECT_FALSE(Answer("UI_IsKeyDown('A')"));
    // The input state is not part of the fixture, so the test ends it itself.
    Plat::Input::Shutdown();
}
}  // namespace

namespace
{
// The player index counts from the first player id; without a manager nothing happens.
TEST_F(LuaUISelectionTest, TeamColoursGoToThePlayerOfTheIndex)
{
    EXPECT_EQ(Error("Misc_SetTeamColour(0, 'unused', 1, 2, 3, 4, 0, 5)"), "");
    TeamColourManager::Create();
    TeamColourManager& colours = *TeamColourManager::Instance();
    // Index 1 means Base_PlayerID + 1 and index 2 means Base_PlayerID + 2. Index 0, set before
    // there was a manager, has nothing to show below.
    ASSERT_EQ(Error("Misc_SetTeamColour(1, 'unused', 1, 2, 3, 4, 0, 5)"
                    " Misc_SetTeamColourByChapter(2, 'NO_SUCH_CHAPTER')"),
              "");
    EXPECT_FALSE(colours.HasPlayerChapter(Player::Base_PlayerID));
    EXPECT_TRUE(colours.HasPlayerChapter(Player::Base_PlayerID + 1));
    // An unknown chapter name raises no error, and the player is given a chapter all the same.
    EXPECT_TRUE(colours.HasPlayerChapter(Player::Base_PlayerID + 2));
    // The last number is left out, and a missing argument is an error.
    EXPECT_FALSE(Error("Misc_SetTeamColour(1, 'unused', 1, 2, 3, 4, 0)").empty());
    // TearDown does not destroy the manager, so without this line it would stay for the tests that
    // follow.
    TeamColourManager::Destroy();
}
}  // namespace
