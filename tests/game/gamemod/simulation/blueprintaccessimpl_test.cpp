// The blueprint access over the blueprint database: blueprints loaded from files give the same
// extensions, values and loadouts as the same blueprints built in code.
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/simulation/createdextensions.h"
#include "game/gamemod/simulation/dynamics/dynamicsplan.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/testblueprints.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"

namespace
{
using testsupport::ContentCapture;

// The ids of the extensions that an entity made from the blueprint gets. The tests compare whole
// vectors, so the order counts too.
std::vector<int32_t> EntityIDs(const PropertyBagGroup* blueprint)
{
    return testsupport::CreatedEntityExtensionIDs(blueprint);
}

std::vector<int32_t> SquadIDs(const PropertyBagGroup* blueprint)
{
    return testsupport::CreatedSquadExtensionIDs(blueprint);
}

// The text of a blueprint carrying these bags, each an empty table unless `tables` has it.
std::string BlueprintText(const std::vector<std::string>& bags, const std::string& tables)
{
    // The given tables come first; the loop then adds an empty table for each bag they do not
    // define.
    std::string text = "attrib 1\n" + tables + "\n";
    for (const std::string& bag : bags)
    {
        // A plain text search keeps a bag from being defined twice, so a table has to be written
        // with one space on each side of the equals sign to be recognised.
        if (tables.find(bag + " = ") == std::string::npos)
        {
            text += bag + " = {}\n";
        }
    }
    return text;
}

// The position of a name in its list is its index, and the tests count on it: heavy_infantry is
// armour 2, hero is unit class 1 and squad type 1. Add new names at the end of a list.
constexpr const char* kFamilies =
    "attrib 1\nsquad_type = { \"line\", \"hero\" }\n"
    "type_armour = { \"building\", \"infantry\", \"heavy_infantry\", \"bone\" }\n"
    "type_unit_class = { \"line\", \"hero\", \"hq\" }\n"
    "type_cover = { \"tp_open\", \"tp_heavy\" }\n";

// A mod folder written by the test and loaded as the game's database.
class DatabaseBlueprints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
        RegisterExtensionCreators();
        // Lets the database open the temporary folder through paths that begin with "AccessTest:".
        fs::FilePath::AddAlias("AccessTest", "folder", m_folder.Path(), 0);
        m_folder.Write("attributes.attr", kFamilies);
    }
    void TearDown() override
    {
        // The global access is cleared before the manager it reads from is destroyed. All of this
        // is shared by the whole process, so whatever stayed behind would reach the next test.
        BlueprintAccess::SetInstance(nullptr);
        UnregisterExtensionCreators();
        PropertyBagGroupManager::Destroy();
        FamilyManager::Destroy();
        fs::FilePath::RemoveAlias("AccessTest");
    }

    void WriteEntity(const std::string& name, const std::vector<std::string>& bags,
                     const std::string& tables = {})
    {
        // Adds the entity_blueprint_ext table to every entity, so callers list only the bags they
        // are about. The file under EBPs is later looked up as "ebps\\name", in lower case and
        // with a backslash.
        m_folder.Write("EBPs/" + name + ".attr",
                       BlueprintText(bags, "entity_blueprint_ext = {}\n" + tables));
    }
    void WriteSquad(const std::string& name, const std::vector<std::string>& bags,
                    const std::string& tables = {})
    {
        m_folder.Write("SBPs/" + name + ".attr", BlueprintText(bags, tables));
    }
    void WriteTuning(const std::string& tables)
    {
        // Tuning bags that the caller does not fill are still written, as empty tables, so their
        // values read as the bags' defaults. The combat bag is used that way below.
        std::vector<std::string> bags;
        for (const char* key : {"achievements",   "attention",   "bastion", "building_info",
                                "campaign",       "combat",      "cover",   "fog_of_war",
                                "hold",           "leveling",    "morale",  "multiplayer",
                                "out_of_control", "pathfinding", "player",  "sim_animator_info",
                                "sound",          "squad",       "ui",      "victory_point",
                                "wargear",        "world"})
        {
            bags.emplace_back(key);
        }
        m_folder.Write("Tuning/tuning.attr", BlueprintText(bags, tables));
    }

    // Loads the folder and installs the database's access; the load's result.
    bool Load()
    {
        // The families come before the blueprints, because the bags turn names such as an armour
        // type into indices while they load.
        EXPECT_TRUE(FamilyManager::Create("AccessTest:"));
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(manager, "AccessTest:");
        const bool loaded = manager.LoadAll();
        // Installed even when the load failed; the caller decides by the returned result.
        BlueprintAccess::SetInstance(&m_access);
        return loaded;
    }
    static const PropertyBagGroup* Group(const std::string& name)
    {
        // A missing name fails the test but still returns null, as EXPECT does not end the
        // function.
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return group;
    }

    testsupport::TempFolder m_folder;
    BlueprintAccessImpl m_access;
};
}  // namespace

