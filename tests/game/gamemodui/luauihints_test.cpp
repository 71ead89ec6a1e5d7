// The "modui" functions of attention marks: info points numbered from 0 with their records,
// hint points that keep their callback's name for the click hook, anonymous callbacks refused
// before anything is made, the button hints' checks and their tasks (one entry per blueprint,
// the last value kept), the threat arrow's tasks and the resource kicker switches.
//
// The info-point registry counts per process: this file comes first in its test program, so
// its first info point is the process's first.
#include "game/gamemodui/luauihints.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../gamemod/mod/blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/mod/egroupmanager.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/sgroupmanager.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemodui/bindings/bindingeventcues.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingthreatarrows.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hintpointmanager.h"
#include "game/gamemodui/infopointregistry.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/uicreationcontext.h"
#include "shared/velloc/binding/luabind.h"
#include "support/queuedtasks.h"
#include "support/quietgameui.h"
#include "support/uiinputroad.h"

namespace
{
// The fixture's player, unit and squad are all made with this id, so the handles the scripts get
// belong to one player.
constexpr uint32_t kPlayer = 1000;

// Non-owning pointers to what SetUp makes in the world. The functions bound for the scripts are
// plain free functions with no access to a fixture, so they read these through a global. The
// pointers are valid from SetUp until the world goes, and each TearDown clears them before it
// resets the world.
struct Handles
{
    ModPlayer* player = nullptr;
    Squad* squad = nullptr;
    Entity* entity = nullptr;
    GMGroupBase* sgroup = nullptr;
    GMGroupBase* egroup = nullptr;
    const MarkerObj* marker = nullptr;
};
Handles g_handles;

ModPlayer* GetMe()
{
    return g_handles.player;
}
Squad* GetSquad()
{
    return g_handles.squad;
}
Entity* GetEntity()
{
    return g_handles.entity;
}
// Both kinds of group are held as the same base pointer, so the returned wrapper type is what
// tells a squad group from an entity group on the way to the script.
SGroupRef GetSGroup()
{
    return SGroupRef{g_handles.sgroup};
}
EGroupRef GetEGroup()
{
    return EGroupRef{g_handles.egroup};
}
const MarkerObj* GetMarker()
{
    return g_handles.marker;
}

// Runs the script functions without a HUD: ModUI is not created here. Results are read from the
// hint point manager, the registry, the switches and the queued tasks.
class LuaUIHintsTest : public testing::Test
{
protected:
    // The steps build on each other: the blueprint files are written before the families are
    // created and loaded, the setup is installed before the world is made, and the world exists
    // before the units, groups and marker that the script getters return.
    void SetUp() override
    {
        m_blueprints.Write("attributes.attr", "type_unit_class = { \"line\" }\n");
        m_blueprints.Write("EBPs/rifleman.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        m_blueprints.Write("SBPs/rifles.attr",
                           "squad_loadout_ext = {}\nsquad_formation_ext = {}\n");
        m_blueprints.Write("Ability/dash.attr", "");
        m_blueprints.Write("Upgrade/armour.attr", "");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        m_blueprints.Load();
        m_setup.Reset();
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_world->AddPlayer(m_world->CreateModPlayer(kPlayer));
        ASSERT_NE(m_world->GetVesk(), nullptr);
        // The hint point manager and the registry are shared by the tests of one process, so they
        // are emptied here as well as in TearDown. A test can then count from nothing.
        Hints().Reset(*m_world);
        InfoPointRegistry::Instance().Clear();

        const PropertyBagGroupManager& database = *PropertyBagGroupManager::Instance();
        g_handles.player = static_cast<ModPlayer*>(m_world->GetPlayerFromID(kPlayer));
        // Blueprints are looked up by their path without the extension, in lower case and with a
        // backslash: the file EBPs/rifleman.attr is found as "ebps\\rifleman".
        g_handles.entity =
            m_world->CreateEntity(database.GetGroup("ebps\\rifleman"), kPlayer, {1.0f, 0.0f, 2.0f});
        g_handles.entity->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
        g_handles.squad = m_world->CreateSquad(database.GetGroup("sbps\\rifles"), kPlayer);
        g_handles.squad->AddEntity(*g_handles.entity);
        g_handles.sgroup = m_world->GetVesk()->GetSGroupManager().CreateGroup("squads");
        g_handles.egroup = m_world->GetVesk()->GetEGroupManager().CreateGroup("units");
        MarkerObj marker;
        marker.id = 7;
        marker.name = "gate";
        ASSERT_TRUE(m_world->GetMarkerManager().AddMarker(marker));
        // The handle must be the manager's marker and not the address of the local above, which
        // ends with SetUp. The id 7 comes back as the target of the marker's info point.
        g_handles.marker = m_world->GetMarkerManager().FindMarker(7);

        // Whatever the functions queue lands in this fake queue and waits there until a test calls
        // RunAll, which lets a test look at the state before and after a task.
        CreateModGameInterface().SetTaskInterface(&tasks);
        ASSERT_TRUE(LuaUI::Instance().Register(state));
        // The returned objects are kept for the whole test because the scripts call these getters
        // in each test. TearDown drops them while the script state is still registered.
        bindings.push_back(LuaBinding::Bind(state, "GetMe", &GetMe));
        bindings.push_back(LuaBinding::Bind(state, "GetSquad", &GetSquad));
        bindings.push_back(LuaBinding::Bind(state, "GetEntity", &GetEntity));
        bindings.push_back(LuaBinding::Bind(state, "GetSGroup", &GetSGroup));
        bindings.push_back(LuaBinding::Bind(state, "GetEGroup", &GetEGroup));
        bindings.push_back(LuaBinding::Bind(state, "GetMarker", &GetMarker));
        // The callbacks have to be named globals, since the functions under test refuse a function
        // without a name. Their bodies are empty because the tests check the stored name, not a
        // call.
        ASSERT_EQ(Error("function OnHint() end function OnInfo() end"), "");
    }
    // Takes things down from the script side inwards. The bindings and the "modui" functions leave
    // the state first. The hint points are reset while the world still exists, because Reset needs
    // it, and the handles are cleared before the world they point into.
    void TearDown() override
    {
        bindings.clear();
        LuaUI::Instance().Unregister(state);
        DestroyModGameInterface();
        // The hook may hold a reference to a local of the test body, as the click test's does, so
        // it must not outlive the test.
        HintPointCallbacks::Instance().SetClickHook({});
        HintPointCallbacks::Instance().Clear();
        ResourceKickerSwitches::Instance().Reset();
        InfoPointRegistry::Instance().Clear();
        Hints().Reset(*m_world);
        g_handles = Handles();
        m_world.reset();
        ModSetup::SetInstance(nullptr);
        FamilyManager::Destroy();
    }
    static HintPointManager& Hints() { return HintPointManager::Instance(); }
    // Returns an empty text when the script ran and the state's last error otherwise, so comparing
    // with "" means success. A script error ends the chunk: the calls written after the failing
    // one in the same text do not run.
    std::string Error(const std::string& text)
    {
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }
    static bool Contains(const std::string& text, const char* part)
    {
        return text.find(part) != std::string::npos;
    }
    // The number a script leaves in the global "result".
    double Result(const std::string& text)
    {
        // The text is put on the right of an assignment, so it must be one expression that gives a
        // number, not a list of statements.
        EXPECT_EQ(Error("result = " + text), "") << text;
        double result = -1.0;
        EXPECT_TRUE(state.GetNumber("result", result)) << text;
        return result;
    }
    uint32_t Id(const std::string& text) { return static_cast<uint32_t>(Result(text)); }

