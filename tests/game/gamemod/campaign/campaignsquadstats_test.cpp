// The stat summary of a campaign squad: the leader's attribute rows, wargear and weapons, the
// passive abilities and level upgrades, the friendly health of the campaign's difficulty, and
// the bonus ladders of the five attribute categories.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "support/contentcapture.h"

namespace
{
using Stats = CampaignSquadStats;
using testsupport::ContentCapture;

constexpr const char* kSquadBags = "squad_formation_ext = {}\nsquad_ui_ext = {}\n";
constexpr const char* kNoAllocation =
    "auto_allocate_points = { health = \"none\", ranged = \"none\", melee = \"none\", energy = "
    "\"none\", offense = \"none\" }";

// A discretionary levelling requirement on the points of a category.
std::string PointsRequirement(const char* category, int32_t minimum, int32_t maximum = 100)
{
    return "<requirements\\required_leveling> { attrib_points_category = \"" +
           std::string(category) + "\", attrib_points_min = " + std::to_string(minimum) +
           ", attrib_points_max = " + std::to_string(maximum) +
           ", consider_only_discretionary_points = true, level_threshold = 1 }";
}

// A modifier of the entity, squad or weapon tables that adds or multiplies.
std::string Modifier(const std::string& name, const char* usage, const char* value)
{
    const bool weapon = name.rfind("weapon_modifiers", 0) == 0;
    const bool squad = name.rfind("squad_modifiers", 0) == 0;
    return "<modifiers\\" + name + "> { application_type = \"" +
           (weapon  ? "apply_to_weapon\", target_type_name = \"hardpoint_1"
            : squad ? "apply_to_squad"
                    : "apply_to_entity") +
           "\", usage_type = \"" + usage + "\", value = " + value + " }";
}

std::string ApplyModifiers(const std::string& modifier)
{
    return "<actions\\ability\\apply_modifiers_action> { modifiers = { " + modifier + " } }";
}

// Level rows at 0, 100, 250 and 500 experience (last level 3). The leader's attribute rows give
// level i: health 100 + 10i, energy 20 + i, melee skill i + 1, melee damage x (1 + i / 2),
// ranged damage x (1 + i / 4); it carries a gun on its hardpoint. "sbps\hero" (all caps 5) has
// an always-on stance (+7 health), a focus (+3 melee skill from 2 melee points), a timed
// ability (never counts) and a level-2 upgrade (+4 energy); "sbps\twin" has two bonuses for
// melee point 3 and one beyond its ladder; "sbps\drilled" earns energy points by its level (the
// campaign tables' primary weight 1); "sbps\leaderless" leads nobody and "sbps\bare" has
// no levelling either. Wargear: plate (defence 12, +25 health), a sword with a blade, fury (a
// general damage modifier of 1.5) and a charm whose equip actions set and test a variable.
class CampaignSquadStatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(ModifierManager::Instance(), nullptr);
        GameActions::RegisterEffectActionCreators();
        std::string tuning = testsupport::EmptyTuningBags();
        tuning.replace(tuning.find("world = {}"), std::string("world = {}").size(),
                       "world = { campaign_difficulty = { listed = { friend_health_multipliers = "
                       "{ easy = 1.5, medium = 1, hard = 0.5, legendary = 0.25 } } } }");
        tuning +=
            "leveling = { campaign_tables = { level_xp_table = { { required_xp_points = 0 }, { "
            "required_xp_points = 100 }, { required_xp_points = 250 }, { required_xp_points = "
            "500 } }, attribute_points_distribution = { primary = 1 } } }\n";
        m_blueprints.Write("Tuning/tuning.attr", tuning);

