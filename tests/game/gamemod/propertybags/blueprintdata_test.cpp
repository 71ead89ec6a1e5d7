// Upgrade, ability and squad bags: the sample mod's values against a golden table, and the edge
// cases of their readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"
#include "support/contentcapture.h"

namespace
{
namespace stdfs = std::filesystem;
using testsupport::ContentCapture;

// The sample mod, loaded as the game's database.
class SampleMod : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        const stdfs::path sample = stdfs::path(source) / "data/GameAssets/Data/Simulation/Attrib";
        ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
        fs::FilePath::AddAlias("DATA", "sample", (sample / ".." / "..").string(), 0);
        fs::FilePath::AddAlias("BagSample", "folder", sample.string(), 0);
        ASSERT_TRUE(ModifierManager::Create());
        ASSERT_TRUE(FamilyManager::Create("BagSample:"));
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(manager, "BagSample:");
        ASSERT_TRUE(manager.LoadAll());
    }
    void TearDown() override
    {
        PropertyBagGroupManager::Destroy();
        FamilyManager::Destroy();
        ModifierManager::Destroy();
        fs::FilePath::RemoveAlias("BagSample");
        fs::FilePath::RemoveAlias("DATA", "sample");
    }

    static const PropertyBagGroup& Group(const char* name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return *group;
    }

    // A bag read from `body` (the bag's table) as the blueprint `name`.
    template <class Bag>
    static std::unique_ptr<Bag> Read(const std::string& body, const char* name = "test\\bag")
    {
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse("attrib 1\nbag = {\n" + body + "\n}\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, name);
        attributes.EnterTable("bag");
        auto bag = std::make_unique<Bag>();
        PropertyBagGroup group(name, name, Bag::kGroupType, 7);
        bag->Load(attributes, group);
        return bag;
    }
};

std::string Costs(const ResourceAmount& cost)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%g/%g/%g/%g", static_cast<double>(cost.requisition),
                  static_cast<double>(cost.power), static_cast<double>(cost.popcap),
                  static_cast<double>(cost.grakka));
    return text;
}

class CheatingPlayers final : public BlueprintCostModifiers
{
public:
    bool HasReducedBuildTimeCheat(const Player*) const override { return true; }
};
}  // namespace