TEST_F(DatabaseBlueprints, LoadedAndCodeBuiltBlueprintsGiveTheSameExtensions)
{
    struct Case
    {
        std::vector<std::string> bags;
        bool squad = false;
    };
    // The first case has no bags at all. The last two set the flag that makes them squad
    // blueprints.
    const std::vector<Case> cases = {
        {{}},
        {{"combat_ext"}},
        {{"sight_ext"}},
        {{"moving_ext"}},
        {{"upgrade_ext"}},
        {{"posture_ext", "moving_ext"}},
        {{"posture_ext", "moving_ext", "structure_ext"}},
        {{"melee_ext", "combat_ext"}},
        {{"cover_ext", "moving_ext"}},
        {{"spawner_ext", "control_override_ext", "health_ext"}},
        {{"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, true},
        {{"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_upgrade_ext"}, true},
    };
    // Only the ids are kept, so the code-built blueprints can go at the end of the block, before
    // the database is loaded and its access installed.
    std::vector<std::vector<int32_t>> codeBuilt;
    {
        simtest::TestBlueprints blueprints;
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const PropertyBagGroup* blueprint =
                blueprints.Make("c" + std::to_string(i), cases[i].bags);
            codeBuilt.push_back(cases[i].squad ? SquadIDs(blueprint) : EntityIDs(blueprint));
        }
    }
    // The squads' loadouts below need an entity blueprint that exists, and this is the one they
    // name.
    WriteEntity("unit", {});
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const std::string name = "c" + std::to_string(i);
        if (cases[i].squad)
        {
            WriteSquad(name, cases[i].bags,
                       "squad_loadout_ext = { unit_list = { { type = \"ebps\\unit\" } } }");
        }
        else
        {
            // The file version carries entity_blueprint_ext in addition to the listed bags. The
            // ids must still match, so that bag may not add an extension of its own.
            WriteEntity(name, cases[i].bags);
        }
    }
    ASSERT_TRUE(Load());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const std::string name = (cases[i].squad ? "sbps\\c" : "ebps\\c") + std::to_string(i);
        const PropertyBagGroup* blueprint = Group(name);
        EXPECT_EQ(cases[i].squad ? SquadIDs(blueprint) : EntityIDs(blueprint), codeBuilt[i])
            << name;
        // Two empty lists would compare equal and prove nothing, so only the case without bags may
        // give one.
        EXPECT_FALSE(codeBuilt[i].empty() && i != 0) << name;
    }
    EXPECT_TRUE(EntityIDs(nullptr).empty());
}

