// The "modui" library: its constants, and the win warnings' functions on the scenario's set of
// warnings, which exists while the library is installed whether or not an interface runs: the
// duplicate name refused, the wide-string argument (a string or a "wstring" table), names
// without case, and the argument count checked before anything is read.
#include "game/gamemodui/luaui.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/panels/minimappanel.h"
#include "game/gamemodui/speecheventintake.h"
#include "game/gamemodui/uiwarnings.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "shared/velloc/binding/luabind.h"
#include "support/queuedtasks.h"

namespace
{
ModPlayer* g_me = nullptr;
ModPlayer* GetMe()
{
    return g_me;
}
Squad* g_squad = nullptr;
Squad* GetSquad()
{
    return g_squad;
}

class LuaUITest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto player = std::make_unique<ModPlayer>(1003);
        g_me = player.get();
        sim.world.AddPlayer(std::move(player));
        ASSERT_TRUE(LuaUI::Instance().Register(state));
        bindings.push_back(LuaBinding::Bind(state, "GetMe", &GetMe));
        bindings.push_back(LuaBinding::Bind(state, "GetSquad", &GetSquad));
    }
    void TearDown() override
    {
        bindings.clear();
        LuaUI::Instance().Unregister(state);
        g_me = nullptr;
    }
    std::string Error(const char* text)
    {
        return state.RunString(text, false) ? std::string() : state.GetLastError();
    }
    bool Contains(const std::string& text, const char* part)
    {
        return text.find(part) != std::string::npos;
    }

    simtest::SimWorld sim;
    Velloc state{"modui test", true};
    std::vector<LuaBinding::Obj> bindings;
};

TEST_F(LuaUITest, TheConstantsHaveTheirValues)
{
    struct Case
    {
        const char* name;
        int value;
    } cases[] = {
        {"DEBUG_COMBATZONES", 1},
        {"CHECK_BOTH", 2},
        {"PITEM_PlayerUpgrade", 4},
        {"GE_CustomUIEvent", 108},
        {"GE_StrategicPointChanged", 26},
        {"OS_Failed", 3},
        {"FN_OnCounterDisplay", 3},
        {"CP_FinishedPlacing", 2},
        {"PT_Defend", 0},
        {"PT_SecondaryObjective", 6},
        {"BT_GeneralPing", 0},
        {"BT_UI_Minimap", 11},
        {"BT_UI_Weak_CommandBtn", 12},
        {"BT_UI_Weak_ContinueBtn", 28},
        {"BT_UI_Strong_CommandBtn", 29},
        {"BT_UI_Strong_ContinueBtn", 45},
        {"TC_Neutral", 3},
        {"UIHPT_Build", 2},
        {"UIAHPT_Unload", 0},
    };
    for (const auto& c : cases)
    {
        const std::string check =
            std::string("assert(") + c.name + " == " + std::to_string(c.value) + ")";
        EXPECT_EQ(Error(check.c_str()), "") << c.name;
    }
}

TEST_F(LuaUITest, WinWarningsLiveInTheScenariosSetWithoutAnInterface)
{
    const std::shared_ptr<UIWarnings> warnings = LuaUI::GetWarnings();
    ASSERT_NE(warnings, nullptr);
    ASSERT_EQ(Error("WinWarning_Add('vp_team1', GetMe(), '', 'wide', '500')"), "");
    EXPECT_EQ(Error("assert(WinWarning_Exists('VP_TEAM1'))"), "");
    // A second warning of the name is refused and the first one kept.
    EXPECT_TRUE(Contains(Error("WinWarning_Add('Vp_Team1', GetMe(), '', 'w', 'again')"),
                         "Win warning with name Vp_Team1 already exists. Names must be unique."));
    ASSERT_EQ(warnings->GetWarnings().size(), 1u);
    EXPECT_EQ(warnings->GetWarnings()[0].text.GetText(), u"500");

    ASSERT_EQ(Error("WinWarning_SetTextAndNumber('vp_team1', '450', 450)"), "");
    EXPECT_EQ(warnings->GetWarnings()[0].number, 450);
    ASSERT_EQ(Error("WinWarning_SetText('vp_team1', '400')"), "");
    EXPECT_EQ(warnings->GetWarnings()[0].text.GetText(), u"400");
    ASSERT_EQ(Error("UIWarning_Show('hello')"), "");
    EXPECT_EQ(warnings->GetWarnings().size(), 2u);
    ASSERT_EQ(Error("WinWarning_Remove('vp_team1')"), "");
    EXPECT_EQ(Error("assert(not WinWarning_Exists('vp_team1'))"), "");
    EXPECT_EQ(warnings->GetPendingChangeCount(), 5u);
}

