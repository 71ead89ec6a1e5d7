// Strategic point, hold and camouflage bags: their edge cases, and the economy, type, UI,
// capture and garrison data of the sample mod against a golden table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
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

// Put in front of each entity file's own tables, because the entity table is a required bag: an
// entity without it would not be a complete blueprint.
constexpr const char* kEntityCore = "entity_blueprint_ext = { art_name = \"x\" }\n";
constexpr const char* kSquad =
    "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}";

// Looks a blueprint up by its database name: lower case, with backslashes and no extension, so
// "EBPs/point.attr" is "ebps\\point". The check reports a missing name but does not stop, and the
// pointer is dereferenced right after it, so callers must name a blueprint that was loaded.
const PropertyBagGroup& Group(const char* name)
{
    const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
    EXPECT_NE(group, nullptr) << name;
    return *group;
}

// Gives each test a small mod on disk: two races, one squad and two plain entities that the test's
// own blueprints can refer to. A test writes its further files first and then calls Load once,
// since the files are read at that point.
class PointHoldBags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order of the names fixes the indices the tests expect: hold_infantry is 0 and
        // hold_vehicle 1, tp_open is 0 and tp_garrison_cover 1. Reordering or inserting names here
        // breaks those expectations.
        m_folder.Write("attributes.attr",
                       "hold_type = { \"hold_infantry\", \"hold_vehicle\" }\n"
                       "type_cover = { \"tp_open\", \"tp_garrison_cover\" }\n");
        m_folder.Write("RaceBPs/vendrake.attr", "race_bag = { race_id = 0 }");
        m_folder.Write("RaceBPs/ordovar.attr", "race_bag = { race_id = 1 }");
        m_folder.Write("SBPs/line.attr", kSquad);
        m_folder.Write("EBPs/addon.attr", kEntityCore);
        m_folder.Write("EBPs/tower.attr", kEntityCore);
    }
    // Both managers are global, so they are destroyed here to keep one test's families and
    // modifiers out of the next. ModifierManager is destroyed even in tests that did not create
    // it. The folder is a member and lives until after this call.
    void TearDown() override
    {
        FamilyManager::Destroy();
        ModifierManager::Destroy();
    }

    // The body is appended to the core table, so a test passes just the extension it is about.
    void WriteEntity(const std::string& name, const std::string& body)
    {
        m_folder.Write("EBPs/" + name + ".attr", kEntityCore + body);
    }
    // The families must exist before the blueprints are read, because bags turn names such as a
    // cover type or an acceptable hold type into family indices while loading. If the families
    // fail, the folder is not loaded at all.
    bool Load() { return FamilyManager::Create(GameBlueprints::kBasePath) && m_folder.Load(); }

    BlueprintFolder m_folder;
};

