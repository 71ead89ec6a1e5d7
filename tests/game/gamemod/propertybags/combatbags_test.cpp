// The fighting data of the blueprints: weapon families, damage types, materials and hit
// materials, weapons and their damage rate, hardpoints.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simmanager.h"
#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/fourletterid.h"
#include "fightingbits.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/compositetargetvalidation.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/damageresistanceaction.h"
#include "game/gamemod/simulation/actions/probabilityactioninfo.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/actions/targetaction.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/wargearattachments.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/modifiers/levelscaledmodifier.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/crushextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/mineextinfo.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/squadwargearextinfo.h"
#include "game/gamemod/simulation/propertybags/undulateextinfo.h"
#include "game/gamemod/simulation/propertybags/walkablesurfaceextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"

namespace
{
using testsupport::ContentCapture;

// The one action kind the tests' blueprints name: "actions\\test_action", which keeps its
// "tag" and fails its post-load check when "valid" is false.
class TestAction final : public ActionInfo
{
public:
    // The fallbacks for absent keys equal the members' initial values, so an action written with
    // an empty table has tag 0 and is valid. Loading reports success whatever the table holds,
    // which leaves rejection to the check after the load.
    bool Load(AttributesInterface& attributes) override
    {
        prop::GetIntWithDefault(attributes, "tag", 0, 1000, 0, tag);
        prop::GetBoolWithDefault(attributes, "valid", true, valid);
        return true;
    }
    // Returning false makes the owning list drop this action; a test then sees from the remaining
    // tags which ones were kept.
    bool PostLoadValidate(const PropertyBagGroup&) override { return valid; }

    // Marks the action within its list, so that the tests can tell apart several actions of this
    // one kind and check their order.
    int32_t tag = 0;
    bool valid = true;
};

// The creator is registered while static data is initialised, before a test body runs. Tests that
// use the action check this flag first, because an action without a creator is reported and
// skipped, which would leave their lists empty for a reason that has nothing to do with what they
// test.
const bool kTestActionRegistered = ActionInfoRegistry::RegisterCreator(
    "actions\\test_action", [] { return std::make_unique<TestAction>(); });

// The tags of a list's test actions, in order.
std::vector<int32_t> Tags(const ActionList& list)
{
    std::vector<int32_t> tags;
    for (const ActionInfo* info : list)
    {
        // The cast is unchecked. It holds as long as the list contains test actions and nothing
        // else, so a list with another kind of action must not be passed in.
        tags.push_back(static_cast<const TestAction*>(info)->tag);
    }
    return tags;
}

// Records what a bag hands over for precaching.
struct RecordingCollector final : IPBGDependencyCollector
{
    // Keeps the address of the list, not its contents, so a test can compare it with the address
    // of the bag's own member. Empty lists are recorded like filled ones.
    void AddActionList(const void* list) override { actionLists.push_back(list); }
    // Nothing is filtered: a null or repeated group would show up in the comparison.
    void AddGroup(const PropertyBagGroup* group) override { groups.push_back(group); }
    std::vector<const void*> actionLists;
    std::vector<const PropertyBagGroup*> groups;
};

// The bags store the position of a name in its family: tp_heavy is 2, vehicle is 1, core is 0. The
// expected numbers of many tests depend on this order. Tests that need further families write
// attributes.attr again with this text plus their own lines.
constexpr const char* kFamilies = R"(attrib 1
type_cover = { "tp_open", "tp_light", "tp_heavy" }
type_armour = { "infantry", "vehicle" }
type_unit_class = { "line", "assault" }
type_construction_menu = { "core" }
)";

// Each of these tables is written empty by the fixture. A test with its own tuning goes through
// the same list, leaves out the keys it wants to fill and appends their tables, so that no key is
// in the file twice.
constexpr const char* kTuningKeys[] = {
    "achievements",   "attention",   "bastion", "building_info",
    "campaign",       "combat",      "cover",   "fog_of_war",
    "hold",           "leveling",    "morale",  "multiplayer",
    "out_of_control", "pathfinding", "player",  "sim_animator_info",
    "sound",          "squad",       "ui",      "victory_point",
    "wargear",        "world"};

// A blueprint folder in a temporary folder, with the families, an empty tuning file, a flame
// damage type and a family of it; tests add their own files and load.
class CombatBags : public ::testing::Test
{
protected:
    // Prepares what a load needs but does not load: bag kinds, the modifier manager, the alias for
    // the temporary folder and the shared files. A test can therefore still add files or replace
    // these before it calls Load().
    void SetUp() override
    {
        ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
        ASSERT_TRUE(ModifierManager::Create());  // as the mod start-up does before blueprints
        // Load() hands this alias to the family manager and to the database, so it has to exist
        // before the test body starts.
        fs::FilePath::AddAlias("CombatTest", "folder", m_folder.Path(), 0);
        Write("attributes.attr", kFamilies);
        std::string tuning = "attrib 1\n";
        for (const char* key : kTuningKeys)
        {
            tuning += std::string(key) + " = {}\n";
        }
        Write("Tuning/tuning.attr", tuning);
        // The vehicle multiplier is given and the infantry one is left out. As vehicle is the
        // second name in type_armour, the 0.5 belongs at index 1 of the stored list.
        Write("weapons/Weapon_Damage/flame.attr",
              "attrib 1\nweapon_damage_bag = { armour_damage_multipliers = { vehicle = 0.5 } }\n");
        // The reference is written in capitals and with backslashes, although the file is
        // Weapon_Damage/flame.attr. Finding it shows that blueprint names are matched without
        // regard to case.
        Write(
            "weapons/Weapon_Family/fire.attr",
            "attrib 1\nweapon_family_bag = { damage_type = \"WEAPONS\\WEAPON_DAMAGE\\FLAME\" }\n");
    }
    // Takes down the groups first, then the families, the modifiers and the alias. It also runs
    // after tests that did not load and after the one that destroyed the modifier manager itself,
    // so each Destroy has to accept that there is nothing left to destroy.
    void TearDown() override
    {
        PropertyBagGroupManager::Destroy();
        FamilyManager::Destroy();
        ModifierManager::Destroy();
        fs::FilePath::RemoveAlias("CombatTest");
    }

    void Write(const std::string& name, const std::string& text) { m_folder.Write(name, text); }

    // Families come before blueprints, since blueprints name family entries that are stored as
    // indices. False means that the families could not be read or that the load listed errors; in
    // the second case the groups remain, and the tests of failing loads go on to query them.
    bool Load()
    {
        if (!FamilyManager::Create("CombatTest:"))
        {
            return false;
        }
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        // The database has to know its folder before LoadAll() reads it.
        GameBlueprints::SetUpDatabase(manager, "CombatTest:");
        return manager.LoadAll();
    }

    // Looks a group up by its lower-case path and records a failure with the name when it is
    // missing. An ASSERT cannot be used in a function that returns a value, so the failure does
    // not end the test here: ask for groups that the test has written.
    static const PropertyBagGroup& Group(const char* name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return *group;
    }

    // googletest makes a new fixture object for each test, so a test starts with a folder object
    // of its own and does not see the files another one wrote.
    testsupport::TempFolder m_folder;
};
}  // namespace

// The whole name is compared, ignoring case: FLAME in capitals gives 25. A longer name with the
// same beginning, the bare folder path, the name without its path and the empty text all get the
// fallback 57.
TEST(WeaponFamilyBag, ReceivedDamageModifierByDamageTypeName)
{
    const struct
    {
        const char* name;
        int32_t modifier;
    } cases[] = {
        {"weapons\\weapon_damage\\piercing", 21},
        {"weapons\\weapon_damage\\melee", 22},
        {"weapons\\weapon_damage\\melee_heavy", 23},
        {"WEAPONS\\WEAPON_DAMAGE\\FLAME", 25},
        {"weapons\\weapon_damage\\detonation", 28},
        {"weapons\\weapon_damage\\flamethrower", 57},  // begins like flame only
        {"weapons\\weapon_damage\\", 57},
        {"flame", 57},
        {"", 57},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(WeaponFamilyBag::ReceivedDamageModifierFor(c.name), c.modifier) << c.name;
    }
}