    testsupport::BlueprintFolder m_blueprints;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
    testsupport::QueuedTasks tasks;
    Velloc state{"hints test", true};
    std::vector<LuaBinding::Obj> bindings;
};

TEST_F(LuaUIHintsTest, InfoPointsAreNumberedFromZeroWithTheirRecords)
{
    InfoPointRegistry& registry = InfoPointRegistry::Instance();
    // The ids follow the order of the calls, so the three calls must stay in this order. A test
    // that makes info points of its own belongs after this one, or the first id here would no
    // longer be 0.
    EXPECT_EQ(Id("InfoPoint_AddToSGroup(GetMe(), GetSGroup(), 20, true, OnInfo)"), 0u);
    EXPECT_EQ(Id("InfoPoint_AddToMarker(GetMe(), GetMarker(), 5.5, false, OnInfo)"), 1u);
    EXPECT_EQ(Id("InfoPoint_AddToEGroup(GetMe(), GetEGroup(), 1, true, OnInfo)"), 2u);
    struct Case
    {
        int32_t id;
        int32_t kind;
        uint32_t target;
        float range;
        bool visible;
    } cases[] = {
        {0, InfoPointRecord::Kind_SquadGroup, g_handles.sgroup->GetID(), 20.0f, true},
        {1, InfoPointRecord::Kind_Marker, 7, 5.5f, false},
        {2, InfoPointRecord::Kind_EntityGroup, g_handles.egroup->GetID(), 1.0f, true},
    };
    for (const Case& c : cases)
    {
        const InfoPointRecord* record = registry.Find(c.id);
        // Fatal, because the lines below read through the pointer.
        ASSERT_NE(record, nullptr) << c.id;
        EXPECT_EQ(record->kind, c.kind) << c.id;
        EXPECT_EQ(record->targetId, c.target) << c.id;
        // Exact comparison works here because 20, 5.5 and 1 have exact float values. A range such
        // as 0.1 would come out of the script as a double and might not match a float literal.
        EXPECT_EQ(record->range, c.range) << c.id;
        EXPECT_EQ(record->visible, c.visible) << c.id;
        EXPECT_EQ(record->player, g_handles.player) << c.id;
    }

    // An anonymous callback is refused and makes nothing.
    EXPECT_TRUE(Contains(Error("InfoPoint_AddToMarker(GetMe(), GetMarker(), 1, true,"
                               " function() end)"),
                         "Can't use an unnamed function as a callback."));
    EXPECT_EQ(registry.GetCount(), 3u);

    // Point 1 was made hidden, so the call really changes it. Removing 99, an id that was not
    // given out, is no error and leaves the count at 3.
    ASSERT_EQ(Error("InfoPoint_SetVisibleInternal(1, true) InfoPoint_RemoveInternal(99)"), "");
    EXPECT_TRUE(registry.Find(1)->visible);
    EXPECT_EQ(registry.GetCount(), 3u);
    ASSERT_EQ(Error("InfoPoint_RemoveInternal(0)"), "");
    EXPECT_EQ(registry.Find(0), nullptr);
    ASSERT_EQ(Error("InfoPoint_RemoveAll()"), "");
    EXPECT_EQ(registry.GetCount(), 0u);
    // The channels list gets an entry for each queued task, so an empty list at the end shows that
    // nothing was queued at any point of the test, even if it had already run.
    EXPECT_TRUE(tasks.channels.empty()) << "info points are made at once";
}

TEST_F(LuaUIHintsTest, HintPointsKeepTheirCallbacksNameForTheClickHook)
{
    // One row for each way to attach a hint. The two group calls leave the last argument out and
    // expect objective 0, the others pass 5, 2 and 3. A hint at a position has no target object,
    // so its target id is 0.
    struct Case
    {
        const char* call;
        HintPointType type;
        uint32_t target;
        int32_t objective;
    } cases[] = {
        {"HintPoint_AddToSGroup(GetSGroup(), true, OnHint, 'squads', {x = 0, y = 1, z = 0})",
         HintPointType::SGroup, g_handles.sgroup->GetID(), 0},
        {"HintPoint_AddToEGroup(GetEGroup(), true, OnHint, 'units', {x = 0, y = 1, z = 0})",
         HintPointType::EGroup, g_handles.egroup->GetID(), 0},
        {"HintPoint_AddToPosition({x = 3, y = 0, z = 4}, true, OnHint, 'here',"
         " {x = 0, y = 1, z = 0}, 5)",
         HintPointType::Position, 0, 5},
        {"HintPoint_AddToSquad(GetSquad(), false, OnHint, 'them', {x = 0, y = 1, z = 0}, 2)",
         HintPointType::Squad, g_handles.squad->GetID(), 2},
        {"HintPoint_AddToEntity(GetEntity(), true, OnHint, 'him', {x = 0, y = 1, z = 0}, 3)",
         HintPointType::Entity, g_handles.entity->GetID(), 3},
    };
    // Must stay alive for as long as the hook is set, as the lambda below captures it by
    // reference.
    std::vector<std::pair<std::string, int>> clicks;
    HintPointCallbacks::Instance().SetClickHook([&clicks](const std::string& callback, int hint)
                                                { clicks.emplace_back(callback, hint); });
    std::vector<uint32_t> ids;
    for (const Case& c : cases)
    {
        const uint32_t id = Id(c.call);
        const HintPoint* hint = Hints().FindHintPoint(id);
        ASSERT_NE(hint, nullptr) << c.call;
        EXPECT_EQ(hint->GetType(), c.type) << c.call;
        EXPECT_EQ(hint->GetTargetId(), c.target) << c.call;
        EXPECT_EQ(hint->GetObjectiveId(), c.objective) << c.call;
        // Every call passes the same offset table, so one expected value serves all rows.
        EXPECT_EQ(hint->GetOffset(), (Math::Vector3f{0.0f, 1.0f, 0.0f})) << c.call;
        EXPECT_TRUE(hint->GetCallback().IsNil()) << "the HUD keeps no reference into the script";
        EXPECT_EQ(HintPointCallbacks::Instance().Find(id), "OnHint") << c.call;
        // The ids are kept in the order of the table, which the checks below rely on: ids[0] is
        // the squad group, ids[1] the entity group, ids[2] the position and ids[3] the squad, the
        // one row made hidden.
        ids.push_back(id);
    }
    EXPECT_EQ(Hints().FindHintPoint(ids[2])->GetPosition(), (Math::Vector3f{3.0f, 0.0f, 4.0f}));
    EXPECT_EQ(Hints().FindHintPoint(ids[2])->GetText().GetText(), u"here");
    EXPECT_FALSE(Hints().FindHintPoint(ids[3])->IsVisible());

    // A local click hands the name and the id on; nothing is called here.
    EXPECT_TRUE(HintPointCallbacks::Instance().OnHintPointClicked(ids[1]));
    // Compares the whole list, so a second click or one with another hint's id would fail too.
    EXPECT_EQ(clicks,
              (std::vector<std::pair<std::string, int>>{{"OnHint", static_cast<int>(ids[1])}}));

    // An anonymous callback is refused and makes nothing.
    const size_t count = Hints().GetHintPointCount();
    EXPECT_TRUE(Contains(Error("HintPoint_AddToPosition({x = 3, y = 0, z = 4}, true,"
                               " function() end, 'here', {x = 0, y = 0, z = 0}, 0)"),
                         "Can't use an unnamed function as a callback."));
    EXPECT_EQ(Hints().GetHintPointCount(), count);

    // Removed: the name goes too and a click sends nothing.
    ASSERT_EQ(Error("HintPoint_SetVisibleInternal(" + std::to_string(ids[0]) +
                    ", false) HintPoint_RemoveInternal(" + std::to_string(ids[1]) + ")"),
              "");
    EXPECT_FALSE(Hints().FindHintPoint(ids[0])->IsVisible());
    // False tells the caller that the click was not handled: the name stored for this id went with
    // the hint. The count of clicks below therefore stays at 1.
    EXPECT_FALSE(HintPointCallbacks::Instance().OnHintPointClicked(ids[1]));
    ASSERT_EQ(Error("HintPoint_RemoveAll()"), "");
    // An id without a stored callback gives an empty name. This hint was only hidden before, so it
    // is RemoveAll that cleared its name.
    EXPECT_EQ(HintPointCallbacks::Instance().Find(ids[0]), "");
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_TRUE(tasks.channels.empty()) << "hint points are made at once";
}

// Type 0 counts abilities, 1 upgrades and 2 squads; bad arguments are refused before anything
// is queued.
TEST_F(LuaUIHintsTest, ButtonHintsAreCheckedThenQueued)
{
    const PropertyBagGroupManager& database = *PropertyBagGroupManager::Instance();
    const PropertyBagGroup* dash = database.GetGroup("ability\\dash");
    const PropertyBagGroup* armour = database.GetGroup("upgrade\\armour");
    const PropertyBagGroup* rifles = database.GetGroup("sbps\\rifles");
    ASSERT_NE(dash, nullptr);
    ASSERT_NE(armour, nullptr);
    // The types matter because the hint type in a call has to fit the blueprint: 0 goes with the
    // ability and 1 with the upgrade.
    ASSERT_EQ(dash->GetType(), BGT_Ability);
    ASSERT_EQ(armour->GetType(), BGT_Upgrade);

    // The expected text is searched for as a part of the message, since a script error may carry
    // its position in front. The types 3 and -1 lie just outside 0 to 2, and 1 and -1 just outside
    // the single anonymous type 0. 4294967295 is the largest unsigned 32-bit number and 999 an
    // ordinary small one; neither is accepted as a blueprint id.
    struct Refused
    {
        std::string call;
        const char* error;
    } refused[] = {
        {"UI_DisplayHint(3, 0, 5)", "Invalid UIHintPointType."},
        {"UI_DisplayHint(-1, 0, 5)", "Invalid UIHintPointType."},
        {"UI_RemoveHint(3, 0)", "Invalid UIHintPointType."},
        {"UI_DisplayHint(0, 4294967295, 5)", "Invalid PBG ID."},
        {"UI_RemoveHint(1, 4294967295)", "Invalid PBG ID."},
        {"UI_DisplayHint(2, 999, 5)", "Invalid PBG ID."},
        {"UI_DisplayAnonymousHint(1, 5)", "Invalid UIAnonymousHintPointType."},
        {"UI_DisplayAnonymousHint(-1, 5)", "Invalid UIAnonymousHintPointType."},
    };
    for (const Refused& r : refused)
    {
        EXPECT_TRUE(Contains(Error(r.call), r.error)) << r.call;
    }
    // Counted after the whole loop: had one refused call still queued its task, this would not be
    // 0.
    EXPECT_EQ(tasks.Pending(), 0u);

    // The ids are taken from the loaded database rather than written as numbers, so the test does
    // not depend on how they are assigned. All three hints ask for 0 seconds.
    const std::string display = "UI_DisplayHint(0, " + std::to_string(dash->GetID()) + ", 0)" +
                                " UI_DisplayHint(1, " + std::to_string(armour->GetID()) + ", 0)" +
                                " UI_DisplayHint(2, " + std::to_string(rifles->GetID()) + ", 0)";
    ASSERT_EQ(Error(display + " UI_DisplayAnonymousHint(0, 5)"), "");
    EXPECT_FALSE(Hints().HasBlueprintHint(0, dash)) << "nothing changes inside the step";
    // Three blueprint hints and one anonymous hint make four tasks, all on the same channel.
    EXPECT_EQ(tasks.channels, std::vector<int>(4, TaskInterface::TC_Presentation));
    tasks.RunAll();
    EXPECT_TRUE(Hints().HasBlueprintHint(0, dash));
    EXPECT_TRUE(Hints().HasBlueprintHint(1, armour));
    EXPECT_TRUE(Hints().HasBlueprintHint(2, rifles));
    // The type is part of the key: the same blueprint was added under type 0 and is not found
    // under type 2.
    EXPECT_FALSE(Hints().HasBlueprintHint(2, dash));
    EXPECT_EQ(Hints().GetAnonymousHintTimer(), 5.0f);

    // Twice for the same type and blueprint: one entry with the last value. A first entry of 0
    // seconds would never expire; the second value (a short time) makes it expire.
    ASSERT_EQ(Error("UI_DisplayHint(0, " + std::to_string(dash->GetID()) + ", 0.01)"), "");
    tasks.RunAll();
    GameInfo match;
    // A few updates are enough for 0.01 seconds to run out. Had the second call added an entry
    // beside the first, the one with 0 seconds would still be found after them.
    for (int step = 0; step < 3; ++step)
    {
        Hints().Update(*m_world, &match);
    }
    EXPECT_FALSE(Hints().HasBlueprintHint(0, dash));
    // This entry went through the same updates with 0 seconds and stays, so it is the new value
    // that made the other one expire.
    EXPECT_TRUE(Hints().HasBlueprintHint(1, armour));

    // An entry of 0 seconds does not run out by itself, so it takes this call to end it.
    ASSERT_EQ(Error("UI_RemoveHint(1, " + std::to_string(armour->GetID()) + ")"), "");
    tasks.RunAll();
    EXPECT_FALSE(Hints().HasBlueprintHint(1, armour));
}

// The threat arrow's calls are tasks carrying ids (without an interface they do nothing).
TEST_F(LuaUIHintsTest, ThreatArrowCallsAreTasks)
{
    ASSERT_EQ(Error("UI_ShowThreatArrow(true, GetSquad()) UI_ShowThreatArrowIn(true, GetSquad())"
                    " UI_ShowBlueThreatArrow(false, GetSquad())"
                    " UI_ShowEntityThreatArrow(GetEntity(), true, false)"
                    " UI_HideEntityThreatArrow()"),
              "");
    EXPECT_EQ(tasks.channels, std::vector<int>(5, TaskInterface::TC_Presentation));
    // A nil squad is an argument error raised before a task is made, which is why five tasks are
    // still waiting on the next line.
    EXPECT_FALSE(Error("UI_ShowThreatArrow(true, nil)").empty());
    EXPECT_EQ(tasks.Pending(), 5u);
    // There is no HUD in this fixture, so the tasks find no binding to change. Getting through
    // them without a crash is the check.
    tasks.RunAll();
}

TEST_F(LuaUIHintsTest, ResourceKickersAreSwitchedByType)
{
    // The switches act at once: the test reads each one straight after the call, without running
    // tasks. They are shared by the process, and the reset in TearDown turns them on again for
    // later tests.
    ResourceKickerSwitches& switches = ResourceKickerSwitches::Instance();
    for (int type = 0; type < 4; ++type)
    {
        EXPECT_TRUE(switches.IsEnabled(type)) << type;
        ASSERT_EQ(Error("UI_EnableResourceTypeKicker(" + std::to_string(type) + ", false)"), "");
        EXPECT_FALSE(switches.IsEnabled(type)) << type;
    }
    // The values next to the valid range of 0 to 3 on either side.
    for (const char* type : {"4", "-1"})
    {
        EXPECT_TRUE(Contains(Error(std::string("UI_EnableResourceTypeKicker(") + type + ", true)"),
                             "UI_EnableResourceTypeKicker: Invalid resourceType"))
            << type;
    }
    ASSERT_EQ(Error("UI_EnableResourceTypeKicker(2, true)"), "");
    EXPECT_TRUE(switches.IsEnabled(2));
    // Type 3 was turned off in the loop, and turning type 2 on again must not touch it.
    EXPECT_FALSE(switches.IsEnabled(3));
    EXPECT_TRUE(tasks.channels.empty());
}

// With the HUD running: the threat arrow's tasks reach its binding, and a cue tied to a unit
// with the allies-only flag is added only for an ally's unit that still exists.
class LuaUIHintsHUDTest : public testing::Test
{
protected:
    // The input road is opened and closed under this same name, so both calls must use the
    // constant.
    static constexpr const char* kSource = "luauihints_test";
    static constexpr uint32_t kMe = Player::Base_PlayerID;
    static constexpr uint32_t kFriend = kMe + 1;
    static constexpr uint32_t kFoe = kMe + 2;