        std::string rows;
        for (int i = 0; i < 4; ++i)
        {
            rows +=
                "{ health = { health = " + std::to_string(100 + 10 * i) +
                ", regeneration = " + std::to_string(i) +
                " }, skills = { energy = " + std::to_string(20 + i) +
                ", energy_regeneration = 2 }, weapon = { melee_skill = " + std::to_string(i + 1) +
                ", melee_damage_modifier = " + std::to_string(1.0 + 0.5 * i) +
                ", ranged_damage_modifier = " + std::to_string(1.0 + 0.25 * i) + " } },\n";
        }
        m_blueprints.Write("EBPs/leader.attr",
                           "entity_blueprint_ext = { art_name = \"x\" }\nleader_ext = {}\n"
                           "leveling_ext = { attrib_levels = {\n" +
                               rows +
                               "} }\ncombat_ext = { hardpoints = { { weapon_table = { { weapon = "
                               "\"weapons\\weapon\\gun\" } } } } }\n");
        m_blueprints.Write("EBPs/grunt.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        m_blueprints.Write("weapons/Weapon/gun.attr",
                           "weapon_bag = { is_melee = false, damage_hp = 6, cooldown = 1 }\n");
        m_blueprints.Write("weapons/Weapon/blade.attr",
                           "weapon_bag = { is_melee = true, damage_hp = 40, cooldown = 1, fire = "
                           "{ wind_up = 0.5, wind_down = 0.5 } }\n");

        const auto ability = [this](const char* name, const char* activation,
                                    const std::string& requirement, const std::string& actions)
        {
            m_blueprints.Write(std::string("Ability/") + name + ".attr",
                               std::string("ability_bag = { activation = \"") + activation +
                                   "\", ui = { ui_info = { icon_name = \"" + name +
                                   "\" } }, requirements = { " + requirement +
                                   " }, action_list = { start_self_actions = { " + actions +
                                   " } } }\n");
        };
        ability(
            "stance", "always_on", "",
            ApplyModifiers(Modifier("entity_modifiers\\health_maximum_modifier", "addition", "7")));
        ability(
            "focus", "always_on", PointsRequirement("melee", 2, 5),
            ApplyModifiers(Modifier("entity_modifiers\\skill_melee_modifier", "addition", "3")));
        ability("surge", "timed", "",
                ApplyModifiers(
                    Modifier("entity_modifiers\\health_maximum_modifier", "addition", "1000")));
        ability("first", "toggled", PointsRequirement("melee", 3), "");
        ability("second", "toggled", PointsRequirement("melee", 3), "");
        ability("far", "toggled", PointsRequirement("melee", 9), "");
        m_blueprints.Write(
            "Upgrade/drill.attr",
            "upgrade_bag = { requirements = { <requirements\\required_leveling> { "
            "level_threshold = 2 } }, actions = { " +
                ApplyModifiers(
                    Modifier("squad_modifiers\\energy_maximum_squad_modifier", "addition", "4")) +
                " } }\n");

        const std::string allFive =
            "max_attribute_points = { health = 5, energy = 5, melee = 5, ranged = 5, offense = 5 "
            "}, max_bonus_attribute_points = { health = 0, energy = 0, melee = 0, ranged = 0, "
            "offense = 0 }";
        const std::string leader =
            "squad_loadout_ext = { unit_list = { { type = \"ebps\\leader\" } } }\n";
        m_blueprints.Write("SBPs/hero.attr",
                           kSquadBags + leader + "squad_leveling_ext = { " + kNoAllocation + ", " +
                               allFive +
                               ", discretionary_upgrades = { \"upgrade\\drill\" } }\n"
                               "squad_ability_ext = { abilities = { \"ability\\stance\", "
                               "\"ability\\focus\", \"ability\\surge\" } }\n");
        m_blueprints.Write("SBPs/twin.attr",
                           kSquadBags + leader + "squad_leveling_ext = { " + kNoAllocation + ", " +
                               allFive +
                               " }\nsquad_ability_ext = { abilities = { \"ability\\first\", "
                               "\"ability\\second\", \"ability\\far\" } }\n");
        m_blueprints.Write(
            "SBPs/drilled.attr",
            kSquadBags + leader +
                "squad_leveling_ext = { auto_allocate_points = { health = \"none\", ranged = "
                "\"none\", melee = \"none\", energy = \"primary\", offense = \"none\" }, " +
                allFive + " }\n");
        m_blueprints.Write(
            "SBPs/leaderless.attr",
            kSquadBags +
                std::string("squad_loadout_ext = { unit_list = { { type = \"ebps\\grunt\" } } }\n"
                            "squad_leveling_ext = { ") +
                kNoAllocation +
                ", max_attribute_points = { health = 2, energy = -1, melee = 0, ranged = 3, "
                "offense = 1 }, max_bonus_attribute_points = { health = 1, energy = 0, melee = 0, "
                "ranged = 0, offense = 0 } }\n");
        m_blueprints.Write("SBPs/bare.attr",
                           kSquadBags + std::string("squad_loadout_ext = { unit_list = { { type = "
                                                    "\"ebps\\grunt\" } } }\n"));

