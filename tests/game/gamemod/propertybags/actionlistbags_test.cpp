// The bags whose content is action lists: the wargear drop's pickup actions, the morale
// tuning's retreat lists with their choice by game type and its retreat unit types, and the
// squad capture bag beside them; the engineer's in-construction actions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "support/contentcapture.h"
#include "testactions.h"

namespace
{
using testsupport::ActionListRecorder;
using testsupport::BlueprintFolder;
using testsupport::ContentCapture;
using testsupport::Tags;

// The least an entity blueprint in these tests contains. Each test appends the bag it is about, so
// a blueprint made of this text alone stands for "bag not present".
constexpr const char* kEntityCore = "entity_blueprint_ext = { art_name = \"x\" }\n";
constexpr const char* kSquadCore =
    "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n";

// Groups are looked up by lower-case path with a backslash and no extension: the file
// EBPs/marked.attr becomes ebps\marked.
const PropertyBagGroup& Group(const char* name)
{
    const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
    EXPECT_NE(group, nullptr) << name;
    return *group;
}

class ActionListBags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The action type has to be registered before anything is loaded; otherwise
        // actions\test_mark would be as unknown as actions\no_such_action.
        testsupport::RegisterMarkAction();
        // The position in this list is the id of a unit class: line is 0, hero is 1 and structure
        // is 2. The retreat targets below are compared as these numbers.
        m_folder.Write("attributes.attr",
                       "type_unit_class = { \"line\", \"hero\", \"structure\" }");
    }
    // The families are shared by the whole process, so they are dropped after each test and the
    // next one creates its own.
    void TearDown() override { FamilyManager::Destroy(); }

    // The families come first because blueprints refer to unit classes by name, and those names
    // need the ids to be known. If the families fail, the blueprints are not loaded at all.
    bool Load() { return FamilyManager::Create(GameBlueprints::kBasePath) && m_folder.Load(); }

    // Captures from the construction of the fixture on, so messages from loading are already
    // included when a test counts them.
    ContentCapture m_capture;
    BlueprintFolder m_folder;
};

// Tags 90 and up fail their post-load check and leave their list; the others keep their order.
TEST_F(ActionListBags, WargearDropPickupActions)
{
    struct Case
    {
        const char* name;
        const char* bag;
        std::vector<int32_t> tags;
    };
    // The first list places failing and unknown actions between the good ones, so dropping an
    // entry must not disturb its neighbours. "empty" and "absent" must both end as a bag with an
    // empty list.
    const Case cases[] = {
        {"marked",
         R"(wargear_drop_ext = { on_pickup_actions = {
	<actions\test_mark> { tag = 1 }, <actions\test_mark> { tag = 90, valid = false },
	<actions\no_such_action> {}, <actions\test_mark> { tag = 2 },
	<actions\test_mark> { tag = 91, valid = false }, <actions\test_mark> { tag = 3 } } })",
         {1, 2, 3}},
        {"empty", "wargear_drop_ext = { on_pickup_actions = {} }", {}},
        {"absent", "wargear_drop_ext = {}", {}},
    };
    for (const Case& c : cases)
    {
        m_folder.Write(std::string("EBPs/") + c.name + ".attr", std::string(kEntityCore) + c.bag);
    }
    // Has no wargear bag at all, unlike "absent", whose bag is there without a list. The query
    // must return null for this one and a bag for the other.
    m_folder.Write("EBPs/plain.attr", kEntityCore);
    // The registry is global and may already hold actions from elsewhere, so only the growth
    // during this load is compared.
    const size_t before = ActionInfoRegistry::Global().GetCount();
    Load();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PropertyBagGroup& group = Group((std::string("ebps\\") + c.name).c_str());
        const WargearDropExtInfo* drop = QueryWargearDropExtInfo(group);
        ASSERT_NE(drop, nullptr);
        EXPECT_EQ(Tags(drop->onPickupActions), c.tags);
        ActionListRecorder recorder;
        drop->CollectDependencies(recorder);
        // Addresses are compared, not contents: the bag must hand over its own list exactly once,
        // even when that list is empty, and not a copy.
        EXPECT_EQ(recorder.lists, (std::vector<const void*>{&drop->onPickupActions}));
    }
    EXPECT_EQ(QueryWargearDropExtInfo(Group("ebps\\plain")), nullptr);
    // The failed descriptions left the registry too; only the three kept ones were added.
    EXPECT_EQ(ActionInfoRegistry::Global().GetCount() - before, 3u);
    // The warning names the blueprint and the path.
    const std::vector<std::string> unknown = m_capture.Matching(
        "Action 'actions\\no_such_action' - unable to find in action info manager!");
    // Asserted, because the two checks after it read the first message.
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_NE(unknown[0].find("ebps\\marked"), std::string::npos) << unknown[0];
    EXPECT_NE(unknown[0].find("on_pickup_actions"), std::string::npos) << unknown[0];
    EXPECT_EQ(m_capture.Count("unable to find"), 1u);  // an empty list warns about nothing
}

