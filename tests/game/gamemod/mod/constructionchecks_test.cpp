// The construction checks over a small world of both races: the reason codes of the common
// check (availability, cost, population, the spawned squad's limit), of a builder squad, a
// single entity, the player itself and a builder blueprint, and the builder tests.
#include "game/gamemod/mod/constructionchecks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "checksworld.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;
using Reasons = std::vector<int32_t>;

std::string Cost(int requisition, int power, float energy = 0.0f)
{
    return "cost_ext = { time_cost = { cost = { requisition = " + std::to_string(requisition) +
           ", power = " + std::to_string(power) +
           ", popcap = 0, grakka = 0 }, time_seconds = 10, " +
           "energy = " + std::to_string(energy) + " } }\n";
}

Reasons Of(const ConstructionReasons& reasons)
{
    return Reasons(reasons.begin(), reasons.end());
}

class ConstructionChecksTest : public checkstest::ChecksWorld
{
protected:
    void SetUp() override
    {
        m_folder.Write("attributes.attr", "type_construction_menu = { \"core\", \"defence\" }\n");
        const std::string entity = "entity_blueprint_ext = { art_name = \"x\" }\n";
        const std::string core = "construction_menus = { { construction_type = \"core\" } }";
        m_folder.Write("EBPs/engineer.attr", entity + "engineer_ext = { " + core +
                                                 ", structures = { \"ebps\\barracks\" } }\n");
        m_folder.Write("EBPs/sapper.attr",  // builds the menu, but is not permitted the barracks
                       entity + "engineer_ext = { " + core + " }\n");
        m_folder.Write("EBPs/rifleman.attr", entity);
        m_folder.Write("EBPs/rock.attr", entity + Cost(10, 0));
        m_folder.Write("EBPs/barracks.attr",
                       entity + "construction_ext = { " + core + " }\n" + Cost(100, 50) +
                           "population_ext = { personnel_pop = 2, vehicle_pop = 0 }\n");
        m_folder.Write("EBPs/generator.attr", entity +
                                                  "construction_ext = { can_self_construct = true, "
                                                  "recharge_time = 3 }\n" +
                                                  Cost(0, 0, 20.0f));
        m_folder.Write("EBPs/tower.attr",
                       entity +
                           "construction_ext = { construction_menus = { { construction_type "
                           "= \"defence\" } } }\n");
        m_folder.Write("SBPs/sappers.attr",
                       "squad_loadout_ext = { unit_list = { { type = "
                       "\"ebps\\sapper\", num = 2, max = 2 } } }\n"
                       "squad_ui_ext = {}\nsquad_formation_ext = {}");
        Start();
    }
};

TEST_F(ConstructionChecksTest, TheCommonCheck)
{
    const PropertyBagGroup* barracks = Group("ebps\\barracks");
    ConstructionReasons reasons;
    reasons.push_back(99);  // the list is cleared first
    EXPECT_TRUE(ValidateStructureConstruction(&Player(kVendrake), barracks, 1, nullptr, reasons));
    EXPECT_TRUE(reasons.empty());

    struct Case
    {
        const char* name;
        ResourceAmount resources;
        PopulationPair used;
        uint32_t count;
        int32_t availability;
        Reasons expected;
    };
    const ResourceAmount plenty{500.0f, 500.0f, 0.0f, 0.0f};
    const Case cases[] = {
        {"power short", {100.0f, 40.0f, 0.0f, 0.0f}, {}, 1, 3, {2, 9}},
        {"requisition short first", {99.0f, 0.0f, 0.0f, 0.0f}, {}, 1, 3, {2, 8}},
        {"exactly enough", {100.0f, 50.0f, 0.0f, 0.0f}, {18, 0}, 1, 3, {}},
        {"the cap", plenty, {19, 0}, 1, 3, {3}},
        {"three cost thrice", {299.0f, 150.0f, 0.0f, 0.0f}, {}, 3, 3, {2, 8}},
        {"three need thrice", plenty, {15, 0}, 3, 3, {3}},
        {"three fit", {300.0f, 150.0f, 0.0f, 0.0f}, {14, 0}, 3, 3, {}},
        {"locked stops", {0.0f, 0.0f, 0.0f, 0.0f}, {19, 0}, 1, 0, {5}},
        {"unavailable stops", {0.0f, 0.0f, 0.0f, 0.0f}, {19, 0}, 1, 2, {6}},
        {"granted checks on", {0.0f, 0.0f, 0.0f, 0.0f}, {}, 1, 1, {2, 8}},
    };
    for (const Case& c : cases)
    {
        ModPlayer& player = Player(kVendrake);
        player.SetResources(c.resources);
        player.SetUsedPopulation(c.used);
        player.SetBlueprintAvailability(barracks, c.availability);
        const bool ok = ValidateStructureConstruction(&player, barracks, c.count, nullptr, reasons);
        EXPECT_EQ(Of(reasons), c.expected) << c.name;
        EXPECT_EQ(ok, c.expected.empty()) << c.name;
    }

    // A snapshot stands in for the player's resources and population.
    Player(kVendrake).SetResources({0.0f, 0.0f, 0.0f, 0.0f});
    const ConstructionSnapshot snapshot{{100.0f, 40.0f, 0.0f, 0.0f}, {19, 0}};
    ValidateStructureConstruction(&Player(kVendrake), barracks, 1, &snapshot, reasons);
    EXPECT_EQ(Of(reasons), (Reasons{2, 9, 3}));
}