        const struct
        {
            const char* name;
            const char* body;
        } items[] = {
            {"plate", "type = \"armour\", defence = 12, owner_modifiers = { "},
            {"sword", "type = \"weapon\", slot = 1, weapons = { \"weapons\\weapon\\blade\" } "},
            {"fury", "type = \"commander_accessory\", owner_modifiers = { "},
        };
        for (const auto& item : items)
        {
            std::string body = std::string("wargear = { ") + item.body;
            if (std::string(item.name) == "plate")
            {
                body +=
                    Modifier("entity_modifiers\\health_maximum_modifier", "addition", "25") + " } ";
            }
            else if (std::string(item.name) == "fury")
            {
                body +=
                    Modifier("weapon_modifiers\\damage_weapon_modifier", "multiplication", "1.5") +
                    " } ";
            }
            m_blueprints.Write(std::string("wargear/wargear/") + item.name + ".attr", body + "}\n");
        }
        // Sets zeal 5 on equipping; of its two requirement actions on zeal only the one
        // that zeal 5 meets adds 2 defence.
        const auto onZeal = [](int32_t zeal)
        {
            return "<actions\\ability\\requirement_action> { requirements = { "
                   "<requirements\\required_sim_var> { sim_variable = \"zeal\", comparison = "
                   "\"equal\", value = " +
                   std::to_string(zeal) + " } }, subactions = { " +
                   ApplyModifiers(Modifier("entity_modifiers\\defence_modifier", "addition", "2")) +
                   " } }";
        };
        m_blueprints.Write("attributes.attr", "sim_variable = { \"zeal\" }\n");
        m_blueprints.Write(
            "wargear/wargear/charm.attr",
            "wargear = { type = \"accessory\", on_equip_entity_actions = { "
            "<actions\\ability\\set_sim_var_action> { sim_variable = \"zeal\", value = 5 }, " +
                onZeal(5) + ", " + onZeal(9) + " } }\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        if (!m_blueprints.Load())
        {
            for (const std::string& error : PropertyBagGroupManager::Instance()->GetLoadErrors())
            {
                ADD_FAILURE() << error;
            }
        }
    }

    void TearDown() override { FamilyManager::Destroy(); }

    static const PropertyBagGroup* Group(const std::string& name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return group;
    }

    // A squad of the blueprint read from its profile entry, at the level of the experience
    // with the given health and melee points.
    static CampaignSquad MakeSquad(const std::string& blueprint, float experience = 0.0f,
                                   int32_t health = 0, int32_t melee = 0)
    {
        Velloc state("", false);
        EXPECT_TRUE(
            state.RunString(("squad = { blueprint = [[sbps\\" + blueprint + "]] }").c_str()));
        EXPECT_TRUE(state.PushTable("squad"));
        CampaignSquad squad;
        squad.LoadProfile(state, nullptr);
        state.PopTable();
        squad.SetExperience(experience);
        squad.SetAttributePoints(AttributePoints::kHealth, health);
        squad.SetAttributePoints(AttributePoints::kMelee, melee);
        return squad;
    }

