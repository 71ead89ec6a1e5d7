// What the items tell the user interface: the requirements an owner does not meet (the squad's
// list and then each loadout unit's for a spawn, the bag's for an upgrade; nothing for a
// blueprint the player has unlocked), the slot item an upgrade's actions use, and each item's
// user-interface record; the player upgrades a player's queue offers, and a squad's build time.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <variant>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/spawnproductionitem.h"
#include "game/gamemod/simulation/production/squadreinforceproductionitem.h"
#include "game/gamemod/simulation/production/upgradeproductionitem.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/prerequisiteextinfo.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/squadreinforceextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "simworld.h"
#include "switchprerequisite.h"

namespace
{
using simtest::kPlayerA;
using simtest::SwitchPrerequisite;

// The match rules with a production availability per blueprint and one race for every player.
class AvailabilityRules : public simtest::TestRules
{
public:
    const PropertyBagGroup* GetPlayerRace(uint32_t) const override { return race; }
    const PropertyBagGroup* race = nullptr;
    int32_t GetProductionAvailability(uint32_t, const PropertyBagGroup* blueprint) const override
    {
        const auto at = availability.find(blueprint);
        return at != availability.end() ? at->second : PA_Default;
    }
    std::map<const PropertyBagGroup*, int32_t> availability;
};

// For a player, every production-cost entry adds half a tick and every upgrade-cost entry
// doubles.
class PlayerBuildTimes : public BlueprintCostModifiers
{
public:
    PlayerBuildTimes() { BlueprintCostModifiers::Install(this); }
    ~PlayerBuildTimes() override { BlueprintCostModifiers::Install(nullptr); }
    float ModifyPlayerProductionCost(uint32_t, const Player* player, uint32_t,
                                     float value) const override
    {
        return player != nullptr ? value + 0.5f : value;
    }
    float ModifyPlayerUpgradeCost(uint32_t, const Player* player, uint32_t,
                                  float value) const override
    {
        return player != nullptr ? value * 2.0f : value;
    }
};

// An action that names the slot item it uses.
class UsesItem final : public ActionInfo
{
public:
    bool Gather(const ConstOwnerPointer&, int32_t queryKind, const ActionQueryOutput& output,
                int32_t) const override
    {
        if (queryKind != AQ_Item || !std::holds_alternative<const PropertyBagGroup**>(output))
        {
            return false;
        }
        *std::get<const PropertyBagGroup**>(output) = item;
        return true;
    }
    bool Load(AttributesInterface&) override { return true; }
    const PropertyBagGroup* item = nullptr;
};

template <typename Bag>
Bag& AddBag(const PropertyBagGroup* blueprint)
{
    auto bag = std::make_unique<Bag>();
    Bag& added = *bag;
    const_cast<PropertyBagGroup*>(blueprint)->AddBag(Bag::kKey, std::move(bag));
    return added;
}

class ProductionItemInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModMatchRules::SetInstance(&rules);
        sim.blueprints.SetSquadLoadout(squad, {{2, 2, rifleman}, {1, 1, sergeant}});
        auto& squadNeeds = AddBag<SquadPrerequisiteExtInfo>(squad);
        squadNeeds.requirements = {squadMet, squadUnmet};
        AddBag<PrerequisiteExtInfo>(rifleman).requirements = {riflemanUnmet};
        AddBag<PrerequisiteExtInfo>(sergeant).requirements = {sergeantUnmet, squadMet};
        AddBag<SquadUIExtInfo>(squad).ui.iconName = "line_icon";
        AddBag<SquadReinforceExtInfo>(squad).ui.iconName = "reinforce_icon";
        UpgradeBag& bag = AddBag<UpgradeBag>(upgrade);
        upgradeBag = &bag;
        bag.ui.iconName = "plates_icon";
        bag.requirements = {upgradeUnmet, squadMet};
        bag.actions = {&usesItem};
        usesItem.item = slotItem;
    }
    void TearDown() override { ModMatchRules::SetInstance(&sim.rules); }

    ProductionOwner Owner() const
    {
        ProductionOwner owner;
        owner.player = sim.world.GetPlayerFromID(kPlayerA);
        return owner;
    }

    simtest::SimWorld sim;
    AvailabilityRules rules;
    UsesItem usesItem;
    UpgradeBag* upgradeBag = nullptr;
    const PropertyBagGroup* rifleman =
        sim.blueprints.Make("rifleman", {"requirement_ext", "cost_ext"});
    const PropertyBagGroup* sergeant =
        sim.blueprints.Make("sergeant", {"requirement_ext", "cost_ext"});
    const PropertyBagGroup* squad =
        sim.blueprints.Make("squad\\line",
                            {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                             "squad_requirement_ext", "squad_reinforce_ext"},
                            1);
    const PropertyBagGroup* upgrade = sim.blueprints.Make("upgrade\\plates", {}, 5);
    const PropertyBagGroup* slotItem = sim.blueprints.Make("slot_item\\banner", {}, 7);
    std::shared_ptr<SwitchPrerequisite> squadMet = std::make_shared<SwitchPrerequisite>(true);
    std::shared_ptr<SwitchPrerequisite> squadUnmet = std::make_shared<SwitchPrerequisite>();
    std::shared_ptr<SwitchPrerequisite> riflemanUnmet = std::make_shared<SwitchPrerequisite>();
    std::shared_ptr<SwitchPrerequisite> sergeantUnmet = std::make_shared<SwitchPrerequisite>();
    std::shared_ptr<SwitchPrerequisite> upgradeUnmet = std::make_shared<SwitchPrerequisite>();
};

