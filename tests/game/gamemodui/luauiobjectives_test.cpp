// The objectives' functions of "modui": pop-ups are tasks for the presentation that reach the
// objectives dialog (an unattached pop-up reveals no objective, a box other than 0 or 1 is
// refused), highlights change the objective's targets in the step (a nil unit is an error),
// the sit-rep alert is event 80, the HUD arrow's objective is stored at once and the game-over
// message is a task before the next step.
#include "game/gamemodui/luauiobjectives.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingobjectivesdialog.h"
#include "game/gamemodui/eventcues/cueevents.h"
#include "game/gamemodui/luaui.h"
#include "shared/velloc/binding/luabind.h"
#include "support/queuedtasks.h"

namespace
{
// The functions bound into the script state are plain functions with no access to the fixture, so
// the units they hand out pass through these file-level pointers, which TearDown sets back to
// null.
ModPlayer* g_player = nullptr;
ModPlayer* GetPlayer()
{
    return g_player;
}
Squad* g_squad = nullptr;
Squad* GetSquad()
{
    return g_squad;
}
Entity* g_entity = nullptr;
Entity* GetEntity()
{
    return g_entity;
}

// Keeps the sit-rep events it hears.
class SitReps : public GameEventSys::Listener
{
public:
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        // The code is tested before the cast, because static_cast checks nothing and events of
        // other kinds may arrive here too.
        if (event.code == GameEventSys::GE_PlayerSitRep)
        {
            const auto& sitRep = static_cast<const SitRepGameEvent&>(event);
            seen.emplace_back(sitRep.player, sitRep.objectiveID);
        }
    }
    std::vector<std::pair<const Player*, int32_t>> seen;
};

class LuaUIObjectivesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto player = std::make_unique<ModPlayer>(1003);
        g_player = player.get();
        sim.world.AddPlayer(std::move(player));
        // From here on the work that the script functions defer collects in tasks until a test
        // calls RunAll, so a test can look at the state before and after.
        CreateModGameInterface().SetTaskInterface(&tasks);
        GameEventSys::SetInstance(&sim.eventSys);
        sim.eventSys.AddListener(&sitReps);
        // The script functions and the dialog's callback are given the same objectives table, so
        // the dialog sees what the scripts change.
        SetLuaUIObjectivesTableForTest(&objectives);
        SetLuaUIObjectivesDialogForTest(&dialog);
        ASSERT_TRUE(LuaUI::Instance().Register(state));
        bindings.push_back(LuaBinding::Bind(state, "GetPlayer", &GetPlayer));
        bindings.push_back(LuaBinding::Bind(state, "GetSquad", &GetSquad));
        bindings.push_back(LuaBinding::Bind(state, "GetEntity", &GetEntity));
        // The table's one objective, which the tests address as 1; 9 serves them as an id without
        // an objective.
        objectives.Create(0);
    }
    void TearDown() override
    {
        bindings.clear();
        LuaUI::Instance().Unregister(state);
        SetLuaUIObjectivesTableForTest(nullptr);
        SetLuaUIObjectivesDialogForTest(nullptr);
        sim.eventSys.RemoveListener(&sitReps);
        DestroyModGameInterface();
        // The instance names sim's event system again once the interface is gone. sim is still
        // alive here, as the fixture's members are destroyed after TearDown.
        GameEventSys::SetInstance(&sim.eventSys);
        g_player = nullptr;
        g_squad = nullptr;
        g_entity = nullptr;
    }
    // Success becomes the empty text, so comparing with "" means the script ran through, and a
    // refused argument shows as its message.
    std::string Error(const char* text)
    {
        return state.RunString(text, false) ? std::string() : state.GetLastError();
    }
    size_t Targets(int32_t id)
    {
        std::vector<Math::Vector3f> positions;
        objectives.GetTargetPositions(id, positions);
        return positions.size();
    }

    // Members are destroyed in reverse order, so the dialog goes before the host and the
    // objectives it points to, and the bindings go before the script state.
    simtest::SimWorld sim;
    testsupport::QueuedTasks tasks;
    SitReps sitReps;
    ObjectiveManager objectives;
    BindingHost host{nullptr, nullptr};
    BindingObjectivesDialog dialog{&host, [this] { return &objectives; }};
    Velloc state{"modui objectives test", true};
    std::vector<LuaBinding::Obj> bindings;
};