TEST_F(LuaUITest, TheWideStringIsAStringOrAWstringTable)
{
    EXPECT_EQ(Error("WinWarning_Add('a', GetMe(), '', setmetatable({'x'}, {metatype = 'wstring'}),"
                    " 't')"),
              "");
    EXPECT_EQ(Error("WinWarning_Add('b', GetMe(), '', setmetatable({}, {metatype = 'wstring'}),"
                    " 't')"),
              "");
    const std::string plain = Error("WinWarning_Add('c', GetMe(), '', {'x'}, 't')");
    EXPECT_TRUE(Contains(plain, "Invalid parameter 4 (type expected=std::wstring, received=table)"))
        << plain;
    EXPECT_EQ(Error("assert(not WinWarning_Exists('c'))"), "");
    // The count is checked before any argument is read.
    const std::string count = Error("WinWarning_Add('d', 5)");
    EXPECT_FALSE(count.empty());
    EXPECT_FALSE(Contains(count, "ModPlayer*")) << count;
    EXPECT_EQ(Error("assert(not WinWarning_Exists('d'))"), "");
}

// Keeps each game event as the announcer's intake copies it.
class Copies : public GameEventSys::Listener
{
public:
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        QueuedGameEvent copy;
        if (CopyGameEvent(event, copy))
        {
            seen.push_back(copy);
        }
    }
    std::vector<QueuedGameEvent> seen;
};

// The tickers' functions post their events from the step, with the teams and values in the
// order the script gave them.
TEST_F(LuaUITest, TheTickersFunctionsPostTheirEvents)
{
    Copies copies;
    sim.eventSys.AddListener(&copies);
    {
        GameEventSys::SimulationScope step;
        ASSERT_EQ(Error("WinWarning_SetTickerUpdated(2, 400, 450)"), "");
        ASSERT_EQ(Error("WinWarning_FastFinishUpdate(12.5)"), "");
        ASSERT_EQ(Error("WinWarning_UpdateTickerWinningAndLosing(1, 300, 2, 120)"), "");
        ASSERT_EQ(Error("WinWarning_UpdateTeamTicker(3, 77)"), "");
        ASSERT_EQ(Error("WinWarning_PublishLoseReminder(GetMe(), 5)"), "");
    }
    sim.eventSys.RemoveListener(&copies);
    ASSERT_EQ(copies.seen.size(), 5u);
    const int32_t codes[] = {95, 96, 97, 98, 108};
    for (size_t i = 0; i < copies.seen.size(); ++i)
    {
        EXPECT_EQ(copies.seen[i].code, codes[i]) << i;
    }
    EXPECT_EQ(copies.seen[0].kind, 2);
    EXPECT_EQ(copies.seen[0].value, 400);
    EXPECT_EQ(copies.seen[0].value2, 450);
    EXPECT_EQ(copies.seen[2].kind, 1);
    EXPECT_EQ(copies.seen[2].value, 300);
    EXPECT_EQ(copies.seen[2].value2, 120);
    EXPECT_EQ(copies.seen[4].playerID, 1003u);
}