TEST_F(ProductionItemInfoTest, UnmetRequirementsInListOrderUpToTheLimit)
{
    const SpawnProductionItem spawn(squad);
    RequirementVector unmet;
    spawn.CollectUnmetRequirements(Owner(), unmet, -1);
    const RequirementVector all{squadUnmet.get(), riflemanUnmet.get(), sergeantUnmet.get()};
    EXPECT_EQ(unmet, all);
    unmet.clear();
    spawn.CollectUnmetRequirements(Owner(), unmet, 2);
    EXPECT_EQ(unmet, RequirementVector(all.begin(), all.begin() + 2));

    const UpgradeProductionItem plates(upgrade);
    unmet.clear();
    plates.CollectUnmetRequirements(Owner(), unmet, -1);
    EXPECT_EQ(unmet, RequirementVector{upgradeUnmet.get()});

    // Unlocked for the player: nothing is unmet.
    rules.availability = {{squad, PA_Unlocked}, {upgrade, PA_Unlocked}};
    unmet.clear();
    spawn.CollectUnmetRequirements(Owner(), unmet, -1);
    plates.CollectUnmetRequirements(Owner(), unmet, -1);
    EXPECT_TRUE(unmet.empty());
    // A reinforcement has no requirements to show.
    SquadReinforceProductionItem(squad).CollectUnmetRequirements(Owner(), unmet, -1);
    EXPECT_TRUE(unmet.empty());
}

TEST_F(ProductionItemInfoTest, ActionAnswersAndUserInterfaceRecords)
{
    const UpgradeProductionItem plates(upgrade);
    EXPECT_EQ(plates.GetActionQueryResult(Owner()), slotItem);
    upgradeBag->actions.clear();
    EXPECT_EQ(plates.GetActionQueryResult(Owner()), nullptr);
    EXPECT_EQ(SpawnProductionItem(squad).GetActionQueryResult(Owner()), nullptr);

    ASSERT_NE(plates.GetUIInfo(), nullptr);
    EXPECT_EQ(plates.GetUIInfo()->iconName, "plates_icon");
    EXPECT_EQ(PlayerUpgradeProductionItem(upgrade).GetUIInfo()->iconName, "plates_icon");
    ASSERT_NE(SpawnProductionItem(squad).GetUIInfo(), nullptr);
    EXPECT_EQ(SpawnProductionItem(squad).GetUIInfo()->iconName, "line_icon");
    ASSERT_NE(SquadReinforceProductionItem(squad).GetUIInfo(), nullptr);
    EXPECT_EQ(SquadReinforceProductionItem(squad).GetUIInfo()->iconName, "reinforce_icon");
    // Blueprints without the record.
    EXPECT_EQ(SpawnProductionItem(rifleman).GetUIInfo(), nullptr);
    EXPECT_EQ(UpgradeProductionItem(slotItem).GetUIInfo(), nullptr);
}
// A player's queue offers one player upgrade per upgrade of its race, in the race's order; a
// player without a race, and other owners, none.
TEST_F(ProductionItemInfoTest, APlayersQueueOffersItsRacesUpgrades)
{
    const PropertyBagGroup* second = sim.blueprints.Make("upgrade\\drills", {}, 5);
    const PropertyBagGroup* race = sim.blueprints.Make("racebps\\vendrake", {"race_bag"}, 4);
    AddBag<RaceBag>(race).upgrades = {second, nullptr, upgrade};
    const ConstOwnerPointer player(static_cast<const Player*>(sim.world.GetPlayerFromID(kPlayerA)));
    EXPECT_TRUE(ProductionQueue(player).GetProducible(ProductionItem::PITEM_PlayerUpgrade).empty());

    rules.race = race;
    const ProductionQueue queue(player);
    const ProductionQueue::ItemList& items =
        queue.GetProducible(ProductionItem::PITEM_PlayerUpgrade);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->GetBlueprint(), second);
    EXPECT_EQ(items[1]->GetBlueprint(), upgrade);
    EXPECT_EQ(items[1]->GetKind(), ProductionItem::PITEM_PlayerUpgrade);
    std::vector<std::unique_ptr<ProductionItem>> none;
    GatherPlayerUpgradeItems(none, ConstOwnerPointer());
    EXPECT_TRUE(none.empty());
}
// A squad takes each loadout entry's unit time times its count (each truncated after the
// player's production modifier) plus each default upgrade's time (after the player's upgrade
// modifier); a squad without either is made at once.
TEST_F(ProductionItemInfoTest, ASquadsBuildTimeSumsItsUnitsAndDefaultUpgrades)
{
    sim.blueprints.SetValue(rifleman, "cost_ext", "time", 3.3f);
    sim.blueprints.SetValue(sergeant, "cost_ext", "time", 5.0f);
    upgradeBag->time = 4;
    AddBag<SquadUpgradeExtInfo>(squad).defaults = {upgrade, nullptr};
    const SpawnProductionItem spawn(squad);
    EXPECT_EQ(spawn.GetBuildTime(ProductionOwner()), 6 + 5 + 4);
    PlayerBuildTimes modifiers;
    EXPECT_EQ(spawn.GetBuildTime(Owner()), 7 + 5 + 8);
    const PropertyBagGroup* bare = sim.blueprints.Make("squad\\bare", {"squad_loadout_ext"}, 1);
    sim.blueprints.SetSquadLoadout(bare, {{1, 1, upgrade}});
    EXPECT_EQ(SpawnProductionItem(bare).GetBuildTime(Owner()), 0);
}
}  // namespace