    // The hero at level 2 with 2 health and 2 melee points, in plate and with a sword.
    static CampaignSquad MakeHero()
    {
        CampaignSquad squad = MakeSquad("hero", 250.0f, 2, 2);
        squad.Equip(-1, WargearItemEntry{Group("wargear\\wargear\\plate"), false, false}, nullptr);
        squad.Equip(-1, WargearItemEntry{Group("wargear\\wargear\\sword"), false, false}, nullptr);
        return squad;
    }

    static float Rate(const char* weapon)
    {
        return RequireWeaponBag(*Group(std::string("weapons\\weapon\\") + weapon))
            ->GetEffectiveDamageRate();
    }

    static const AttribLevelRow& LeaderRow(uint32_t level)
    {
        return GetLevelingExtInfo(*Group("ebps\\leader"))->GetAttribLevel(level);
    }

    static void ExpectCollapsed(const Stats& stats)
    {
        for (const Stats::StatPair& pair : stats.stats)
        {
            EXPECT_EQ(pair.multiply, 1.0f);
        }
    }

    // The modifiers the blueprints name live in the manager, which outlives the blueprints.
    struct ModifierScope
    {
        ModifierScope() { ModifierManager::Create(); }
        ~ModifierScope() { ModifierManager::Destroy(); }
        ModifierScope(const ModifierScope&) = delete;
        ModifierScope& operator=(const ModifierScope&) = delete;
    };
    ModifierScope m_modifiers;
    testsupport::BlueprintFolder m_blueprints;
};
}  // namespace

// The leader's rows for its points, its wargear (defence, owner modifiers, the sword's swing
// rate), its hardpoint gun, the passive abilities the points allow and the unlocked upgrade;
// given points decide the passives and ladders, not the leader's rows.
TEST_F(CampaignSquadStatsTest, LeaderWargearPassivesAndUpgrades)
{
    const CampaignSquad hero = MakeHero();
    ASSERT_EQ(hero.GetLevel(), 2);
    Stats stats;
    hero.ComputeStats(stats);
    ExpectCollapsed(stats);
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_HealthMax].add, 120.0f + 25.0f + 7.0f);
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_HealthRegeneration].add,
                    LeaderRow(2).healthRegeneration);
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_EnergyMax].add, 20.0f + 4.0f);
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_EnergyRegeneration].add,
                    LeaderRow(0).energyRegeneration);
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_MeleeSkill].add, 3.0f + 3.0f);
    // The blade: 40 damage over a 20-tick swing, times 10.
    EXPECT_FLOAT_EQ(Rate("blade"), 40.0f / 20.0f * 10.0f);
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_MeleeDamage].add, Rate("blade") * 2.0f);
    EXPECT_GT(Rate("gun"), 0.0f);
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_RangedDamage].add, Rate("gun"));
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_Defence].add, 12.0f);
    // The focus marks melee point 2 of the ladder, reached.
    const std::vector<LevelBonusEntry>& melee = stats.bonusTables[AttributePoints::kMelee];
    ASSERT_EQ(melee.size(), 4u);
    EXPECT_TRUE(melee[2].awarded);
    EXPECT_TRUE(melee[2].achieved);
    EXPECT_EQ(melee[2].uiInfo.iconName, "focus");

    AttributePoints planned = hero.GetTotalAttributePoints();
    planned.Set(0, AttributePoints::kMelee);
    hero.ComputeStats(stats, &planned);
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_MeleeSkill].add, 3.0f);  // no focus at 0 points
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_MeleeDamage].add, Rate("blade") * 2.0f);
    EXPECT_TRUE(stats.bonusTables[AttributePoints::kMelee][2].awarded);
    EXPECT_FALSE(stats.bonusTables[AttributePoints::kMelee][2].achieved);

    // Below level 2 the upgrade stays locked.
    CampaignSquad rookie = MakeSquad("hero", 100.0f, 2, 2);
    rookie.ComputeStats(stats);
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_EnergyMax].add, 20.0f);
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_HealthMax].add, 120.0f + 7.0f);
}