TEST_F(ActionListBags, MoraleRetreatListsByGameType)
{
    // Each of the four lists carries tags of its own, so a list read into the wrong field shows up
    // at once. Two of them also contain an action that fails its check, one in the middle and one
    // at the front.
    m_folder.Write("Tuning/tuning.attr", R"(morale = {
	on_toggled_retreat_actions = { <actions\test_mark> { tag = 1 },
		<actions\test_mark> { tag = 90, valid = false }, <actions\test_mark> { tag = 2 } },
	on_toggled_retreat_actions_pvp = { <actions\test_mark> { tag = 3 } },
	on_moving_retreat_actions = { <actions\test_mark> { tag = 4 } },
	on_moving_retreat_actions_pvp = { <actions\test_mark> { tag = 91, valid = false },
		<actions\test_mark> { tag = 5 }, <actions\test_mark> { tag = 6 } },
	retreat_to = { "structure", "no_such_class", "", "line" },
})");
    Load();
    const ModTuning::MoraleInfo* morale = GetMoraleTuningBag();
    ASSERT_NE(morale, nullptr);
    EXPECT_EQ(Tags(morale->toggledRetreatActions), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Tags(morale->toggledRetreatActionsPvp), (std::vector<int32_t>{3}));
    EXPECT_EQ(Tags(morale->movingRetreatActions), (std::vector<int32_t>{4}));
    EXPECT_EQ(Tags(morale->movingRetreatActionsPvp), (std::vector<int32_t>{5, 6}));
    // Unknown unit classes are skipped; the others keep the file's order.
    EXPECT_EQ(std::vector<int32_t>(morale->retreatTo.begin(), morale->retreatTo.end()),
              (std::vector<int32_t>{2, 0}));

    struct Case
    {
        uint32_t gameType;
        bool campaign;
    };
    // Only the types 2 and 8 choose the campaign lists. Every other value tried here, including 0,
    // falls through to the pvp lists.
    const Case cases[] = {
        {2, true},      // single-player campaign
        {8, true},      // multiplayer campaign
        {0, false},     // nothing known
        {4, false},     // single-player skirmish
        {16, false},    // multiplayer skirmish
        {32, false},    // survival
        {1024, false},  // free-for-all teams
        {2048, false},  // playback
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gameType);
        // Compares addresses, so the getter has to return the stored list itself; another list
        // that happened to have equal contents would not pass.
        EXPECT_EQ(&morale->GetToggledRetreatActions(c.gameType),
                  c.campaign ? &morale->toggledRetreatActions : &morale->toggledRetreatActionsPvp);
        EXPECT_EQ(&morale->GetMovingRetreatActions(c.gameType),
                  c.campaign ? &morale->movingRetreatActions : &morale->movingRetreatActionsPvp);
    }
}