TEST_F(DatabaseBlueprints, ValuesComeFromTheBagsAndTheTuningBlueprint)
{
    WriteTuning(
        "pathfinding = { enable_speed_and_safety_cost_function = true, posture_ticks = 4 }\n"
        "building_info = { build_decrease = 0.5, start_health_percent = 0.1, "
        "requisition_back_percentage = 0.5, power_back_percentage = 0.25, "
        "no_build_distance = 10, break_formation_distance = 6 }\n"
        "hold = { window_approach_speed_heavy_weapon = 3, "
        "window_approach_speed_regular_weapon = 1.5 }\n"
        "sim_animator_info = { stand_fidget_distance = 1.5, prone_fidget_distance = 0.25 }");
    // The bags mix the kinds of field that the access has to tell apart: numbers, a text, a
    // boolean, a list and a nested table.
    WriteEntity(
        "walker", {"moving_ext", "cover_ext", "impass_ext"},
        "moving_ext = { speed_max = 4.5, rotation_rate = 270, turn_plan = \"x\", "
        "disable_walker_sliding = false }\n"
        "cover_ext = { cover_table = { tp_open = {}, tp_heavy = { speed_multiplier = 0.5 } } }\n"
        "impass_ext = { stages = { 1, 2, 3 } }\n");
    WriteEntity("plain", {"type_ext"}, "type_ext = { armour_type = \"infantry\" }");
    WriteEntity("slit", {"obj_cover_ext"}, "obj_cover_ext = { cant_shoot_from_cover = true }");
    WriteEntity("yard", {"cost_ext", "construction_ext"},
                "cost_ext = { time_cost = { cost = { requisition = 250, power = 50, popcap = 2, "
                "grakka = 1 }, time_seconds = 4.5, energy = 12 } }\n"
                "construction_ext = { cancel_refund_percentage = 75 }");
    WriteSquad(
        "team", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_item_slot_ext"},
        "squad_loadout_ext = { unit_list = { { type = \"ebps\\walker\", max = 1, num = 1 } } }\n"
        "squad_formation_ext = { idle_cover_search_radius = 6, "
        "move_dest_cover_search_radius = 2 }\nsquad_item_slot_ext = { num_slots = 3 }");
    ASSERT_TRUE(Load());
    const PropertyBagGroup* walker = Group("ebps\\walker");
    const BlueprintAccess& access = BlueprintAccess::Instance();
    EXPECT_EQ(access.GetValue(walker, "moving_ext", "speed_max", 0.0f), 4.5f);
    // Written in degrees and read in radians: 270 becomes about 4.712.
    EXPECT_FLOAT_EQ(access.GetValue(walker, "moving_ext", "rotation_rate", 0.0f),
                    270.0f * 3.14159265f / 180.0f);  // radians per second
    // A boolean reads as 0 or 1. The fallback of 7 differs from the expected value, as it does in
    // most of these checks, so the 0 must have been read from the bag.
    EXPECT_EQ(access.GetValue(walker, "moving_ext", "disable_walker_sliding", 7.0f), 0.0f);
    EXPECT_EQ(access.GetIndexList(walker, "impass_ext", "stages"), (std::vector<int32_t>{1, 2, 3}));
    // The file has no such field. It is worked out from the cover table, where tp_heavy gives a
    // speed multiplier of 0.5.
    EXPECT_EQ(access.GetValue(walker, "cover_ext", "has_speed_modifiers", 0.0f), 1.0f);
    // A text, a missing field, a bag the blueprint lacks, a bag that keeps no values: fallback.
    EXPECT_EQ(access.GetValue(walker, "moving_ext", "turn_plan", -1.0f), -1.0f);
    // The bag knows this field, so its own -1 for an unset value comes back and not the caller's
    // 5.
    EXPECT_EQ(access.GetValue(walker, "moving_ext", "acceleration", 5.0f), -1.0f);  // not set
    EXPECT_EQ(access.GetValue(walker, "flight_ext", "speed_max", -1.0f), -1.0f);
    // Under this spelling the field is a text, so it has no number to give. The index is read as
    // "armor_type".
    EXPECT_EQ(access.GetValue(Group("ebps\\plain"), "type_ext", "armour_type", -1.0f), -1.0f);
    EXPECT_EQ(access.GetValue(nullptr, "moving_ext", "speed_max", -1.0f), -1.0f);
    // A single number is not turned into a list of one.
    EXPECT_TRUE(access.GetIndexList(walker, "moving_ext", "speed_max").empty());
    EXPECT_EQ(access.GetValue(Group("ebps\\slit"), "obj_cover_ext", "cant_shoot_from_cover", 0.0f),
              1.0f);
    // What refunds and production read of the cost and construction bags.
    const PropertyBagGroup* yard = Group("ebps\\yard");
    // Resources are addressed by their path through the nested tables. Time is converted on the
    // way: 4.5 seconds become 45 ticks.
    const std::pair<const char*, float> costs[] = {{"time_cost/cost/requisition", 250.0f},
                                                   {"time_cost/cost/power", 50.0f},
                                                   {"time_cost/cost/popcap", 2.0f},
                                                   {"time_cost/cost/grakka", 1.0f},
                                                   {"time", 45.0f},  // ticks
                                                   {"energy", 12.0f}};
    for (const auto& [field, value] : costs)
    {
        EXPECT_EQ(access.GetValue(yard, "cost_ext", field, -1.0f), value) << field;
    }
    // This switch is not in the file either; it is on because a percentage was given. The
    // percentage itself is stored as a fraction, 75 as 0.75.
    EXPECT_EQ(access.GetValue(yard, "construction_ext", "use_refund_percentage", -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(access.GetValue(yard, "construction_ext", "cancel_refund_percentage", -1.0f),
                    0.75f);
    const PropertyBagGroup* team = Group("sbps\\team");
    EXPECT_EQ(access.GetValue(team, "squad_formation_ext", "idle_cover_search_radius", 10.0f),
              6.0f);
    EXPECT_EQ(access.GetValue(team, "squad_formation_ext", "move_dest_cover_search_radius", 3.0f),
              2.0f);
    // The squad's item slots, which its slot-item container is made with.
    EXPECT_EQ(access.GetValue(team, "squad_item_slot_ext", "num_slots", 0.0f), 3.0f);
    EXPECT_EQ(access.GetTuningValue("pathfinding", "posture_ticks", 0.0f), 4.0f);
    // The tuning file leaves the combat bag empty, so the 32 is the bag's default; the fallback of
    // 9 would mean that the bag was not found.
    EXPECT_EQ(access.GetTuningValue("combat", "target_scan_min_distance", 9.0f), 32.0f);
    // The garrison's walk to its window reads its speeds from the hold tuning.
    EXPECT_EQ(access.GetTuningValue("hold", "window_approach_speed_heavy_weapon", 2.0f), 3.0f);
    EXPECT_EQ(access.GetTuningValue("hold", "window_approach_speed_regular_weapon", 1.0f), 1.5f);
    // The fidget moves' step of each posture, from the animation tuning (crouch: its default).
    EXPECT_EQ(access.GetTuningValue("sim_animator_info", "fidget_distance_stand", 0.0f), 1.5f);
    // The names are turned round between file and access: prone_fidget_distance in the file is
    // asked for as fidget_distance_prone.
    EXPECT_EQ(access.GetTuningValue("sim_animator_info", "fidget_distance_prone", 0.0f), 0.25f);
    EXPECT_EQ(access.GetTuningValue("sim_animator_info", "fidget_distance_crouch", 0.0f), 1.0f);
    // Every value construction, salvage and the builders' reach read of the building bag.
    const std::pair<const char*, float> building[] = {{"build_decrease", 0.5f},
                                                      {"start_health_percent", 0.1f},
                                                      {"requisition_back_percentage", 0.5f},
                                                      {"power_back_percentage", 0.25f},
                                                      {"no_build_distance", 10.0f},
                                                      {"break_formation_distance", 6.0f}};
    for (const auto& [field, value] : building)
    {
        // No expected value is -1, so a field that the access does not know fails here under its
        // name.
        EXPECT_FLOAT_EQ(access.GetTuningValue("building_info", field, -1.0f), value) << field;
    }
    // The cover's speed multiplier and the tuning switch give the move-type extension.
    EXPECT_EQ(EntityIDs(walker),
              (std::vector<int32_t>{EXTID_Moving, EXTID_MoveType, EXTID_Cover, EXTID_Element}));
}

TEST_F(DatabaseBlueprints, TheTypeBagGivesArmourAndUnitTypes)
{
    // Two numbers come from one armour name: type is its position in the family, while armourClass
    // is a separate value that does not follow that order.
    struct Case
    {
        const char* armour;
        float type;
        float armourClass;
    };
    const Case cases[] = {
        {"heavy_infantry", 2, 20}, {"Building", 0, 17}, {"bone", 3, 31}, {"tp_organic", 1, 21}};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        WriteEntity("t" + std::to_string(i), {"type_ext"},
                    std::string("type_ext = { armour_type = \"") + cases[i].armour +
                        "\", unit_type_list = { \"hero\", \"Elite\", \"HQ\" } }");
    }
    // Has to exist before the load, since the warnings are raised there. The check on the last
    // captured line relies on t3, the only entry with an unknown armour name, being the last to
    // complain.
    ContentCapture content;
    ASSERT_TRUE(Load());
    const BlueprintAccess& access = BlueprintAccess::Instance();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const PropertyBagGroup* blueprint = Group("ebps\\t" + std::to_string(i));
        EXPECT_EQ(access.GetValue(blueprint, "type_ext", "armor_type", -1.0f), cases[i].type);
        EXPECT_EQ(access.GetValue(blueprint, "type_ext", "armour_class", -1.0f),
                  cases[i].armourClass);
        // "Elite" is not in the family and drops out of the indices, which leaves hero as 1 and
        // HQ, matched without regard to case, as 2.
        EXPECT_EQ(access.GetIndexList(blueprint, "type_ext", "unit_type_list"),
                  (std::vector<int32_t>{1, 2}));
    }
    // The armour type outside the family falls back to its default, with a warning.
    EXPECT_EQ(content.Lines().back(),
              "NOTE [2] ebps\\t3: WARNING: Invalid armour_type:tp_organic in "
              "TypeExtInfo (tp_organic)");
    const TypeExtInfo& type = *QueryTypeExtInfo(*Group("ebps\\t0"));
    // The names keep all three entries, including the "Elite" that has no index, so a check by
    // name can succeed where one by index cannot.
    EXPECT_EQ(type.unitTypeNames.size(), 3u);
    EXPECT_TRUE(type.HasUnitType("elite"));
    // A valid class of the family, but not one that this unit lists.
    EXPECT_FALSE(type.HasUnitType("line"));
    EXPECT_TRUE(type.IsHero());
    EXPECT_TRUE(type.IsHQ());
    EXPECT_FALSE(type.IsRetreatTarget());
}