// A script's panel calls are tasks for the presentation, run in the order they were made: the
// minimap hidden then shown in one step ends shown; a panel that is not there is left alone.
TEST_F(LuaUITest, PanelsAreShownByTasksInTheOrderTheScriptCalled)
{
    testsupport::QueuedTasks tasks;
    CreateModGameInterface().SetTaskInterface(&tasks);
    SFMovieManager::Create();
    auto* minimap = new MiniMapPanel(nullptr, nullptr, {});
    SFMovieManager::Instance()->AddMovie(minimap, MiniMapPanel::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    ASSERT_TRUE(minimap->IsVisible());

    ASSERT_EQ(Error("UI_ShowMiniMapPanel(false) UI_ShowMiniMapPanel(true) UI_ShowVeskPanel(false)"
                    " UI_ShowDecorators(false)"),
              "");
    EXPECT_TRUE(minimap->IsVisible());  // nothing runs inside the script's step
    EXPECT_EQ(tasks.channels,
              (std::vector<int>{TaskInterface::TC_Presentation, TaskInterface::TC_Presentation,
                                TaskInterface::TC_Presentation, TaskInterface::TC_Presentation}));
    tasks.RunAll();
    SFMovieManager::Instance()->ProcessRequestQueue();
    EXPECT_TRUE(minimap->IsVisible());
    EXPECT_FALSE(SFMovieManager::Instance()->IsLayerVisible(0));

    ASSERT_EQ(Error("UI_ShowMiniMapPanel(false)"), "");
    tasks.RunAll();
    EXPECT_FALSE(minimap->IsVisible());
    EXPECT_FALSE(Error("UI_ShowMiniMapPanel(1, 2)").empty());
    EXPECT_EQ(tasks.Pending(), 0u);
    SFMovieManager::Destroy();
    ClearPanelMovieID(MiniMapPanel::kPanelSlot);
    // The holder came with an event system of its own; the world's is the test's again.
    DestroyModGameInterface();
    GameEventSys::SetInstance(&sim.eventSys);
}

// The event cues' functions queue their tasks for the frame boundary before the next step; an
// event type outside 0 to 122 is refused before anything is queued; without an interface the
// tasks do nothing.
TEST_F(LuaUITest, EventCueCallsAreTasksBeforeTheNextStep)
{
    testsupport::QueuedTasks tasks;
    CreateModGameInterface().SetTaskInterface(&tasks);
    ASSERT_EQ(Error("UI_CreateEventCueNonClickable('flag', 'hello')"
                    " UI_CreateEventCueTutorial('flag', 'a', 'b')"
                    " UI_CreateEventCueTutorialWithImages('flag', 'a', 'b', 'l', 'c', 'r', 'line')"
                    " UI_CreateEventCueWithPosition('flag', 'here', {x = 1, y = 0, z = 2}, 7, true)"
                    " UI_ClearEventCues() UI_EnableEventCueType(122, false)"),
              "");
    EXPECT_EQ(tasks.channels, std::vector<int>(6, TaskInterface::TC_SimulationFrame));
    for (const char* type : {"123", "-1"})
    {
        EXPECT_TRUE(
            Contains(Error((std::string("UI_EnableEventCueType(") + type + ", true)").c_str()),
                     "UI_EnableEventCueType: Invalid game event type."))
            << type;
    }
    EXPECT_EQ(tasks.Pending(), 6u);
    tasks.RunAll();
    DestroyModGameInterface();
    GameEventSys::SetInstance(&sim.eventSys);
}

// The squad tabs' calls hand the squads' ids to tasks for the presentation.
TEST_F(LuaUITest, SquadTabCallsAreTasksWithTheSquadsIds)
{
    testsupport::QueuedTasks tasks;
    CreateModGameInterface().SetTaskInterface(&tasks);
    const PropertyBagGroup* member = sim.blueprints.Make("trooper", {});
    g_squad = sim.SpawnSquad(sim.SquadBlueprint("squad\\line"), member, 1003, 2, 5.0f, 5.0f);
    ASSERT_EQ(Error("UI_AddSquadTab(GetSquad(), 3) UI_AddMinionTab(GetSquad(), GetSquad(), 1)"
                    " UI_RemoveSquadTab(GetSquad())"),
              "");
    EXPECT_EQ(tasks.channels, std::vector<int>(3, TaskInterface::TC_Presentation));
    EXPECT_FALSE(Error("UI_AddSquadTab(nil, 3)").empty());
    tasks.RunAll();  // without an interface nothing changes
    g_squad = nullptr;
    DestroyModGameInterface();
    GameEventSys::SetInstance(&sim.eventSys);
}

// A script's ping ids are the library's own count, whether or not a minimap shows them; a
// negative type gives -1 and queues nothing.
TEST_F(LuaUITest, PingIdsAreCountedByTheLibrary)
{
    testsupport::QueuedTasks tasks;
    CreateModGameInterface().SetTaskInterface(&tasks);
    EXPECT_EQ(Error("assert(UI_CreatePing(0, 10, 20) == 1) assert(UI_CreatePing(3, 0, 0) == 2)"
                    " assert(UI_CreatePing(-1, 0, 0) == -1) UI_SetPingPosition(1, 5, 5)"
                    " UI_RemovePing(2)"),
              "");
    EXPECT_EQ(tasks.channels, std::vector<int>(4, TaskInterface::TC_Presentation));
    tasks.RunAll();  // no minimap here: nothing to show them on
    DestroyModGameInterface();
    GameEventSys::SetInstance(&sim.eventSys);
}

// The local answers without an interface: no local player, no key held ("" tests key code 0).
TEST_F(LuaUITest, LocalAnswersWithoutAnInterface)
{
    EXPECT_EQ(Error("assert(Game_HasLocalPlayer() == false) assert(Game_GetLocalPlayer() == nil)"
                    " assert(UI_IsKeyDown('') == false) assert(UI_IsKeyDown('A') == false)"),
              "");
}

TEST(LuaUILibrary, KickerColoursAreClampedBytes)
{
    // A part that is no number gives 0.
    constexpr float kNoNumber = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float red, green, blue, alpha;
        uint32_t colour;
    } cases[] = {
        {255.9f, 0.0f, 0.0f, 255.0f, 0xFFFF0000u},
        {-5.0f, 128.9f, 300.0f, 0.0f, 0x000080FFu},
        {1.0f, 2.0f, 3.0f, 4.9f, 0x04010203u},
        {kNoNumber, 10.0f, 20.0f, kNoNumber, 0x00000A14u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LuaUI::MakeKickerColour(c.red, c.green, c.blue, c.alpha), c.colour)
            << c.red << " " << c.green << " " << c.blue << " " << c.alpha;
    }
}