TEST_F(ConstructionChecksTest, NoStructureOrNoConstructionStopsAtZero)
{
    Squad* sappers = SquadOf({"ebps\\sapper"}, kVendrake);
    Entity* engineer = Spawn("ebps\\engineer", kVendrake, 20.0f);
    ModPlayer* player = &Player(kVendrake);
    player->SetResources({});  // would fail the cost of the rock
    for (const PropertyBagGroup* structure :
         {Group("ebps\\rock"), static_cast<const PropertyBagGroup*>(nullptr)})
    {
        ConstructionReasons reasons;
        EXPECT_FALSE(ValidateStructureConstruction(player, structure, 1, nullptr, reasons));
        EXPECT_EQ(Of(reasons), Reasons{0});
        EXPECT_FALSE(ValidateSquadConstruction(player, sappers, structure, 1, nullptr, reasons));
        EXPECT_EQ(Of(reasons), Reasons{0});
        EXPECT_FALSE(ValidateEntityConstruction(player, engineer, structure, 1, nullptr, reasons));
        EXPECT_EQ(Of(reasons), Reasons{0});
        EXPECT_FALSE(ValidateSelfConstruction(player, structure, 1, nullptr, reasons));
        EXPECT_EQ(Of(reasons), Reasons{0});
        EXPECT_FALSE(ValidateBlueprintConstruction(player, Group("ebps\\engineer"), nullptr,
                                                   reasons, structure));
        EXPECT_EQ(Of(reasons), Reasons{0});
    }
}

TEST_F(ConstructionChecksTest, WithoutAPlayerNothingThatNeedsOneFails)
{
    ConstructionReasons reasons;
    EXPECT_TRUE(
        ValidateStructureConstruction(nullptr, Group("ebps\\barracks"), 100, nullptr, reasons));
    EXPECT_TRUE(ValidateSelfConstruction(nullptr, Group("ebps\\generator"), 1, nullptr, reasons));
    Squad* sappers = SquadOf({"ebps\\engineer"}, kVendrake);
    EXPECT_TRUE(
        ValidateSquadConstruction(nullptr, sappers, Group("ebps\\barracks"), 1, nullptr, reasons));
    // A snapshot is still compared.
    const ConstructionSnapshot poor{};
    EXPECT_FALSE(
        ValidateStructureConstruction(nullptr, Group("ebps\\barracks"), 1, &poor, reasons));
    EXPECT_EQ(Of(reasons), (Reasons{2, 8}));
    EXPECT_EQ(FindPopulationShortfall(nullptr, {1000, 1000}, {1, 1}), -1);
}