TEST_F(DatabaseBlueprints, TheMovingBagNamesItsTurnPlan)
{
    m_folder.Write("Turn_Plan/tight.attr", "attrib 1\nturn_plan_bag = {}\n");
    // Written with other capitals and a forward slash than the name the database uses, and found
    // all the same.
    WriteEntity("tank", {"moving_ext"}, "moving_ext = { turn_plan = \"Turn_Plan/Tight\" }");
    WriteEntity("lost", {"moving_ext"}, "moving_ext = { turn_plan = \"turn_plan\\gone\" }");
    WriteEntity("walker", {"moving_ext"});
    // The load succeeds although one blueprint names a turn plan that does not exist; that is
    // reported only by the validation further down.
    ASSERT_TRUE(Load());
    const BlueprintAccess& access = BlueprintAccess::Instance();
    struct Case
    {
        const char* name;
        bool named;
        bool bagFound;
    };
    // The three states a caller must tell apart: named and found, named but not found, and not
    // named at all. The entries are empty in each, since the one plan that exists has an empty
    // bag.
    for (const Case& c : {Case{"ebps\\tank", true, true}, Case{"ebps\\lost", true, false},
                          Case{"ebps\\walker", false, false}})
    {
        const TurnPlan plan = access.GetTurnPlan(Group(c.name));
        EXPECT_EQ(plan.named, c.named) << c.name;
        EXPECT_EQ(plan.bagFound, c.bagFound) << c.name;
        EXPECT_TRUE(plan.entries.empty());
    }
    // A turn plan naming no turning behaviour is found when blueprints are checked, and the
    // entity moves without one.
    ContentCapture content;
    // The capture began after the load, so the single message counted next comes from this call.
    EXPECT_FALSE(DynamicsPlan::ValidateTurnPlan(*Group("ebps\\lost")));
    EXPECT_EQ(content.Size(), 1u);
    // A plan whose bag is found passes even with no entries in it.
    EXPECT_TRUE(DynamicsPlan::ValidateTurnPlan(*Group("ebps\\tank")));
    EXPECT_TRUE(DynamicsPlan::Select(Group("ebps\\lost")).turnSpecs.empty());
}