TEST_F(PointHoldBags, StrategicPoints)
{
    // Created before the load, since the messages counted below are raised while the blueprints
    // are read.
    ContentCapture capture;
    // The raw string keeps each backslash as one character in the file, so "sbps\nothing" reaches
    // the reader as a path and not as a line break. The lists mix good entries with a missing
    // squad, a missing race and a race that is an entity, to show that a bad entry is dropped and
    // the rest survive.
    WriteEntity("point", R"(strategic_point_ext = {
	capture_time = 2.5, uncapture_time = 0.01,
	decorator_behavior = "ON_DURING_CAPTURE", addon_build_radius = 30,
	allowed_to_capture = { "sbps\line", "", "sbps\nothing" },
	listening_points = {
		{ race = "racebps\vendrake", listening_point = "ebps\tower" },
		{ listening_point = "ebps\tower" },
		{ race = "ebps\addon", listening_point = "ebps\tower" },
	},
	addons = {
		{ race = "racebps\ordovar", addon = "ebps\addon" },
		{ race = "racebps\vendrake", addon = "ebps\addon" },
		{ race = "racebps\vendrake", addon = "ebps\tower" },
	},
	decorator_ui = { ally = "ui/ally" },
})");
    // Holds one unknown behaviour name and one negative time; everything else is left to the
    // defaults.
    WriteEntity("bare",
                R"(strategic_point_ext = { decorator_behavior = "sometimes", capture_time = -1 })");
    ASSERT_TRUE(Load());

    const StrategicPointExtInfo& point = *QueryStrategicPointExtInfo(Group("ebps\\point"));
    // Times are stored in ticks at ten to the second: 2.5 seconds become 25. The uncapture time of
    // 0.01 seconds would be a tenth of a tick, so it is raised to 1 with a message and cannot end
    // as zero.
    EXPECT_EQ(point.captureTime, 25);
    EXPECT_EQ(point.uncaptureTime, 1);  // below one tick: clamped
    EXPECT_EQ(capture.Count("strategic_point_ext.uncapture_time 0.01 s is below one tick"), 1u);
    EXPECT_EQ(point.decoratorBehavior, StrategicPointExtInfo::kDecoratorOnDuringCapture);
    // The build radius is kept squared, 30 * 30, so comparisons with it need squared distances.
    EXPECT_EQ(point.addonBuildRadius, 900.0f);
    // A texture that is given gets the "data:" prefix. One that is left out stays empty and does
    // not become a bare prefix, so empty can be tested for as "no texture".
    EXPECT_EQ(point.allyTexture, "data:ui/ally");
    EXPECT_TRUE(point.neutralTexture.empty());
    EXPECT_EQ(capture.Count("Squad 'sbps\\nothing' is invalid or missing"), 1u);
    // The list still holds one valid squad after the bad entries are gone, so it restricts capture
    // to that squad. If it had ended empty it would admit everyone, as the bare point shows below.
    EXPECT_TRUE(point.IsAllowedToCapture(&Group("sbps\\line")));
    EXPECT_FALSE(point.IsAllowedToCapture(&Group("ebps\\tower")));
    // The entry without a race and the one naming an entity as its race are dropped.
    ASSERT_EQ(point.listeningPoints.size(), 1u);
    // The indices in these messages count from zero in the file's list, not in the list that is
    // kept, so a mod author can find the entry. The entity used as a race gets a second message
    // that names both group types.
    EXPECT_EQ(capture.Count("ebp or race at index 1 in listening_points is invalid"), 1u);
    EXPECT_EQ(capture.Count("ebp or race at index 2 in listening_points is invalid"), 1u);
    EXPECT_EQ(capture.Count("race: 'ebps\\addon' is a blueprint of group type 0, not of type 4"),
              1u);
    const RaceBag* vendrake = RequireRaceBag(Group("racebps\\vendrake"));
    const RaceBag* ordovar = RequireRaceBag(Group("racebps\\ordovar"));
    // A race without an entry gets null, with no fallback to another race's listening point.
    EXPECT_EQ(point.GetListeningPoint(vendrake), &Group("ebps\\tower"));
    EXPECT_EQ(point.GetListeningPoint(ordovar), nullptr);
    // GetAddons filters by race and keeps the file order: the ordovar entry, first in the file, is
    // passed over and the two vendrake ones follow as written.
    std::vector<const PropertyBagGroup*> addons;
    point.GetAddons(vendrake, addons);
    EXPECT_EQ(addons,
              (std::vector<const PropertyBagGroup*>{&Group("ebps\\addon"), &Group("ebps\\tower")}));

    const StrategicPointExtInfo& bare = *QueryStrategicPointExtInfo(Group("ebps\\bare"));
    EXPECT_EQ(bare.decoratorBehavior, StrategicPointExtInfo::kDecoratorAlwaysOn);
    // The negative capture time is raised to one tick, while the uncapture time that was not given
    // takes its default of one second, 10 ticks.
    EXPECT_EQ(bare.captureTime, 1);
    EXPECT_EQ(bare.uncaptureTime, 10);
    // The secure radius is stored as it is, but the build radius next to it is a square: 1.0e8
    // stands for a distance of 10000.
    EXPECT_EQ(bare.secureRadius, 15.0f);
    EXPECT_EQ(bare.addonBuildRadius, 1.0e8f);
    EXPECT_TRUE(bare.allowedToCapture.empty());
    EXPECT_TRUE(bare.IsAllowedToCapture(&Group("sbps\\line")));  // an empty list allows all
    EXPECT_TRUE(bare.allyTexture.empty());
}