TEST_F(ConstructionChecksTest, Builders)
{
    const PropertyBagGroup* barracks = Group("ebps\\barracks");
    ModPlayer* player = &Player(kOrdovar);
    ConstructionReasons reasons;

    Squad* engineers = SquadOf({"ebps\\rifleman", "ebps\\engineer"}, kOrdovar);
    EXPECT_TRUE(ValidateSquadConstruction(player, engineers, barracks, 1, nullptr, reasons));
    // The sappers build the menu but are not permitted the barracks: 13 once; riflemen build
    // nothing: 13 twice.
    Squad* sappers = SquadOf({"ebps\\sapper"}, kOrdovar);
    ValidateSquadConstruction(player, sappers, barracks, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), Reasons{13});
    Squad* riflemen = SquadOf({"ebps\\rifleman"}, kOrdovar);
    ValidateSquadConstruction(player, riflemen, barracks, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), (Reasons{13, 13}));
    // Locked: the builder steps still run after 5.
    player->SetBlueprintAvailability(barracks, 0);
    ValidateSquadConstruction(player, riflemen, barracks, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), (Reasons{5, 13, 13}));
    player->SetBlueprintAvailability(barracks, 3);

    // Energy: no energy extension gives 2 and 12.
    const PropertyBagGroup* generator = Group("ebps\\generator");
    ValidateSquadConstruction(player, engineers, generator, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), (Reasons{13, 13, 2, 12}));
    SquadController* controller = engineers->GetController();
    ASSERT_NE(controller, nullptr);
    {
        auto energy = std::make_unique<SquadEnergyExt>(*controller);
        energy->SetEnergy(19.0f);
        SquadEnergyExt* held = energy.get();
        controller->AddExtension(std::move(energy));
        ValidateSquadConstruction(player, engineers, generator, 1, nullptr, reasons);
        EXPECT_EQ(Of(reasons), (Reasons{13, 13, 2, 12}));
        held->SetEnergy(20.0f);
        ValidateSquadConstruction(player, engineers, generator, 1, nullptr, reasons);
        EXPECT_EQ(Of(reasons), (Reasons{13, 13}));
    }

    // A single entity.
    Entity* engineer = Spawn("ebps\\engineer", kOrdovar, 30.0f);
    EXPECT_TRUE(ValidateEntityConstruction(player, engineer, barracks, 1, nullptr, reasons));
    ValidateEntityConstruction(player, engineer, Group("ebps\\tower"), 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), Reasons{13});
    ValidateEntityConstruction(player, engineer, generator, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), (Reasons{2, 12, 13}));
    player->GetConstructionRechargeTimers().Start(barracks, 2);
    ValidateEntityConstruction(player, engineer, barracks, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), Reasons{7});
    player->GetConstructionRechargeTimers().Update();
    player->GetConstructionRechargeTimers().Update();
    EXPECT_TRUE(ValidateEntityConstruction(player, engineer, barracks, 1, nullptr, reasons));

    // Planning with blueprints: an entity builder, a squad builder through its reinforce
    // blueprint, a blueprint that builds nothing.
    EXPECT_TRUE(
        ValidateBlueprintConstruction(player, Group("ebps\\engineer"), nullptr, reasons, barracks));
    EXPECT_TRUE(CanBlueprintBuildStructure(barracks, Group("sbps\\sappers")));
    EXPECT_FALSE(CanBlueprintBuildStructure(Group("ebps\\tower"), Group("sbps\\sappers")));
    ValidateBlueprintConstruction(player, Group("ebps\\rifleman"), nullptr, reasons, barracks);
    EXPECT_EQ(Of(reasons), Reasons{13});
}

TEST_F(ConstructionChecksTest, SelfConstructionAndItsRecharge)
{
    ModPlayer* player = &Player(kVendrake);
    ConstructionReasons reasons;
    const PropertyBagGroup* generator = Group("ebps\\generator");
    EXPECT_TRUE(ValidateSelfConstruction(player, generator, 1, nullptr, reasons));
    player->GetConstructionRechargeTimers().Start(
        generator, QueryConstructionExtInfo(*generator)->rechargeTime);
    ValidateSelfConstruction(player, generator, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), Reasons{7});
    ValidateSelfConstruction(player, Group("ebps\\barracks"), 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), Reasons{13});
}
}  // namespace