// Per race: each squad's loadout count, max count and reinforce blueprint with its abilities,
// requirements and upgrades; each upgrade's cost and time; each ability's cost, energy cost and
// recharge.
TEST_F(SampleMod, SquadsUpgradesAndAbilitiesMatchTheGoldenTable)
{
    std::string table;
    const ConstOwnerPointer owner;
    for (const char* race : {"vendrake", "ordovar"})
    {
        const PropertyBagGroupManager& manager = *PropertyBagGroupManager::Instance();
        for (size_t i = 0; i < manager.GetGroupCount(1); ++i)
        {
            const PropertyBagGroup& squad = *manager.GetGroup(1, static_cast<uint32_t>(i));
            if (squad.GetFilename().find(std::string("sbps\\") + race + "\\") != 0)
            {
                continue;
            }
            const SquadLoadoutExtInfo& loadout = *RequireSquadLoadoutExtInfo(squad);
            const PropertyBagGroup* reinforce = loadout.GetReinforceEBP();
            table += squad.GetFilename() + ": units " + std::to_string(loadout.GetUnitCount()) +
                     " max " + std::to_string(loadout.GetMaxCount()) + " reinforce " +
                     (reinforce != nullptr ? reinforce->GetFilename() : "-") + " abilities " +
                     std::to_string(QuerySquadAbilityExtInfo(squad)->abilities.size()) +
                     " requirements " +
                     std::to_string(QuerySquadRequirementExtInfo(squad)->requirements.size()) +
                     " upgrades " +
                     std::to_string(QuerySquadUpgradeExtInfo(squad)->upgrades.size()) + "\n";
        }
        for (size_t i = 0; i < manager.GetGroupCount(5); ++i)
        {
            const PropertyBagGroup& upgrade = *manager.GetGroup(5, static_cast<uint32_t>(i));
            if (upgrade.GetFilename().find(race) == std::string::npos)
            {
                continue;
            }
            const UpgradeBag& bag = *RequireUpgradeBag(upgrade);
            table += upgrade.GetFilename() + ": cost " +
                     Costs(bag.GetCostForOwner(upgrade.GetID(), owner)) + " time " +
                     std::to_string(bag.GetTimeForPlayer(nullptr, upgrade.GetID())) + " button " +
                     std::to_string(bag.buttonIndex) + "\n";
        }
        for (size_t i = 0; i < manager.GetGroupCount(6); ++i)
        {
            const PropertyBagGroup& ability = *manager.GetGroup(6, static_cast<uint32_t>(i));
            if (ability.GetFilename().find(race) == std::string::npos)
            {
                continue;
            }
            const AbilityBag& bag = *RequireAbilityBag(ability);
            table += ability.GetFilename() + ": cost " +
                     Costs(bag.GetCostForOwner(ability.GetID(), owner)) + " energy " +
                     std::to_string(static_cast<int>(bag.GetEnergyCost())) + " recharge " +
                     std::to_string(bag.GetRechargeTicksForOwner(owner, ability.GetID())) +
                     (bag.GetTimerKey().shared ? " shared timer" : "") + "\n";
        }
    }
    std::printf("%s", table.c_str());
    EXPECT_EQ(
        table,
        R"(sbps\vendrake\cinder_assault: units 1 max 5 reinforce ebps\vendrake\cinder_raider abilities 1 requirements 1 upgrades 2
sbps\vendrake\ember_line: units 1 max 6 reinforce ebps\vendrake\ember_rifleman abilities 1 requirements 0 upgrades 1
sbps\vendrake\ford_warden: units 2 max 4 reinforce ebps\vendrake\ember_rifleman abilities 2 requirements 1 upgrades 1
upgrade\vendrake\longer_fuses: cost 80/45/0/0 time 300 button 2
upgrade\vendrake\tempered_plates: cost 60/20/0/0 time 250 button 0
ability\vendrake\rally_cry: cost 0/0/0/0 energy 5 recharge 200 shared timer
ability\vendrake\smoke_veil: cost 25/10/0/0 energy 15 recharge 450
sbps\ordovar\deepcut_captain: units 2 max 3 reinforce ebps\ordovar\deepcut_captain abilities 2 requirements 1 upgrades 1
sbps\ordovar\quarry_line: units 1 max 5 reinforce ebps\ordovar\quarry_slinger abilities 1 requirements 0 upgrades 1
sbps\ordovar\slate_breakers: units 1 max 4 reinforce ebps\ordovar\slate_breaker abilities 1 requirements 1 upgrades 2
upgrade\ordovar\keen_edges: cost 75/50/0/0 time 350 button 1
upgrade\ordovar\layered_shields: cost 55/25/0/0 time 200 button 0
ability\ordovar\stone_skin: cost 0/0/0/0 energy 8 recharge 250 shared timer
ability\ordovar\undermine: cost 30/15/0/0 energy 20 recharge 600
)");
}