TEST_F(CombatBags, FamiliesDamageTypesMaterialsAndHitMaterials)
{
    ContentCapture capture;
    // This name begins with that of the flame type but is a different blueprint. A comparison of
    // the beginning alone would give its family 25 instead of the fallback.
    Write("weapons/Weapon_Damage/flame_longer.attr", "attrib 1\nweapon_damage_bag = {}\n");
    Write("weapons/Weapon_Family/long.attr",
          "attrib 1\nweapon_family_bag = { damage_type = \"weapons\\weapon_damage\\flame_longer\","
          " accuracy_vs_size = { tiny = 0.3, huge = 2 }, preferred_auto_target_unit_type = "
          "\"assault\", garrison_info = { damages_all_occupants = true } }\n");
    Write("Hit_Material/dirt.attr",
          "attrib 1\nhit_material_bag = { fx_material_name = \"dirt\" }\n");
    // Neither a cover type nor a hit material is given, so the checks below see the defaults: the
    // first cover type, with a message, and the hit material named dirt.
    Write("Material/plain.attr", "attrib 1\nmaterial_bag = {}\n");
    Write("Material/rock.attr",
          "attrib 1\nmaterial_bag = { cover_type = \"TP_HEAVY\", priority = 7, "
          "hit_material = \"hit_material\\dirt\" }\n");
    // The text after the check is evaluated when the check fails, and then there is an error to
    // show. After a successful load the error list is not indexed.
    ASSERT_TRUE(Load()) << PropertyBagGroupManager::Instance()->GetLoadErrors()[0];

    const WeaponFamilyBag& fire = *RequireWeaponFamilyBag(Group("weapons\\weapon_family\\fire"));
    EXPECT_EQ(fire.receivedDamageModifier, 25);
    // The family holds a pointer to the bag of the loaded flame group itself, not a copy of its
    // values.
    EXPECT_EQ(fire.damageBag, RequireWeaponDamageBag(Group("weapons\\weapon_damage\\flame")));
    // The fire family gives no accuracies, so these are the defaults. The five places run from
    // tiny at index 0 to huge at index 4, as the other family shows below.
    EXPECT_EQ(fire.accuracyVsSize, (std::array<float, 5>{0.1f, 0.1f, 0.5f, 0.8f, 1.0f}));
    EXPECT_TRUE(fire.attacksOccupants);
    // No preferred type is stored as -1. The other family names assault, the second unit class,
    // and gets 1.
    EXPECT_EQ(fire.preferredAutoTargetUnitType, -1);
    const WeaponFamilyBag& longer = *RequireWeaponFamilyBag(Group("weapons\\weapon_family\\long"));
    EXPECT_EQ(longer.receivedDamageModifier, 57);
    EXPECT_EQ(longer.accuracyVsSize[0], 0.3f);
    EXPECT_EQ(longer.accuracyVsSize[4], 1.0f);  // clamped, with a warning
    EXPECT_EQ(longer.preferredAutoTargetUnitType, 1);
    EXPECT_TRUE(longer.damagesAllOccupants);

    // Every multiplier not named is 1.
    const WeaponDamageBag& flame = *fire.damageBag;
    EXPECT_EQ(flame.armourDamageMultipliers, (PropertyBagVector<float>{1.0f, 0.5f}));
    // The list has as many entries as type_cover has names, three here, although the file mentions
    // none of them.
    EXPECT_EQ(flame.coverDamageMultipliers, (PropertyBagVector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(longer.damageBag->armourDamageMultipliers, (PropertyBagVector<float>{1.0f, 1.0f}));
    EXPECT_EQ(longer.damageBag->coverAccuracyMultipliers.size(), 3u);

    const PropertyBagGroup& dirt = Group("hit_material\\dirt");
    EXPECT_STREQ(dca::GetString(RequireHitMaterialBag(dirt)->fxMaterialName), "dirt");
    const MaterialBag& plain = *RequireMaterialBag(Group("material\\plain"));
    EXPECT_EQ(plain.coverType, 0);  // "tp_open", reported
    EXPECT_EQ(plain.hitMaterial, &dirt);
    EXPECT_EQ(capture.Count("material\\plain: Invalid cover type requested: "), 1u);
    const MaterialBag& rock = *RequireMaterialBag(Group("material\\rock"));
    EXPECT_EQ(rock.coverType, 2);
    EXPECT_EQ(rock.priority, 7);
    EXPECT_EQ(rock.hitMaterial, &dirt);
}

// The same default is looked up as in the test before, but no dirt blueprint is written here. The
// load still succeeds and the pointer is null, so whoever reads a material has to allow for that.
TEST_F(CombatBags, AMaterialWithoutTheDefaultHitMaterialHasNone)
{
    Write("Material/plain.attr", "attrib 1\nmaterial_bag = { cover_type = \"tp_light\" }\n");
    ASSERT_TRUE(Load());
    EXPECT_EQ(RequireMaterialBag(Group("material\\plain"))->hitMaterial, nullptr);
}

// A family without a damage type fails the load with a listed error naming it, never a stop.
TEST_F(CombatBags, AFamilyWithoutDamageTypeFailsTheLoadNamingIt)
{
    ContentCapture capture;
    Write("weapons/Weapon_Family/empty.attr", "attrib 1\nweapon_family_bag = {}\n");
    // This name belongs to an existing blueprint of the wrong type, a weapon family. It fails in
    // the same way as the missing name above.
    Write("weapons/Weapon_Family/wrong.attr",
          "attrib 1\nweapon_family_bag = { damage_type = \"weapons\\weapon_family\\fire\" }\n");
    EXPECT_FALSE(Load());
    const std::vector<std::string>& errors = PropertyBagGroupManager::Instance()->GetLoadErrors();
    // Both families are listed, so the load went on after the first error; empty comes before
    // wrong, in the order of their names.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("the weapon family \"weapons\\weapon_family\\empty\" has no weapon "
                             "damage bag"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("weapons\\weapon_family\\wrong"), std::string::npos);
    EXPECT_EQ(capture.Count("Invalid damage_type!"), 2u);
    // The bag is still there after the failed load and can be queried, but its damage bag is null.
    EXPECT_EQ(RequireWeaponFamilyBag(Group("weapons\\weapon_family\\empty"))->damageBag, nullptr);
}

TEST(WeaponBag, DamageRate)
{
    // The times are in ticks, ten to the second, while the expected rate is damage per second. The
    // first row shows it: 10 damage every 10 ticks is 10 a second.
    struct Case
    {
        const char* what;
        float damage;
        int32_t cooldown, windUp, windDown, reloadMin, reloadMax, frequencyMin, frequencyMax;
        bool burst;
        int32_t burstMin, burstMax;
        float rateOfFire;
        float rate;
    };
    // Without bursts and reloads the rate is the damage times 10 over wind-up, cooldown and
    // wind-down, as in the second row: 10 x 10 / (5 + 10 + 5) = 5. Where a time has two bounds
    // their mean is used: a reload between 10 and 30 counts as 20, a burst between 5 and 15 as 10.
    const Case cases[] = {
        {"single shots, no reload", 10, 10, 0, 0, 0, 0, 0, 0, false, 0, 0, 0, 10.0f},
        {"wind-up and wind-down lengthen the cycle", 10, 10, 5, 5, 0, 0, 0, 0, false, 0, 0, 0,
         5.0f},
        // cycle (0 + 10) x 2 + 20 = 40, total 2 x 10
        {"a reload every two shots", 10, 10, 0, 0, 10, 30, 2, 2, false, 0, 0, 0, 5.0f},
        // length 10, cycle 10 + 10 = 20, total 1 x 0.5 x 4 x 10 = 20
        {"bursts without reload", 4, 10, 0, 0, 0, 0, 0, 0, true, 5, 15, 0.5f, 10.0f},
        // length 10, cycle 20 + (10 + 10) x 2 = 60, total 2 x 4 x 10 = 80 (rate 0: the damage)
        {"bursts and reloads", 4, 10, 0, 0, 20, 20, 2, 2, true, 10, 10, 0.0f, 80.0f / 60.0f * 10},
        {"no cycle at all", 7, 0, 0, 0, 0, 0, 0, 0, false, 0, 0, 0, 7.0f},
        {"no damage", 0, 10, 0, 0, 0, 0, 0, 0, false, 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        // A new bag for each row, so that a field set by an earlier row cannot reach a later one.
        WeaponBag bag;
        bag.damageHp = c.damage;
        bag.cooldown = c.cooldown;
        bag.windUp = c.windUp;
        bag.windDown = c.windDown;
        bag.reloadTimeMin = c.reloadMin;
        bag.reloadTimeMax = c.reloadMax;
        bag.reloadFrequencyMin = c.frequencyMin;
        bag.reloadFrequencyMax = c.frequencyMax;
        bag.hasBurst = c.burst;
        bag.burstTimeMin = c.burstMin;
        bag.burstTimeMax = c.burstMax;
        bag.rateOfFire = c.rateOfFire;
        // The last two rows are the edge cases: a cycle of length 0 gives the damage itself, 7,
        // where a division would have no result, and a weapon without damage has rate 0.
        EXPECT_FLOAT_EQ(bag.GetDamageRate(), c.rate) << c.what;
    }
    // A melee weapon's rate is its damage over its swing cycle, times 10, in that order (1 / 3 x
    // 10 rounds otherwise than 10 / 3); without a cycle, the damage.
    WeaponBag melee;
    melee.isMelee = true;
    melee.damageHp = 1.0f;
    melee.windUp = 1;
    melee.cooldown = 2;
    // The third is rounded to a float first and multiplied afterwards, the same two steps as in
    // the bag. The comparison below is exact, so the steps must not be merged into one.
    const float third = 1.0f / 3.0f;
    EXPECT_EQ(melee.GetEffectiveDamageRate(), third * 10.0f);
    melee.windUp = 0;
    melee.cooldown = 0;
    EXPECT_EQ(melee.GetEffectiveDamageRate(), 1.0f);
}

// Two simulations with the same seed run side by side. The bag draws from the first and the test
// draws from the second once for each draw it expects. One draw too many or too few would shift
// the sequences against each other and show up in the comparisons.
TEST(WeaponBag, RollReloadFrequencyDrawsOnlyBetweenDifferentBounds)
{
    SimManager sim;
    SimManager twin;
    for (SimManager* each : {&sim, &twin})
    {
        // Both get the same treatment in the same order, since the comparison rests on equal
        // sequences. The seed itself has no meaning.
        each->UnLockRandom();
        each->SetRandomSeed(77);
    }
    WeaponBag bag;
    bag.reloadFrequencyMin = 4;
    bag.reloadFrequencyMax = 4;
    EXPECT_EQ(bag.RollReloadFrequency(sim), 4);  // equal bounds: no draw, the twin stays level

    // Otherwise the minimum plus one draw below the span, the maximum itself never reached.
    bag.reloadFrequencyMax = 6;
    bool sawBoth[2] = {false, false};
    for (int i = 0; i < 50; ++i)
    {
        const int32_t rolled = bag.RollReloadFrequency(sim);
        // The span is 6 - 4 = 2, so the draw is 0 or 1 and the result 4 or 5.
        EXPECT_EQ(rolled, 4 + static_cast<int32_t>(twin.GetRandMax(2, FourLetterID("RLOD"))));
        ASSERT_GE(rolled, 4);
        ASSERT_LT(rolled, 6);
        // The two ASSERTs above keep this index at 0 or 1.
        sawBoth[rolled - 4] = true;
    }
    // Fifty rolls have to produce both values; a roll stuck at the minimum would otherwise pass
    // the range checks.
    EXPECT_TRUE(sawBoth[0] && sawBoth[1]);
}

TEST_F(CombatBags, WeaponDependenciesInTheirOrder)
{
    // The projectile has to exist as a blueprint, because the collector is handed groups and not
    // names.
    Write("EBPs/shell.attr", "attrib 1\nentity_blueprint_ext = {}\n");
    Write("weapons/Weapon/mortar.attr", R"(attrib 1
weapon_bag = {
	weapon_family = "weapons\weapon_family\fire",
	projectile_info = <projectile> { projectile = "ebps\shell" },
	on_hit_actions = { <actions\test_action> { tag = 1 } },
	special_attacks = { { name = "stomp", actions = { <actions\test_action> { tag = 9 } } } },
	area_effect = <area_effect> { on_detonate_actions = { <actions\test_action> { tag = 5 } } },
}
)");
    ASSERT_TRUE(Load());
    const WeaponBag& mortar = *RequireWeaponBag(Group("weapons\\weapon\\mortar"));
    // The recorder compares order as well as content, so moving a call inside CollectDependencies
    // makes this test fail even if the same things are handed over.
    RecordingCollector collector;
    mortar.CollectDependencies(collector);
    // The family, the three on-hit lists, the projectile, the two on-kill lists; the special
    // attacks' lists stay out. The detonation list comes last: the match's precache loads the
    // blueprints and ground marks that a shell's detonation names with the match, not at its
    // first impact.
    EXPECT_EQ(collector.groups,
              (std::vector<const PropertyBagGroup*>{&Group("weapons\\weapon_family\\fire"),
                                                    &Group("ebps\\shell")}));
    // The file fills the on-hit list and the detonation list, yet the self, charge and on-kill
    // lists are expected too: lists are handed over without regard to whether they hold something.
    EXPECT_EQ(collector.actionLists,
              (std::vector<const void*>{&mortar.onHitActions, &mortar.onHitSelfActions,
                                        &mortar.chargeAttackActions, &mortar.onKillSelfActions,
                                        &mortar.onKillTargetActions,
                                        &mortar.areaEffect.onDetonateActions}));
}

TEST_F(CombatBags, WeaponsReadTheirCycleInTicksAndBurstsOnlyWithATemplate)
{
    // The range and the reload duration are written with a maximum below the minimum on purpose: 2
    // against 5 and 1 against 3. In both cases the minimum stands and the maximum is raised to it.
    Write("weapons/Weapon/rifle.attr", R"(attrib 1
weapon_bag = {
	weapon_family = "weapons\weapon_family\fire",
	damage_hp = 12,
	range = { min = 5, max = 2 },
	cooldown = 1.5,
	fire = { wind_up = 0.2 },
	reload = { duration = { min = 3, max = 1 }, frequency = { min = 4 } },
	burst_info = <burst> { duration = { min = 0, max = 2 }, rate_of_fire = 20 },
	anim_table = { state_name = "rifle" },
}
)");
    // This weapon writes burst_info as a plain table without the template name in front, which is
    // the difference the test is about.
    Write("weapons/Weapon/plain.attr",
          "attrib 1\nweapon_bag = { burst_info = { rate_of_fire = 20 }, is_melee = true, "
          "range = { min = 3 } }\n");
    ASSERT_TRUE(Load());
    const WeaponBag& rifle = *RequireWeaponBag(Group("weapons\\weapon\\rifle"));
    EXPECT_EQ(rifle.familyBag, RequireWeaponFamilyBag(Group("weapons\\weapon_family\\fire")));
    EXPECT_EQ(rifle.rangeMin, 5.0f);
    EXPECT_EQ(rifle.rangeMax, 8.0f);  // raised to the minimum, plus the tuning's melee buffer
    // Seconds in the file become ticks: 1.5 gives 15 here and the wind-up of 0.2 gives 2.
    EXPECT_EQ(rifle.cooldown, 15);
    EXPECT_EQ(rifle.windUp, 2);
    EXPECT_EQ(rifle.reloadTimeMin, 30);
    EXPECT_EQ(rifle.reloadTimeMax, 30);
    // The file gives a minimum of 4 and no maximum, and the maximum follows it.
    EXPECT_EQ(rifle.reloadFrequencyMax, 4);
    EXPECT_TRUE(rifle.hasBurst);
    // A burst lasts at least one tick, so the written minimum of 0 is stored as 1; the maximum of
    // 2 seconds is 20 ticks.
    EXPECT_EQ(rifle.burstTimeMin, 1);
    EXPECT_EQ(rifle.burstTimeMax, 20);
    // A rate per second becomes one per tick: 20 / 10 = 2.
    EXPECT_FLOAT_EQ(rifle.rateOfFire, 2.0f);
    EXPECT_STREQ(dca::GetString(rifle.animStateName), "rifle");
    const WeaponBag& plain = *RequireWeaponBag(Group("weapons\\weapon\\plain"));
    // Without the template the burst table is not read, so the rate of fire of 20 written in it
    // has no effect.
    EXPECT_FALSE(plain.hasBurst);
    EXPECT_EQ(plain.rateOfFire, 0.0f);
    // No cooldown is written, and the default is 5 ticks, not 0.
    EXPECT_EQ(plain.cooldown, 5);
    EXPECT_EQ(plain.rangeMin, 0.0f);  // melee
    EXPECT_EQ(plain.familyBag, nullptr);
}

TEST_F(CombatBags, WeaponValidationCorrectsContentAndNamesIt)
{
    ContentCapture capture;
    // A melee weapon with a minimum range, and with two death chances that add up to more than 1.
    // Both are corrected during the load.
    Write("weapons/Weapon/blade.attr",
          "attrib 1\nweapon_bag = { weapon_family = \"weapons\\weapon_family\\fire\", is_melee = "
          "true, range = { min = 2 }, death_type = { ragdoll = 0.75, gibbing = 0.5 } }\n");
    // One weapon collects a value for many rules: a long name, four range bands, a teardown
    // without a setup, a burst, a projectile table without a template, an angle beyond the full
    // circle and a crouch delay without a crouch chance.
    Write("weapons/Weapon/gun.attr", R"(attrib 1
weapon_bag = {
	name = "a name of more than sixty-three characters, which keeps only its first sixty-three",
	weapon_family = "weapons\weapon_family\fire",
	damage_hp = 20, damage_courage = 4,
	range = { max = 40, short = 5, medium = 10, long = 20, distant = 40 },
	teardown = { duration = 2 },
	burst_info = <burst> { duration = { min = 1, max = 1 }, rate_of_fire = 5, allow_tracking = false },
	projectile_info = { projectile = "ebps\shell", projectiles_per_shot = 3 },
	tracking = { fire_cone_angle = 400, normal = { speed_horizontal = 50 } },
	anim_table = { firing_crouch_chance = 0, firing_crouch_delay = 2 },
	death_type = { ragdoll = 0.3, gibbing = 0.2 },
	behaviour = { attack_ground = true },
	moving = { disable_moving_firing = true },
}
)");
    Write("weapons/Weapon/orphan.attr", "attrib 1\nweapon_bag = { }\n");
    // Content that is corrected does not count as an error of the load, and neither does the
    // weapon without a family.
    ASSERT_TRUE(Load());
    const WeaponBag& blade = *RequireWeaponBag(Group("weapons\\weapon\\blade"));
    EXPECT_EQ(blade.rangeMin, 0.0f);
    EXPECT_EQ(blade.rangeMax, 33.0f);  // the default 30 plus the tuning's buffer, also melee
    // The chances 0.75 and 0.5 add up to 1.25, so both are divided by that sum and become 0.6 and
    // 0.4. The second is stored as the end of its share of the range from 0 to 1, 0.6 + 0.4 = 1.
    EXPECT_FLOAT_EQ(blade.ragdollChance, 0.6f);
    EXPECT_FLOAT_EQ(blade.gibThreshold, 1.0f);  // cumulative
    EXPECT_EQ(capture.Count("Weapon 'range.min' should be 0.0 for melee weapons - resetting to "
                            "0.0."),
              1u);

    const WeaponBag& gun = *RequireWeaponBag(Group("weapons\\weapon\\gun"));
    // The name is cut to 63 characters instead of being refused, and the weapon is still loaded.
    EXPECT_EQ(gun.name.size(), 63u);
    // The maximum of 40 gets the tuning's melee buffer of 3, although this is no melee weapon.
    EXPECT_EQ(gun.rangeMax, 43.0f);
    // The buffer goes to the maximum alone: the distant band keeps its 40 while the maximum is 43.
    EXPECT_EQ(gun.rangeDistances, (std::array<float, 4>{5.0f, 10.0f, 20.0f, 40.0f}));
    EXPECT_FLOAT_EQ(gun.damageHp, 20.0f / 5.0f);  // per second of burst over rate x 10
    // The courage damage is divided by the same 5 as the damage: 4 / 5 = 0.8.
    EXPECT_FLOAT_EQ(gun.damageCourage, 4.0f / 5.0f);
    // The file gives a teardown of 2 seconds, 20 ticks, and no setup. That pair is not allowed, so
    // the setup becomes the shortest time there is, one tick, and the teardown stays.
    EXPECT_EQ(gun.setupTime, 1);  // raised with a message
    EXPECT_EQ(gun.teardownTime, 20);
    EXPECT_EQ(capture.Count("A zero setup time with a non-zero teardown time is illegal."), 1u);
    EXPECT_FALSE(gun.allowTracking);
    EXPECT_EQ(gun.projectile, nullptr);  // "projectile_info" names no template
    // The number of projectiles is read from the table even though its projectile is not.
    EXPECT_EQ(gun.projectilesPerShot, 3);
    EXPECT_FLOAT_EQ(gun.fireConeHalfAngle, 180.0f);  // clamped to 360, then halved
    // A turning speed per second becomes one per tick: 50 / 10 = 5.
    EXPECT_FLOAT_EQ(gun.tracking.speedHorizontal, 5.0f);
    // The chance of crouching is 0, so the delay of 2 written beside it is not kept; it reads -1.
    EXPECT_EQ(gun.firingCrouchDelay, -1);
    // The sum 0.3 + 0.2 is below 1, so nothing is scaled: the first value stays and the second is
    // stored as 0.5, the end of its share.
    EXPECT_FLOAT_EQ(gun.ragdollChance, 0.3f);
    EXPECT_FLOAT_EQ(gun.gibThreshold, 0.5f);
    EXPECT_TRUE(gun.attackGround);
    EXPECT_TRUE(gun.disableMovingFiring);
    EXPECT_TRUE(gun.aimAtMovingTargets);
    // An effect name that the file leaves out may have a default text, as the munition does, or be
    // the invalid key, as the tracer is.
    EXPECT_EQ(gun.fx.munitionName, dca::GetKey("default"));
    EXPECT_EQ(gun.fx.tracerName, dca::Key::INVALID);

    // A weapon without a family is loaded with a null pointer and a message, whereas a family
    // without a damage type fails the load.
    EXPECT_EQ(RequireWeaponBag(Group("weapons\\weapon\\orphan"))->familyBag, nullptr);
    EXPECT_EQ(capture.Count("weapon_family is not valid in weapon weapons\\weapon\\orphan"), 1u);
}

// The query makes its checks in a fixed order: the group's type, then whether it is loaded, then
// whether it holds the bag. Each case passes the checks before its own and stops at the one named
// in its message.
TEST_F(CombatBags, AWeaponFamilyOfAnotherKindOrWithoutItsBagIsAFatalStop)
{
    Write("weapons/Weapon/rifle.attr",
          "attrib 1\nweapon_bag = { weapon_family = \"weapons\\weapon_family\\fire\" }\n");
    ASSERT_TRUE(Load());
    const PropertyBagGroup& weapon = Group("weapons\\weapon\\rifle");
    // Built by hand outside the manager and with the type number of weapon families, 10, so that
    // the type check lets it through. It is not marked as loaded.
    PropertyBagGroup unloaded("weapons\\weapon_family\\later", "", 10, 90);
    PropertyBagGroup empty("weapons\\weapon_family\\empty", "", 10, 91);
    // Marks the group as loaded although it has no bag. Without this the query would stop at the
    // check for unloaded groups and not reach the one for the missing bag.
    empty.SetLoadComplete();
    const struct
    {
        const PropertyBagGroup* group;
        const char* message;
    } cases[] = {
        {&weapon,
         "SIM -- Attempting to query bag not associated with this group type.\nGroup is of type "
         "9.  Query is for type 10.  Group name: 'weapons\\weapon\\rifle'"},
        {&unloaded, "SIM -- Attempting to query a bag on a group that hasn't been loaded yet."},
        {&empty,
         "SIM -- Required PropertyBag is missing from group: 'weapons\\weapon_family\\empty'"},
    };
    // Within this scope a fatal stop is thrown as an exception instead of ending the program, so
    // three stops can be tested one after the other.
    dbFatal::ScopedThrowingHandler fatal;
    for (const auto& c : cases)
    {
        try
        {
            RequireWeaponFamilyBag(*c.group);
            // Reached when the query returned normally, which is the failure in this test.
            ADD_FAILURE() << c.message;
        }
        catch (const dbFatal::FatalException& e)
        {
            // Searches for the expected text inside the message, so further text around it does no
            // harm.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Names count from 1 and indices from 0: hardpoint_12 gives 11. The answer is -1 when the
// beginning differs, even in case, when no number follows, or when the number is below 1 or too
// large to hold. Characters behind the digits are ignored, so hardpoint_2x gives 1.
TEST(CombatExtInfo, ParseHardpointName)
{
    const struct
    {
        const char* text;
        int32_t index;
    } cases[] = {
        {"hardpoint_1", 0},
        {"hardpoint_12", 11},
        {"hardpoint_0", -1},
        {"hardpoint_", -1},
        {"hardpoint_-3", -1},
        {"hardpoint_2x", 1},
        {"hardpoint_99999999999999999999", -1},
        {"Hardpoint_1", -1},
        {"hard", -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ParseHardpointName(c.text), c.index) << c.text;
    }
}

TEST_F(CombatBags, HardpointsKeepTheirUsableWeaponsInOrder)
{
    ContentCapture capture;
    // The two weapons have ranges of 25 and 60, so that the longest range at the end can be told
    // from the first one found.
    Write("weapons/Weapon/rifle.attr",
          "attrib 1\nweapon_bag = { weapon_family = \"weapons\\weapon_family\\fire\", "
          "range = { max = 25 } }\n");
    Write("weapons/Weapon/mortar.attr",
          "attrib 1\nweapon_bag = { weapon_family = \"weapons\\weapon_family\\fire\", "
          "range = { max = 60 } }\n");
    Write("SBPs/line.attr",
          "attrib 1\nsquad_loadout_ext = {}\nsquad_ui_ext = {}\n"
          "squad_formation_ext = {}\n");
    // The first hardpoint shows what ends a weapon table, the second what is passed over within
    // one. An entry with an empty weapon name is the end, even with the mortar behind it; a name
    // of the wrong type is a single bad entry.
    Write("EBPs/gunner.attr", R"(attrib 1
entity_blueprint_ext = {}
combat_ext = {
	hardpoints = {
		{
			weapon_table = {
				{ weapon = "weapons\weapon\rifle", heading = { 0, 0, 0 }, type = "Squad", length = 2 },
				{ weapon = "" },
				{ weapon = "weapons\weapon\mortar" },
			},
			default_position_info = { origin = { 1, 2, 3 }, muzzle_length = 0.5 },
		},
		{
			weapon_table = {
				{ weapon = "sbps\line", type = "squad" },
				{ weapon = "weapons\weapon\mortar", type = "squad", origin = { x = 4 } },
				{ weapon = "weapons\weapon\rifle", type = "accessory" },
			},
		},
	},
}
)");
    Write("EBPs/empty.attr",
          "attrib 1\nentity_blueprint_ext = {}\ncombat_ext = { hardpoints = {} }\n");
    ASSERT_TRUE(Load()) << PropertyBagGroupManager::Instance()->GetLoadErrors()[0];
    const CombatExtInfo& combat = *QueryCombatExtInfo(Group("ebps\\gunner"));
    ASSERT_EQ(combat.hardpoints.size(), 2u);
    const CombatExtInfo::HardpointInfo& first = combat.hardpoints[0];
    EXPECT_EQ(first.index, 0);
    ASSERT_EQ(first.weapons.size(), 1u);  // the second names nothing: the third is ignored
    // A heading of length 0 points nowhere, so it is replaced by the default direction along z and
    // reported.
    EXPECT_EQ(first.weapons[0].heading, (Math::Vector3f{0.0f, 0.0f, 1.0f}));
    // Weapon types are matched with their case: "Squad" is refused and falls back to the default,
    // while "squad" in the second hardpoint is accepted.
    EXPECT_EQ(first.weapons[0].type, CombatExtInfo::kTypeDefault);
    EXPECT_EQ(first.weapons[0].length, 2.0f);
    EXPECT_EQ(first.defaultOrigin, (Math::Vector3f{1.0f, 2.0f, 3.0f}));
    // No heading is written for the default position, which gives the same direction along z, this
    // time without a message.
    EXPECT_EQ(first.defaultHeading, (Math::Vector3f{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(first.muzzleLength, 0.5f);
    EXPECT_EQ(capture.Count("weapon heading is invalid"), 1u);
    EXPECT_EQ(capture.Count("weapon type for weapon weapons\\weapon\\rifle is invalid"), 1u);
    EXPECT_EQ(capture.Count("the 1 entries after it are ignored"), 1u);

    // A squad named as a weapon is dropped with a message; the entries after it stay.
    const CombatExtInfo::HardpointInfo& second = combat.hardpoints[1];
    // The index is the hardpoint's own place in the table and does not depend on how many of its
    // weapons were usable.
    EXPECT_EQ(second.index, 1);
    ASSERT_EQ(second.weapons.size(), 2u);
    EXPECT_EQ(second.weapons[0].weapon, &Group("weapons\\weapon\\mortar"));
    EXPECT_EQ(second.weapons[0].type, CombatExtInfo::kTypeSquad);
    // Positions can be written as a plain list, as in the first hardpoint, or by name. A part that
    // is not named is 0.
    EXPECT_EQ(second.weapons[0].origin, (Math::Vector3f{4.0f, 0.0f, 0.0f}));
    EXPECT_EQ(second.weapons[1].type, CombatExtInfo::kTypeAccessory);
    EXPECT_EQ(capture.Count("ebps\\gunner: weapon property bag sbps\\line is invalid"), 1u);
    // The longest range over the hardpoints is the mortar's 60 plus the buffer of 3; the rifle
    // reaches 28.
    EXPECT_EQ(combat.GetMaxWeaponRange(), 63.0f);  // with the tuning's melee buffer

    EXPECT_TRUE(QueryCombatExtInfo(Group("ebps\\empty"))->hardpoints.empty());
    // Without a hardpoint there is no weapon to ask, and the range is 0.
    EXPECT_EQ(QueryCombatExtInfo(Group("ebps\\empty"))->GetMaxWeaponRange(), 0.0f);
}

TEST_F(CombatBags, HealthDeathUnconsciousnessAndResurrectionTimes)
{
    ContentCapture capture;
    Write("EBPs/plain.attr",
          "attrib 1\nentity_blueprint_ext = {}\nhealth_ext = { death_ragdoll = true }\n");
    // The values are chosen to need correction. A time of 3e38 seconds is far beyond a 32-bit
    // count of ticks, -1 stands for no death time, the wreck names no blueprint, and the smallest
    // depreciation time is above the largest.
    Write("EBPs/sleeper.attr", R"(attrib 1
entity_blueprint_ext = {}
health_ext = {
	hitpoints = 120,
	regeneration = 2,
	death_seconds = -1,
	death_ragdoll = true,
	wreck_entity = "ebps\nothing",
	wargear_drop_type = "no_such_drop",
	unconscious_on_death = { enabled = true, time_until_death = 3e38 },
	resurrection = { min_depreciation_time = 50, max_depreciation_time = 20 },
}
)");
    Write("EBPs/guard.attr", R"(attrib 1
entity_blueprint_ext = {}
health_ext = {
	is_invincible_team_weapon = true,
	unconscious_on_death = { enabled = true, time_until_death = 2.55 },
}
)");
    ASSERT_TRUE(Load());
    const HealthExtInfo& plain = *QueryHealthExtInfo(Group("ebps\\plain"));
    EXPECT_EQ(plain.hitpoints, 50.0f);
    EXPECT_TRUE(plain.deathRagdoll);  // no unconsciousness: kept
    EXPECT_FALSE(plain.unconsciousEnabled);
    // Times are stored in ticks here as well, so the default of 10 is one second.
    EXPECT_EQ(plain.deathTime, 10);
    EXPECT_EQ(plain.maxDepreciationTime, 1000);
    EXPECT_EQ(plain.minDepreciationTime, 100);
    EXPECT_EQ(plain.perLevelDepreciationTime, 50);

    const HealthExtInfo& sleeper = *QueryHealthExtInfo(Group("ebps\\sleeper"));
    EXPECT_EQ(sleeper.hitpoints, 120.0f);
    // A regeneration of 2 a second is stored as 0.2 a tick.
    EXPECT_FLOAT_EQ(sleeper.regeneration, 0.2f);
    EXPECT_EQ(sleeper.deathTime, HealthExtInfo::kNoDeathTime);
    EXPECT_TRUE(sleeper.unconsciousEnabled);
    EXPECT_FALSE(sleeper.deathRagdoll);            // unconsciousness wins
    EXPECT_EQ(sleeper.timeUntilDeath, INT32_MAX);  // saturated
    EXPECT_EQ(sleeper.maxDepreciationTime, 200);
    // The minimum of 50 seconds would be 500 ticks, above the maximum of 200, so the minimum comes
    // down to the maximum and not the other way round.
    EXPECT_EQ(sleeper.minDepreciationTime, 200);
    EXPECT_EQ(capture.Count("min_depreciation_time > max_depreciation_time"), 1u);
    EXPECT_EQ(capture.Count("The wreck entity ebps\\nothing, defined for ebps\\sleeper, is not a "
                            "valid blueprint."),
              1u);
    EXPECT_EQ(capture.Count("Bad unit_wargear_drop_type enum no_such_drop while reading "
                            "health_ext"),
              1u);
    EXPECT_EQ(sleeper.wargearDropType, -1);  // the family has no "none"

    // A team weapon cannot fall unconscious.
    const HealthExtInfo& guard = *QueryHealthExtInfo(Group("ebps\\guard"));
    // Both settings are written, and the one for team weapons wins over unconsciousness, with a
    // message.
    EXPECT_FALSE(guard.unconsciousEnabled);
    // The time is read even though unconsciousness is switched off: 2.55 seconds are 25.5 ticks,
    // cut to 25.
    EXPECT_EQ(guard.timeUntilDeath, 25);
    EXPECT_EQ(capture.Count("Cannot be both an invicible squad weapon"), 1u);
}

// Unknown action templates are reported and skipped; a failed post-load check drops its action.
TEST_F(CombatBags, HealthActionListsAndResourceAmounts)
{
    // Ends the test at once when the test action has no creator, since the lists below would then
    // be empty and the messages different.
    ASSERT_TRUE(kTestActionRegistered);
    ContentCapture capture;
    Write("EBPs/plain.attr", "attrib 1\nentity_blueprint_ext = {}\nhealth_ext = {}\n");
    Write("EBPs/pilot.attr", "attrib 1\nentity_blueprint_ext = {}\ncontrol_override_ext = {}\n");
    // The unknown template stands between two good actions, which shows that reading goes on
    // behind it. The unconscious list holds a single action that fails its check after the load,
    // so it ends up empty.
    Write("EBPs/dier.attr", R"(attrib 1
entity_blueprint_ext = {}
health_ext = {
	death_actions = { <actions\test_action> { tag = 1 }, <actions\no_such_action> {}, <actions\test_action> { tag = 2 } },
	unconscious_on_death = { actions = { <actions\test_action> { tag = 3, valid = false } } },
	grant_resource_on_death = { power = 5 },
	grant_resource_to_attacker_on_death = false,
	resurrection = { min_resurrect_cost = { requisition = 70, grakka = 1 } },
}
)");
    ASSERT_TRUE(Load());
    const HealthExtInfo& plain = *QueryHealthExtInfo(Group("ebps\\plain"));
    EXPECT_TRUE(plain.deathActions.empty());
    EXPECT_EQ(plain.resourcesGrantedOnDeath, ResourceAmount{});
    EXPECT_TRUE(plain.grantToOwner);
    EXPECT_TRUE(plain.grantToAttacker);
    // The four numbers are requisition, power, popcap and grakka in this order. The default costs
    // are in requisition alone.
    EXPECT_EQ(plain.maxResurrectCost, (ResourceAmount{500.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(plain.minResurrectCost, (ResourceAmount{100.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(plain.perLevelResurrectCost, (ResourceAmount{50.0f, 0.0f, 0.0f, 0.0f}));

    const HealthExtInfo& dier = *QueryHealthExtInfo(Group("ebps\\dier"));
    // The two good actions keep their order and the unknown one leaves no gap or null entry
    // between them.
    EXPECT_EQ(Tags(dier.deathActions), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(capture.Count("Action 'actions\\no_such_action' - unable to find in action info "
                            "manager!"),
              1u);
    EXPECT_TRUE(dier.unconsciousActions.empty());  // its only action failed its check
    EXPECT_EQ(dier.resourcesGrantedOnDeath, (ResourceAmount{0.0f, 5.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(dier.grantToAttacker);
    // The table names requisition and grakka; the two resources in between, which it does not
    // name, are 0.
    EXPECT_EQ(dier.minResurrectCost, (ResourceAmount{70.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(dier.maxResurrectCost, plain.maxResurrectCost);
    RecordingCollector collector;
    dier.CollectDependencies(collector);
    // The unconscious list is empty and is handed over all the same.
    EXPECT_EQ(collector.actionLists,
              (std::vector<const void*>{&dier.deathActions, &dier.unconsciousActions}));

    // The control-override bag carries no data: its presence is the information.
    EXPECT_NE(QueryControlOverrideExtInfo(Group("ebps\\pilot")), nullptr);
    // A blueprint without the table gives null, so callers test the pointer and have no field to
    // read.
    EXPECT_EQ(QueryControlOverrideExtInfo(Group("ebps\\plain")), nullptr);
}

TEST_F(CombatBags, EngineerMenusRadiusAndRangeIndicator)
{
    ContentCapture capture;
    Write("ui/area_outlines/shapes/circle/ring.attr", "attrib 1\narea_outline_circle_bag = {}\n");
    // The three menu entries are an empty name, a name outside the family and a good one in
    // capitals. The build radius of 0 is a special value as well.
    Write("EBPs/builder.attr", R"(attrib 1
entity_blueprint_ext = {}
engineer_ext = {
	construction_menus = {
		{ construction_type = "" },
		{ construction_type = "advanced", priority = 2 },
		{ construction_type = "CORE" },
	},
	structures = { "ebps\plain" },
	max_build_radius = 0,
	user_interface = { max_range_indicator = "ui\area_outlines\shapes\circle\ring" },
}
)");
    Write("EBPs/other.attr", R"(attrib 1
entity_blueprint_ext = {}
engineer_ext = {
	max_build_radius = 4,
	user_interface = { max_range_indicator = "ebps\plain" },
}
)");
    Write("EBPs/plain.attr", "attrib 1\nentity_blueprint_ext = {}\n");
    ASSERT_TRUE(Load());
    const EngineerExtInfo& builder = *QueryEngineerExtInfo(Group("ebps\\builder"));
    ASSERT_EQ(builder.constructionMenus.size(), 2u);  // the empty type adds none
    // An unknown menu name keeps its entry and its priority but has the type -1, and it is
    // reported.
    EXPECT_EQ(builder.constructionMenus[0].menuType, -1);
    EXPECT_EQ(builder.constructionMenus[0].priority, 2);
    // The type is written as CORE and is found without regard to case.
    EXPECT_EQ(builder.constructionMenus[1].menuType, 0);
    // The search compares stored types, so it finds the -1 of the unknown menu. A caller that uses
    // -1 for no menu therefore gets true for this blueprint.
    EXPECT_TRUE(builder.HasConstructionMenu(-1));
    EXPECT_FALSE(builder.HasConstructionMenu(1));
    EXPECT_EQ(capture.Count("advanced is not in the construction menu family"), 1u);
    EXPECT_EQ(builder.structures, (std::vector<const PropertyBagGroup*>{&Group("ebps\\plain")}));
    EXPECT_EQ(builder.maxBuildRadius, 0.0f);  // no limit
    // The squared radius is the largest float when there is no limit. Comparing a squared distance
    // with it then needs no special case for a radius of 0.
    EXPECT_EQ(builder.maxBuildRadiusSquared, std::numeric_limits<float>::max());
    EXPECT_EQ(builder.maxRangeIndicator, &Group("ui\\area_outlines\\shapes\\circle\\ring"));

    // An indicator of another type: a content error and none, never a stop.
    const EngineerExtInfo& other = *QueryEngineerExtInfo(Group("ebps\\other"));
    EXPECT_EQ(other.maxRangeIndicator, nullptr);
    EXPECT_EQ(capture.Count("ebps\\other: Invalid user_interface\\max_range_indicator"), 1u);
    // The square is stored beside the radius: 4 x 4 = 16. The bad indicator in the same table does
    // not disturb it.
    EXPECT_EQ(other.maxBuildRadiusSquared, 16.0f);
}

TEST_F(CombatBags, MovingPassTypesTurnPlanAndJumpInfo)
{
    ContentCapture capture;
    Write("passability/land.attr", "attrib 1\npassability_bag = { land = true }\n");
    Write("passability/jumper.attr", "attrib 1\npassability_bag = { jumper = true }\n");
    Write("Turn_Plan/tight.attr", "attrib 1\nturn_plan_bag = {}\n");
    // The jump pass type is written in two places: a good name in the jumping table and an unknown
    // one inside jump_info. The two are stored in separate fields and must not be mixed up.
    Write("EBPs/runner.attr", R"(attrib 1
entity_blueprint_ext = {}
moving_ext = {
	speed_max = 400,
	acceleration = 2,
	rotation_rate = 180,
	turn_plan = "turn_plan\tight",
	pass_type = "passability\land",
	jumping = {
		enable = true,
		jump_info = { jump_height = 10, jump_min_height = 12, max_forward_speed = 20,
		              anticipation_time = 0.5, jump_pass_type = "passability\nowhere" },
		jump_pass_type = "passability\jumper",
	},
}
)");
    Write("EBPs/still.attr",
          "attrib 1\nentity_blueprint_ext = {}\nmoving_ext = { pass_type = \"passability\\lava\" "
          "}\n");
    ASSERT_TRUE(Load());
    const MovingExtInfo& runner = *QueryMovingExtInfo(Group("ebps\\runner"));
    // The written 400 is above the limit and is cut to 300.
    EXPECT_EQ(runner.speedMax, 300.0f);
    EXPECT_EQ(runner.acceleration, 2.0f);
    // A missing deceleration is marked as not set, which keeps it apart from a number that was
    // written.
    EXPECT_EQ(runner.deceleration, MovingExtInfo::kNotSet);
    // Rotation is written in degrees and stored in radians: 180 becomes pi.
    EXPECT_FLOAT_EQ(runner.rotationRate, 3.14159265f);
    EXPECT_EQ(runner.turnPlan, &Group("turn_plan\\tight"));
    // Pass types are stored as signed group ids, not as pointers, since -1 has to stand for none.
    EXPECT_EQ(runner.passType, static_cast<int32_t>(Group("passability\\land").GetID()));
    EXPECT_EQ(runner.jumpPassType, static_cast<int32_t>(Group("passability\\jumper").GetID()));
    EXPECT_TRUE(runner.jumpingEnabled);
    EXPECT_EQ(runner.jumpInfo.jumpHeight, 10.0f);
    EXPECT_EQ(runner.jumpInfo.jumpMinHeight, 10.0f);  // at most the height
    // Speeds and times of the jump are converted to ticks too: 20 a second gives 2, and half a
    // second of anticipation gives 5.
    EXPECT_FLOAT_EQ(runner.jumpInfo.maxForwardSpeed, 2.0f);
    EXPECT_EQ(runner.jumpInfo.anticipationTime, 5);
    EXPECT_EQ(runner.jumpInfo.breakdownTime, 10);  // one second when not given
    // The unknown name inside jump_info gives -1 here, while the jump pass type of the extension,
    // checked above, is the good one.
    EXPECT_EQ(runner.jumpInfo.jumpPassTypeID, -1);
    EXPECT_EQ(capture.Count("ERROR [2] ebps\\runner: Invalid pass type 'passability\\nowhere' for "
                            "jump_info"),
              1u);

    // Unknown and missing pass types are -1 with a warning; an empty turn plan warns too.
    const MovingExtInfo& still = *QueryMovingExtInfo(Group("ebps\\still"));
    EXPECT_EQ(still.passType, -1);
    EXPECT_EQ(still.jumpPassType, -1);
    EXPECT_EQ(still.turnPlan, nullptr);
    EXPECT_EQ(still.speedMax, 0.0f);
    EXPECT_EQ(capture.Count("ebps\\still: WARNING: Invalid pass_type \"passability\\lava\"!"), 1u);
    // The warning with the empty name is for the jump pass type, which this file does not give at
    // all; the one with a name is for the moving pass type.
    EXPECT_EQ(capture.Count("ebps\\still: WARNING: Invalid pass_type \"\"!"), 1u);
    EXPECT_EQ(capture.Count("ebps\\still: Invalid turn plan name '!"), 1u);
}

TEST_F(CombatBags, ShotBlockingNeedsImpassSpatialBucketAndFitsTheSimBox)
{
    ContentCapture capture;
    // Five blueprints share these line-of-sight settings word for word, so differences in the
    // result come from their other extensions.
    const std::string blocking =
        "line_of_sight_ext = { is_shot_blocking = true, use_blocking_box = true, "
        "blocking_box = { x = 5, y = 9, z = 5 } }\n";
    Write("EBPs/wall.attr",
          "attrib 1\nentity_blueprint_ext = { sim_box = { x = 3, z = 8 } }\n"
          "impass_ext = { land = true }\n" +
              blocking);
    Write("EBPs/ghost.attr", "attrib 1\nentity_blueprint_ext = {}\n" + blocking);
    Write("EBPs/fence.attr",
          "attrib 1\nentity_blueprint_ext = {}\nimpass_ext = { land = false }\n" + blocking);
    // This one meets the conditions of the wall and is object cover besides, which alone is enough
    // to switch the blocking off.
    Write("EBPs/cover.attr",
          "attrib 1\nentity_blueprint_ext = {}\nimpass_ext = { land = true }\n"
          "obj_cover_ext = { is_obj_cover = true }\n" +
              blocking);
    Write("EBPs/loose.attr",
          "attrib 1\nentity_blueprint_ext = { spatial_bucket = false }\n"
          "impass_ext = { land = true }\n" +
              blocking);
    ASSERT_TRUE(Load());
    const LineOfSightExtInfo& wall = *QueryLineOfSightExtInfo(Group("ebps\\wall"));
    EXPECT_TRUE(wall.isShotBlocking);
    // The blocking box may not be larger than the sim box in x and z: x comes down from 5 to 3,
    // and z keeps its 5 because the sim box has 8. The height keeps its 9; the sim box gives none
    // here.
    EXPECT_EQ(wall.blockingBox, (std::array<float, 3>{3.0f, 9.0f, 5.0f}));
    EXPECT_EQ(capture.Count("ebps\\wall: This object has shot blocking scale bigger"), 1u);
    // Each of these blueprints misses one condition and is paired with the part of the message
    // that names it.
    const struct
    {
        const char* name;
        const char* message;
    } off[] = {
        {"ebps\\ghost", "does not have an impass_ext"},
        {"ebps\\fence", "does not block land units"},
        {"ebps\\cover", "is also object cover"},
        {"ebps\\loose", "is not set to be in spatial bucket"},
    };
    for (const auto& c : off)
    {
        // Failing a condition clears the flag but leaves the extension in place, so the query
        // still gives a bag.
        EXPECT_FALSE(QueryLineOfSightExtInfo(Group(c.name))->isShotBlocking) << c.name;
        // The beginning of the message is common to the four cases and is counted per blueprint;
        // the reason is counted separately below.
        EXPECT_EQ(capture.Count(std::string(c.name) + ": This object is shot blocking"), 1u)
            << c.name;
        EXPECT_EQ(capture.Count(c.message), 1u) << c.name;
    }
}

TEST_F(CombatBags, StructureWalkableSurfaceAndCoverBox)
{
    ContentCapture capture;
    // The bridge carries two extensions in one file: a footprint beyond its limit in the first and
    // an unknown cover type in the second.
    Write("EBPs/bridge.attr", R"(attrib 1
entity_blueprint_ext = {}
structure_ext = { extra_build_test_footprint = 20, snap_to_terrain = false }
walkable_surface_ext = { cover_type = "tp_marsh", impassable_edges = false }
)");
    Write("EBPs/deck.attr",
          "attrib 1\nentity_blueprint_ext = {}\nwalkable_surface_ext = { cover_type = \"TP_HEAVY\" "
          "}\n");
    ASSERT_TRUE(Load());
    const StructureExtInfo& structure = *QueryStructureExtInfo(Group("ebps\\bridge"));
    // The written 20 is above the limit and is cut to 10.
    EXPECT_EQ(structure.extraBuildTestFootprint, 10.0f);
    EXPECT_FALSE(structure.snapToTerrain);
    EXPECT_TRUE(structure.requireAllCellsClear);
    const WalkableSurfaceExtInfo& bridge = *QueryWalkableSurfaceExtInfo(Group("ebps\\bridge"));
    // The marsh is no cover type in the family, so the surface gets type 0 and a warning. The deck
    // below names a known type in capitals and gets its index, 2.
    EXPECT_EQ(bridge.coverType, 0);
    EXPECT_FALSE(bridge.impassableEdges);
    EXPECT_EQ(capture.Count("WARNING: Invalid cover_type in walkable_surface_ext (tp_marsh)"), 1u);
    EXPECT_EQ(QueryWalkableSurfaceExtInfo(Group("ebps\\deck"))->coverType, 2);

    AttributeTree tree;
    AttrReadError error;
    // ReadCoverBox works on an attribute table alone, so a parsed piece of text is enough and no
    // blueprint is loaded.
    ASSERT_TRUE(AttrText::Parse(
        "attrib 1\nobj = { coverbox = { offset = { x = 2000 }, scale = { z = 3 } } }\nnone = {}\n",
        tree, error));
    AttributesInterface attributes(tree, "test");
    // Both arrays start at -1, which none of the reads below gives, so a value that was not
    // written can be recognised.
    float scale[2] = {-1.0f, -1.0f};
    float offset[2] = {-1.0f, -1.0f};
    // ReadCoverBox looks for the box inside the table that is entered at the time, so each call is
    // placed between entering and leaving its own table.
    attributes.EnterTable("none");
    EXPECT_FALSE(ReadCoverBox(attributes, scale, offset));
    EXPECT_EQ(scale[0], -1.0f);  // untouched
    attributes.LeaveTable();
    attributes.EnterTable("obj");
    EXPECT_TRUE(ReadCoverBox(attributes, scale, offset));
    // Index 0 is x and index 1 is z. The offset of 2000 is limited to 1000.
    EXPECT_EQ(offset[0], 1000.0f);
    EXPECT_EQ(offset[1], 0.0f);
    // The parts that the box leaves out are filled in: a missing offset becomes 0, as above, but a
    // missing scale becomes 0.01 and not 0.
    EXPECT_EQ(scale[0], 0.01f);
    EXPECT_EQ(scale[1], 3.0f);
}

TEST_F(CombatBags, MeleeSquadJumpAndSquadCombatBehaviour)
{
    Write("squad_plan/charge.attr", "attrib 1\nsquad_plan_bag = {}\n");
    Write("EBPs/plain.attr", "attrib 1\nentity_blueprint_ext = {}\nmelee_ext = {}\n");
    // The brute gives a skill below the lowest, a base size in capitals and lists with one action
    // that fails its check; the plain blueprint has an empty table for the defaults.
    Write("EBPs/brute.attr", R"(attrib 1
entity_blueprint_ext = {}
melee_ext = {
	weapon_skill = 0,
	charge = { range = 20, cooldown = 2.5, on_charge_actions = { <actions\test_action> { tag = 1 } },
	           on_completion_target_actions = { <actions\test_action> { tag = 2, valid = false }, <actions\test_action> { tag = 3 } } },
	leap = { can_leap = true, jump_info = { jump_height = 5 }, on_start_actions = { <actions\test_action> { tag = 4 } } },
	melee_base_size = "LARGE",
}
)");
    Write("EBPs/huge.attr",
          "attrib 1\nentity_blueprint_ext = {}\nmelee_ext = { melee_base_size = \"huge\" }\n");
    // The three tables that the squads of these tests have in common. Their contents do not matter
    // here.
    const std::string squadBags =
        "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n";
    Write("SBPs/raiders.attr", "attrib 1\n" + squadBags + R"(squad_combat_behaviour_ext = {
	weapon_stance = "MELEE",
	accuracy_windup = { initial = 0.5, windup = 2 },
	suppression = { courage_regen_rate = 5, suppressed_activate_actions = { <actions\test_action> { tag = 5 } } },
	melee_leash_distance = 900,
	plans = { melee_plan = "squad_plan\charge", ranged_attack_plan = "squad_plan\none" },
}
squad_jump_ext = {
	jump_info = { jump_distance_max = 40 },
	ui_reticule = { radius = 40, texture1 = "ui/jump_ring" },
	energy_cost = 10,
	requirements = { <requirements\required_leveling> { level_threshold = 2 }, <requirements\required_none> {}, <requirements\required_leveling> {} },
}
)");
    Write("SBPs/line.attr", "attrib 1\n" + squadBags +
                                "squad_combat_behaviour_ext = { weapon_stance = \"ranged\" }\n"
                                "squad_jump_ext = {}\n");
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const MeleeExtInfo& plain = *QueryMeleeExtInfo(Group("ebps\\plain"));
    EXPECT_EQ(plain.weaponSkill, 1);
    EXPECT_EQ(plain.inCombatRangedDamageModifier, 1.0f);
    // The base size is a name in the file and a length in the bag, with the name kept as a key
    // beside it: small is 1.35 and large is 3.03.
    EXPECT_EQ(plain.meleeBaseSize, 1.35f);
    EXPECT_STREQ(dca::GetString(plain.meleeBaseSizeKey), "small");
    EXPECT_FALSE(plain.canLeap);
    const MeleeExtInfo& brute = *QueryMeleeExtInfo(Group("ebps\\brute"));
    EXPECT_EQ(brute.weaponSkill, 1);  // clamped
    EXPECT_EQ(brute.chargeRange, 20.0f);
    // The charge cooldown of 2.5 seconds is 25 ticks.
    EXPECT_EQ(brute.chargeCooldown, 25);
    EXPECT_EQ(brute.meleeBaseSize, 3.03f);
    EXPECT_TRUE(brute.canLeap);
    EXPECT_EQ(brute.leapJumpInfo.jumpHeight, 5.0f);
    EXPECT_EQ(brute.leapJumpInfo.jumpPassTypeID, -1);
    EXPECT_EQ(Tags(brute.chargeOnChargeActions), (std::vector<int32_t>{1}));
    // The first action fails its check and goes, and the one behind it moves up.
    EXPECT_EQ(Tags(brute.chargeOnCompletionTargetActions), (std::vector<int32_t>{3}));
    EXPECT_EQ(Tags(brute.leapOnStartActions), (std::vector<int32_t>{4}));
    RecordingCollector collector;
    brute.CollectDependencies(collector);
    // The order is the three charge lists and then the three leap lists, each as start, completion
    // and targets of the completion. Empty lists are included.
    EXPECT_EQ(collector.actionLists,
              (std::vector<const void*>{
                  &brute.chargeOnChargeActions, &brute.chargeOnCompletionActions,
                  &brute.chargeOnCompletionTargetActions, &brute.leapOnStartActions,
                  &brute.leapOnCompletionActions, &brute.leapOnCompletionTargetActions}));
    // An unknown size name falls back to the length of the small one.
    EXPECT_EQ(QueryMeleeExtInfo(Group("ebps\\huge"))->meleeBaseSize, 1.35f);

    const SquadCombatBehaviourExtInfo& raiders =
        *QuerySquadCombatBehaviourExtInfo(Group("sbps\\raiders"));
    // The stance is written in capitals and is recognised: melee is 1, and the ranged stance of
    // the other squad is 0.
    EXPECT_EQ(raiders.weaponStance, 1);
    EXPECT_EQ(raiders.accuracyWindupInitial, 0.5f);
    EXPECT_EQ(raiders.accuracyWindup, 20);
    // Courage regeneration is per second in the file and per tick in the bag: 5 becomes 0.5.
    EXPECT_FLOAT_EQ(raiders.courageRegenRate, 0.5f);
    // The leash of 900 is cut to the limit of 500.
    EXPECT_EQ(raiders.meleeLeashDistance, 500.0f);
    EXPECT_EQ(raiders.meleePlan, &Group("squad_plan\\charge"));
    EXPECT_EQ(raiders.rangedAttackPlan, nullptr);
    EXPECT_EQ(capture.Count("squad_plan\\none"), 0u);  // no message for a missing plan
    EXPECT_EQ(Tags(raiders.suppressedActivateActions), (std::vector<int32_t>{5}));
    const SquadCombatBehaviourExtInfo& line =
        *QuerySquadCombatBehaviourExtInfo(Group("sbps\\line"));
    EXPECT_EQ(line.weaponStance, 0);
    EXPECT_TRUE(line.canRetreat);
    EXPECT_EQ(line.startingCourage, 100.0f);
    EXPECT_FLOAT_EQ(line.courageRegenRate, 1.0f);
    EXPECT_EQ(line.meleeIdleLeashDistance, 500.0f);

    // Every squad of the kind shares one weapon modifier that stops firing on the move.
    const Modifier* disable = raiders.disableMovingFiringModifier;
    ASSERT_NE(disable, nullptr);
    EXPECT_EQ(line.disableMovingFiringModifier, disable);
    // Two squads asked for a modifier and the manager holds one, so the second squad was given the
    // existing object. The squads hold pointers to it, and the manager has to outlive their use.
    EXPECT_EQ(ModifierManager::Instance()->GetModifierCount(), 1u);
    EXPECT_EQ(disable->GetName(), "disable_moving_firing_modifier");
    EXPECT_EQ(disable->GetKindIndex(), 28u);
    EXPECT_EQ(disable->GetApplicationType(), Modifier::AT_Weapon);
    EXPECT_EQ(disable->GetUsageType(), Modifier::UT_Enable);
    EXPECT_EQ(disable->GetTargetTypeName(), "hardpoint_01");
    EXPECT_TRUE(disable->IsExclusive());
    EXPECT_EQ(disable->GetValue(), 1.0f);

    const SquadJumpExtInfo& jump = *QuerySquadJumpExtInfo(Group("sbps\\raiders"));
    EXPECT_EQ(jump.jumpInfo.jumpDistanceMax, 40.0f);
    EXPECT_EQ(jump.jumpDelayMax, 3);
    EXPECT_EQ(jump.energyCost, 10.0f);
    EXPECT_EQ(jump.energyPerDistance, 1.0f);
    EXPECT_EQ(jump.requirements.size(), 2u);
    EXPECT_EQ(jump.uiReticule.radius, 40.0f);
    EXPECT_EQ(jump.uiReticule.textures[RangeReticuleDisplay::kTexture1], "ui/jump_ring");
    EXPECT_TRUE(QuerySquadJumpExtInfo(Group("sbps\\line"))->requirements.empty());
    // The warning comes from the other squad alone, whose jump table is empty; its list is empty
    // as well, so it asks for nothing.
    EXPECT_EQ(capture.Count("Warning - Trying to load missing requirements requirements"), 1u);
}

// Without a modifier manager the squad bag cannot make its modifier: a load error, no stop.
TEST_F(CombatBags, SquadCombatBehaviourWithoutModifierManagerFailsTheLoad)
{
    // Takes away the manager that SetUp created, before the load needs it.
    ModifierManager::Destroy();
    Write("SBPs/line.attr",
          "attrib 1\nsquad_loadout_ext = {}\nsquad_ui_ext = {}\n"
          "squad_formation_ext = {}\nsquad_combat_behaviour_ext = {}\n");
    // Unlike faulty content, which is corrected with a message, a missing manager makes the load
    // fail.
    EXPECT_FALSE(Load());
    const std::vector<std::string>& errors = PropertyBagGroupManager::Instance()->GetLoadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("sbps\\line: squad_combat_behaviour_ext needs the modifier manager"),
              std::string::npos)
        << errors[0];
    // The bag was created before the error and can be queried, but its modifier is null.
    EXPECT_EQ(QuerySquadCombatBehaviourExtInfo(Group("sbps\\line"))->disableMovingFiringModifier,
              nullptr);
}

// The rows fit the formula 2 ln((1 - r) / r), where r is the half value over the maximum: 25 of
// 100 gives r = 0.25 and 2 ln 3. At r = 1 and above the logarithm has no finite value, so the
// factor is 0 and the guard is reported. A 0 in either input also gives 0, but without the report.
TEST(CombatInfo, MitigationCurveFactorIsBitExactAndGuarded)
{
    struct Case
    {
        int32_t maximum, half;
        uint32_t bits;  // of the factor
        bool guarded;
    };
    const Case cases[] = {
        {100, 50, 0x00000000u, false},  // r = 0.5: ln 1
        {100, 25, 0x400C9F54u, false},  // 2 ln 3
        {100, 75, 0xC00C9F54u, false},  // 2 ln (1/3)
        {50, 50, 0x00000000u, true},    // r = 1: no curve
        {50, 100, 0x00000000u, true},  {0, 25, 0x00000000u, false}, {100, 0, 0x00000000u, false},
    };
    for (const Case& c : cases)
    {
        // Starts as false for each row, so a report from the row before cannot be mistaken for one
        // of this row.
        bool guarded = false;
        const float factor =
            ModTuning::CombatInfo::ComputeMitigationCurveFactor(c.maximum, c.half, guarded);
        uint32_t bits = 0;
        // Copying the bytes is the defined way to look at the bits of a float. Comparing bits
        // instead of values also tells a difference in the last place and the sign of a zero.
        std::memcpy(&bits, &factor, sizeof(bits));
        EXPECT_EQ(bits, c.bits) << c.maximum << "/" << c.half << " gives " << factor;
        EXPECT_EQ(guarded, c.guarded) << c.maximum << "/" << c.half;
    }
}

// The same bits at every optimisation level: the release build checks this table too
// (bench_fightingdata).
TEST(FightingBits, MitigationFactorsAndDamageRatesKeepTheirBits)
{
    std::string report;
    // Collects the lines of the differing values into one text, so a single failure shows them
    // together and an empty text means that none differs.
    for (const std::string& line : fightingbits::Mismatches())
    {
        report += line + "\n";
    }
    EXPECT_TRUE(report.empty()) << report;
}

TEST_F(CombatBags, CombatAndAchievementTuning)
{
    // The extra family gives each kill an index, 0 for ek_fall and 1 for ek_burn, and the chances
    // below are stored in that order.
    Write("attributes.attr",
          std::string(kFamilies) + "extremekill_ids = { \"ek_fall\", \"ek_burn\" }\n");
    std::string tuning = "attrib 1\n";
    for (const char* key : kTuningKeys)
    {
        // The two keys that are filled further down are left out of the empty tables.
        if (std::string(key) != "combat" && std::string(key) != "achievements")
        {
            tuning += std::string(key) + " = {}\n";
        }
    }
    // The fire family is listed twice and an entry with an empty family name stands between, which
    // tests both the replacement and the sorting of the priorities.
    tuning += R"(combat = {
	weapon_cooldown_randomization_min = 200,
	weapon_cooldown_randomization_max = 120,
	short_squad_ai_move_limit = 4,
	armour_damage_mitigation = { maximum_effective_defence = 50, half_mitigation_defence = 100 },
	global_weapon_extreme_kills = { ek_burn = 1.5 },
	targetting_priority = { family_type_vs_armour_type = {
		{ weapon_family = "weapons\weapon_family\fire", armour_type_priorities = { infantry = 3 } },
		{ weapon_family = "", armour_type_priorities = { vehicle = 1 } },
		{ weapon_family = "weapons\weapon_family\fire", armour_type_priorities = { vehicle = 2 } },
	} },
}
achievements = {
	mavrel_squads = { "sbps\line", "sbps\nothing" },
	vaumir_upgrades = { "sbps\line", "sbps\other" },
}
)";
    Write("Tuning/tuning.attr", tuning);
    const std::string squadBags =
        "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n";
    Write("SBPs/line.attr", "attrib 1\n" + squadBags);
    Write("SBPs/other.attr", "attrib 1\n" + squadBags);
    Write("SBPs/third.attr", "attrib 1\n" + squadBags);
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const ModTuning::CombatInfo& combat = *GetCombatInfo();
    // With a minimum of 200 above the maximum of 120, the minimum is lowered to the maximum.
    EXPECT_EQ(combat.weaponCooldownRandomizationMin, 120.0f);
    EXPECT_EQ(combat.weaponCooldownRandomizationMax, 120.0f);
    EXPECT_EQ(capture.Count("weapon_cooldown_randomization_min 200 is above the maximum 120"), 1u);
    // Here r is 100 / 50 = 2, beyond the range of the curve, so the factor is the guarded 0.
    EXPECT_EQ(combat.mitigationCurveFactor, 0.0f);
    EXPECT_EQ(
        capture.Count("half_mitigation_defence 100 is not below maximum_effective_defence 50"), 1u);
    // Stored as a square, 4 x 4, for comparison with squared distances.
    EXPECT_EQ(combat.shortSquadAIMoveLimitSquared, 16.0f);
    EXPECT_EQ(combat.targetScanMinDistance, 32.0f);
    EXPECT_EQ(combat.timeBetweenWeaponScans, 5);
    // The chance of 1.5 is limited to 1, and the kill that the table does not name has chance 0.
    EXPECT_EQ(combat.extremeKillChances, (std::vector<float>{0.0f, 1.0f}));
    // Keyed by family id (none first); a family listed twice keeps the later entry.
    ASSERT_EQ(combat.targetingPriorities.size(), 2u);
    // The entry with the empty family name has the id -1 and therefore sorts before the others.
    EXPECT_EQ(combat.targetingPriorities[0].familyID, -1);
    const PropertyBagGroup& fire = Group("weapons\\weapon_family\\fire");
    // The later entry replaces the earlier one as a whole. The infantry priority of 3 from the
    // first is gone and reads 0; the two are not merged.
    EXPECT_EQ(*combat.FindTargetingPriorities(&fire), (std::vector<float>{0.0f, 2.0f}));
    // A null family finds the entry that was written with an empty name.
    EXPECT_EQ(*combat.FindTargetingPriorities(nullptr), (std::vector<float>{0.0f, 1.0f}));
    // The expected value is written as a product of floats, so that it is rounded in the same way
    // as in the code under test.
    EXPECT_EQ(combat.GetMeleeWeaponRangeAllowance(nullptr), 1.1f * 1.35f);

    const ModTuning::AchievementsData& achievements = *GetAchievementsTuningBag();
    EXPECT_EQ(achievements.patronBlueprints[0].size(), 1u);           // the unknown name is skipped
    // This squad is in the lists of two patrons, so the answer depends on the order in which the
    // lists are searched.
    EXPECT_EQ(achievements.GetPatronIndex(&Group("sbps\\line")), 0);  // the first patron wins
    EXPECT_EQ(achievements.GetPatronIndex(&Group("sbps\\other")), 2);
    EXPECT_EQ(achievements.GetPatronIndex(&Group("sbps\\third")), -1);
}

TEST(ResourceAmount, Affordability)
{
    struct Case
    {
        ResourceAmount cost, available;
        // The index of the first resource that costs more than there is; 4, one past the last
        // resource, means that nothing is short.
        size_t shortfall;
        // How many times the cost can be paid. Resources that cost something are divided and the
        // smallest quotient counts, cut to a whole number: 250 / 100 and 60 / 50 give 1.
        int32_t count;
    };
    // The last rows are the limits. A cost of 0 is too much for a balance of -1. The quotient of
    // 1e30 and 1e-30 is beyond both a float and a 32-bit integer and has to end at the largest
    // integer.
    const Case cases[] = {
        {{100, 0, 0, 0}, {250, 0, 0, 0}, 4, 2},
        {{0, 0, 0, 0}, {250, 0, 0, 0}, 4, -1},  // nothing costs: no count
        {{100, 50, 0, 0}, {250, 60, 0, 0}, 4, 1},
        {{100, 50, 0, 1}, {50, 60, 0, 0}, 0, 0},
        {{10, 50, 0, 0}, {50, 10, 0, 0}, 1, 0},
        {{0, 0, 0, 2}, {0, 0, 0, 1}, 3, 0},
        {{0, 0, 0, 0}, {-1, 0, 0, 0}, 0, -1},                 // 0 exceeds a debt
        {{1e-30f, 0, 0, 0}, {1e30f, 0, 0, 0}, 4, INT32_MAX},  // saturates
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ResourceAmount::FirstShortfall(c.cost, c.available), c.shortfall)
            << c.cost.requisition << " of " << c.available.requisition;
        // The three functions must agree: a cost is affordable exactly when no resource is
        // reported as short.
        EXPECT_EQ(ResourceAmount::CanAfford(c.cost, c.available), c.shortfall == 4);
        EXPECT_EQ(ResourceAmount::CountAffordable(c.cost, c.available), c.count)
            << c.cost.requisition << " of " << c.available.requisition;
    }
    const ResourceAmount a{1, 5, -2, 0};
    const ResourceAmount b{3, 2, -1, 0};
    // The larger and the smaller value are picked resource by resource, so the result can mix both
    // amounts and equal neither of them.
    EXPECT_EQ(Max(a, b), (ResourceAmount{3, 5, -1, 0}));
    EXPECT_EQ(Min(a, b), (ResourceAmount{1, 2, -2, 0}));
    EXPECT_EQ(a - b, (ResourceAmount{-2, 3, -1, 0}));
    // Scaling by another amount multiplies matching resources, here -2 x -1 = 2; scaling by a
    // number, below, applies it to the four alike.
    EXPECT_EQ(Scale(a, b), (ResourceAmount{3, 10, 2, 0}));
    EXPECT_EQ(Scale(a, 0.5f), (ResourceAmount{0.5f, 2.5f, -1, 0}));
}

TEST_F(CombatBags, PlayerAndBuildingTuningAndCombatActions)
{
    ASSERT_TRUE(kTestActionRegistered);
    // A blueprint for the replacement object to refer to; the name has to be found for the pointer
    // to be set.
    Write("EBPs/stand_in.attr", "attrib 1\nentity_blueprint_ext = {}\n");
    std::string tuning = "attrib 1\n";
    for (const char* key : kTuningKeys)
    {
        const std::string name(key);
        // Four tables are written in full below and are left out of the empty ones.
        if (name != "combat" && name != "player" && name != "building_info" && name != "hold")
        {
            tuning += name + " = {}\n";
        }
    }
    // Many values lie outside their limits on purpose, such as 12 seconds for a heavy weapon,
    // 200000 requisition, a power of -5 and a donation penalty of 2.
    tuning +=
        R"(hold = { window_approach_speed_regular_weapon = 0.6, window_approach_speed_heavy_weapon = 12,
	attack_through_building = false, target_vulnerable = true,
	forced_ejection = { force_min = 150, angle_max = 45 } }
combat = {
	on_suppression_actions = { <actions\test_action> { tag = 1 } },
	on_suppression_actions_pvp = { <actions\test_action> { tag = 2, valid = false } },
	unconscious = { on_hunker_actions = { <actions\test_action> { tag = 3 } } },
}
player = {
	starting_res_normal = { requisition = 400 },
	starting_res_quickstart = { requisition = 200000, power = -5, popcap = 10, grakka = 1 },
	donation_penalty_percentage = 2,
	empty_player_replacement_object = "ebps\stand_in",
}
building_info = {
	build_decrease = 3,
	power_back_percentage = 0.25,
	break_formation_distance = 20,
	garrison_camouflage_detect_radius = 0,
	garrison_camouflage_revert_time_on_detection = -1,
	garrison_camouflage_revert_time = 2.5,
}
)";
    Write("Tuning/tuning.attr", tuning);
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const ModTuning::CombatInfo& combat = *GetCombatInfo();
    EXPECT_EQ(Tags(combat.onSuppressionActions), (std::vector<int32_t>{1}));
    EXPECT_TRUE(combat.onSuppressionActionsPvP.empty());  // failed its check
    EXPECT_EQ(Tags(combat.onHunkerActions), (std::vector<int32_t>{3}));

    // A key missing from a present table reads as the maximum.
    const ModTuning::PlayerInfo& player = *GetPlayerTuningBag();
    EXPECT_EQ(player.startingResourcesNormal, (ResourceAmount{400, 100000, 100000, 100000}));
    // The three are power, popcap and grakka of the normal start. The quick start names its four
    // resources and adds no message.
    EXPECT_EQ(capture.Count("missing: it reads as 100000"), 3u);  // the normal start's keys
    EXPECT_EQ(capture.Count("starting_res_normal.power: missing: it reads as 100000"), 1u);
    // The amounts are limited at both ends: 200000 comes down to 100000 and -5 goes up to 0. The
    // other two lie in between and stay.
    EXPECT_EQ(player.startingResourcesQuickStart, (ResourceAmount{100000, 0, 10, 1}));
    EXPECT_EQ(player.donationPenalty, 1.0f);
    EXPECT_EQ(player.emptyPlayerReplacementObject, &Group("ebps\\stand_in"));

    const ModTuning::BuildingInfo& building = *GetBuildingInfoTuningBag();
    // The written 3 is above the limit and is cut to 1.
    EXPECT_EQ(building.buildDecrease, 1.0f);
    EXPECT_EQ(building.startHealthPercent, 0.0f);
    // The power share stands in the place of power, the second resource, and the other three are
    // 0.
    EXPECT_EQ(building.salvageRefund, (ResourceAmount{0, 0.25f, 0, 0}));
    EXPECT_EQ(building.breakFormationDistance, 20.0f);
    // The release distance is derived and not read: it is 5 more than the distance at which the
    // formation breaks, 20 + 5 = 25.
    EXPECT_EQ(building.breakFormationReleaseDistance, 25.0f);
    // A radius of 0 is raised to 1.
    EXPECT_EQ(building.garrisonCamouflageDetectRadius, 1.0f);
    // A negative time is allowed here and is converted like a positive one: -1 second is -10
    // ticks. The time below it is 2.5 seconds, 25 ticks.
    EXPECT_EQ(building.revertTimeOnDetection, -10);
    EXPECT_EQ(building.revertTime, 25);
    EXPECT_EQ(building.revertMultiplier, 1.0f);

    // The walk to a garrison window: a share of the activation time, and a heavy weapon's
    // seconds (at most 10) kept in ticks.
    const ModTuning::HoldInfo& hold = *GetHoldTuningBag();
    EXPECT_EQ(hold.windowApproachSpeedRegularWeapon, 0.6f);
    // The written 12 seconds are first limited to 10 and then converted to 100 ticks.
    EXPECT_EQ(hold.windowApproachSpeedHeavyWeapon, 100.0f);
    EXPECT_FALSE(hold.attackThroughBuilding);
    EXPECT_TRUE(hold.targetVulnerable);
    // The ejection keys missing from the table keep their defaults.
    EXPECT_EQ(hold.forcedEjectionForceMin, 150.0f);
    EXPECT_EQ(hold.forcedEjectionForceMax, 2000.0f);
    EXPECT_EQ(hold.forcedEjectionAngleMin, 20.0f);
    EXPECT_EQ(hold.forcedEjectionAngleMax, 45.0f);
}

// Without the tables the starting resources are all 0.
TEST_F(CombatBags, StartingResourcesWithoutTablesAreZero)
{
    ASSERT_TRUE(Load());
    // A table that is absent differs from one that is present with missing keys: the absent one
    // gives 0 throughout, the missing keys of the other read as the maximum.
    EXPECT_EQ(GetPlayerTuningBag()->startingResourcesNormal, ResourceAmount{});
    EXPECT_EQ(GetPlayerTuningBag()->startingResourcesQuickStart, ResourceAmount{});
    EXPECT_EQ(GetPlayerTuningBag()->emptyPlayerReplacementObject, nullptr);
    // This is the derived distance again, from the default break distance of 8.
    EXPECT_EQ(GetBuildingInfoTuningBag()->breakFormationReleaseDistance, 13.0f);
    EXPECT_EQ(GetHoldTuningBag()->windowApproachSpeedRegularWeapon, 1.0f);
    EXPECT_EQ(GetHoldTuningBag()->windowApproachSpeedHeavyWeapon, 20.0f);
    EXPECT_TRUE(GetHoldTuningBag()->attackThroughBuilding);
    EXPECT_FALSE(GetHoldTuningBag()->targetVulnerable);
    EXPECT_EQ(GetHoldTuningBag()->forcedEjectionForceMin, 200.0f);
    EXPECT_EQ(GetHoldTuningBag()->forcedEjectionAngleMax, 60.0f);
}

TEST_F(CombatBags, ExtremeDeathChoicesAndSyncKillChance)
{
    Write("attributes.attr", std::string(kFamilies) +
                                 "extremekill_ids = { \"ek_fall\", \"ek_burn\", \"ek_crush\" }\n");
    // The custom list starts with an unknown kill and one whose record is disabled, both with
    // chance 1, before the enabled one. The choice at the end shows that the first two are passed
    // over.
    Write("EBPs/victim.attr", R"(attrib 1
entity_blueprint_ext = {}
extreme_death_ext = {
	table_of_death = { ek_fall = { enabled = true }, ek_burn = { enabled = false }, ek_melt = { enabled = true } },
	out_of_control = { min_ooc_time = 1.5,
	                   custom_ooc_info = <Types\Out_Of_Control_Info> { min_distance = 30, max_distance = 20 } },
	custom_extreme_kills = <types\extreme_kills_info> { extreme_kills = {
		{ chance_to_use = 1, extremekill_id = "ek_melt" },
		{ chance_to_use = 1, extremekill_id = "ek_burn" },
		{ chance_to_use = 1, extremekill_id = "ek_fall" },
	} },
}
synckill_ext = { chance = 50 }
)");
    // Both custom tables name a template that is not the expected one, so neither may be taken
    // although one of them holds a value.
    Write("EBPs/plain.attr", R"(attrib 1
entity_blueprint_ext = {}
extreme_death_ext = {
	table_of_death = { ek_crush = { enabled = true } },
	out_of_control = { custom_ooc_info = <types\other> { min_distance = 30 } },
	custom_extreme_kills = <types\other> {},
}
synckill_ext = {}
)");
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const ExtremeDeathExtInfo& victim = *QueryExtremeDeathExtInfo(Group("ebps\\victim"));
    // There is one record for each name in the family, at the index of that kill, whether the file
    // mentions it or not. The kill ek_crush is not mentioned and counts as disabled.
    ASSERT_EQ(victim.tableOfDeath.size(), 3u);  // the unknown kind is ignored
    EXPECT_TRUE(victim.tableOfDeath[0].enabled);
    EXPECT_FALSE(victim.tableOfDeath[1].enabled);
    EXPECT_FALSE(victim.tableOfDeath[2].enabled);
    EXPECT_EQ(victim.minOOCTime, 15);
    // The template name is written with capitals in the file and is still recognised.
    EXPECT_TRUE(victim.hasCustomOOCInfo);
    EXPECT_EQ(victim.customOOCInfo.maxDistance, 30.0f);  // raised to the minimum
    EXPECT_EQ(capture.Count("min_distance is larger than max_distance"), 1u);
    ASSERT_TRUE(victim.hasCustomExtremeKills);
    ASSERT_EQ(victim.customExtremeKills.size(), 3u);
    // The unknown kill keeps its place in the list with the id -1, so the code that chooses a kill
    // has to check the id before it uses it as an index.
    EXPECT_EQ(victim.customExtremeKills[0].extremeKillID, -1);
    // The chance is a percentage in the file and a fraction in the bag: 50 becomes 0.5.
    EXPECT_FLOAT_EQ(QuerySyncKillExtInfo(Group("ebps\\victim"))->chance, 0.5f);

    const ExtremeDeathExtInfo& plain = *QueryExtremeDeathExtInfo(Group("ebps\\plain"));
    EXPECT_FALSE(plain.hasCustomOOCInfo);  // another template: the tuning's behaviour
    EXPECT_FALSE(plain.hasCustomExtremeKills);
    EXPECT_EQ(QuerySyncKillExtInfo(Group("ebps\\plain"))->chance, 0.0f);

    // The unknown kill and the disabled record draw nothing; chance 1 on an enabled one is taken
    // with one draw. The custom list replaces the defaults.
    SimManager random;
    random.SetRandomSeed(7);
    random.UnLockRandom();
    // Each entry is a chance and a kill id. The id 2 is ek_crush, which is enabled for the plain
    // blueprint and not for the victim.
    const ExtremeDeathExtInfo::KillChoice defaults[] = {{1.0f, 2}};
    EXPECT_EQ(victim.ChooseExtremeKill(defaults, random), 0);
    EXPECT_EQ(random.GetRandomDrawCount(), 1u);
    // Without a custom list the defaults are used, and their kill is enabled for this blueprint.
    EXPECT_EQ(plain.ChooseExtremeKill(defaults, random), 2);
    EXPECT_EQ(random.GetRandomDrawCount(), 2u);
    // Chance 0 on an enabled kill is drawn for and fails; id 0 is disabled here; 99 lies outside
    // the table and has to be refused before it is used as an index.
    const ExtremeDeathExtInfo::KillChoice never[] = {{0.0f, 2}, {1.0f, 0}, {1.0f, 99}};
    EXPECT_EQ(plain.ChooseExtremeKill(never, random), -1);  // this draw is above 0
    EXPECT_EQ(random.GetRandomDrawCount(), 3u);             // one draw: the enabled record only
}

// Death records and the out-of-control behaviours carry their actions; the tuning's behaviour
// serves an entity without its own.
TEST_F(CombatBags, ExtremeDeathActionsAndOutOfControlBehaviour)
{
    ASSERT_TRUE(kTestActionRegistered);
    // The two kills get the indices 0 and 1, the places of their records in the table of death.
    Write("attributes.attr",
          std::string(kFamilies) + "extremekill_ids = { \"ek_fall\", \"ek_burn\" }\n");
    std::string tuning = "attrib 1\n";
    for (const char* key : kTuningKeys)
    {
        // The out-of-control table is written below with its own values and is left out of the
        // empty ones.
        if (std::string(key) != "out_of_control")
        {
            tuning += std::string(key) + " = {}\n";
        }
    }
    tuning +=
        "out_of_control = { min_distance = 5, end_of_path_actions = { "
        "<actions\\test_action> { tag = 9 } } }\n";
    Write("Tuning/tuning.attr", tuning);
    // The victim has one enabled and one disabled death record, each with actions, and its own
    // out-of-control behaviour. The second blueprint has an empty table and falls back to the
    // tuning.
    Write("EBPs/victim.attr", R"(attrib 1
entity_blueprint_ext = {}
extreme_death_ext = {
	table_of_death = {
		ek_fall = { enabled = true, actions_to_run = { <actions\test_action> { tag = 1 } } },
		ek_burn = { enabled = false, actions_to_run = { <actions\test_action> { tag = 2 }, <actions\test_action> { tag = 3, valid = false } } },
	},
	out_of_control = { custom_ooc_info = <types\out_of_control_info> { kicker = { message = loc(77), text_kicker_type = "ooc_kicker" }, end_of_path_actions = { <actions\test_action> { tag = 4 } } } },
}
)");
    Write("EBPs/plain.attr", "attrib 1\nentity_blueprint_ext = {}\nextreme_death_ext = {}\n");
    ASSERT_TRUE(Load());
    const ExtremeDeathExtInfo& victim = *QueryExtremeDeathExtInfo(Group("ebps\\victim"));
    EXPECT_EQ(Tags(victim.tableOfDeath[0].actionsToRun), (std::vector<int32_t>{1}));
    // A disabled record still loads its actions. Tag 3 is missing because that action fails its
    // check.
    EXPECT_EQ(Tags(victim.tableOfDeath[1].actionsToRun), (std::vector<int32_t>{2}));
    EXPECT_EQ(Tags(victim.customOOCInfo.endOfPathActions), (std::vector<int32_t>{4}));
    EXPECT_EQ(victim.customOOCInfo.kicker.message.GetID(), 77u);
    // The file gives no colour for the kicker message, which leaves the default.
    EXPECT_EQ(victim.customOOCInfo.kicker.colour, KickerMessage::kDefaultColour);
    EXPECT_EQ(victim.customOOCInfo.kicker.kickerType, Dictionary::Instance().GetKey("ooc_kicker"));
    RecordingCollector collector;
    victim.CollectDependencies(collector);  // the enabled records only
    // The list of the disabled record is left out of the dependencies, and so is the end-of-path
    // list of the custom behaviour.
    EXPECT_EQ(collector.actionLists,
              (std::vector<const void*>{&victim.tableOfDeath[0].actionsToRun}));

    const ModTuning::OutOfControlTuningInfo& tuned = *GetOutOfControlTuningBag();
    EXPECT_EQ(tuned.info.minDistance, 5.0f);
    EXPECT_EQ(Tags(tuned.info.endOfPathActions), (std::vector<int32_t>{9}));
    // An entity made from an id and a blueprint is enough for this lookup; no simulation is
    // needed.
    const Entity victimEntity(1, &Group("ebps\\victim"));
    const Entity plainEntity(2, &Group("ebps\\plain"));
    // The addresses are compared, so the function has to return the blueprint's own record and not
    // a copy. The pointer is good as long as the blueprint is loaded.
    EXPECT_EQ(GetOutOfControlInfo(&victimEntity), &victim.customOOCInfo);
    EXPECT_EQ(GetOutOfControlInfo(&plainEntity), &tuned.info);
    // Without an entity the answer is the tuning's behaviour and not null.
    EXPECT_EQ(GetOutOfControlInfo(nullptr), &tuned.info);
}

// Sync-kill descriptions by template; bad ones are skipped with their message, the rest load.
TEST_F(CombatBags, SyncKillTypes)
{
    ASSERT_TRUE(kTestActionRegistered);
    // Nine descriptions, of which five have one fault each: a repeated id, no total time, an
    // unknown template, a detach time beyond the total and an id outside the table.
    Write("EBPs/killer.attr", R"(attrib 1
entity_blueprint_ext = {}
synckill_ext = { chance = 25, synckill_types = {
	<types\synckill_choreographed> { synckill_id = "sk_id_05", chance = 40, interpolation_time = 0.5, interpolation_marker = "grip", total_time = 3,
	                                 actions_to_run = { <actions\test_action> { tag = 1 }, <actions\test_action> { tag = 2, valid = false } } },
	<types\synckill_choreographed> { synckill_id = "sk_id_05", total_time = 2 },
	<types\synckill_choreographed> { synckill_id = "sk_id_06" },
	<types\synckill_spin> { synckill_id = "sk_id_07", total_time = 2 },
	<types\synckill_ragdoll_with_attach> { synckill_id = "sk_id_08", total_time = 3, attach_time = 1, detach_time = 2, attach_marker = "hand", ragdoll_start = 2.5 },
	<types\synckill_powered_ragdoll_with_attach> { synckill_id = "sk_id_09", total_time = 3, attach_time = 1, detach_time = 2, powered_ragdoll_start = 3 },
	<types\synckill_powered_ragdoll_with_attach> { synckill_id = "sk_id_10", total_time = 3, detach_time = 4 },
	<types\synckill_choreographed> { synckill_id = "sk_id_31", total_time = 3 },
	<types\synckill_choreographed> { synckill_id = "sk_id_11", total_time = 1, powered_ragdoll_start = 0.5 },
} }
)");
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const SyncKillExtInfo& killer = *QuerySyncKillExtInfo(Group("ebps\\killer"));
    EXPECT_FLOAT_EQ(killer.chance, 0.25f);
    // The ids 5, 8, 9 and 11 remain, in the order of the file. The indices used below are places
    // in this shortened list.
    ASSERT_EQ(killer.synckillTypes.size(), 4u);
    const SyncKillInfo& first = killer.synckillTypes[0];
    EXPECT_EQ(first.id, 5);
    // Here too the chance is written as a percentage: 40 becomes 0.4.
    EXPECT_FLOAT_EQ(first.chance, 0.4f);
    EXPECT_EQ(first.interpolationTime, 5);
    EXPECT_EQ(first.totalTime, 30);
    EXPECT_TRUE(first.hasInterpolationMarker);
    EXPECT_EQ(Tags(first.actionsToRun), (std::vector<int32_t>{1}));
    // The first description with an id is kept and the later one is reported; its total time of 2
    // seconds does not replace the 3 of the first.
    EXPECT_EQ(capture.Count("Sync kill info with duplicate id: 5"), 1u);
    EXPECT_EQ(capture.Count("Sync kill attach and detach times must be less than the total time!"),
              2u);  // sk_id_06 (no total time) and sk_id_10 (detach beyond it)
    // The index in the message counts the entries of the file from 0, the skipped ones included:
    // the unknown template is the fourth.
    EXPECT_EQ(capture.Count("synckill_type at index 3 is unknown!"), 1u);
    EXPECT_EQ(capture.Count("Invalid sync kill ID: sk_id_31"), 1u);

    const SyncKillInfo& ragdoll = killer.synckillTypes[1];
    EXPECT_EQ(ragdoll.id, 8);
    // The attaching runs from 1 to 2 seconds within a total of 3, and a marker is named. The next
    // kill has the same times but no marker, and its flag is false.
    EXPECT_TRUE(ragdoll.attachInsideKill);
    // The ragdoll starts at 2.5 seconds, before the end at 3.
    EXPECT_TRUE(ragdoll.ragdollStartsInsideKill);
    EXPECT_FALSE(ragdoll.poweredRagdoll);
    // The flag is set although this description has no throw_data table, so it does not tell
    // whether such a table was written.
    EXPECT_TRUE(ragdoll.hasThrowData);
    const SyncKillInfo& powered = killer.synckillTypes[2];
    EXPECT_EQ(powered.id, 9);
    EXPECT_EQ(powered.ragdollStart, 30);
    EXPECT_FALSE(powered.ragdollStartsInsideKill);  // starts at the end: not inside
    // The template for powered ragdolls does not set this flag by itself: here the ragdoll starts
    // with the end of the kill, and the flag stays false. A kill that starts it earlier is in the
    // next test.
    EXPECT_FALSE(powered.poweredRagdoll);
    EXPECT_FALSE(powered.attachInsideKill);  // no attach marker
    const SyncKillInfo& plain = killer.synckillTypes[3];
    EXPECT_EQ(plain.id, 11);
    EXPECT_EQ(plain.ragdollStart, 0);  // a choreographed kill reads no ragdoll
}

TEST_F(CombatBags, SyncKillThrowDataNamesAndIdTable)
{
    ASSERT_TRUE(kTestActionRegistered);
    // One name is a single character over the limit and the other exactly at it, so a limit that
    // is off by one fails in one of the two.
    const std::string longName(SyncKillInfo::kMaxNameLength + 1, 'm');
    const std::string fitting(SyncKillInfo::kMaxNameLength, 'm');
    // The raw text is interrupted to insert the two names; the third description uses the long one
    // again for a different marker.
    Write("EBPs/thrower.attr", R"(attrib 1
entity_blueprint_ext = {}
synckill_ext = { synckill_types = {
	<types\synckill_powered_ragdoll_with_attach> { synckill_id = "sk_id_30", total_time = 4, interpolation_time = 0.5, attach_time = 1, detach_time = 3,
	     attach_marker = "hand", throw_marker = ")" +
                                   fitting + R"(", detach_marker = ")" + longName +
                                   R"(", powered_ragdoll_start = 2,
	     throw_data = { knockback_type = "weapon_knockback", flight_distance = 6 } },
	<types\synckill_choreographed> { synckill_id = "sk_id_00", total_time = 1 },
	<types\synckill_choreographed> { synckill_id = "sk_id_1", total_time = 1 },
	<types\synckill_choreographed> { synckill_id = "sk_id_05", total_time = 1, interpolation_marker = ")" +
                                   longName + R"(" },
} }
)");
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const SyncKillExtInfo& thrower = *QuerySyncKillExtInfo(Group("ebps\\thrower"));
    ASSERT_EQ(thrower.synckillTypes.size(), 2u) << "sk_id_00 and sk_id_1 name no kill";
    const SyncKillInfo& kill = thrower.synckillTypes[0];
    EXPECT_EQ(kill.id, 30);
    EXPECT_TRUE(kill.hasThrowData);
    EXPECT_FLOAT_EQ(kill.throwData.flightDistance, 6.0f);
    EXPECT_EQ(kill.throwData.type, KnockbackSettings::KT_Weapon);
    EXPECT_EQ(kill.throwMarker, dca::GetKey(fitting.c_str())) << "64 characters fit";
    EXPECT_EQ(kill.detachMarker, dca::Key::INVALID) << "65 characters are refused, not cut";
    EXPECT_TRUE(kill.poweredRagdoll) << "read with all three readers";
    EXPECT_TRUE(kill.ragdollStartsInsideKill);
    // The start at 2 seconds, 20 ticks, lies within the total of 4, unlike the powered kill of the
    // test before.
    EXPECT_EQ(kill.ragdollStart, 20);
    EXPECT_EQ(thrower.synckillTypes[1].interpolationMarker, dca::Key::INVALID);
    // A refused name also leaves the flag unset, so the marker counts as not given. The kill
    // itself is still loaded.
    EXPECT_FALSE(thrower.synckillTypes[1].hasInterpolationMarker);
    EXPECT_EQ(capture.Count("Invalid sync kill ID: sk_id_00"), 1u);
    EXPECT_EQ(capture.Count("Invalid sync kill ID: sk_id_1"), 1u);

    // The id table: the empty text is index 0 without a message, every listed name its index.
    EXPECT_EQ(FindSyncKillId(nullptr, ""), 0);
    for (int32_t id = 1; id <= SyncKillInfo::kMaxID; ++id)
    {
        char name[16];
        // The number is padded to two digits, because the table holds names such as sk_id_01; the
        // unpadded sk_id_1 was refused above.
        std::snprintf(name, sizeof(name), "sk_id_%02d", static_cast<int>(id));
        EXPECT_EQ(FindSyncKillId(nullptr, name), id) << name;
    }
    // A number above the table, a negative one, none and one with three digits all give 0. That is
    // also the index of the empty text, so a caller cannot tell them apart by the result.
    for (const char* bad : {"sk_id_31", "sk_id_99", "sk_id_-1", "sk_id_", "sk_id_010"})
    {
        EXPECT_EQ(FindSyncKillId(nullptr, bad), 0) << bad;
    }
    // AddSyncKillInfo keeps one record per id and drops ids outside 1..30.
    SyncKillList list;
    SyncKillInfo info;
    // The ids 0, 31 and -4 lie outside the range, and the second 7 repeats the first, so one of
    // five calls adds a record.
    for (int32_t id : {0, 31, -4, 7, 7})
    {
        info.id = id;
        AddSyncKillInfo(info, list, "test");
    }
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, 7);
}

namespace
{
// Shows a number twice, rounded for reading and as its exact bits. Two rates that look alike in
// six digits but differ in the last bit then still give different lines in the table.
std::string Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    char text[64];
    std::snprintf(text, sizeof(text), "%.6g (%08X)", static_cast<double>(value), bits);
    return text;
}

// The fighting data of the loaded database, one line per weapon and per entity blueprint in
// id order, then the combat tuning's mitigation curve factor.
std::string FightingTable()
{
    const PropertyBagGroupManager& manager = *PropertyBagGroupManager::Instance();
    std::string table;
    // The loop relies on ids running from 0 to the count without gaps, since the result of the
    // lookup is used at once.
    for (uint32_t id = 0; id < manager.GetGroupCount(WeaponBag::kGroupType); ++id)
    {
        const PropertyBagGroup& group = *manager.GetGroup(WeaponBag::kGroupType, id);
        const WeaponBag& weapon = *RequireWeaponBag(group);
        table += group.GetFilename() + ": rate " + Bits(weapon.GetDamageRate()) + ", accuracy";
        // The family pointer is used without a check, because a weapon without a family has no
        // accuracies to show. The table is therefore meant for databases whose weapons name one,
        // as those of the sample mod do.
        for (float accuracy : weapon.familyBag->accuracyVsSize)
        {
            // Takes the text up to the first blank, which is the decimal number without the bits
            // in brackets.
            table += " " + Bits(accuracy).substr(0, Bits(accuracy).find(' '));
        }
        table += "\n";
    }
    for (uint32_t id = 0; id < manager.GetGroupCount(BGT_Entity); ++id)
    {
        const PropertyBagGroup& group = *manager.GetGroup(BGT_Entity, id);
        // An entity blueprint need not have any of these four extensions. A missing one gives null
        // and is printed as 0 below, so a 0 in the table can mean either no extension or the value
        // 0.
        const HealthExtInfo* health = QueryHealthExtInfo(group);
        const MovingExtInfo* moving = QueryMovingExtInfo(group);
        const MeleeExtInfo* melee = QueryMeleeExtInfo(group);
        const CombatExtInfo* combat = QueryCombatExtInfo(group);
        char line[256];
        // The file name is added outside the buffer, so the length of a path does not count
        // towards its 256 characters.
        std::snprintf(line, sizeof(line),
                      ": hp %g, speed %g, turn %.6g, reach %g, melee skill %d, charge %g\n",
                      static_cast<double>(health != nullptr ? health->hitpoints : 0.0f),
                      static_cast<double>(moving != nullptr ? moving->speedMax : 0.0f),
                      static_cast<double>(moving != nullptr ? moving->rotationRate : 0.0f),
                      static_cast<double>(combat != nullptr ? combat->GetMaxWeaponRange() : 0.0f),
                      melee != nullptr ? melee->weaponSkill : 0,
                      static_cast<double>(melee != nullptr ? melee->chargeRange : 0.0f));
        table += group.GetFilename() + line;
    }
    table += "mitigation curve factor " + Bits(GetCombatInfo()->mitigationCurveFactor) + "\n";
    return table;
}
}  // namespace

// The sample mod's weapons and units: the table below, from the text files and from their
// binary form alike.
TEST(SampleModFighting, TheGoldenTableFromTextAndBinary)
{
    // The source folder comes from the environment, because the sample files are read from the
    // source tree. Without the variable the test fails here instead of passing without having
    // compared anything.
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
    const std::filesystem::path sample =
        std::filesystem::path(source) / "data/GameAssets/Data/Simulation/Attrib";
    testsupport::TempFolder binary;
    // Each text file is parsed and written again in binary form under the same relative path. The
    // two folders then differ in the format alone, and differences between the tables come from
    // the reading.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sample))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".attr")
        {
            continue;
        }
        AttributeTree tree;
        AttrReadError error;
        ASSERT_TRUE(AttrText::Parse(testsupport::ReadFile(entry.path().string()), tree, error));
        const std::vector<uint8_t> bytes = AttrBinary::Write(tree, entry.path().stem().string());
        std::filesystem::path relative = std::filesystem::relative(entry.path(), sample);
        // The extension changes with the format; the rest of the path must stay, since group names
        // are formed from it.
        relative.replace_extension(".attrb");
        binary.Write(relative.string(), std::string(bytes.begin(), bytes.end()));
    }
    // Points two folders above the blueprints. It is set once outside the loop, so both passes see
    // the same data next to their blueprints.
    fs::FilePath::AddAlias("DATA", "sample", (sample / ".." / "..").string(), 0);
    std::vector<std::string> tables;
    // Each pass creates the managers, loads, writes its table and destroys them again. Nothing of
    // the text pass is left that could hide a fault in the binary one.
    for (const std::string& folder : {sample.string(), binary.Path()})
    {
        fs::FilePath::AddAlias("FightSample", "folder", folder, 0);
        ASSERT_TRUE(ModifierManager::Create());
        // The order is that of the fixture: the modifier manager and the families exist before the
        // blueprints load.
        ASSERT_TRUE(FamilyManager::Create("FightSample:"));
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(manager, "FightSample:");
        EXPECT_TRUE(manager.LoadAll());
        // The table is built while the managers still exist; it is plain text and can be compared
        // after they are gone.
        tables.push_back(FightingTable());
        PropertyBagGroupManager::Destroy();
        FamilyManager::Destroy();
        ModifierManager::Destroy();
        fs::FilePath::RemoveAlias("FightSample");
    }
    fs::FilePath::RemoveAlias("DATA", "sample");
    // Within each type the lines are in the order of the ids. A change to a sample file or to a
    // formula shows up as changed lines here, and the bits in brackets make even a change in
    // rounding visible.
    const char* golden =
        R"(weapons\weapon\ash_mortar: rate 5.45455 (40AE8BA3), accuracy 0.05 0.1 0.3 0.7 1
weapons\weapon\cinder_glaive: rate 22.2222 (41B1C71D), accuracy 1 1 1 1 1
weapons\weapon\ember_carbine: rate 2.66667 (402AAAAB), accuracy 0.2 0.3 0.5 0.8 1
weapons\weapon\ember_flamer: rate 4.94118 (409E1E1E), accuracy 0.6 0.7 0.8 0.9 1
weapons\weapon\ember_grenade: rate 26.4706 (41D3C3C3), accuracy 0.05 0.1 0.3 0.7 1
weapons\weapon\ember_machine_gun: rate 14 (41600000), accuracy 0.2 0.3 0.5 0.8 1
weapons\weapon\ember_mine_charge: rate 140 (430C0000), accuracy 0.05 0.1 0.3 0.7 1
weapons\weapon\ember_mortar: rate 18.75 (41960000), accuracy 0.05 0.1 0.3 0.7 1
weapons\weapon\ember_rifle: rate 5.41353 (40AD3BAC), accuracy 0.2 0.3 0.5 0.8 1
weapons\weapon\ember_sniper_rifle: rate 9.6 (41199999), accuracy 0.2 0.3 0.5 0.8 1
ebps\markers\starting_position: hp 0, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\neutral\ash_shrine: hp 500, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\neutral\ash_wall: hp 0, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\neutral\mender: hp 0, speed 3, turn 3.14159, reach 0, melee skill 0, charge 0
ebps\neutral\mending_post: hp 0, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\neutral\rockfall_cairn: hp 0, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\neutral\strategic_point: hp 0, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\neutral\wargear_drop: hp 0, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\ordovar\deepcut_captain: hp 80, speed 5, turn 4.71239, reach 0, melee skill 0, charge 0
ebps\ordovar\quarry_slinger: hp 80, speed 4.5, turn 4.71239, reach 0, melee skill 0, charge 0
ebps\ordovar\slate_breaker: hp 160, speed 5.5, turn 4.71239, reach 0, melee skill 0, charge 0
ebps\ordovar\stonehall: hp 3200, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\pvp\vendrakes\ember_sentry: hp 0, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\vendrake\ash_kite: hp 60, speed 7, turn 2.0944, reach 0, melee skill 0, charge 0
ebps\vendrake\ash_mortar_shell: hp 0, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\vendrake\ashkeep: hp 3000, speed 0, turn 0, reach 73, melee skill 0, charge 0
ebps\vendrake\cinder_raider: hp 110, speed 5.5, turn 4.71239, reach 5, melee skill 40, charge 20
ebps\vendrake\drill_yard: hp 0, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\vendrake\ember_barracks: hp 1500, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\vendrake\ember_bunker: hp 1500, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\vendrake\ember_mine: hp 10, speed 0, turn 0, reach 3.5, melee skill 0, charge 0
ebps\vendrake\ember_mortar_crew: hp 80, speed 4.5, turn 4.71239, reach 48, melee skill 0, charge 0
ebps\vendrake\ember_mortar_shell: hp 0, speed 0, turn 0, reach 0, melee skill 0, charge 0
ebps\vendrake\ember_picket: hp 80, speed 4.5, turn 4.71239, reach 38, melee skill 0, charge 0
ebps\vendrake\ember_rifleman: hp 80, speed 4.5, turn 4.71239, reach 38, melee skill 0, charge 0
ebps\vendrake\ember_sheller: hp 80, speed 4.5, turn 4.71239, reach 48, melee skill 0, charge 0
ebps\vendrake\ember_stalker: hp 70, speed 4.5, turn 4.71239, reach 38, melee skill 0, charge 0
ebps\vendrake\warden_of_the_ford: hp 400, speed 5, turn 4.71239, reach 38, melee skill 0, charge 0
mitigation curve factor 2.19722 (400C9F54)
)";
    EXPECT_EQ(tables[0], golden) << tables[0];
    // The binary form is compared with the text form and not with the expected text, so if this
    // check alone fails, the difference lies in the binary format.
    EXPECT_EQ(tables[1], tables[0]);
}

TEST_F(CombatBags, ProjectilesMinesAndFlight)
{
    Write("attributes.attr",
          std::string(kFamilies) + "type_collision_projectile = { \"shell\", \"bolt\" }\n");
    // The artillery shell also has a missile table, which must be ignored, and a lowest trajectory
    // above its highest one. The mine extension in the same file is read independently.
    Write("EBPs/shell.attr", R"(attrib 1
entity_blueprint_ext = {}
projectile_ext = {
	projectile_type = "ARTILLERY",
	table_artillery = { speed_max = 20, trajectory_height_max = 15, trajectory_height_min = 40 },
	table_missile = { max_speed = 99 },
	collision_type = "bolt",
	clamp_to_world_horizontal = true,
	death_timer = 2,
	launcher_marker = "muzzle",
}
mine_ext = { detonate_radius = 3, initial_delay_seconds = 2 }
)");
    Write("EBPs/rocket.attr", R"(attrib 1
entity_blueprint_ext = {}
projectile_ext = {
	table_missile = { rotation_speed = 0, altitude_correction = "Distance" },
	collision_type = "dart",
	clamp_to_world_horizontal = true,
}
flight_ext = { height_target = 50, height_initial = 20, speed = 0 }
undulate_ext = { wave_length = 0 }
)");
    Write("EBPs/odd.attr", R"(attrib 1
entity_blueprint_ext = {}
projectile_ext = { projectile_type = "boomerang", table_missile = { altitude_correction = "up" } }
)");
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const ProjectileExtInfo& shell = *QueryProjectileExtInfo(Group("ebps\\shell"));
    EXPECT_EQ(shell.flightKind, ProjectileExtInfo::kArtillery);
    // Speeds are written per second and stored per tick: 20 becomes 2.
    EXPECT_FLOAT_EQ(shell.speedMax, 2.0f);
    EXPECT_FLOAT_EQ(shell.speedMin, 3.0f);
    // The minimum of 40 is above the maximum of 15 and is lowered to it.
    EXPECT_EQ(shell.trajectoryHeightMin, 15.0f);
    EXPECT_EQ(shell.maxSpeed, 0.0f);  // the missile table is not read
    // The bolt is the second collision type. An unknown name gives 0, the index of the shell,
    // together with a message, as the rocket shows below.
    EXPECT_EQ(shell.collisionType, 1);
    EXPECT_TRUE(shell.clampToWorldHorizontal);
    EXPECT_EQ(shell.deathTimer, 20);
    EXPECT_STREQ(dca::GetString(shell.launcherMarker), "muzzle");
    const MineExtInfo& mine = *QueryMineExtInfo(Group("ebps\\shell"));
    EXPECT_EQ(mine.detonateRadius, 3.0f);
    EXPECT_EQ(mine.initialDelay, 20);

    const ProjectileExtInfo& rocket = *QueryProjectileExtInfo(Group("ebps\\rocket"));
    // No projectile type is written. A missile with a rotation speed of 0 flies straight; the
    // third blueprint does not give the speed and gets the turning missile.
    EXPECT_EQ(rocket.flightKind, ProjectileExtInfo::kStraightMissile);
    EXPECT_EQ(rocket.altitudeCorrection, ProjectileExtInfo::kDistance);
    // Clamping is for artillery, so the setting is cleared for a missile even though the file asks
    // for it.
    EXPECT_FALSE(rocket.clampToWorldHorizontal);  // cleared
    EXPECT_EQ(capture.Count("ebps\\rocket: clamp_to_world_horizontal should only be used for "
                            "artillery projectiles!"),
              1u);
    EXPECT_EQ(rocket.collisionType, 0);
    EXPECT_EQ(capture.Count("Invalid collision type in 'dart'"), 1u);
    EXPECT_FLOAT_EQ(rocket.acceleration, 0.05f);

    // Undefined names: a warning, then a missile that corrects by speed and distance.
    const ProjectileExtInfo& odd = *QueryProjectileExtInfo(Group("ebps\\odd"));
    EXPECT_EQ(odd.flightKind, ProjectileExtInfo::kTurningMissile);
    EXPECT_EQ(odd.altitudeCorrection, ProjectileExtInfo::kSpeedAndDistance);
    EXPECT_EQ(capture.Count("unknown projectile_type 'boomerang'"), 1u);
    EXPECT_EQ(capture.Count("unknown altitude_correction 'up'"), 1u);

    const FlightExtInfo& flight = *QueryFlightExtInfo(Group("ebps\\rocket"));
    EXPECT_EQ(flight.targetHeight, 50.0f);
    EXPECT_EQ(flight.initialHeight, 50.0f);  // not below the target read before it
    // A speed of 0 is raised to 1, and the wave length of 0 below is raised to 0.1, so neither is
    // stored as 0.
    EXPECT_EQ(flight.speed, 1.0f);
    EXPECT_EQ(QueryUndulateExtInfo(Group("ebps\\rocket"))->waveLength, 0.1f);

    // The names are matched without regard to case and give the numbers 1 to 3.
    EXPECT_EQ(ParseDamageApplication("Apply_Damage"), 1);
    EXPECT_EQ(ParseDamageApplication("set_hp_damage"), 2);
    EXPECT_EQ(ParseDamageApplication("heal"), 3);
}

// A hit object keeps its material and the collision types it stops; one without a material can
// be hit by nothing, with one message for each setting that had to be cleared.
TEST_F(CombatBags, HitObjectsKeepTheirMaterialOrCanBeHitByNothing)
{
    Write("attributes.attr",
          std::string(kFamilies) + "type_collision_projectile = { \"shell\", \"bolt\" }\n");
    Write("Hit_Material/stone.attr",
          "attrib 1\nhit_material_bag = { fx_material_name = \"stone\" }\n");
    Write("EBPs/wall.attr",
          "attrib 1\nentity_blueprint_ext = {}\nhit_object_ext = { "
          "hit_material = \"hit_material\\stone\", hit_percentage = 0.5, "
          "hit_non_neutral = true, blocks_projectile_type = { bolt = false } }\n");
    // No hit material is written, but a hit percentage is, and the bolt is still stopped by
    // default. Both settings have to be cleared, each with its own message.
    Write("EBPs/fence.attr",
          "attrib 1\nentity_blueprint_ext = {}\nhit_object_ext = { "
          "hit_percentage = 0.25, blocks_projectile_type = { shell = false } }\n");
    Write("EBPs/veil.attr",
          "attrib 1\nentity_blueprint_ext = {}\nhit_object_ext = { "
          "hit_percentage = 0, pass_through = true, "
          "blocks_projectile_type = { shell = false, bolt = false } }\n");
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const HitObjectExtInfo& wall = *QueryHitObjectExtInfo(Group("ebps\\wall"));
    EXPECT_EQ(wall.hitMaterial, &Group("hit_material\\stone"));
    EXPECT_EQ(wall.hitPercentage, 0.5f);
    EXPECT_FALSE(wall.passThrough);
    EXPECT_TRUE(wall.hitNonNeutral);
    // A projectile type that the table does not name is stopped, so the shell counts as blocked
    // while the bolt, set to false, does not. The type -1, for no type, is not blocked either.
    EXPECT_TRUE(wall.BlocksProjectileType(0));
    EXPECT_FALSE(wall.BlocksProjectileType(1));
    EXPECT_FALSE(wall.BlocksProjectileType(-1));
    RecordingCollector collector;
    wall.CollectDependencies(collector);
    EXPECT_EQ(collector.groups, std::vector<const PropertyBagGroup*>{wall.hitMaterial});

    const HitObjectExtInfo& fence = *QueryHitObjectExtInfo(Group("ebps\\fence"));
    EXPECT_EQ(fence.hitMaterial, nullptr);
    EXPECT_EQ(fence.hitPercentage, 0.0f);
    EXPECT_TRUE(fence.passThrough);
    // The blocked types are kept together in one number, and 0 means that none is stopped.
    EXPECT_EQ(fence.blocksProjectileType, 0u);
    EXPECT_EQ(capture.Count("'hit_percentage' should be set to 0.0 as 'hit_material' is not set!"),
              1u);
    EXPECT_EQ(capture.Count("'blocks_projectile_type' should not be set to 'True' for 'bolt'"), 1u);
    // The shell was already set to false in the file, so there was nothing to clear and nothing to
    // report.
    EXPECT_EQ(capture.Count("for 'shell'"), 0u);
    // Nothing to clear: no message.
    const HitObjectExtInfo& veil = *QueryHitObjectExtInfo(Group("ebps\\veil"));
    EXPECT_TRUE(veil.passThrough);
    EXPECT_EQ(capture.Count("ebps\\veil"), 0u);
}

// A crusher's level is the one its moving pass type stands for: a jumper's or a missing pass
// type's is 0, as is a blueprint's without moving data.
TEST_F(CombatBags, CrushersTakeTheLevelOfTheirMovingPassType)
{
    Write("passability/land_only.attr", "attrib 1\npassability_bag = { land = true }\n");
    Write("passability/light_crusher.attr",
          "attrib 1\npassability_bag = { light_crushing = true }\n");
    Write("passability/heavy_crusher.attr",
          "attrib 1\npassability_bag = { light_crushing = true, medium_crushing = true, "
          "heavy_crushing = true }\n");
    Write("passability/jumper.attr", "attrib 1\npassability_bag = { jumper = true }\n");
    struct Case
    {
        const char* name;
        const char* movingExt;  // null: no moving data
        const char* crushExt;
        bool crushHumans;
        int32_t level;
    };
    // The rows separate the two parts of the bag: crush_humans comes from the crush table alone
    // and the level from the pass type alone. The jumper and the rock crush humans with level 0.
    const std::vector<Case> cases = {
        {"tank", "pass_type = \"passability\\heavy_crusher\"", "crush_humans = true", true, 3},
        {"buggy", "pass_type = \"passability\\light_crusher\"", "", false, 1},
        {"walker", "pass_type = \"passability\\land_only\"", "crush_humans = false", false, 0},
        {"leaper", "pass_type = \"passability\\jumper\"", "crush_humans = true", true, 0},
        {"stray", "pass_type = \"passability\\lava\"", "", false, 0},
        {"rock", nullptr, "crush_humans = true", true, 0},
    };
    for (const Case& c : cases)
    {
        std::string text = "attrib 1\nentity_blueprint_ext = {}\ncrush_ext = { ";
        text += std::string(c.crushExt) + " }\n";
        // Null leaves the whole moving table out, which is not the same as a moving table with an
        // unknown pass type. Both give level 0.
        if (c.movingExt != nullptr)
        {
            text += "moving_ext = { " + std::string(c.movingExt) + " }\n";
        }
        Write(std::string("EBPs/") + c.name + ".attr", text);
    }
    ContentCapture capture;
    // The unknown pass type of one blueprint is no reason for the load to fail.
    ASSERT_TRUE(Load());
    for (const Case& c : cases)
    {
        const std::string name = std::string("ebps\\") + c.name;
        const CrushExtInfo* crush = QueryCrushExtInfo(Group(name.c_str()));
        ASSERT_NE(crush, nullptr) << c.name;
        EXPECT_EQ(crush->crushHumans, c.crushHumans) << c.name;
        EXPECT_EQ(crush->crushLevel, c.level) << c.name;
    }
}

// Crush mode names are matched ignoring case; any other name is mode 0.
TEST(CrushExtInfo, CrushModeFromName)
{
    // The whole name has to match, so crush_heavier and heavy are unknown. Unknown names share the
    // result 0 with crush_off, and the number does not tell them apart.
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"crush_off", 0},
        {"crush_light", 1},
        {"CRUSH_MEDIUM", 2},
        {"Crush_Heavy", 3},
        {"crush_heavier", 0},
        {"heavy", 0},
        {"", 0},
    };
    for (const auto& [name, mode] : cases)
    {
        EXPECT_EQ(CrushModeFromName(name), mode) << name;
    }
}

// The bands are stored nearest first; values beyond the maximum are clamped, absent ones are 0.
TEST(ProjectileExtInfo, ReadRangeBands)
{
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse("attrib 1\nbands = { distant = 9, short = 1, medium = 50 }\n", tree,
                                error));
    AttributesInterface attributes(tree, "test");
    // The -1 marks places that were not written, so the 0 of the missing long band is known to
    // come from the call.
    std::array<float, 4> bands{-1.0f, -1.0f, -1.0f, -1.0f};
    ReadRangeBands("bands", attributes, bands, 20.0f);
    EXPECT_EQ(bands, (std::array<float, 4>{1.0f, 20.0f, 0.0f, 9.0f}));
    // A missing table sets the four bands to 0 and does not leave the values of the earlier call
    // in place.
    ReadRangeBands("missing", attributes, bands, 20.0f);
    EXPECT_EQ(bands, (std::array<float, 4>{}));
}

// Speed spread over the cover types: 2.5 x smallest / largest, at most 1.
TEST_F(CombatBags, CoverSafetySpeedsAndActionsByCoverType)
{
    ASSERT_TRUE(kTestActionRegistered);
    // Four tables with the spread they should give. In the first, 2.5 x 0.5 / 2 = 0.625. In the
    // last, 2.5 x 0.1 / 9 would be about 0.028, so the expected 0.125 shows that the multipliers
    // are limited before the spread is computed.
    const struct
    {
        const char* name;
        const char* table;
        float spread;
        bool modifiers;
    } cases[] = {
        {"spread",
         "tp_open = { speed_multiplier = 0.5 }, tp_light = {}, tp_heavy = { speed_multiplier = 2 }",
         0.625f, true},
        {"clamped", "tp_open = {}, tp_light = {}, tp_heavy = { speed_multiplier = 2 }", 1.0f, true},
        {"even", "tp_open = {}, tp_light = {}, tp_heavy = {}", 1.0f, false},
        {"limited",
         "tp_open = { speed_multiplier = 0.1 }, tp_light = { speed_multiplier = 9 }, tp_heavy = {}",
         0.125f, true},
    };
    for (const auto& c : cases)
    {
        Write(std::string("EBPs/") + c.name + ".attr",
              std::string("attrib 1\nentity_blueprint_ext = {}\ncover_ext = { cover_table = { ") +
                  c.table + " } }\n");
    }
    // Gives a safety value below its limit, leaves out the light cover and adds a type that is not
    // in the family.
    Write("EBPs/hider.attr", R"(attrib 1
entity_blueprint_ext = {}
cover_ext = { cover_table = {
	tp_open = { safety_value = -2, actions = { <actions\test_action> { tag = 1 } } },
	tp_heavy = { safety_value = 0.25, speed_multiplier = 0.5, actions = { <actions\test_action> { tag = 2 }, <actions\test_action> { tag = 3, valid = false } } },
	tp_marsh = { speed_multiplier = 3 },
} }
)");
    ContentCapture capture;
    ASSERT_TRUE(Load());
    for (const auto& c : cases)
    {
        const CoverExtInfo& cover =
            *QueryCoverExtInfo(Group((std::string("ebps\\") + c.name).c_str()));
        EXPECT_FLOAT_EQ(cover.speedSpreadFactor, c.spread) << c.name;
        // The flag tells whether some cover type changes the speed at all: three empty entries
        // leave it false.
        EXPECT_EQ(cover.hasSpeedModifiers, c.modifiers) << c.name;
    }
    // The two values fit 1 / multiplier - 1: half speed gives 2 - 1 = 1, and double speed gives
    // 0.5 - 1 = -0.5, a negative penalty.
    EXPECT_EQ(QueryCoverExtInfo(Group("ebps\\spread"))->entries[0].speedPenalty, 1.0f);
    EXPECT_EQ(QueryCoverExtInfo(Group("ebps\\spread"))->entries[2].speedPenalty, -0.5f);

    // A type without an entry warns by name; a name outside the family is not read.
    const CoverExtInfo& hider = *QueryCoverExtInfo(Group("ebps\\hider"));
    // The entries are in the order of the cover family, one for each of its names, so the marsh
    // adds none.
    ASSERT_EQ(hider.entries.size(), 3u);
    // The written -2 is limited to -0.5.
    EXPECT_EQ(hider.entries[0].safetyValue, -0.5f);
    EXPECT_EQ(Tags(hider.entries[0].actions), (std::vector<int32_t>{1}));
    // The light cover that the file leaves out still has an entry with neutral values, so an index
    // from the family can be used without a check for gaps.
    EXPECT_EQ(hider.entries[1].safetyValue, 0.0f);
    EXPECT_EQ(hider.entries[1].speedMultiplier, 1.0f);
    EXPECT_TRUE(hider.entries[1].actions.empty());
    EXPECT_EQ(capture.Count("cover_ext_info: no entry for cover type tp_light"), 1u);
    EXPECT_EQ(hider.entries[2].safetyValue, 0.25f);
    EXPECT_EQ(Tags(hider.entries[2].actions), (std::vector<int32_t>{2}));
    EXPECT_FLOAT_EQ(hider.speedSpreadFactor, 1.0f);  // 2.5 x 0.5 / 1, clamped
    RecordingCollector collector;
    hider.CollectDependencies(collector);
    // The list of the light cover is empty and is handed over like the others.
    EXPECT_EQ(collector.actionLists,
              (std::vector<const void*>{&hider.entries[0].actions, &hider.entries[1].actions,
                                        &hider.entries[2].actions}));
}

TEST_F(CombatBags, WargearKindQualitySlotsAndSquadOverrides)
{
    Write("weapons/Weapon/blade.attr", "attrib 1\nweapon_bag = { is_melee = true }\n");
    Write("SBPs/band.attr",
          "attrib 1\nsquad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n");
    // Two overrides are for the same squad and one is for a squad that does not exist. The weapons
    // are one real weapon and one squad blueprint.
    Write("wargear/wargear/sword.attr", R"(attrib 1
wargear = {
	type = "WeaPon", quality = "legendary", slot = 3, exclusive = true,
	leader_equip_type = "NO_LEADER",
	weapons = { "weapons\weapon\blade", "sbps\band" },
	multi_squads = {
		{ sbp = "sbps\nobody", slot = 9 },
		{ sbp = "sbps\band", slot = 1 },
		{ sbp = "sbps\band", slot = 7, exclusive = true },
	},
}
)");
    Write("wargear/wargear/odd.attr",
          "attrib 1\nwargear = { type = \"helmet\", quality = \"Rare\", slot = 1 }\n");
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const Wargear& sword = *RequireWargear(Group("wargear\\wargear\\sword"));
    EXPECT_EQ(sword.kind, kWargearWeapon);  // kind names ignore case
    EXPECT_EQ(sword.quality, kWargearLegendary);
    EXPECT_EQ(sword.leaderEquipType, kWargearNoLeader);
    EXPECT_EQ(sword.slot, 2);  // slots count from 1 in the data
    // The squad blueprint is no weapon: it keeps its place as a null weapon, which equipping
    // and the weapon queries skip.
    ASSERT_EQ(sword.weapons.size(), 2u);
    EXPECT_EQ(sword.weapons[1], nullptr);
    // The item counts as a melee weapon because of the blade, and the null entry beside it has to
    // be skipped while asking.
    EXPECT_TRUE(sword.IsMeleeWeapon());
    ASSERT_EQ(sword.squadOverrides.size(), 2u);  // "sbps\nobody" names no blueprint
    const PropertyBagGroup* band = &Group("sbps\\band");
    // The override writes slot 1, which is index 0. The later one for the same squad, with slot 7
    // and exclusive set, is not reached.
    EXPECT_EQ(sword.GetSlot(band), 0);  // the first override of the squad
    EXPECT_FALSE(sword.IsExclusive(band));
    // Without a squad the item's own slot and exclusive flag apply, written as 3 and true.
    EXPECT_EQ(sword.GetSlot(nullptr), 2);
    EXPECT_TRUE(sword.IsExclusive(nullptr));

    // Malformed or missing names fall back with their messages; quality keeps its case.
    const Wargear& odd = *RequireWargear(Group("wargear\\wargear\\odd"));
    EXPECT_EQ(odd.kind, kWargearNone);
    // Rare is refused because of its capital letter, whereas the kind of the sword was accepted as
    // WeaPon.
    EXPECT_EQ(odd.quality, kWargearCommon);
    EXPECT_EQ(odd.leaderEquipType, kWargearLeaderPreferred);
    EXPECT_EQ(odd.slot, 0);
    EXPECT_FALSE(odd.IsMeleeWeapon());
    // (the leader-equip message also holds "type is malformed")
    EXPECT_EQ(capture.Count("type is malformed"), 2u);
    EXPECT_EQ(capture.Count("quality is malformed, using WQ_Common"), 1u);
    EXPECT_EQ(capture.Count("leader_equip_type is malformed, using WLET_LeaderPreferred"), 1u);
    // Keys both items leave out: each a message and its default.
    EXPECT_EQ(capture.Count("force_stance is malformed, using WST_DontCare"), 2u);
    EXPECT_EQ(capture.Count("typeConsumable is malformed"), 2u);
    EXPECT_EQ(capture.Count("Invalid wargear_tag, default to 0."), 2u);
    // Neither file names a race or a drop model, so both are reported.
    EXPECT_EQ(capture.Count("If race is empty then override_drop_entity_model must be set"), 2u);
    EXPECT_EQ(odd.forceStance, kWargearStanceDontCare);
    EXPECT_EQ(odd.consumableType, 0);
    EXPECT_EQ(odd.wargearTag, 0);
}

// Each enumerated key of a wargear with its values: a good text, and a malformed one with its
// message and default.
TEST_F(CombatBags, WargearEnumeratedKeysFallBackWithTheirMessages)
{
    struct Case
    {
        const char* name;
        const char* keys;
        const char* message;  // null: none of the enum messages
    };
    // The first row has a good text for each of its keys, some with capitals. Each other row has a
    // single malformed key, so its message can be tied to it.
    const std::vector<Case> cases = {
        {"good", R"(type = "armour", type_consumable = "Grenades", force_stance = "MELEE",
                    quality = "epic", leader_equip_type = "leader_only",
                    override_drop_entity_model = "drop_box")",
         nullptr},
        {"badtype", R"(type = "shield")", "type is malformed"},
        {"badleader", R"(leader_equip_type = "captain")",
         "leader_equip_type is malformed, using WLET_LeaderPreferred"},
        {"badstance", R"(force_stance = "kneel")", "force_stance is malformed, using WST_DontCare"},
        {"badquality", R"(quality = "Epic")", "quality is malformed, using WQ_Common"},
        {"badtag", R"(wargear_tag = "hat")", "Invalid wargear_tag, default to 0."},
    };
    for (const Case& c : cases)
    {
        Write(std::string("wargear/wargear/") + c.name + ".attr",
              std::string("attrib 1\nwargear = {\n") + c.keys + "\n}\n");
    }
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const Wargear& good = *RequireWargear(Group("wargear\\wargear\\good"));
    EXPECT_EQ(good.kind, kWargearArmour);
    EXPECT_EQ(good.consumableType, 5);
    EXPECT_EQ(good.forceStance, kWargearStanceMelee);
    EXPECT_EQ(good.quality, kWargearEpic);
    EXPECT_EQ(good.leaderEquipType, kWargearLeaderOnly);
    EXPECT_EQ(RequireWargear(Group("wargear\\wargear\\badstance"))->forceStance,
              kWargearStanceDontCare);
    EXPECT_EQ(RequireWargear(Group("wargear\\wargear\\badquality"))->quality, kWargearCommon);
    EXPECT_EQ(RequireWargear(Group("wargear\\wargear\\badleader"))->leaderEquipType,
              kWargearLeaderPreferred);
    EXPECT_EQ(RequireWargear(Group("wargear\\wargear\\badtype"))->kind, kWargearNone);
    for (const Case& c : cases)
    {
        if (c.message != nullptr)
        {
            // At least one, and not exactly one, because the files that leave the key out give the
            // same message.
            EXPECT_GE(capture.Count(c.message), 1u) << c.name;
        }
    }
    // Only "good" names a drop model.
    EXPECT_EQ(capture.Count("If race is empty then override_drop_entity_model must be set"),
              cases.size() - 1);
}

TEST_F(CombatBags, WargearSlotsConflictByKind)
{
    // The weapons have to be loaded as blueprints, because whether an item is a melee weapon is
    // read from its weapon's bag.
    Write("weapons/Weapon/blade.attr", "attrib 1\nweapon_bag = { is_melee = true }\n");
    Write("weapons/Weapon/rifle.attr", "attrib 1\nweapon_bag = {}\n");
    Write("SBPs/band.attr",
          "attrib 1\nsquad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n");
    ASSERT_TRUE(Load());
    const PropertyBagGroup* blade = &Group("weapons\\weapon\\blade");
    const PropertyBagGroup* rifle = &Group("weapons\\weapon\\rifle");
    const PropertyBagGroup* band = &Group("sbps\\band");
    // Fills an item directly instead of loading it from a file. The slot is the stored index from
    // 0 here, not the number from 1 that the data uses.
    const auto set = [](Wargear& wargear, WargearKind kind, int32_t slot, bool exclusive,
                        WargearLeaderEquipType leader = kWargearLeaderPreferred,
                        const PropertyBagGroup* weapon = nullptr)
    {
        wargear.kind = kind;
        wargear.slot = slot;
        wargear.exclusive = exclusive;
        wargear.leaderEquipType = leader;
        if (weapon != nullptr)
        {
            wargear.weapons.push_back(weapon);
        }
    };
    Wargear gun;
    set(gun, kWargearWeapon, 0, false, kWargearLeaderPreferred, rifle);
    Wargear gunExclusive;
    set(gunExclusive, kWargearWeapon, 0, true, kWargearLeaderPreferred, rifle);
    Wargear gun2;
    set(gun2, kWargearWeapon, 0, false, kWargearLeaderPreferred, rifle);
    Wargear sword;
    set(sword, kWargearWeapon, 0, false, kWargearLeaderPreferred, blade);
    Wargear leaderPlate;
    set(leaderPlate, kWargearArmour, 0, true, kWargearLeaderOnly);
    Wargear troopPlate;
    set(troopPlate, kWargearArmour, 0, false, kWargearNoLeader);
    Wargear plate;
    set(plate, kWargearArmour, 0, false);
    Wargear plateElsewhere;
    set(plateElsewhere, kWargearArmour, 1, false);
    Wargear plateElsewhereExclusive;
    set(plateElsewhereExclusive, kWargearArmour, 1, true);
    Wargear ring;
    set(ring, kWargearAccessory, 0, false);
    Wargear ring2;
    set(ring2, kWargearAccessory, 0, false);
    Wargear ringExclusive;
    set(ringExclusive, kWargearAccessory, 0, true);
    Wargear ringElsewhereExclusive;
    set(ringElsewhereExclusive, kWargearAccessory, 1, true);
    Wargear scroll;
    set(scroll, kWargearExpendable, 0, true);
    Wargear scroll2;
    set(scroll2, kWargearExpendable, 0, true);
    Wargear moved;
    set(moved, kWargearAccessory, 0, false);
    // For this one squad the piece is exclusive in slot 0; without the squad it is an ordinary
    // accessory.
    moved.squadOverrides.push_back({band, true, 0, {}, {}, {}});

    // Weapons conflict within a slot, but the strict form lets melee stand beside ranged and an
    // exclusive one beside another. Armour conflicts in one slot, or in any two when a piece is
    // exclusive. Accessories need both the same slot and an exclusive piece. Expendables,
    // different kinds, and leader-only beside no-leader pieces do not conflict.
    const struct
    {
        const char* what;
        const Wargear& a;
        const Wargear& b;
        bool plain;
        bool strict;
    } cases[] = {
        {"the same item", gun, gun, true, true},
        {"one weapon exclusive", gun, gunExclusive, true, false},
        {"two ranged weapons", gun, gun2, true, true},
        {"melee beside ranged", gun, sword, true, false},
        {"leader only beside no leader", leaderPlate, troopPlate, false, false},
        {"armour in one slot", plate, troopPlate, true, true},
        {"armour in two slots", plate, plateElsewhere, false, false},
        {"armour in two slots, one exclusive", plate, plateElsewhereExclusive, true, true},
        {"accessories, neither exclusive", ring, ring2, false, false},
        {"accessories, one exclusive", ring, ringExclusive, true, true},
        {"accessories in two slots", ringExclusive, ringElsewhereExclusive, false, false},
        {"different kinds", plate, ring, false, false},
        {"expendables", scroll, scroll2, false, false},
        {"no override without squad", ring, moved, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(WargearSlotsConflict(nullptr, c.a, c.b, false), c.plain) << c.what;
        EXPECT_EQ(WargearSlotsConflict(nullptr, c.a, c.b, true), c.strict) << c.what;
        // The plain form has to give the same answer when the two pieces are swapped.
        EXPECT_EQ(WargearSlotsConflict(nullptr, c.b, c.a, false), c.plain) << c.what;
    }
    // The squad's override makes the piece exclusive for that squad only.
    EXPECT_TRUE(WargearSlotsConflict(band, ring, moved, false));
}

TEST_F(CombatBags, OverlappingDefaultWargearKeepsTheFirstPiece)
{
    Write("weapons/Weapon/blade.attr", "attrib 1\nweapon_bag = { is_melee = true }\n");
    Write("weapons/Weapon/rifle.attr", "attrib 1\nweapon_bag = {}\n");
    // Writes a wargear file from the keys that differ; the quality and the leader type are the
    // same for the four items.
    const auto item = [this](const char* name, const std::string& keys)
    {
        Write(std::string("wargear/wargear/") + name + ".attr",
              "attrib 1\nwargear = { quality = \"common\", leader_equip_type = "
              "\"leader_preferred\", " +
                  keys + " }\n");
    };
    item("gun", R"(type = "weapon", weapons = { "weapons\weapon\rifle" })");
    item("gun2", R"(type = "weapon", weapons = { "weapons\weapon\rifle" })");
    item("sword", R"(type = "weapon", slot = 1, exclusive = true,
	weapons = { "weapons\weapon\blade" },
	multi_squads = { { sbp = "sbps\band", slot = 2 } })");
    item("plate", R"(type = "armour", slot = 1)");
    // The second gun is listed twice, after the first gun and again at the end. The level record
    // lists the same weapons in another order, so a different one of them is first.
    Write("EBPs/hero.attr", R"(attrib 1
entity_blueprint_ext = {}
wargear_ext = {
	default_wargear = { "wargear\wargear\gun", "wargear\wargear\gun2", "wargear\wargear\sword",
	                    "wargear\wargear\plate", "wargear\wargear\gun2" },
	default_wargear_levels = {
		{ minimum_level = 2, wargear = { "wargear\wargear\sword", "wargear\wargear\gun2",
		                                 "wargear\wargear\gun" }, requirements = {} },
	},
}
)");
    const std::string squadBags =
        "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n";
    Write("SBPs/band.attr", "attrib 1\n" + squadBags + R"(squad_wargear_ext = {
	default_wargear = { "wargear\wargear\gun", "wargear\wargear\sword", "wargear\wargear\gun2" },
}
)");
    Write("SBPs/crew.attr", "attrib 1\n" + squadBags + R"(squad_wargear_ext = {
	default_wargear = { "wargear\wargear\gun", "wargear\wargear\sword" },
}
)");
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const auto names = [](const std::vector<const PropertyBagGroup*>& list)
    {
        std::vector<std::string> out;
        out.reserve(list.size());
        for (const PropertyBagGroup* group : list)
        {
            // Cuts off the common path for short expected lists. The list must hold wargear groups
            // and no null entry.
            out.push_back(group->GetFilename().substr(std::strlen("wargear\\wargear\\")));
        }
        return out;
    };
    // Entity form (strict): a second ranged weapon in the slot goes; the exclusive melee
    // weapon stays, and so does the armour.
    const WargearExtInfo& hero = *QueryWargearExtInfo(Group("ebps\\hero"));
    EXPECT_EQ(names(hero.defaultWargear), (std::vector<std::string>{"gun", "sword", "plate"}));
    // Within this record gun2 comes before gun, so here gun is the one that is ignored. The
    // earlier piece counts, not the name.
    EXPECT_EQ(names(hero.defaultWargearLevels[0].wargear),
              (std::vector<std::string>{"sword", "gun2"}));
    // (each squad message holds the entity message's text after its "Squad")
    const std::string gunGun2 =
        "WargearExt: Overlapping default wargear ('wargear\\wargear\\gun' "
        "and 'wargear\\wargear\\gun2'). The second piece will be ignored.";
    // Two messages, because gun2 is dropped at both of its places in the default list.
    EXPECT_EQ(capture.Count(gunGun2) - capture.Count("Squad" + gunGun2), 2u);
    EXPECT_EQ(capture.Count("WargearExt: Overlapping default wargear ('wargear\\wargear\\gun2' "
                            "and 'wargear\\wargear\\gun')."),
              1u);
    // Five names in the default list and three in the level record; the pieces that were ignored
    // and the repeated ones are counted too.
    EXPECT_EQ(names(hero.allWargear).size(), 8u);  // the dependencies keep every piece

    // Squad form (plain): the exclusive sword overlaps the gun in its slot, except for the
    // squad whose override moves it.
    EXPECT_EQ(names(GetSquadWargearExt(Group("sbps\\crew"))->defaultWargear),
              (std::vector<std::string>{"gun"}));
    // The override puts the sword into slot 2 for this squad, away from the gun. The second gun
    // still meets the first one and is dropped.
    EXPECT_EQ(names(GetSquadWargearExt(Group("sbps\\band"))->defaultWargear),
              (std::vector<std::string>{"gun", "sword"}));
    EXPECT_EQ(capture.Count("SquadWargearExt: Overlapping default wargear "
                            "('wargear\\wargear\\gun' and 'wargear\\wargear\\sword')."),
              1u);
    EXPECT_EQ(capture.Count("SquadWargearExt: Overlapping default wargear "
                            "('wargear\\wargear\\gun' and 'wargear\\wargear\\gun2')."),
              1u);
}

TEST_F(CombatBags, DefaultWargearByLevelAndLeaders)
{
    for (const char* name : {"base", "a", "b", "c", "d"})
    {
        Write(std::string("wargear/wargear/") + name + ".attr", "attrib 1\nwargear = {}\n");
    }
    // The records are neither in the order of their levels nor in that of their priorities. Two of
    // them are equal in both, and one has a requirement above its own minimum level.
    Write("EBPs/hero.attr", R"(attrib 1
entity_blueprint_ext = {}
wargear_ext = {
	default_wargear = { "wargear\wargear\base", "ebps\hero" },
	default_wargear_levels = {
		{ minimum_level = 5, priority = 0, wargear = { "wargear\wargear\a" },
		  requirements = { <requirements\required_leveling> { level_threshold = 8 } } },
		{ minimum_level = 2, priority = 0, wargear = { "wargear\wargear\b" } },
		{ minimum_level = 1, priority = 1, wargear = { "wargear\wargear\c" } },
		{ minimum_level = 2, priority = 0, wargear = { "wargear\wargear\d" } },
	},
}
leader_ext = {}
)");
    const std::string squadBags =
        "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n";
    Write("SBPs/band.attr", "attrib 1\n" + squadBags + "squad_wargear_ext = {}\n");
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const WargearExtInfo& hero = *QueryWargearExtInfo(Group("ebps\\hero"));
    ASSERT_EQ(hero.defaultWargear.size(), 1u);  // the entity blueprint is no wargear
    // The base piece and one from each of the four records; the entity blueprint in the default
    // list is not among them.
    EXPECT_EQ(hero.allWargear.size(), 5u);
    // A record counts when its minimum level is reached. At level 6 the one with minimum 5 comes
    // before those with 2. At level 1 one record is left. At level 0 there is none, and the
    // default list is used.
    const struct
    {
        int32_t level;
        const char* first;
    } cases[] = {
        {3, "wargear\\wargear\\b"},  // equal priority and level: file order
        {6, "wargear\\wargear\\a"},
        {1, "wargear\\wargear\\c"},
        {0, "wargear\\wargear\\base"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(hero.GetDefaultWargearAt(0, c.level), &Group(c.first)) << c.level;
        EXPECT_EQ(hero.GetDefaultWargearCount(c.level), 1u);
        EXPECT_EQ(hero.GetDefaultWargearAt(1, c.level), nullptr);  // past the count
    }
    // A record whose requirements fail is passed over for the next.
    const auto notB = [](const WargearExtInfo::LevelRecord& record)
    { return record.wargear.front()->GetFilename() != "wargear\\wargear\\b"; };
    EXPECT_EQ(hero.GetDefaultWargearAt(0, 3, notB), &Group("wargear\\wargear\\d"));
    // The record form checks the stored progress; the squad form without a squad takes the
    // default list.
    EXPECT_EQ(capture.Count("Warning - Trying to load missing requirements requirements"), 3u);
    PrerequisiteRecord record;
    record.level = 6;
    // The level argument 6 reaches the minimum of 5, but the stored progress of 6 does not meet
    // the required 8, so the search goes on to the next record. With a progress of 9 below, the
    // requirement is met.
    EXPECT_EQ(hero.GetDefaultWargearForRecord(record, 0, 6), &Group("wargear\\wargear\\b"));
    record.level = 9;
    EXPECT_EQ(hero.GetDefaultWargearForRecord(record, 0, 6), &Group("wargear\\wargear\\a"));
    EXPECT_EQ(hero.GetDefaultWargearCountForRecord(record, 0), 1u);
    // The piece at level 6 would be another one if records were used; without a squad to check
    // requirements against they are not.
    EXPECT_EQ(hero.GetDefaultWargearForSquad(nullptr, 0, 6), &Group("wargear\\wargear\\base"));
    EXPECT_EQ(hero.GetDefaultWargearCountForSquad(nullptr, 6), 1u);

    const LeaderExtInfo& leader = *QueryLeaderExtInfo(Group("ebps\\hero"));
    // The leader table is empty, so these are defaults.
    EXPECT_TRUE(leader.shareDamage);
    EXPECT_FALSE(leader.canReinforce);
    const SquadWargearExtInfo& band = *GetSquadWargearExt(Group("sbps\\band"));
    EXPECT_TRUE(band.defaultWargear.empty());
    EXPECT_TRUE(band.shouldReequipNonleadersWhenEquippingLeaders);
}

// Joined wargear texts stop at the limit, never keeping half of a surrogate pair.
TEST(WargearText, AppendCappedTextCutsAtTheLimitOutsideSurrogatePairs)
{
    struct Case
    {
        const char* name;
        std::u16string start;
        std::u16string text;
        size_t limit;
        std::u16string expected;
        bool whole;
    };
    const std::u16string pair = u"\U0001F525";  // two units
    // The last two rows are the reason for the special case. After ab a pair fits exactly into the
    // limit of 4. After abc there is room for one unit, and half a pair is no character, so the
    // pair is left out and the text ends one unit short of the limit.
    const std::vector<Case> cases = {
        {"fits", u"ab", u"cd", 4, u"abcd", true},
        {"cut", u"ab", u"cdef", 4, u"abcd", false},
        {"full", u"abcd", u"e", 4, u"abcd", false},
        {"pair kept whole", u"ab", pair, 4, u"ab" + pair, true},
        {"pair not split", u"abc", pair, 4, u"abc", false},
    };
    for (const Case& c : cases)
    {
        std::u16string out = c.start;
        // The return value tells whether the whole text was added, and the text itself is changed
        // in place.
        EXPECT_EQ(AppendCappedText(out, c.text, c.limit), c.whole) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    std::u16string longText(5000, u'x');
    std::u16string joined;
    AppendCappedText(joined, longText, kWargearMaxTextLength);
    // The limit is 4095 UTF-16 units, and 5000 plain characters are cut to exactly that.
    EXPECT_EQ(joined.size(), 4095u);
}

namespace
{
// Every help line id as "%1%" (the first number alone), so a line shows its value.
class BuffStrings
{
public:
    // Compiles lines of id, tab and text into a string table in memory and loads it under a name.
    // The checks are EXPECTs because ASSERT returns from the function, which a constructor does
    // not allow.
    BuffStrings()
    {
        std::string table;
        for (uint32_t id : {9073830u, 9073831u, 9073832u, 9073833u, 9076115u, 9090944u, 9090945u,
                            9090946u, 9073840u, 9073841u, 9101877u, 9101878u, 9104058u, 9104059u,
                            9104054u, 9104055u, 9103822u, 9103823u, 9090981u, 9076163u, 9076164u,
                            9110128u, 9110919u, 9073838u, 9073839u, 9090941u, 9090942u})
        {
            table += std::to_string(id) + "\t%1%\n";
        }
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(loc::StringTableSource::Compile(table, bytes, &error)) << error;
        EXPECT_TRUE(Localizer::ResLoadFromMemory(bytes, "buffs", &error)) << error;
    }
    // Takes the table out again under the same name. The localizer is shared by the whole program,
    // so strings left loaded would still be there in later tests.
    ~BuffStrings() { Localizer::ResUnload("buffs"); }
};

// Turns a list into one letter for each action, so that a row can state the expected kinds as a
// short text. A kind that is not known here gives a question mark and fails the comparison.
std::string Kinds(const ActionList& list)
{
    std::string kinds;
    for (const ActionInfo* action : list)
    {
        kinds += dynamic_cast<const ApplyModifiersAction*>(action) != nullptr     ? "M"
                 : dynamic_cast<const TargetAction*>(action) != nullptr           ? "T"
                 : dynamic_cast<const ProbabilityActionInfo*>(action) != nullptr  ? "P"
                 : dynamic_cast<const DamageResistanceAction*>(action) != nullptr ? "R"
                                                                                  : "?";
    }
    return kinds;
}
}  // namespace

// Each equip buff template compiled into the on-equip actions, with its help and drawback
// lines; buffs that fail their check install nothing and say why.
TEST_F(CombatBags, EquipBuffsCompileIntoActionsAndWriteTheirHelpLines)
{
    struct Case
    {
        const char* name;
        const char* buff;
        const char* actions;  // M apply-modifiers, T target, P probability, R damage resistance
        const char16_t* bonus;
        const char16_t* negative;
        const char* message;
    };
    // The texts hold just the numbers that the help lines were given. An amount of 0.25 shows as
    // 25; the generic modifier shows 0.8 as a bonus of 20 and 1.5 as a drawback of 50. The speed
    // of 0.8 shows -19 and not -20: its float difference from 1 is slightly less than 0.2, and the
    // percentage is cut, not rounded.
    const std::vector<Case> cases = {
        // A weapon modifier goes into a target action without area.
        {"melee", "<buffs\\equip\\damage_melee> { amount = 0.25 }", "T", u"25", u"", nullptr},
        {"ranged_area", "<buffs\\equip\\damage_ranged> { amount = 0.5, range = 10 }", "T", u"50",
         u"", nullptr},
        {"courage_full", "<buffs\\equip\\courage_damage_resist> { amount = 100 }", "T", u"100", u"",
         nullptr},
        {"courage_over", "<buffs\\equip\\courage_damage_resist> { amount = 100.5 }", "", u"100",
         u"", "CourageDamageResistanceBuff: m_action must be less than 100."},
        {"resist", "<buffs\\equip\\damage_resist> { amount = 0.25 }", "R", u"", u"", nullptr},
        {"regen_stop", "<buffs\\equip\\health_regen> { amount = 0 }", "M", u"", u"0", nullptr},
        {"generic_range",
         "<buffs\\equip\\damage_modifier_generic> { amount = 0.8, "
         "damage_type = \"range\" }",
         "M", u"20", u"", nullptr},
        {"generic_worse",
         "<buffs\\equip\\damage_modifier_generic> { amount = 1.5, "
         "damage_type = \"any\" }",
         "M", u"", u"50", nullptr},
        {"slow", "<buffs\\equip\\speed> { amount = 0.8 }", "T", u"", u"-19", nullptr},
        {"energy", "<buffs\\equip\\max_energy> { amount = 5 }", "T", u"5", u"", nullptr},
        {"health", "<buffs\\equip\\max_health> { amount = 20 }", "M", u"20", u"", nullptr},
        {"armour_race", "<buffs\\equip\\armor_defence> { amount = 2, only_on_race = \"x\" }", "T",
         u"2", u"", nullptr},
        {"nolevel", "<buffs\\equip\\no_level_requirement> {}", "", u"9110919", u"", nullptr},
        {"chance",
         "<buffs\\equip\\chance_buffs> { chance = 0.5, sub_buffs = { "
         "<buffs\\equip\\max_health> { amount = 20 } } }",
         "P", u"50", u"", nullptr},
        {"badmelee", "<buffs\\equip\\damage_melee> { amount = 0 }", "", u"", u"",
         "DamageMeleeBuff: m_action must be positive."},
        {"unknown", "<buffs\\equip\\levitation> { amount = 1 }", "", u"", u"", nullptr},
        // The weapons' on-hit templates are no wargear buffs, on their own or inside a chance.
        {"onhit", "<buffs\\on_hit\\knockback> { chance = 1 }", "", u"", u"", nullptr},
        {"chance_onhit",
         "<buffs\\equip\\chance_buffs> { chance = 0.5, sub_buffs = { "
         "<buffs\\on_hit\\knockback> { chance = 1 } } }",
         "P", u"", u"", nullptr},
    };
    // Each buff gets its own wargear file, so its actions and texts can be checked without those
    // of the others.
    for (const Case& c : cases)
    {
        Write(std::string("wargear/wargear/") + c.name + ".attr",
              std::string("attrib 1\nwargear = { type = \"armour\", on_equip_buffs = { ") + c.buff +
                  " } }\n");
    }
    // The buffs are compiled into effect actions while the wargear loads, so the creators of those
    // actions have to be registered first.
    GameActions::RegisterEffectActionCreators();
    // The help lines are also put together during the load, so the strings have to be in place
    // before it and stay until the comparisons are done.
    const BuffStrings strings;
    ContentCapture capture;
    ASSERT_TRUE(Load());
    for (const Case& c : cases)
    {
        const Wargear& bag =
            *RequireWargear(Group((std::string("wargear\\wargear\\") + c.name).c_str()));
        EXPECT_EQ(Kinds(bag.onEquipEntityActions), c.actions) << c.name;
        // For this row the check is that there is a text at all; its content is not compared.
        if (std::string(c.name) == "nolevel")
        {
            EXPECT_FALSE(bag.bonusStatistics.IsEmpty()) << c.name;
        }
        else if (std::string(c.name) != "courage_over")
        {
            EXPECT_EQ(bag.bonusStatistics.GetText(), std::u16string(c.bonus)) << c.name;
        }
        EXPECT_EQ(bag.negativeStatistics.GetText(), std::u16string(c.negative)) << c.name;
        if (c.message != nullptr)
        {
            EXPECT_EQ(capture.Count(c.message), 1u) << c.name;
        }
    }
    // The melee buff multiplies by 1 + amount.
    const Wargear& melee = *RequireWargear(Group("wargear\\wargear\\melee"));
    // A cast to a reference throws when the action is of another kind, so a wrong kind fails the
    // test here and does not go on with a bad pointer.
    const auto& target = dynamic_cast<const TargetAction&>(*melee.onEquipEntityActions[0]);
    ASSERT_EQ(target.subactions.size(), 1u);
    const auto& apply = dynamic_cast<const ApplyModifiersAction&>(*target.subactions[0]);
    ASSERT_EQ(apply.modifiers.size(), 1u);
    // The amount is the share that is added: 0.25 becomes a multiplier of 1.25.
    EXPECT_FLOAT_EQ(apply.modifiers[0]->GetValue(), 1.25f);
    const Wargear& resist = *RequireWargear(Group("wargear\\wargear\\resist"));
    EXPECT_FLOAT_EQ(
        dynamic_cast<const DamageResistanceAction&>(*resist.onEquipEntityActions[0]).amount, 0.25f);
    // The target actions find the wearer's allies, again at each update, within a circle of the
    // buff's range, and only of the named race when one is named (a target action without a
    // validation would accept nothing).
    ASSERT_NE(target.validation, nullptr);
    EXPECT_EQ(target.validation->GetValidationType(), TV_Allied);
    // This buff gives no range and so has no area; the ranged one below writes 10 and gets a
    // circle of that radius.
    EXPECT_EQ(target.area, nullptr);
    EXPECT_TRUE(target.recalculateTargets);
    const auto& ranged = dynamic_cast<const TargetAction&>(
        *RequireWargear(Group("wargear\\wargear\\ranged_area"))->onEquipEntityActions[0]);
    ASSERT_NE(ranged.validation, nullptr);
    EXPECT_EQ(ranged.validation->GetValidationType(), TV_Allied);
    ASSERT_NE(ranged.area, nullptr);
    EXPECT_FLOAT_EQ(ranged.area->outerRadius, 10.0f);
    EXPECT_FALSE(ranged.excludeSelf);
    const auto& raced = dynamic_cast<const TargetAction&>(
        *RequireWargear(Group("wargear\\wargear\\armour_race"))->onEquipEntityActions[0]);
    ASSERT_NE(dynamic_cast<const BinaryTargetValidation*>(raced.validation.get()), nullptr);
    EXPECT_EQ(raced.area, nullptr);
}

// A level-scaled entry at both ends of its range, in the middle and outside; a range of one
// level gives the value at its low end; equal entries at equal levels share one modifier.
TEST_F(CombatBags, LevelScaledModifiersFollowTheLevelWithinTheirRange)
{
    uint32_t kind = 0;
    int32_t family = 0;
    // Looks up the number of the modifier kind and its target family by name, so the test does not
    // depend on the kind's place in the table.
    ASSERT_TRUE(
        FindModifierKind("modifiers\\entity_modifiers\\health_maximum_modifier", kind, family));
    Modifier::Definition definition;
    definition.kindIndex = kind;
    definition.targetFamily = family;
    definition.applicationType = Modifier::AT_Entity;
    definition.usageType = Modifier::UT_Addition;
    // The manager from SetUp is enough here; no blueprint is loaded in this test.
    const Modifier* base = ModifierManager::Instance()->GetOrCreateModifier(definition, "hp");
    ASSERT_NE(base, nullptr);
    // The fields are the lowest and highest level, the values at these two and the base modifier.
    // The base supplies the kind, the entry the value.
    LevelScaledModifier entry{1, 5, 10.0f, 50.0f, base};
    const struct
    {
        int32_t level;
        float value;  // < 0: none
    } cases[] = {{1, 10.0f}, {3, 30.0f}, {5, 50.0f}, {0, -1.0f}, {6, -1.0f}};
    // Between the ends the value follows a straight line: at level 3 it is 10 + (3 - 1) / (5 - 1)
    // x (50 - 10) = 30. Outside the range there is no modifier, not one with the value of the
    // nearer end.
    for (const auto& c : cases)
    {
        const Modifier* modifier = GetModifierForLevel(c.level, entry);
        // A negative number marks the rows that expect no modifier, which works because none of
        // the expected values is negative.
        if (c.value < 0.0f)
        {
            EXPECT_EQ(modifier, nullptr) << c.level;
            continue;
        }
        ASSERT_NE(modifier, nullptr) << c.level;
        EXPECT_FLOAT_EQ(modifier->GetValue(), c.value) << c.level;
        EXPECT_EQ(modifier->GetKindIndex(), kind);
    }
    // The two calls give the same pointer, so asking again for the same level does not create a
    // second modifier.
    EXPECT_EQ(GetModifierForLevel(3, entry), GetModifierForLevel(3, entry));
    // Lowest and highest level are equal, so the straight line would divide by 0. The first value,
    // 7, is taken, and the 99 is not used.
    const LevelScaledModifier single{4, 4, 7.0f, 99.0f, base};
    ASSERT_NE(GetModifierForLevel(4, single), nullptr);
    EXPECT_FLOAT_EQ(GetModifierForLevel(4, single)->GetValue(), 7.0f);
}

namespace
{
TEST_F(CombatBags, SyncDeathIdsForcingAndRefusedNames)
{
    // Nine characters over the limit, so the name has to be refused for its length.
    const std::string longName(SyncDeathExtInfo::kMaxNameLength + 9, 'k');
    Write("EBPs/victim.attr", R"(attrib 1
entity_blueprint_ext = {}
syncdeath_ext = { force_sync_kill_on_death = true, syncdeath_infos = {
	{ synckill_id = "sk_id_02" }, { synckill_id = "sk_id_31" }, { synckill_id = ")" +
                                  longName + R"(" },
	{ synckill_id = "" }, { synckill_id = "sk_id_30" },
} }
)");
    Write("EBPs/plain.attr", "attrib 1\nentity_blueprint_ext = {}\nsyncdeath_ext = {}\n");
    ContentCapture capture;
    ASSERT_TRUE(Load());
    const SyncDeathExtInfo& victim = *QuerySyncDeathExtInfo(Group("ebps\\victim"));
    EXPECT_TRUE(victim.forceSyncKillOnDeath);
    // Five entries give two ids, in the order of the file. The bad ones between them leave neither
    // a gap nor a 0.
    EXPECT_EQ(victim.syncKillIDs, (std::vector<int32_t>{2, 30}));
    EXPECT_TRUE(victim.HasSyncKillID(30));
    // The index 0 stands for no kill, and the empty name did not store it.
    EXPECT_FALSE(victim.HasSyncKillID(0));
    EXPECT_EQ(capture.Count("Invalid sync kill ID: sk_id_31"), 1u);
    EXPECT_EQ(capture.Count("Invalid sync kill ID: kkkk"), 1u)
        << "a name past the limit is refused";
    EXPECT_EQ(capture.Count("Invalid sync kill ID"), 2u) << "an empty name is no id, silently";
    const SyncDeathExtInfo& plain = *QuerySyncDeathExtInfo(Group("ebps\\plain"));
    EXPECT_FALSE(plain.forceSyncKillOnDeath);
    EXPECT_TRUE(plain.syncKillIDs.empty());
}
}  // namespace

namespace
{
// The card strings of a wargear, each showing what it was given.
class WargearCardStrings
{
public:
    // Works like the string table for the buffs above, but under another name, so that both can be
    // loaded at the same time.
    WargearCardStrings()
    {
        const std::string table =
            "9036325\tLv %1%\n9076282\tShot:\n9076283\tStruck:\n9129413\tDPS\n9060976\tRating\n"
            "9091086\tarmour +%1%\n";
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(loc::StringTableSource::Compile(table, bytes, &error)) << error;
        EXPECT_TRUE(Localizer::ResLoadFromMemory(bytes, "wargear cards", &error)) << error;
    }
    // Has to name the same table as the constructor, or the strings would stay loaded for later
    // tests.
    ~WargearCardStrings() { Localizer::ResUnload("wargear cards"); }
};
}  // namespace

// The help text by kind (a weapon's damage, an armour's rating, the basic lines otherwise),
// the weapon's own help line, the take-hit headings and the level text.
TEST_F(CombatBags, WargearCardsShowDamageRatingTakeHitLinesAndLevel)
{
    const struct
    {
        const char* weapon;
        const char* damage;
        const char16_t* shown;
    } weapons[] = {
        {"just_under", "49.96", u"50.0"},  // one decimal place below 50
        {"over", "50.7", u"50"},           // a whole number, cut, from 50
        {"tiny", "0.02", u"0.1"},          // never below 0.1
    };
    for (const auto& w : weapons)
    {
        Write(std::string("weapons/Weapon/") + w.weapon + ".attr",
              std::string("attrib 1\nweapon_bag = { damage_hp = ") + w.damage + " }\n");
        Write(std::string("wargear/wargear/") + w.weapon + ".attr",
              std::string("attrib 1\nwargear = { type = \"weapon\", level = 3, "
                          "basic_statistics_strings = { \"Keen\", \"Light\" }, weapons = { "
                          "\"weapons\\weapon\\") +
                  w.weapon + "\" } }\n");
    }
    Write("weapons/Weapon/biting.attr",
          "attrib 1\nweapon_bag = { damage_hp = 8, on_hit_buffs = { <buffs\\on_hit\\armor_defence> "
          "{ amount = 3, duration = 5 } } }\n");
    Write("wargear/wargear/biting.attr", R"(attrib 1
wargear = { type = "weapon", bonus_statistics_strings = { "Sure" },
	weapons = { "weapons\weapon\biting" } }
)");
    // The armour has one buff for shots and two for melee hits, and its level is written as 0. The
    // chances differ, so each number in the text can be traced to its buff.
    Write("wargear/wargear/plate.attr", R"(attrib 1
wargear = { type = "armour", defence = 4, level = 0, basic_statistics_strings = { "Heavy" },
	bonus_statistics_strings = { "Warm" },
	on_take_hit_range_buffs = { <buffs\take_hit\heal> { chance = 0.25, amount = 5, range = 0 } },
	on_take_hit_melee_buffs = { <buffs\take_hit\heal> { chance = 0.5, amount = 5, range = 0 },
	                            <buffs\take_hit\heal> { chance = 1, amount = 5, range = 0 } } }
)");
    Write("wargear/wargear/bare_plate.attr", R"(attrib 1
wargear = { type = "armour", on_take_hit_melee_buffs = {
	<buffs\take_hit\heal> { chance = 0.5, amount = 5, range = 0 } } }
)");
    // A weapon item without weapons, and one whose weapon names no blueprint.
    Write("wargear/wargear/empty_gun.attr",
          "attrib 1\nwargear = { type = \"weapon\", basic_statistics_strings = { \"Bare\" } }\n");
    Write("wargear/wargear/lost_gun.attr",
          "attrib 1\nwargear = { type = \"weapon\", basic_statistics_strings = { \"Lost\" }, "
          "weapons = { \"weapons\\weapon\\nowhere\" } }\n");
    // Basic lines at the limit: the composed help text stays within it.
    Write("wargear/wargear/long_plate.attr",
          "attrib 1\nwargear = { type = \"armour\", basic_statistics_strings = { \"" +
              std::string(kWargearMaxTextLength - 3, 'x') + "\" } }\n");
    Write(
        "wargear/wargear/charm.attr",
        "attrib 1\nwargear = { type = \"accessory\", basic_statistics_strings = { \"Lucky\" } }\n");
    GameActions::RegisterEffectActionCreators();
    const BuffStrings buffStrings;
    // Both string tables are needed: the headings and card lines come from this one, the lines of
    // the hit buffs from the other. They are loaded before the blueprints because the texts are
    // made during the load.
    const WargearCardStrings cardStrings;
    ASSERT_TRUE(Load());
    for (const auto& w : weapons)
    {
        const Wargear& bag =
            *RequireWargear(Group((std::string("wargear\\wargear\\") + w.weapon).c_str()));
        // The basic lines come first, one below the other, then a blank and a line break, then the
        // number with its label. The damage of 49.96 is below 50 and gets a decimal, and rounding
        // to it gives 50.0.
        EXPECT_EQ(bag.helpText.GetText(), u"Keen\nLight \n" + std::u16string(w.shown) + u" DPS")
            << w.weapon;
        EXPECT_EQ(bag.levelText.GetText(), u"Lv 3") << w.weapon;
    }
    // The weapon's own help line goes below the item's bonus lines.
    const Wargear& biting = *RequireWargear(Group("wargear\\wargear\\biting"));
    EXPECT_EQ(biting.bonusStatistics.GetText(), u"Sure\narmour +3");
    // Without basic lines the blank and the line break are still there in front of the damage.
    EXPECT_EQ(biting.helpText.GetText(), u" \n8.0 DPS");
    EXPECT_EQ(biting.levelText.GetText(), u"Lv 1");  // level 1 when absent

    // Each kind of hit under its heading; the buffs' lines (their chance) below it.
    const Wargear& plate = *RequireWargear(Group("wargear\\wargear\\plate"));
    EXPECT_EQ(plate.helpText.GetText(), u"Heavy \nRating 4");
    // The item's own bonus line, the heading for shots with the 0.25 as 25, and the heading for
    // melee hits with its two chances, each on a line of its own.
    EXPECT_EQ(plate.bonusStatistics.GetText(), u"Warm\nShot:\n25\nStruck:\n50\n100");
    EXPECT_TRUE(plate.levelText.IsEmpty());  // no level text below level 1
    // With no bonus line and no buff for shots the text starts at the melee heading; the unused
    // heading is not written.
    EXPECT_EQ(RequireWargear(Group("wargear\\wargear\\bare_plate"))->bonusStatistics.GetText(),
              u"Struck:\n50");

    // A weapon item without a usable weapon shows its basic lines alone, with neither a damage
    // line nor the separator in front of it.
    EXPECT_EQ(RequireWargear(Group("wargear\\wargear\\empty_gun"))->helpText.GetText(), u"Bare");
    EXPECT_EQ(RequireWargear(Group("wargear\\wargear\\lost_gun"))->helpText.GetText(), u"Lost");
    EXPECT_EQ(RequireWargear(Group("wargear\\wargear\\charm"))->helpText.GetText(), u"Lucky");
    const std::u16string& longHelp =
        RequireWargear(Group("wargear\\wargear\\long_plate"))->helpText.GetText();
    EXPECT_EQ(longHelp.size(), kWargearMaxTextLength);
    // The basic text is three characters short of the limit. The separator takes two, the first
    // letter of the rating label takes the last one, and the rest is cut.
    EXPECT_EQ(longHelp.substr(longHelp.size() - 3), u" \nR");
}

namespace
{
std::vector<std::string> Names(const std::vector<dca::Key>& keys)
{
    std::vector<std::string> names;
    for (const dca::Key key : keys)
    {
        names.emplace_back(dca::GetString(key));
    }
    return names;
}

// The attachments a sink is told to show, as "name on" or "name off".
class AttachmentLog final : public ActorAnimator
{
public:
    // Depends on the order of the calls: the enable variable comes before the name it belongs to,
    // and its state is kept until then. An empty value means off, any other means on. Other
    // variables are ignored.
    void SetTextVariable(uint32_t, std::string_view name, std::string_view value) override
    {
        if (name == "enable")
        {
            m_on = !value.empty();
        }
        else if (name == "attachment_name")
        {
            shown.push_back(std::string(value) + (m_on ? " on" : " off"));
        }
    }
    std::vector<std::string> shown;

private:
    // The last enable state seen. It is not reset after a name, so it holds for the following
    // names until it is set again.
    bool m_on = false;
};

// Records what a precache loads.
class RecordingPrecacheLoader final : public Wargear::PrecacheLoader
{
public:
    void LoadAnimatorBlueprint(const std::string& name) override { blueprints.push_back(name); }
    void LoadTexture(const std::string& path) override { textures.push_back(path); }
    std::vector<std::string> blueprints;
    std::vector<std::string> textures;
};
}  // namespace

// The render models by squad, level and chapter; the squad overrides' models, template and
// weapons; what the precache loads for a level and chapter.
TEST_F(CombatBags, WargearRenderModelsByLevelChapterAndSquadAndTheirPrecache)
{
    Write("weapons/Weapon/rifle.attr", "attrib 1\nweapon_bag = {}\n");
    Write("weapons/Weapon/flamer.attr", "attrib 1\nweapon_bag = {}\n");
    Write("SBPs/band.attr",
          "attrib 1\nsquad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n");
    Write("SBPs/crew.attr",
          "attrib 1\nsquad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n");
    // The level ranges overlap, and the third record reaches across the end of the first and the
    // start of the second. Two chapter records differ in the case of the same key. The override
    // has its own models, template, weapon and slot.
    Write("wargear/wargear/pack.attr", R"(attrib 1
wargear = {
	type = "weapon", slot = 1, animation_template = "rifle",
	weapons = { "weapons\weapon\rifle" },
	render_models = { "pack", "strap" },
	online_level_render_models = {
		{ render_model = "trim_low", minimum_level = 0, maximum_level = 2 },
		{ render_model = "trim_high", minimum_level = 3, maximum_level = 9 },
		{ render_model = "trim_mid", minimum_level = 2, maximum_level = 4 },
	},
	chapter_render_models = {
		{ render_model = "ember_pack", chapter_key_name = "Ember_Tide" },
		{ render_model = "ember_flag", chapter_key_name = "ember_tide" },
		{ render_model = "ash_pack", chapter_key_name = "ash_watch" },
	},
	multi_squads = {
		{ sbp = "sbps\band", slot = 3, render_models = { "band_pack" },
		  animation_template = "flame", weapons = { "weapons\weapon\flamer" } },
	},
	ui = { decorator_name = "pack_badge", replacement_decorator = "pack_icon" },
}
)");
    ASSERT_TRUE(Load());
    const Wargear& pack = *RequireWargear(Group("wargear\\wargear\\pack"));
    const PropertyBagGroup* band = &Group("sbps\\band");
    const PropertyBagGroup* crew = &Group("sbps\\crew");
    const PropertyBagGroup* rifle = &Group("weapons\\weapon\\rifle");
    const PropertyBagGroup* flamer = &Group("weapons\\weapon\\flamer");

    // The override replaces the models, template, weapons and slot for its squads alone.
    EXPECT_EQ(pack.GetWeaponCount(band), 1u);
    EXPECT_EQ(pack.GetWeapon(band, 0), flamer);
    EXPECT_EQ(pack.GetWeapon(crew, 0), rifle);
    EXPECT_EQ(pack.GetWeapon(nullptr, 0), rifle);
    EXPECT_EQ(dca::GetString(pack.GetAnimationTemplate(band)), std::string("flame"));
    EXPECT_EQ(dca::GetString(pack.GetAnimationTemplate(crew)), std::string("rifle"));
    // The override writes slot 3, which is index 2. The other squad has no override and gets the
    // item's own slot, written as 1.
    EXPECT_EQ(pack.GetSlot(band), 2);
    EXPECT_EQ(pack.GetSlot(crew), 0);
    RecordingCollector collector;
    pack.CollectDependencies(collector);
    EXPECT_EQ(collector.groups, (std::vector<const PropertyBagGroup*>{rifle, flamer}))
        << "the default weapons, then the overrides'";

    const struct
    {
        const PropertyBagGroup* squad;
        int32_t level;
        std::vector<std::string> models;
    } byLevel[] = {
        {nullptr, -1, {"pack", "strap"}},  // below every range
        {nullptr, 0, {"pack", "strap", "trim_low"}},
        {crew, 2, {"pack", "strap", "trim_low", "trim_mid"}},  // both ends hold
        {nullptr, 4, {"pack", "strap", "trim_high", "trim_mid"}},
        {band, 9, {"band_pack", "trim_high"}},
        {band, 10, {"band_pack"}},  // above every range
    };
    // Starts with an entry that does not belong to the result. The first comparison then shows
    // that a call replaces the list and does not add to it.
    std::vector<dca::Key> keys{dca::GetKey("left over")};
    for (const auto& c : byLevel)
    {
        pack.GetRenderModels(c.squad, c.level, keys);
        EXPECT_EQ(Names(keys), c.models) << c.level;
    }

    // A chapter has to match in full: the beginning of a key finds nothing, and neither does the
    // empty text.
    const struct
    {
        const char16_t* chapter;
        std::vector<std::string> models;
    } byChapter[] = {
        {u"EMBER_TIDE", {"ember_pack", "ember_flag"}},  // case is ignored
        {u"ash_watch", {"ash_pack"}},
        {u"ash", {}},
        {u"", {}},
    };
    for (const auto& c : byChapter)
    {
        pack.GetChapterRenderModels(c.chapter, keys);
        EXPECT_EQ(Names(keys), c.models);
    }

    // No squad is given for a precache, so the models of the override are listed too, after the
    // item's own. The unknown chapter in the second row falls back to the level records, as if no
    // chapter had been given.
    const struct
    {
        int32_t level;
        const char16_t* chapter;
        std::vector<std::string> models;
    } precached[] = {
        // A chapter's models stand in for the level records.
        {3, u"ember_tide", {"ember_pack", "ember_flag", "pack", "strap", "band_pack"}},
        {3, u"none", {"trim_high", "trim_mid", "pack", "strap", "band_pack"}},
        // A negative level takes every level record.
        {-1, u"", {"trim_low", "trim_high", "trim_mid", "pack", "strap", "band_pack"}},
    };
    for (const auto& c : precached)
    {
        pack.CollectPrecacheRenderModels(c.level, c.chapter, keys);
        EXPECT_EQ(Names(keys), c.models) << c.level;
    }

    // What the receiving side of the hand-off shows: the chapter's models, else the squad's
    // and level's; names of no wargear show nothing.
    AttachmentLog log;
    // The order of these calls is the order of the expected entries further down. This one shows
    // the chapter's models, which also take the place of the squad's own.
    ShowWargearAttachments(log, 7, "wargear\\wargear\\pack", "sbps\\band", u"ember_tide", 3, true);
    // The chapter has no models, so the squad's and those of level 3 are used, and they are
    // switched off because the last argument is false.
    ShowWargearAttachments(log, 7, "wargear\\wargear\\pack", "sbps\\band", u"nobody", 3, false);
    ShowWargearAttachments(log, 7, "wargear\\wargear\\nothing", "", u"", 3, true);
    ShowWargearAttachments(log, 7, "sbps\\band", "", u"", 3, true);
    // The default sink knows no chapter and no level.
    log.ActorAnimator::SetWargearAttachments(7, 1000, "wargear\\wargear\\pack", "", true);
    EXPECT_EQ(log.shown,
              (std::vector<std::string>{"ember_pack on", "ember_flag on", "band_pack off",
                                        "trim_high off", "trim_mid off", "pack on", "strap on"}));

    RecordingPrecacheLoader loader;
    // The return value is the number of models, six here; the six textures are not added to it.
    EXPECT_EQ(pack.Precache(-1, u"", loader), 6u);
    // The expected list is the third row above, the one with a negative level and no chapter.
    EXPECT_EQ(loader.blueprints, precached[2].models);
    const std::string folder = "DATA:UI/textures/neutral/";
    // Each of the two decorators gives three textures, for self, enemy and ally. The replacement
    // comes first and lies directly in the decorators folder; the decorator itself lies in the
    // folder for upgrades.
    EXPECT_EQ(
        loader.textures,
        (std::vector<std::string>{
            folder + "decorators/pack_icon_self", folder + "decorators/pack_icon_enemy",
            folder + "decorators/pack_icon_ally", folder + "decorators/upgrades/pack_badge_self",
            folder + "decorators/upgrades/pack_badge_enemy",
            folder + "decorators/upgrades/pack_badge_ally"}));
}