TEST_F(ActionListBags, MoraleWithoutListsOrTargets)
{
    m_folder.Write("Tuning/tuning.attr", "morale = {}");
    Load();
    const ModTuning::MoraleInfo* morale = GetMoraleTuningBag();
    ASSERT_NE(morale, nullptr);
    // One campaign type and one other type, so that both lists behind each getter are seen to be
    // empty.
    for (uint32_t gameType : {2u, 16u})
    {
        EXPECT_TRUE(morale->GetToggledRetreatActions(gameType).empty());
        EXPECT_TRUE(morale->GetMovingRetreatActions(gameType).empty());
    }
    EXPECT_TRUE(morale->retreatTo.empty());
    // With no retreat targets nothing qualifies, not even a unit that has all three classes.
    EXPECT_FALSE(morale->IsRetreatUnitType(PropertyBagVector<int32_t>{0, 1, 2}));
    EXPECT_EQ(m_capture.Count("unable to find"), 0u);
}

TEST_F(ActionListBags, SquadCaptureValuesAndDefaults)
{
    // An empty bag shows the defaults: both permissions are on and the rate is 1.
    m_folder.Write("SBPs/capturer.attr",
                   std::string(kSquadCore) + "squad_capture_strategic_point_ext = {}");
    // Every value differs from its default, so a field that is not read would be noticed. 0.25 is
    // exact in binary, which makes the plain equality check below reliable.
    m_folder.Write("SBPs/slow.attr",
                   std::string(kSquadCore) + R"(squad_capture_strategic_point_ext = {
	can_capture = false, can_uncapture = false, capture_rate_multiplier = 0.25 })");
    m_folder.Write("SBPs/watcher.attr", kSquadCore);
    Load();
    const SquadCaptureExtInfo* capturer = QuerySquadCaptureExtInfo(Group("sbps\\capturer"));
    ASSERT_NE(capturer, nullptr);
    EXPECT_TRUE(capturer->canCapture);
    EXPECT_TRUE(capturer->canUncapture);
    EXPECT_EQ(capturer->captureRateMultiplier, 1.0f);
    const SquadCaptureExtInfo* slow = QuerySquadCaptureExtInfo(Group("sbps\\slow"));
    ASSERT_NE(slow, nullptr);
    EXPECT_FALSE(slow->canCapture);
    EXPECT_FALSE(slow->canUncapture);
    EXPECT_EQ(slow->captureRateMultiplier, 0.25f);
    // A squad without the bag: nothing to capture with.
    EXPECT_EQ(QuerySquadCaptureExtInfo(Group("sbps\\watcher")), nullptr);
}
}  // namespace

namespace
{
// The engineer's in-construction actions: failed descriptions leave, the others keep their
// order, and the list is handed over with the bag's dependencies.
TEST_F(ActionListBags, EngineerInConstructionActions)
{
    // The failing action stands between two good ones; the list must close up to {1, 2} with the
    // order unchanged.
    m_folder.Write("EBPs/builder.attr", std::string(kEntityCore) + R"(engineer_ext = {
	in_construction_actions = { <actions\test_mark> { tag = 1 },
		<actions\test_mark> { tag = 90, valid = false }, <actions\test_mark> { tag = 2 } } })");
    m_folder.Write("EBPs/idle_builder.attr", std::string(kEntityCore) + "engineer_ext = {}");
    Load();
    const EngineerExtInfo* builder = QueryEngineerExtInfo(Group("ebps\\builder"));
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(Tags(builder->inConstructionActions), (std::vector<int32_t>{1, 2}));
    ActionListRecorder recorder;
    builder->CollectDependencies(recorder);
    // As with the wargear bag, the recorder must receive the address of the bag's own list, once.
    EXPECT_EQ(recorder.lists, (std::vector<const void*>{&builder->inConstructionActions}));
    // A bag without the key still exists and simply has an empty list.
    EXPECT_TRUE(QueryEngineerExtInfo(Group("ebps\\idle_builder"))->inConstructionActions.empty());
}
}  // namespace