// The kickers go straight to the interface (here none: nothing happens and nothing fails); the
// level-up switch is a task.
TEST_F(LuaUITest, KickerCallsNeedNoInterfaceAndTheLevelUpSwitchIsATask)
{
    testsupport::QueuedTasks tasks;
    CreateModGameInterface().SetTaskInterface(&tasks);
    const PropertyBagGroup* member = sim.blueprints.Make("trooper", {});
    g_squad = sim.SpawnSquad(sim.SquadBlueprint("squad\\line"), member, 1003, 1, 5.0f, 5.0f);
    EXPECT_EQ(Error("UI_CreateSquadKickerMessage(GetMe(), GetSquad(), 'hi')"
                    " UI_CreateSquadKickerMessageEx(GetMe(), GetSquad(), 'hi', 1, 2, 3, 4, 5)"
                    " UI_ShowLevelUpKickers(false)"),
              "");
    EXPECT_EQ(tasks.channels, std::vector<int>(1, TaskInterface::TC_Presentation));
    tasks.RunAll();
    g_squad = nullptr;
    DestroyModGameInterface();
    GameEventSys::SetInstance(&sim.eventSys);
}

TEST(LuaUILibrary, TheSetGoesWithTheLastStateThatHadTheLibrary)
{
    EXPECT_EQ(LuaUI::GetWarnings(), nullptr);
    Velloc first{"first", true};
    Velloc second{"second", true};
    ASSERT_TRUE(LuaUI::Instance().Register(first));
    const std::shared_ptr<UIWarnings> set = LuaUI::GetWarnings();
    ASSERT_TRUE(LuaUI::Instance().Register(second));
    EXPECT_EQ(LuaUI::GetWarnings(), set);
    LuaUI::Instance().Unregister(first);
    EXPECT_EQ(LuaUI::GetWarnings(), set);
    LuaUI::Instance().Unregister(second);
    EXPECT_EQ(LuaUI::GetWarnings(), nullptr);
}
}  // namespace