// Upgrade readers: a cost table that omits a resource costs the most of it, button indices are
// written from 1, a usage of no known name reads none, and without a re-equip cost the current
// cost is the normal one.
TEST_F(SampleMod, UpgradeCostsButtonsAndReequip)
{
    ContentCapture capture;
    const ConstOwnerPointer owner;
    const auto onlyRequisition = Read<UpgradeBag>(
        "time_cost = { cost = { requisition = 10 }, time_seconds = 2 }, requirements = {},"
        "multiplayer_usage = <tech> { button_index = 0, tech_tier = 3 }");
    EXPECT_EQ(onlyRequisition->GetCostForOwner(0, owner),
              (ResourceAmount{10.0f, 100000.0f, 100000.0f, 100000.0f}));
    EXPECT_EQ(onlyRequisition->GetCurrentCostForOwner(0, owner),
              onlyRequisition->GetCostForOwner(0, owner));
    EXPECT_EQ(onlyRequisition->buttonIndex, 0);
    EXPECT_EQ(capture.Count("time_cost.cost: power is not given and costs 100000"), 1u);
    EXPECT_EQ(capture.Count("is not given"), 3u);
    EXPECT_EQ(onlyRequisition->techTier, 2);
    EXPECT_EQ(onlyRequisition->GetTimeForPlayer(nullptr, 0), 20);
    const auto free = Read<UpgradeBag>("requirements = {}");
    EXPECT_EQ(free->GetCostForOwner(0, owner), ResourceAmount{});
    const auto unknownUsage =
        Read<UpgradeBag>("requirements = {}, multiplayer_usage = <other> { button_index = 3 }");
    EXPECT_EQ(unknownUsage->multiplayerUsage, UpgradeBag::MU_None);
    EXPECT_EQ(unknownUsage->buttonIndex, 0);
    const auto reequip = Read<UpgradeBag>(
        "time_cost = { cost = { requisition = 50, power = 5, popcap = 0, grakka = 0 },"
        "time_seconds = 10 }, time_cost_reequip = <reequip> { cost = { requisition = 5,"
        "power = 1, popcap = 0, grakka = 0 }, time_seconds = 1 }, requirements = {}");
    EXPECT_TRUE(reequip->hasReequipCost);
    EXPECT_EQ(reequip->GetCurrentCostForOwner(0, owner), (ResourceAmount{5.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(reequip->GetTimeForPlayer(nullptr, 0), 10);
}

// Ability readers: the recharge is never below the duration, a toggled ability's alternate icon,
// an always-on ability costs nothing, a missing ui_group, the cheat, and the timer keys.
TEST_F(SampleMod, AbilityReadersAndTimers)
{
    ContentCapture capture;
    const auto longer = Read<AbilityBag>(
        "activation = \"timed\", duration_time = 9, recharge_time = 4,"
        "targeted = { target = \"position\" }, ui = { ui_group = \"inventory\" },"
        "squad_caster = \"squad\"");
    EXPECT_EQ(longer->duration, 90);
    EXPECT_EQ(longer->recharge, 90);
    EXPECT_EQ(longer->uiGroup, AbilityBag::UG_Inventory);
    EXPECT_EQ(capture.Count("WARNING: Invalid ui_group"), 0u);

    const auto toggled = Read<AbilityBag>(
        "activation = \"toggled\", targeted = { target = \"squad\" },"
        "ui = { ui_info = { icon_name = \"veil\" }, ui_group = \"command_panel\" },"
        "squad_caster = \"squad\"");
    EXPECT_EQ(toggled->alternateIcon, "veil_off");

    const auto alwaysOn = Read<AbilityBag>(
        "activation = \"always_on\", targeted = { target = \"squad\" },"
        "cost = { requisition = 5, power = 0, popcap = 0, grakka = 0 }, squad_caster = \"squad\"");
    EXPECT_EQ(alwaysOn->cost, ResourceAmount{});
    EXPECT_EQ(capture.Count("has a cost which should always be zero"), 1u);
    EXPECT_EQ(alwaysOn->uiGroup, AbilityBag::UG_Invalid);
    EXPECT_EQ(capture.Count("WARNING: Invalid ui_group "), 1u);
    EXPECT_FALSE(alwaysOn->disabled);

    const auto unknown = Read<AbilityBag>("activation = \"sometimes\"");
    EXPECT_TRUE(unknown->disabled);
    const auto proxy = Read<AbilityBag>(
        "activation = \"targeted\", targeted = { target = \"any\", proxy_caster_range = 5 }");
    EXPECT_FALSE(proxy->HasProxyCaster());
    EXPECT_EQ(capture.Count("proxy_caster_range needs number_of_targets > 1."), 1u);

    // The cheat recharges at once.
    const CheatingPlayers cheat;
    BlueprintCostModifiers::Install(&cheat);
    EXPECT_EQ(longer->GetRechargeTicksForOwner(ConstOwnerPointer(), 0), 0);
    BlueprintCostModifiers::Install(nullptr);
    EXPECT_EQ(longer->GetRechargeTicksForOwner(ConstOwnerPointer(), 0), 90);

    // Group 7 without a shared timer never shares with the shared timer of index 7, nor with
    // the ability of id 0 that names shared timer 0.
    const auto shared = Read<AbilityBag>(
        "activation = \"timed\", targeted = { target = \"squad\" }, shared_timer = "
        "\"field_orders\"");
    EXPECT_EQ(shared->GetTimerKey(), (AbilityBag::TimerKey{true, 0}));
    EXPECT_EQ(longer->GetTimerKey(), (AbilityBag::TimerKey{false, 7}));
    EXPECT_NE(longer->GetTimerKey(), (AbilityBag::TimerKey{true, 7}));
    const auto missingTimer = Read<AbilityBag>(
        "activation = \"timed\", targeted = { target = \"squad\" }, shared_timer = \"nope\"");
    EXPECT_FALSE(missingTimer->GetTimerKey().shared);
    EXPECT_EQ(capture.Count("refers to non existant shared timer"), 1u);
}

// Squad lists: a name that is no ability is an error naming the file and the entry; an upgrade
// list naming a weapon warns, and an upgrade named twice is held once.
TEST_F(SampleMod, SquadListsRefuseOtherBlueprints)
{
    ContentCapture capture;
    const auto abilities = Read<SquadAbilityExtInfo>(
        "abilities = { \"ability\\vendrake\\smoke_veil\", \"upgrade\\vendrake\\longer_fuses\", "
        "\"missing\" }",
        "sbps\\test");
    ASSERT_EQ(abilities->abilities.size(), 1u);
    const auto errors = capture.Matching("ERROR");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("sbps\\test"), std::string::npos);
    EXPECT_NE(errors[0].find("abilities[1]"), std::string::npos) << errors[0];

    const auto upgrades = Read<SquadUpgradeExtInfo>(
        "upgrades = { \"upgrade\\vendrake\\longer_fuses\", \"ebps\\vendrake\\ember_rifleman\","
        "\"upgrade\\vendrake\\longer_fuses\", \"\" }, defaults = { "
        "\"upgrade\\vendrake\\tempered_plates\" }");
    ASSERT_EQ(upgrades->upgrades.size(), 1u);
    EXPECT_EQ(upgrades->defaults.size(), 1u);
    EXPECT_EQ(capture.Count("WARNING: Upgrade \"ebps\\vendrake\\ember_rifleman\" failed to load"),
              1u);

    // A loadout without a valid unit: one entry without a blueprint, a max count of 0.
    const auto loadout = Read<SquadLoadoutExtInfo>(
        "unit_list = { { type = \"ebps\\nobody\" } }, squad_type = \"line\"");
    EXPECT_EQ(loadout->GetUnitCount(), 1u);
    EXPECT_EQ(loadout->GetUnitEBP(0), nullptr);
    EXPECT_EQ(loadout->GetMaxCount(), 0);
    EXPECT_EQ(loadout->GetReinforceEBP(), nullptr);
}

// The squad checks read the squad's list and its units' lists; reasons filter them, and the
// unmet ones are collected in order.
TEST_F(SampleMod, SquadBlueprintChecksFollowTheirLists)
{
    const ConstOwnerPointer owner;
    const PropertyBagGroup& line = Group("sbps\\vendrake\\ember_line");
    const PropertyBagGroup& assault = Group("sbps\\vendrake\\cinder_assault");
    const PropertyBagGroup& hero = Group("sbps\\vendrake\\ford_warden");
    EXPECT_TRUE(CheckSquadBlueprintRequirements(line, owner, -1));
    EXPECT_FALSE(CheckSquadBlueprintRequirements(assault, owner, -1));
    EXPECT_TRUE(CheckSquadBlueprintRequirements(assault, owner, 1));  // a produce requirement
    EXPECT_FALSE(CheckSquadBlueprintRequirements(hero, owner, 1));
    EXPECT_TRUE(CheckUpgradeRequirements(Group("upgrade\\vendrake\\tempered_plates"), owner, -1));
    EXPECT_FALSE(CheckUpgradeRequirements(Group("upgrade\\vendrake\\longer_fuses"), owner, -1));
    const AbilityBag* veil = RequireAbilityBag(Group("ability\\vendrake\\smoke_veil"));
    EXPECT_FALSE(CheckAbilityRequirements(veil, owner));
    EXPECT_TRUE(CheckAbilityRequirements(nullptr, owner));
    EXPECT_TRUE(CheckAbilitySustainRequirements(owner, veil, Target()));
    RequirementVector unmet;
    CollectSquadBlueprintUnmetRequirements(hero, owner, unmet, -1);
    ASSERT_EQ(unmet.size(), 1u);
    EXPECT_EQ(unmet[0]->GetKind(), 0x20u);
}