TEST_F(LuaUIObjectivesTest, PopupsAreTasksForTheDialogAndOnlyBoxesZeroAndOneAreTaken)
{
    // Boxes 2 and -1 raise no script error: all four calls queue a task, as the four channels
    // below show, and the bad boxes are dropped by the time the tasks have run, leaving two
    // pop-ups.
    ASSERT_EQ(Error("Obj_CreatePopup(1, 'New', 'Go east', 0, true)"
                    " Obj_CreatePopup(1, 'Side', 'Look', 1, false)"
                    " Obj_CreatePopup(1, 'Bad', 'Box', 2, true)"
                    " Obj_CreatePopup(1, 'Bad', 'Box', -1, true)"),
              "");
    EXPECT_TRUE(dialog.GetPopups().empty());  // nothing happens inside the step
    EXPECT_EQ(tasks.channels, std::vector<int>(4, TaskInterface::TC_Presentation));
    tasks.RunAll();
    ASSERT_EQ(dialog.GetPopups().size(), 2u);
    const ObjectivePopup& attached = dialog.GetPopups()[0];
    EXPECT_EQ(attached.kind, ObjectivePopup::kNewObjective);
    EXPECT_EQ(attached.objectiveId, 1);
    EXPECT_EQ(attached.box, 0);
    EXPECT_EQ(attached.title.GetText(), u"New");
    EXPECT_EQ(attached.text.GetText(), u"Go east");
    EXPECT_EQ(dialog.GetPopups()[1].objectiveId, 0);  // reveals nothing
    EXPECT_EQ(dialog.GetPopups()[1].box, 1);
    // A fraction fails as a script error in the call itself, so no further task is left pending.
    EXPECT_FALSE(Error("Obj_CreatePopup(1, 'a', 'b', 0.5, true)").empty());
    EXPECT_EQ(tasks.Pending(), 0u);
}

TEST_F(LuaUIObjectivesTest, HighlightsAddAndRemoveTheObjectivesTargets)
{
    const PropertyBagGroup* member = sim.blueprints.Make("trooper", {});
    g_squad = sim.SpawnSquad(sim.SquadBlueprint("squad\\line"), member, 1003, 2, 5.0f, 5.0f);
    g_entity = sim.Spawn(member, 1003, 9.0f, 9.0f);
    ASSERT_EQ(Error("Obj_HighlightPosition(1, {x = 40, y = 0, z = 5}, true)"
                    " Obj_HighlightSquad(1, GetSquad(), true)"
                    " Obj_HighlightEntity(1, GetEntity(), true)"
                    " Obj_HighlightPosition(1, {x = 40, y = 0, z = 5}, true)"
                    " Obj_HighlightPosition(9, {x = 1, y = 0, z = 1}, true)"),
              "");
    // Five calls leave three targets: the place, the squad, counted once despite its two members,
    // and the entity. Objective 9 is passed over without an error.
    EXPECT_EQ(Targets(1), 3u);  // the same place once
    std::vector<Math::Vector3f> positions;
    objectives.GetTargetPositions(1, positions);
    EXPECT_EQ(positions[0].x, 40.0f);
    ASSERT_EQ(Error("Obj_HighlightSquad(1, GetSquad(), false)"
                    " Obj_HighlightPosition(1, {x = 40, y = 0, z = 5}, false)"),
              "");
    // Three targets less the squad and the place leave the entity's.
    EXPECT_EQ(Targets(1), 1u);
    // A nil unit is an argument error and changes nothing.
    g_squad = nullptr;
    g_entity = nullptr;
    EXPECT_NE(Error("Obj_HighlightEntity(1, GetEntity(), false)").find("Invalid parameter 2"),
              std::string::npos);
    EXPECT_NE(Error("Obj_HighlightSquad(1, GetSquad(), true)").find("Invalid parameter 2"),
              std::string::npos);
    EXPECT_EQ(Targets(1), 1u);
    EXPECT_TRUE(tasks.channels.empty());
}

TEST_F(LuaUIObjectivesTest, SitRepsArrowsAndTheGameOverMessage)
{
    ASSERT_EQ(Error("Obj_AlertSitRep(GetPlayer(), 12) UI_ForceHudArrowOnObjective(7)"
                    " UI_SetGameOverMessage('Victory')"),
              "");
    // No task has run yet, so the event was sent within the script call.
    ASSERT_EQ(sitReps.seen.size(), 1u);
    EXPECT_EQ(sitReps.seen[0].first, g_player);
    EXPECT_EQ(sitReps.seen[0].second, 12);
    EXPECT_EQ(GetForcedHudArrowObjective(), 7);
    // Of the three calls the game-over message alone leaves a task, and it is bound for the
    // simulation frame, not the presentation.
    EXPECT_EQ(tasks.channels, std::vector<int>{TaskInterface::TC_SimulationFrame});
    tasks.RunAll();  // without an interface the message goes nowhere
    ASSERT_EQ(Error("UI_ForceHudArrowOnObjective(0)"), "");
    EXPECT_EQ(GetForcedHudArrowObjective(), 0);
}
}  // namespace