    // Stands in for the arrow's panel and keeps the last value of each setter, so a test can read
    // what the binding sent on its update.
    struct Panel : ThreatArrowPanelTarget
    {
        void SetArrowTarget(const Math::Vector3f& position) override { target = position; }
        void SetObjectiveWanted(bool wanted) override { objective = wanted; }
        void SetInward(bool value) override { inward = value; }
        void SetThreatWanted(bool wanted) override { threat = wanted; }
        Math::Vector3f target{0.0f, 0.0f, 0.0f};
        bool objective = false;
        bool inward = false;
        bool threat = false;
    };

    void SetUp() override
    {
        // A fatal check inside a helper only leaves the helper. This wrapper makes SetUp stop as
        // well instead of going on without the input road.
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad(kSource));
        SystemConfig::Initialize();
        m_blueprints.Write("attributes.attr", "type_unit_class = { \"line\" }\n");
        m_blueprints.Write("EBPs/rifleman.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        m_blueprints.Write("SBPs/rifles.attr",
                           "squad_loadout_ext = {}\nsquad_formation_ext = {}\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        m_blueprints.Load();
        m_setup.Reset();
        m_setup.SetSlotCount(3);
        // Each entry pairs a slot and a player id with a team: the local player and the friend are
        // on team 0, the foe on team 1. Three entries go with the slot count of 3.
        m_setup.SetPlayerMap({{0, kMe, 0}, {1, kFriend, 0}, {2, kFoe, 1}});
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        for (const uint32_t id : {kMe, kFriend, kFoe})
        {
            m_world->AddPlayer(m_world->CreateModPlayer(id));
        }
        // Carries the teams of the setup over to the world once its players exist. The allies-only
        // cases depend on it to tell the friend from the foe.
        m_world->GetAlliance().UpdateGameTeams(m_setup, false);
        const PropertyBagGroupManager& database = *PropertyBagGroupManager::Instance();
        // The order decides the indexes: m_units[0] is the friend's unit and m_units[1] the foe's.
        // Both stand at (5, 0, 5), the point the arrow test expects.
        for (const uint32_t owner : {kFriend, kFoe})
        {
            Entity* unit = m_world->CreateEntity(database.GetGroup("ebps\\rifleman"), owner,
                                                 {5.0f, 0.0f, 5.0f});
            unit->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
            m_units.push_back(unit);
        }
        // The foe's squad holds the foe's unit alone, so the arrow's target can be worked out from
        // that one position.
        g_handles.squad = m_world->CreateSquad(database.GetGroup("sbps\\rifles"), kFoe);
        g_handles.squad->AddEntity(*m_units[1]);

        Player* me = m_world->GetPlayerFromID(kMe);
        ModGameInterface& game = CreateModGameInterface();
        game.SetTaskInterface(&tasks);
        // The local player is attached before the HUD is created for that same player.
        game.AttachLocalPlayer(me);
        m_context.gameUI = &m_gameUI;
        ASSERT_NE(ModUI::Create(me, nullptr, m_context), nullptr);
        // The finder is static and captures this fixture, so TearDown has to clear it before the
        // fixture and its panel go.
        BindingThreatArrows::SetPanelFinder([this] { return &panel; });
        ASSERT_TRUE(LuaUI::Instance().Register(state));
        bindings.push_back(LuaBinding::Bind(state, "GetSquad", &GetSquad));
    }
    // Undoes SetUp roughly backwards: the HUD goes while the world and its units still exist, and
    // the configuration and the input road are closed last.
    void TearDown() override
    {
        bindings.clear();
        LuaUI::Instance().Unregister(state);
        BindingThreatArrows::SetPanelFinder({});
        ModUI::Destroy();
        DestroyModGameInterface();
        g_handles = Handles();
        m_units.clear();
        m_world.reset();
        GameEventSys::SetInstance(nullptr);
        ModSetup::SetInstance(nullptr);
        FamilyManager::Destroy();
        SystemConfig::Shutdown();
        testsupport::CloseUIInputRoad(kSource);
    }
    std::string Error(const std::string& text)
    {
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }

    testsupport::BlueprintFolder m_blueprints;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
    std::vector<Entity*> m_units;  // the friend's, then the foe's
    testsupport::QueuedTasks tasks;
    testsupport::QuietGameUI m_gameUI;
    UICreationContext m_context;
    Panel panel;
    // Declared before the bindings on purpose to keep: members are destroyed in reverse order, so
    // the binding objects go before the state they belong to.
    Velloc state{"hints hud test", true};
    std::vector<LuaBinding::Obj> bindings;
};

TEST_F(LuaUIHintsHUDTest, TheBlueArrowReachesTheBindingAsTheObjectiveClip)
{
    auto* arrows = FindHUDBinding<BindingThreatArrows>(BindingHostField::ThreatArrows);
    ASSERT_NE(arrows, nullptr);
    ASSERT_EQ(Error("UI_ShowBlueThreatArrow(true, GetSquad())"), "");
    EXPECT_FALSE(arrows->IsArrowActive()) << "the binding changes on the main thread";
    tasks.RunAll();
    EXPECT_TRUE(arrows->IsArrowActive());
    EXPECT_TRUE(arrows->IsBlue());
    EXPECT_EQ(arrows->GetTargetKind(), BindingThreatArrows::kSquadTarget);
    EXPECT_EQ(arrows->GetTargetId(), g_handles.squad->GetID());
    // The update gets the world and nothing else; that is enough for the binding to turn the
    // squad's id into a position.
    const BindingUpdateContext context(m_world.get(), nullptr, nullptr, nullptr);
    arrows->Update(context);
    // The panel hears of the arrow through Update, not when the task runs. A blue arrow asks for
    // the objective clip and leaves the threat clip off.
    EXPECT_TRUE(panel.objective);
    EXPECT_FALSE(panel.threat);
    EXPECT_EQ(panel.target, (Math::Vector3f{5.0f, 0.0f, 5.0f}));

    // The call's name speaks of an entity, yet it ends the arrow here too, whose target is a
    // squad.
    ASSERT_EQ(Error("UI_HideEntityThreatArrow()"), "");
    tasks.RunAll();
    EXPECT_FALSE(arrows->IsArrowActive());
}

TEST_F(LuaUIHintsHUDTest, TheAlliesOnlyFlagKeepsCuesOfAlliesUnitsOnly)
{
    auto* cues = FindHUDBinding<BindingEventCues>(BindingHostField::EventCues);
    ASSERT_NE(cues, nullptr);
    // Counts from whatever is pending after the set-up instead of taking it to be 0.
    const size_t before = cues->GetPendingCount();
    struct Case
    {
        const char* name;
        uint32_t entity;
        bool alliesOnly;
        size_t added;
    } cases[] = {
        {"an ally's unit", m_units[0]->GetID(), true, 1},
        {"an enemy's unit", m_units[1]->GetID(), true, 0},
        {"an id that names nothing", 987654, true, 0},
        {"an enemy's unit without the flag", m_units[1]->GetID(), false, 1},
    };
    // No HUD update runs between the cases, so the cues add up: the count goes from before to
    // before + 1, stays there for the enemy's unit and the unknown id, and ends at before + 2.
    size_t expected = before;
    for (const Case& c : cases)
    {
        ASSERT_EQ(Error("UI_CreateEventCueWithPosition('flag', 'seen', {x = 5, y = 0, z = 5}, " +
                        std::to_string(c.entity) + ", " + (c.alliesOnly ? "true" : "false") + ")"),
                  "")
            << c.name;
        // A cue that is filtered out is not a script error: the call succeeds in all four cases,
        // and the difference shows in the count after the task has run.
        tasks.RunAll();
        expected += c.added;
        EXPECT_EQ(cues->GetPendingCount(), expected) << c.name;
    }
}

// The colour of the scripts' kickers: red 300, green -5, blue 128.9 and alpha 255.
TEST(LuaUIHintsColour, OutOfRangeNumbersAreClampedAndCut)
{
    // 300 is clamped to 255 (FF) and -5 to 0 (00). 128.9 is cut to 128 (80); rounding would give
    // 129 (81). Green and blue fill the two low bytes, with FF for alpha and for red above them.
    EXPECT_EQ(LuaUI::MakeKickerColour(300.0f, -5.0f, 128.9f, 255.0f), 0xFFFF0080u);
}
}  // namespace