TEST_F(PointHoldBags, HoldsAndCamouflage)
{
    ContentCapture capture;
    WriteEntity("empty", "hold_ext = {}");
    // Each list and name here carries something the reader must reject or fill in: an unknown
    // cover type, an unknown hold type, and hardpoint entries that each leave out a field.
    WriteEntity("wide", R"(hold_ext = {
	angle_of_fire = 180, cover_type = "tp_bunker",
	ui_setfacing = { dot_angle = 90, arrow_texture = "ui/arrow", line_offset = 2 },
	acceptable_types = { "hold_vehicle", "nothing", "", "hold_infantry" },
	hardpoint_activation_list = { { hardpoint_index = 2 }, { squad_count = 3 } },
})");
    WriteEntity("scout", "camouflage_ext = { revert_time_on_detection = -1, revert_time = 2 }");
    // This entity names an effect ending in "none", which says on purpose that there is no effect.
    // It is compared with the scout, which leaves the key out.
    WriteEntity("hidden", "camouflage_ext = { camouflage_fx = \"camouflage_fx\\\\none\" }");
    ASSERT_TRUE(Load());

    const HoldExtInfo& empty = *QueryHoldExtInfo(Group("ebps\\empty"));
    EXPECT_EQ(empty.numSlots, 12);
    EXPECT_EQ(empty.numSquadSlots, 4);
    EXPECT_EQ(empty.loadTime, 10);
    EXPECT_EQ(empty.maxLoadTime, 50);
    EXPECT_EQ(empty.activationTime, 5);
    EXPECT_TRUE(empty.attackThroughBuilding && empty.revertOwnership && empty.canAttackOccupant);
    EXPECT_EQ(empty.coverType, 1);  // tp_garrison_cover
    // The stored value is the cosine of half the angle of fire. The default cosine of 1 is that of
    // a zero angle, and the 180 degrees of the wide hold give cos(90), which is 0.
    EXPECT_EQ(empty.angleOfFireCosine, 1.0f);
    EXPECT_TRUE(empty.acceptableTypes.empty());
    EXPECT_TRUE(empty.hardpointActivationList.empty());
    EXPECT_TRUE(empty.garrisonActions.empty());
    // Unlike the angle of fire, dot_angle is converted to radians without being halved: 10 degrees
    // give 0.1745 here, and 90 give 1.5708 in the wide hold.
    EXPECT_NEAR(empty.uiSetFacing.dotAngle, 0.17453292f, 1e-7f);  // 10 degrees
    EXPECT_EQ(empty.uiSetFacing.lineUVScale, 0.05f);

    const HoldExtInfo& wide = *QueryHoldExtInfo(Group("ebps\\wide"));
    EXPECT_NEAR(wide.angleOfFireCosine, 0.0f, 1e-6f);
    EXPECT_NEAR(wide.uiSetFacing.dotAngle, 1.5707964f, 1e-6f);
    EXPECT_EQ(wide.uiSetFacing.arrowTexture, "ui/arrow");
    EXPECT_EQ(wide.uiSetFacing.lineOffset, 2.0f);
    EXPECT_EQ(wide.uiSetFacing.arrowWidth, 1.0f);
    // An unknown cover name falls to index 0, tp_open, with a warning. A cover type that is left
    // out gives 1, as in the empty hold, so the two cases must not be merged.
    EXPECT_EQ(wide.coverType, 0);
    EXPECT_EQ(capture.Count("WARNING: Invalid cover_type in HoldExtInfo (tp_bunker)"), 1u);
    // Unknown and empty names leave no gap in the list. The two valid ones keep the file's order,
    // so hold_vehicle, index 1, comes before hold_infantry, index 0.
    EXPECT_EQ(std::vector<int32_t>(wide.acceptableTypes.begin(), wide.acceptableTypes.end()),
              (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(wide.hardpointActivationList.size(), 2u);
    EXPECT_EQ(wide.hardpointActivationList[0].hardpointIndex, 2);
    // A squad count that is left out means one squad, so the entry takes effect without naming a
    // number.
    EXPECT_EQ(wide.hardpointActivationList[0].squadCount, 1);
    EXPECT_EQ(wide.hardpointActivationList[1].squadCount, 3);

    const CamouflageExtInfo& scout = *QueryCamouflageExtInfo(Group("ebps\\scout"));
    // A negative revert time is converted like any other, -1 second to -10 ticks. It is not
    // clamped to one tick as the capture times are, so code that reads it must expect values below
    // zero.
    EXPECT_EQ(scout.revertTimeOnDetection, -10);
    EXPECT_EQ(scout.revertTime, 20);
    EXPECT_EQ(scout.revertMultiplier, 2.0f);
    EXPECT_FALSE(scout.revealedOnlyByDetectors || scout.cannotBeRevealed ||
                 scout.permanentlyActivated);
    EXPECT_EQ(scout.camouflageEffect, nullptr);
    // A missing effect is reported with the blueprint's name, whereas the "none" entity below has
    // the same null pointer but no message.
    EXPECT_EQ(capture.Count("ebps\\scout: camouflage_fx: Missing Camouflage FX!"), 1u);
    EXPECT_EQ(QueryCamouflageExtInfo(Group("ebps\\hidden"))->camouflageEffect, nullptr);
    EXPECT_EQ(capture.Count("ebps\\hidden: camouflage_fx: Missing"), 0u);
}

TEST_F(PointHoldBags, ActionAndModifierLists)
{
    // The mark action and the modifier manager must be in place before Load, because the action
    // and modifier lists are built while the blueprints are read. The mark action carries nothing
    // but a tag, which lets Tags turn a list into numbers that show both its content and its
    // order.
    testsupport::RegisterMarkAction();
    ASSERT_TRUE(ModifierManager::Create());
    ContentCapture capture;
    // Tags 90 and up fail their post-load check and leave their list.
    m_folder.Write("RaceBPs/marked.attr", R"(race_bag = { race_id = 2, start_actions = {
	upgrade_actions = { <actions\test_mark> { tag = 3 } },
	ability_actions = { <actions\test_mark> { tag = 1 }, <actions\nope> {} },
	critical_actions = { <actions\test_mark> { tag = 90, valid = false },
		<actions\test_mark> { tag = 2 } },
} })");
    WriteEntity("point", R"(strategic_point_ext = {
	captured_actions = { critical_actions = { <actions\test_mark> { tag = 11 } },
		ability_actions = { <actions\test_mark> { tag = 10 } } },
	secured_actions = { upgrade_actions = { <actions\test_mark> { tag = 12 } } },
})");
    // Mixes a known modifier with an unknown one, and a valid death action with one that fails its
    // check. The second garrison entry has nothing but a failing action.
    WriteEntity("hold", R"(hold_ext = {
	on_loading_modifiers = {
		<modifiers\entity_modifiers\health_maximum_modifier> {
			application_type = "apply_to_entity", usage_type = "addition", value = 20 },
		<modifiers\entity_modifiers\no_such_modifier> {
			application_type = "apply_to_entity", usage_type = "addition", value = 1 },
	},
	on_loaded_actions = { <actions\test_mark> { tag = 20 } },
	on_death_actions = { <actions\test_mark> { tag = 91, valid = false },
		<actions\test_mark> { tag = 21 } },
	garrison_actions = { { squad_count = 2, actions = { <actions\test_mark> { tag = 22 } } },
		{ actions = { <actions\test_mark> { tag = 92, valid = false } } } },
})");
    WriteEntity("scout", R"(camouflage_ext = { camouflage_fx = "ebps\tower",
	first_strike_actions = { <actions\test_mark> { tag = 30 } },
	first_strike_actions_on_target = { <actions\test_mark> { tag = 31 } },
	on_concealed_actions = { <actions\test_mark> { tag = 32 } },
	on_partially_revealed_actions = { <actions\test_mark> { tag = 33 } },
	on_revealed_actions = { <actions\test_mark> { tag = 93, valid = false } },
	on_off_actions = { <actions\test_mark> { tag = 35 } },
})");
    ASSERT_TRUE(Load());

    // Race start actions: ability, critical, then upgrade actions, whatever the file order.
    const RaceBag& race = *RequireRaceBag(Group("racebps\\marked"));
    EXPECT_EQ(Tags(race.startActions), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(capture.Count("Action 'actions\\nope' - unable to find in action info manager!"), 1u);

    const StrategicPointExtInfo& point = *QueryStrategicPointExtInfo(Group("ebps\\point"));
    // The critical action 11 is written before the ability action 10, yet 10 comes first: captured
    // actions are merged by group in the same way as the race's start actions.
    EXPECT_EQ(Tags(point.capturedActions), (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(Tags(point.securedActions), (std::vector<int32_t>{12}));

    const HoldExtInfo& hold = *QueryHoldExtInfo(Group("ebps\\hold"));
    // The unknown modifier is reported and skipped without leaving a null in the list, so the
    // pointer can be used without a check.
    ASSERT_EQ(hold.onLoadingModifiers.size(), 1u);
    EXPECT_EQ(hold.onLoadingModifiers[0]->GetValue(), 20.0f);
    EXPECT_EQ(capture.Count("Modifier 'modifiers\\entity_modifiers\\no_such_modifier' is missing!"),
              1u);
    EXPECT_EQ(Tags(hold.onLoadedActions), (std::vector<int32_t>{20}));
    EXPECT_EQ(Tags(hold.onDeathActions), (std::vector<int32_t>{21}));
    ASSERT_EQ(hold.garrisonActions.size(), 2u);
    EXPECT_EQ(hold.garrisonActions[0].squadCount, 2);
    EXPECT_EQ(Tags(hold.garrisonActions[0].actions), (std::vector<int32_t>{22}));
    // The garrison entry stays although its one action was dropped. Removing it would shift the
    // entries behind it and lose its squad count.
    EXPECT_EQ(hold.garrisonActions[1].squadCount, 1);
    EXPECT_TRUE(hold.garrisonActions[1].actions.empty());

    const CamouflageExtInfo& scout = *QueryCamouflageExtInfo(Group("ebps\\scout"));
    EXPECT_EQ(Tags(scout.firstStrikeActions), (std::vector<int32_t>{30}));
    EXPECT_EQ(Tags(scout.firstStrikeActionsOnTarget), (std::vector<int32_t>{31}));
    EXPECT_EQ(Tags(scout.onConcealedActions), (std::vector<int32_t>{32}));
    EXPECT_EQ(Tags(scout.onPartiallyRevealedActions), (std::vector<int32_t>{33}));
    EXPECT_TRUE(scout.onRevealedActions.empty());
    EXPECT_EQ(Tags(scout.onOffActions), (std::vector<int32_t>{35}));

    // Every bag hands its action lists over in declaration order.
    const auto collected = [](const PropertyBag& bag)
    {
        ActionListRecorder recorder;
        bag.CollectDependencies(recorder);
        return recorder.lists;
    };
    EXPECT_EQ(collected(race), (std::vector<const void*>{&race.startActions}));
    EXPECT_EQ(collected(point),
              (std::vector<const void*>{&point.capturedActions, &point.securedActions}));
    // Each garrison entry hands over its own nested list, the second one too although it is empty.
    EXPECT_EQ(collected(hold),
              (std::vector<const void*>{&hold.onLoadedActions, &hold.onDeathActions,
                                        &hold.garrisonActions[0].actions,
                                        &hold.garrisonActions[1].actions}));
    // onRevealedActions is empty after its one action was dropped, but it is still handed over. A
    // new action list in this bag has to be added to the walk and to this table at its place in
    // the declaration.
    EXPECT_EQ(collected(scout), (std::vector<const void*>{
                                    &scout.firstStrikeActions, &scout.firstStrikeActionsOnTarget,
                                    &scout.onConcealedActions, &scout.onPartiallyRevealedActions,
                                    &scout.onRevealedActions, &scout.onOffActions}));
}

// One line per sample entity: cost, population, unit types, armour type and minimap colour;
// a wargear drop's pickup actions;
// the strategic point's capture data, each barracks' hold data and each structure's markers
// (slot names in slot order with their groups).
std::string DescribeSampleEntities(const PropertyBagGroupManager& blueprints)
{
    std::string text;
    char line[512];
    // Walks the entity ids in ascending order, so the order of the lines depends on how the
    // database numbers its blueprints. The golden table below relies on that order.
    for (uint32_t id = 0; id < blueprints.GetGroupCount(BGT_Entity); ++id)
    {
        const PropertyBagGroup& group = *blueprints.GetGroup(BGT_Entity, id);
        const ResourceAmount cost = GetEntityBlueprintTotalCost(group, 1);
        const PopulationPair pop = GetEntityBlueprintPopulation(group, 1);
        const TypeExtInfo* type = QueryTypeExtInfo(group);
        const UIExtInfo* ui = QueryUIExtInfo(group);
        // Written before the check for type and UI, so a drop without those two bags still shows
        // its actions. The sample's wargear_drop therefore has two lines in the table.
        if (const WargearDropExtInfo* drop = QueryWargearDropExtInfo(group))
        {
            text += group.GetFilename() + " wargear drop, pickup actions " +
                    std::to_string(drop->onPickupActions.size()) + "\n";
        }
        if (type == nullptr || ui == nullptr)
        {
            text += group.GetFilename() + " has no type or UI\n";  // a map marker
            continue;
        }
        // Joins the names with commas by putting one before each name but the first, which gives
        // text such as "structure,hq".
        std::string units;
        for (const auto& name : type->unitTypeNames)
        {
            units += std::string(units.empty() ? "" : ",") + name.data();
        }
        // snprintf never writes past the buffer, but it cuts longer text without a word, the final
        // line break included. A blueprint with many unit types or long slot names would need a
        // larger buffer.
        std::snprintf(line, sizeof(line),
                      "%s cost %g/%g/%g/%g pop %d/%d units %s armour %d/%u "
                      "minimap %08X\n",
                      group.GetFilename().c_str(), static_cast<double>(cost.requisition),
                      static_cast<double>(cost.power), static_cast<double>(cost.popcap),
                      static_cast<double>(cost.grakka), pop.personnel, pop.vehicle, units.c_str(),
                      type->armourType, type->armourClass, ui->minimapColour.Packed());
        text += line;
        if (const StrategicPointExtInfo* point = QueryStrategicPointExtInfo(group))
        {
            std::snprintf(line, sizeof(line),
                          "  point capture %d uncapture %d secure %g addons %zu\n",
                          point->captureTime, point->uncaptureTime,
                          static_cast<double>(point->secureRadius), point->addons.size());
            text += line;
        }
        if (const HoldExtInfo* hold = QueryHoldExtInfo(group))
        {
            std::snprintf(line, sizeof(line),
                          "  hold slots %d/%d load %d unload %d max %d cosine %.6f "
                          "loading modifiers %zu\n",
                          hold->numSlots, hold->numSquadSlots, hold->loadTime, hold->unloadTime,
                          hold->maxLoadTime, static_cast<double>(hold->angleOfFireCosine),
                          hold->onLoadingModifiers.size());
            text += line;
        }
        // An entity that has the bag but no markers still gets a line with zero counts, as
        // cinder_raider does, which tells it apart from one without the bag.
        if (const MarkerExtInfo* markers = QueryMarkerExtInfo(group))
        {
            std::string slots;
            for (const SlotMarker& slot : markers->slotMarkers)
            {
                slots += " " + std::string(Dictionary::Instance().GetString(slot.name)) +
                         (slot.entrance ? "(entrance)" : "") + "/" + std::to_string(slot.group);
            }
            std::snprintf(line, sizeof(line),
                          "  markers slots%s; spawn %zu/%zu synch %zu remnants %zu other %zu\n",
                          slots.c_str(), markers->humanSpawnPoints.size(),
                          markers->vehicleSpawnPoints.size(),
                          markers->constructionSynchPoints.size(), markers->remnantObjects.size(),
                          markers->otherMarkers.size());
            text += line;
        }
    }
    return text;
}

TEST(SampleModBags, EntityEconomyTypeUIPointAndHoldMatchTheTable)
{
    // The sample mod is read from the source tree, so the test fails at once when the environment
    // does not name it.
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string data = std::string(source) + "/data/GameAssets/Data";
    // Both aliases point to the same Data folder: one serves the blueprints, the other the art
    // they refer to.
    ASSERT_TRUE(fs::FilePath::AddAlias("Attrib", "sample", data, 0));
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "sample", data, 0));
    // Kinds, families and modifiers come before the database, because LoadAll needs all three to
    // read the bags. The steps after the description undo them with the database first, as its
    // bags were built from the others.
    ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    ASSERT_TRUE(ModifierManager::Create());
    PropertyBagGroupManager& blueprints = PropertyBagGroupManager::Create();
    GameBlueprints::SetUpDatabase(blueprints);
    ASSERT_TRUE(blueprints.LoadAll());
    // The description is taken as a plain string while the database lives, so the comparison can
    // wait until everything global has been taken down.
    const std::string described = DescribeSampleEntities(blueprints);
    PropertyBagGroupManager::Destroy();
    ModifierManager::Destroy();
    FamilyManager::Destroy();
    GameBlueprints::UnregisterGameBagKinds();
    fs::FilePath::RemoveAlias("Attrib", "sample");
    fs::FilePath::RemoveAlias("DATA", "sample");

    // A complete golden text: a new sample entity or a changed value must be entered here by hand.
    // Times are in ticks, so capture 120 is 12 seconds. The cosines are of the half angle: 0.5 is
    // an arc of 120 degrees and 0.707107 one of 90.
    EXPECT_EQ(
        described,
        "ebps\\markers\\starting_position has no type or UI\n"
        "ebps\\neutral\\ash_shrine has no type or UI\n"
        "ebps\\neutral\\ash_wall has no type or UI\n"
        "ebps\\neutral\\mender has no type or UI\n"
        "ebps\\neutral\\mending_post has no type or UI\n"
        "ebps\\neutral\\rockfall_cairn has no type or UI\n"
        "ebps\\neutral\\strategic_point cost 0/0/0/0 pop 0/0 units structure armour 3/17 minimap "
        "FFFF00FF\n"
        "  point capture 120 uncapture 60 secure 20 addons 1\n"
        "ebps\\neutral\\wargear_drop wargear drop, pickup actions 1\n"
        "ebps\\neutral\\wargear_drop has no type or UI\n"
        "ebps\\ordovar\\deepcut_captain cost 200/50/0/0 pop 2/0 units hero armour 1/20 minimap "
        "FFFF00FF\n"
        "ebps\\ordovar\\quarry_slinger cost 40/0/0/0 pop 1/0 units line armour 0/21 minimap "
        "FFFF00FF\n"
        "ebps\\ordovar\\slate_breaker cost 55/10/0/0 pop 1/0 units assault armour 0/21 minimap "
        "FFFF00FF\n"
        "ebps\\ordovar\\stonehall cost 500/200/0/0 pop 0/0 units structure,hq armour 3/17 minimap "
        "FFFF8800\n"
        "  markers slots entrance_east(entrance)/0 entrance_west(entrance)/1 slot_tower_east_01/2 "
        "slot_tower_east_02/2 slot_tower_west_01/4 slot_tower_west_02/4; spawn 1/1 synch 1 "
        "remnants 1 other 0\n"
        "ebps\\pvp\\vendrakes\\ember_sentry cost 60/0/0/0 pop 1/0 units line armour 0/21 minimap "
        "FFCCCCCC\n"
        "ebps\\vendrake\\ash_kite cost 60/10/0/0 pop 1/0 units line armour 0/21 minimap "
        "FFFF00FF\n"
        "ebps\\vendrake\\ash_mortar_shell has no type or UI\n"
        "ebps\\vendrake\\ashkeep cost 500/200/0/0 pop 0/0 units structure,hq armour 3/17 minimap "
        "FFFF8800\n"
        "  markers slots entrance_front(entrance)/0 slot_east_01/1 slot_north_01/2 slot_north_02/2 "
        "slot_north_03/4 slot_west_01/5; spawn 1/0 synch 1 remnants 1 other 1\n"
        "ebps\\vendrake\\cinder_raider cost 55/10/0/0 pop 1/0 units assault armour 0/21 minimap "
        "FFFF00FF\n"
        "  markers slots; spawn 0/0 synch 0 remnants 0 other 0\n"
        "ebps\\vendrake\\drill_yard cost 250/50/0/0 pop 0/0 units structure armour 3/17 minimap "
        "FFFF8800\n"
        "  hold slots 8/2 load 15 unload 10 max 60 cosine 0.500000 loading modifiers 1\n"
        "  markers slots entrance_side(entrance)/0 slot_front_01/1 slot_front_02/1 slot_front_03/3 "
        "slot_front_04/3; spawn 1/1 synch 1 remnants 0 other 0\n"
        "ebps\\vendrake\\ember_barracks cost 250/50/0/0 pop 0/0 units structure,barracks armour "
        "3/17 minimap FFFF8800\n"
        "  markers slots entrance_side(entrance)/0 slot_front_01/1 slot_front_02/1 slot_front_03/3 "
        "slot_front_04/3; spawn 1/1 synch 1 remnants 0 other 0\n"
        "ebps\\vendrake\\ember_bunker cost 150/0/0/0 pop 0/0 units structure armour 3/17 minimap "
        "FFFF8800\n"
        "  hold slots 6/2 load 10 unload 5 max 40 cosine 0.707107 loading modifiers 0\n"
        "  markers slots entrance_back(entrance)/0 window_01/1 window_02/2 window_03/3 "
        "window_04/4; "
        "spawn 0/0 synch 0 remnants 0 other 0\n"
        "ebps\\vendrake\\ember_mine has no type or UI\n"
        "ebps\\vendrake\\ember_mortar_crew cost 40/0/0/0 pop 1/0 units line armour 0/21 minimap "
        "FFFF00FF\n"
        "ebps\\vendrake\\ember_mortar_shell has no type or UI\n"
        "ebps\\vendrake\\ember_picket cost 40/0/0/0 pop 1/0 units line armour 0/21 minimap "
        "FFFF00FF\n"
        "ebps\\vendrake\\ember_rifleman cost 40/0/0/0 pop 1/0 units line armour 0/21 minimap "
        "FFFF00FF\n"
        "ebps\\vendrake\\ember_sheller cost 40/0/0/0 pop 1/0 units line armour 0/21 minimap "
        "FFFF00FF\n"
        "ebps\\vendrake\\ember_stalker cost 50/5/0/0 pop 1/0 units line armour 0/21 minimap "
        "FFFF00FF\n"
        "ebps\\vendrake\\warden_of_the_ford cost 250/60/0/0 pop 2/0 units hero armour 1/20 minimap "
        "FFFF00FF\n");
}
}  // namespace