// A general damage modifier multiplies melee and ranged damage alike.
TEST_F(CampaignSquadStatsTest, GeneralDamageModifierMultipliesBothDamages)
{
    CampaignSquad hero = MakeHero();
    Stats before;
    hero.ComputeStats(before);
    hero.Equip(-1, WargearItemEntry{Group("wargear\\wargear\\fury"), false, false}, nullptr);
    Stats after;
    hero.ComputeStats(after);
    ExpectCollapsed(after);
    EXPECT_FLOAT_EQ(after.stats[Stats::Stat_MeleeDamage].add,
                    before.stats[Stats::Stat_MeleeDamage].add * 1.5f);
    EXPECT_FLOAT_EQ(after.stats[Stats::Stat_RangedDamage].add,
                    before.stats[Stats::Stat_RangedDamage].add * 1.5f);
    EXPECT_FLOAT_EQ(after.stats[Stats::Stat_HealthMax].add,
                    before.stats[Stats::Stat_HealthMax].add);
}

// Without a leader every stat is 0 and the ladders come from the levelling extension alone:
// one rung per reachable level (the cap and bonus cap, the level table's last level for a
// closed category), locked above the cap. Without a levelling extension there are none.
TEST_F(CampaignSquadStatsTest, NoLeaderGivesZeroStatsAndLaddersFromTheLevelling)
{
    const CampaignSquad squad = MakeSquad("leaderless", 500.0f);
    Stats stats;
    squad.ComputeStats(stats);
    for (const Stats::StatPair& pair : stats.stats)
    {
        EXPECT_EQ(pair.add, 0.0f);
        EXPECT_EQ(pair.multiply, 1.0f);
    }
    const struct
    {
        uint32_t category;
        size_t rungs;
        size_t firstLocked;
    } ladders[] = {
        {AttributePoints::kHealth, 4, 3},   // cap 2 + bonus 1
        {AttributePoints::kEnergy, 4, 0},   // closed: all locked
        {AttributePoints::kMelee, 1, 1},    // cap 0, bonus 0: one open rung
        {AttributePoints::kRanged, 4, 4},   // cap 3 = the last level
        {AttributePoints::kOffense, 2, 2},  // cap 1
    };
    for (const auto& c : ladders)
    {
        const std::vector<LevelBonusEntry>& table = stats.bonusTables[c.category];
        ASSERT_EQ(table.size(), c.rungs) << c.category;
        for (size_t level = 0; level < table.size(); ++level)
        {
            EXPECT_EQ(table[level].locked, level >= c.firstLocked) << c.category << " " << level;
            EXPECT_FALSE(table[level].awarded) << c.category << " " << level;
        }
    }

    MakeSquad("bare").ComputeStats(stats);
    for (size_t i = 0; i < Stats::kBonusTableCount; ++i)
    {
        EXPECT_TRUE(stats.bonusTables[i].empty()) << i;
    }
    EXPECT_EQ(stats.stats[Stats::Stat_HealthMax].add, 0.0f);
}