TEST_F(DatabaseBlueprints, SquadLoadoutsNameTheirEntityBlueprints)
{
    WriteEntity("rifleman", {});
    WriteEntity("leader", {});
    const std::vector<std::string> required = {"squad_loadout_ext", "squad_ui_ext",
                                               "squad_formation_ext"};
    // Four entries, each for one rule: a good one, one that starts with more units than its max,
    // one naming a blueprint that does not exist and one without a type.
    WriteSquad("line", required,
               "squad_loadout_ext = { squad_type = \"hero\", unit_list = {\n"
               "  { type = \"EBPs/Leader\", max = 1, num = 1 },\n"
               "  { type = \"ebps\\rifleman\", max = 3, num = 5 },\n"
               "  { type = \"ebps\\nobody\", max = 4 },\n"
               "  { max = 2 } } }");
    // No entry of this squad can be resolved, and "tank" is not among the squad types of the
    // family.
    WriteSquad("empty", required,
               "squad_loadout_ext = { squad_type = \"tank\", unit_list = { { type = "
               "\"ebps\\nobody\" } } }");
    ContentCapture content;
    // Broken references are reported but do not make the load fail.
    ASSERT_TRUE(Load());
    std::vector<std::string> messages;  // of the blueprints, not of the short family file
    for (const std::string& line : content.Lines())
    {
        if (line.find("attributes.attr") == std::string::npos)
        {
            messages.push_back(line);
        }
    }
    const std::string nobody = "SquadLoadoutExt references EBP ebps\\nobody which doesn't exist.";
    // The reference reader names the entry first.
    const std::string noBlueprint =
        "no blueprint is named 'ebps\\nobody' (one of group type 0 is expected)";
    const std::string tooMany = "WARNING: unit starting number 5 higher than the max 3 for ";
    // The database has no formations: each squad's formation bag says so.
    const std::string noFormation =
        "squad_formation_ext: WARNING: Default cover-type in cover_formation_table does not have "
        "a squad formation and it needs one!";
    // The whole list is compared, so an extra message or another order fails as well. The squad
    // "empty" comes before "line" although it was written later, and the index in unit_list[2]
    // counts from zero. The entry without a type causes no message.
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "NOTE [2] sbps\\empty: " + noFormation,
                  "ERROR [2] sbps\\empty: squad_loadout_ext.unit_list[0].type: " + noBlueprint,
                  "ERROR [2] sbps\\empty: " + nobody,
                  "ERROR [2] sbps\\empty: SquadLoadoutExt has no valid EBPs.",
                  "NOTE [2] sbps\\empty: Invalid squad_type, default to 0.",
                  "NOTE [2] sbps\\line: " + noFormation,
                  "NOTE [2] sbps\\line: " + tooMany + "sbps\\line",
                  "ERROR [2] sbps\\line: squad_loadout_ext.unit_list[2].type: " + noBlueprint,
                  "ERROR [2] sbps\\line: " + nobody,
              }));

    const SquadLoadout line = BlueprintAccess::Instance().GetSquadLoadout(Group("sbps\\line"));
    // Of the four entries, the unknown blueprint and the one without a type are dropped, and the
    // other two keep their order.
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].entityBlueprint, Group("ebps\\leader"));
    EXPECT_EQ(line[1].entityBlueprint, Group("ebps\\rifleman"));
    EXPECT_EQ(line[1].max, 3);
    // The 5 in the file is cut to the entry's max of 3.
    EXPECT_EQ(line[1].num, 3);
    const SquadLoadoutExtInfo& lineBag = *RequireSquadLoadoutExtInfo(*Group("sbps\\line"));
    EXPECT_EQ(lineBag.squadType, 1);
    // One leader and three riflemen, counted after the cut; with the 5 from the file it would be
    // 6.
    EXPECT_EQ(lineBag.GetStartingCount(), 4);
    EXPECT_EQ(lineBag.GetMaxCount(), 4);
    // The file's third entry named the unknown blueprint. Asking for that index gives null and a
    // count of 0.
    EXPECT_EQ(lineBag.GetUnitEBP(2), nullptr);
    EXPECT_EQ(lineBag.GetUnitNum(2), 0);

    // Only missing blueprints: one entry of one member and no blueprint.
    const SquadLoadoutExtInfo& emptyBag = *RequireSquadLoadoutExtInfo(*Group("sbps\\empty"));
    EXPECT_EQ(emptyBag.GetUnitCount(), 1u);
    // The entry that stays has no blueprint, so it adds nothing to the total.
    EXPECT_EQ(emptyBag.GetMaxCount(), 0);
    EXPECT_EQ(emptyBag.squadType, 0);
    const SquadLoadout empty = BlueprintAccess::Instance().GetSquadLoadout(Group("sbps\\empty"));
    ASSERT_EQ(empty.size(), 1u);
    // A loadout can hold an entry with a null blueprint, so its users must check for that before
    // they create a member from it.
    EXPECT_EQ(empty[0].entityBlueprint, nullptr);
    // An entity blueprint has no loadout.
    EXPECT_TRUE(BlueprintAccess::Instance().GetSquadLoadout(Group("ebps\\leader")).empty());
}