// Two bonuses on one rung: one content error, the later bonus wins; a bonus beyond the ladder
// is reported and marks nothing.
TEST_F(CampaignSquadStatsTest, TwoBonusesOnOneRungReportOnceAndTheSecondWins)
{
    const CampaignSquad twin = MakeSquad("twin", 500.0f, 0, 3);
    ContentCapture capture;
    Stats stats;
    twin.ComputeStats(stats);
    EXPECT_EQ(capture.Count("ERROR [2] required_leveling: multiple bonuses awarded for level 3."),
              1u);
    EXPECT_EQ(capture.Count("ERROR [2] required_leveling: specified leveling attribute points "
                            "threshold is larger than max levels."),
              1u);
    EXPECT_EQ(capture.Count("required_leveling"), 2u);
    const std::vector<LevelBonusEntry>& melee = stats.bonusTables[AttributePoints::kMelee];
    ASSERT_EQ(melee.size(), 4u);
    EXPECT_TRUE(melee[3].awarded);
    EXPECT_FALSE(melee[3].locked);
    EXPECT_TRUE(melee[3].achieved);
    EXPECT_EQ(melee[3].uiInfo.iconName, "second");
    for (size_t level = 0; level < 3; ++level)
    {
        EXPECT_FALSE(melee[level].awarded) << level;
    }
}

// The friendly health multiplier of the campaign's difficulty scales maximum health only; a
// campaign the world tuning does not list keeps health unscaled, with a content error.
TEST_F(CampaignSquadStatsTest, CampaignDifficultyScalesHealth)
{
    const CampaignSquad hero = MakeHero();
    Stats outside;
    hero.ComputeStats(outside);
    const struct
    {
        const char* campaign;
        int32_t difficulty;
        float multiplier;
        size_t errors;
    } cases[] = {
        {"listed", 0, 1.5f, 0},   {"listed", 2, 0.5f, 0},   {"listed", 9, 0.25f, 0},
        {"unlisted", 2, 1.0f, 1}, {"unlisted", 0, 1.0f, 1},
    };
    for (const auto& c : cases)
    {
        CampaignManager::Create();
        auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
        state->SetCampaignId(c.campaign);
        state->SetDifficulty(c.difficulty);
        CampaignManager::Instance()->SetCurrentState(std::move(state));
        ContentCapture capture;
        Stats stats;
        hero.ComputeStats(stats);
        CampaignManager::Destroy();
        EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_HealthMax].add,
                        outside.stats[Stats::Stat_HealthMax].add * c.multiplier)
            << c.campaign << " " << c.difficulty;
        EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_EnergyMax].add,
                        outside.stats[Stats::Stat_EnergyMax].add);
        EXPECT_EQ(capture.Count("ERROR [4] campaign_difficulty: No difficulty entry for campaign "
                                "'unlisted'"),
                  c.errors)
            << c.campaign;
    }
}

// A requirement action among the leader's equip actions passes once more when the simulation
// variables the wargear sets meet it, though the squad's record holds no variables.
TEST_F(CampaignSquadStatsTest, WargearSimVarsPassEquipRequirementsOnceMore)
{
    CampaignSquad hero = MakeHero();
    hero.Equip(-1, WargearItemEntry{Group("wargear\\wargear\\charm"), false, false}, nullptr);
    Stats stats;
    hero.ComputeStats(stats);
    EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_Defence].add, 12.0f + 2.0f);
}

// The leader's rows follow the points its level earns by the campaign allocation plus the
// squad's own, no higher than the level table's last level.
TEST_F(CampaignSquadStatsTest, LeaderRowsFollowEarnedAndOwnPoints)
{
    const struct
    {
        float experience;
        int32_t energyPoints;
        float energy;
    } cases[] = {
        {0.0f, 0, 20.0f},   {0.0f, 1, 21.0f},   {250.0f, 0, 22.0f},
        {500.0f, 0, 23.0f}, {250.0f, 2, 23.0f},  // 2 + 2 stops at level 3
    };
    for (const auto& c : cases)
    {
        CampaignSquad squad = MakeSquad("drilled", c.experience);
        squad.SetAttributePoints(AttributePoints::kEnergy, c.energyPoints);
        Stats stats;
        squad.ComputeStats(stats);
        EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_EnergyMax].add, c.energy)
            << c.experience << " " << c.energyPoints;
        EXPECT_FLOAT_EQ(stats.stats[Stats::Stat_HealthMax].add, 100.0f)
            << c.experience << " " << c.energyPoints;
    }
}
