// The economy bags (cost, population, resource points) and the race bag: what they read, the
// totals over a blueprint, and the faction race ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "support/contentcapture.h"

namespace
{
using testsupport::BlueprintFolder;
using testsupport::ContentCapture;

// The required bags of an entity blueprint, before `body`.
std::string Entity(const std::string& body)
{
    return "entity_blueprint_ext = { art_name = \"x\" }\n" + body;
}

const PropertyBagGroup& Group(const char* name)
{
    const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
    EXPECT_NE(group, nullptr) << name;
    return *group;
}

// Covers two different defaults. A cost table that leaves out a resource makes that resource cost
// the maximum of 50000, while a blueprint with no cost table at all costs nothing. Time is kept in
// tenths of a second: 2.5 s gives 25, and 900 s would give 9000 but is cut to 6000. Amounts
// outside the range are moved to the nearest limit, so 90000 becomes 50000 and -5 becomes 0.
TEST(EconomyBags, CostReadsItsLimitsAndDefaults)
{
    struct Case
    {
        const char* name;
        const char* body;
        ResourceAmount cost;
        int32_t time;
    };
    // The amounts are in the order requisition, power, popcap, grakka.
    const Case cases[] = {
        {"only_requisition",
         "cost_ext = { time_cost = { cost = { requisition = 80 } } }",
         {80.0f, 50000.0f, 50000.0f, 50000.0f},
         0},
        {"no_cost_table", "cost_ext = { time_cost = { time_seconds = 2.5 } }", {}, 25},
        {"over_limits",
         "cost_ext = { time_cost = { cost = { requisition = 90000, power = -5, popcap = 1, "
         "grakka = 2 }, time_seconds = 900 } }",
         {50000.0f, 0.0f, 1.0f, 2.0f},
         6000},
    };
    // The capture has to exist before the load, because the messages counted below are raised
    // while the blueprints are read.
    ContentCapture capture;
    BlueprintFolder folder;
    for (const Case& c : cases)
    {
        folder.Write(std::string("EBPs/") + c.name + ".attr", Entity(c.body));
    }
    // This blueprint names all four resources in its cost, so it adds nothing to the count of
    // absent ones. Its upkeep names only power.
    folder.Write("EBPs/kept.attr", Entity(R"(cost_ext = {
	time_cost = { cost = { requisition = 1, power = 2, popcap = 3, grakka = 4 }, energy = 7 },
	upkeep = { power = 0.5 },
	xp_points = 2000000,
})"));
    ASSERT_TRUE(folder.Load());
    for (const Case& c : cases)
    {
        const CostExtInfo* bag = QueryCostExtInfo(Group((std::string("ebps\\") + c.name).c_str()));
        ASSERT_NE(bag, nullptr) << c.name;
        EXPECT_EQ(bag->cost, c.cost) << c.name;
        EXPECT_EQ(bag->time, c.time) << c.name;
    }
    // Each resource a cost table leaves out is reported; a missing table is not.
    for (const char* kind : {"power", "popcap", "grakka"})
    {
        EXPECT_EQ(capture.Count(std::string("ebps\\only_requisition: cost_ext.time_cost.cost.") +
                                kind + ": absent, so it costs the most (50000)"),
                  1u)
            << kind;
    }
    // The total, counted without a blueprint name, shows that neither the missing cost table nor
    // the partial upkeep of "kept" raises this message.
    EXPECT_EQ(capture.Count("absent, so it costs the most"), 3u);
    const CostExtInfo& kept = *QueryCostExtInfo(Group("ebps\\kept"));
    EXPECT_EQ(kept.energy, 7.0f);
    // A resource left out of the upkeep is 0, not the maximum that a cost table would give it.
    EXPECT_EQ(kept.upkeep, (ResourceAmount{0.0f, 0.5f, 0.0f, 0.0f}));
    // The 2000000 in the blueprint is cut to the limit of 1000000.
    EXPECT_EQ(kept.xpPoints, 1000000.0f);
}

// Both totals are the value of one entity times the count: 3 units cost 3 * 100 requisition and
// take 3 * 3 personnel. A negative population is scaled like any other and not raised to 0, so -1
// gives -3. A count of 0, or a blueprint without the bags, gives all zeros and not the maximum
// cost.
TEST(EconomyBags, TotalsOverABlueprintScaleWithTheCount)
{
    BlueprintFolder folder;
    folder.Write("EBPs/unit.attr", Entity(R"(cost_ext = { time_cost = { cost = { requisition = 100,
	power = 50, popcap = 0, grakka = 0 } } }
population_ext = { personnel_pop = 3, vehicle_pop = -1 })"));
    folder.Write("EBPs/bare.attr", Entity(""));
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroup& unit = Group("ebps\\unit");
    EXPECT_EQ(GetEntityBlueprintTotalCost(unit, 3), (ResourceAmount{300.0f, 150.0f, 0.0f, 0.0f}));
    EXPECT_EQ(GetEntityBlueprintTotalCost(unit, 0), ResourceAmount{});
    EXPECT_EQ(GetEntityBlueprintPopulation(unit, 3), (PopulationPair{9, -3}));
    EXPECT_EQ(GetEntityBlueprintPopulation(unit, 0), (PopulationPair{0, 0}));
    EXPECT_EQ(GetEntityBlueprintTotalCost(Group("ebps\\bare"), 2), ResourceAmount{});
    EXPECT_EQ(GetEntityBlueprintPopulation(Group("ebps\\bare"), 2), (PopulationPair{0, 0}));
}

// A structure whose construction brings a squad costs and takes the population of that squad's
// loadout too, without counting the structure a second time when the loadout lists it.
TEST(EconomyBags, TotalsAddTheOnConstructionSquadWithoutTheStructure)
{
    BlueprintFolder folder;
    folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
    folder.Write("EBPs/unit.attr", Entity(R"(cost_ext = { time_cost = { cost = { requisition = 100,
	power = 50, popcap = 0, grakka = 0 } } }
population_ext = { personnel_pop = 3, vehicle_pop = -1 })"));
    folder.Write("EBPs/yard.attr", Entity(R"(cost_ext = { time_cost = { cost = { requisition = 200,
	power = 0, popcap = 0, grakka = 1 } } }
population_ext = { personnel_pop = 1, vehicle_pop = 0 }
construction_ext = { on_construction_squad = "sbps\crew" })"));
    folder.Write("SBPs/crew.attr", R"(squad_loadout_ext = { unit_list = {
	{ type = "ebps\yard", max = 1, num = 1 },
	{ type = "ebps\unit", max = 2, num = 2 },
} }
squad_ui_ext = {}
squad_formation_ext = {})");
    // Create and Destroy are paired inside the test, so the family manager does not outlive it.
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();
    BlueprintAccessImpl access;
    // The instance points at a local object, so it has to be set back to null before the test
    // returns.
    BlueprintAccess::SetInstance(&access);
    const PropertyBagGroup& yard = Group("ebps\\yard");
    // One yard costs its own 200 requisition plus 2 units at 100, which makes 400, and 2 * 50 =
    // 100 power; two yards give 800 and 200. Counting the yard again from the crew's loadout would
    // give 1200 requisition. The loadout entries have equal max and num, so these totals do not
    // tell which of the two is used.
    EXPECT_EQ(GetEntityBlueprintTotalCost(yard, 2), (ResourceAmount{800.0f, 200.0f, 0.0f, 2.0f}));
    // One yard takes 1 + 2 * 3 = 7 personnel and 0 + 2 * -1 = -2 vehicles, and two yards take
    // twice that.
    EXPECT_EQ(GetEntityBlueprintPopulation(yard, 2), (PopulationPair{14, -4}));
    // The own population leaves the squad out: two yards at 1 personnel each.
    EXPECT_EQ(GetEntityBlueprintOwnPopulation(yard, 2), (PopulationPair{2, 0}));
    EXPECT_EQ(GetEntityBlueprintTotalCost(yard, 0), ResourceAmount{});
    BlueprintAccess::SetInstance(nullptr);
    FamilyManager::Destroy();
}

// Rates are written per second and kept per tick, ten ticks to the second, so 5 becomes 0.5. The
// rate a team gets is the kept rate times the multiplier for its size. A multiplier that is absent
// counts as 1, which differs from one written as 0.
TEST(EconomyBags, ResourcePointRatesPerTickAndTeamSize)
{
    BlueprintFolder folder;
    folder.Write("EBPs/point.attr", Entity(R"(resource_ext = {
	resource_choice_per_second = { requisition = 2, power = 5, popcap = 0, grakka = 5 },
	total_amount_of_resources = { requisition = 1000 },
	team_resource_multipliers = { two_players_per_team = 0.5, eight_players_per_team = 0 },
	share_with_allies = true,
	show_income_ui = false,
})"));
    folder.Write("EBPs/empty.attr", Entity("resource_ext = { team_resource_multipliers = {} }"));
    ASSERT_TRUE(folder.Load());
    const ResourceExtInfo& point = *QueryResourceExtInfo(Group("ebps\\point"));
    EXPECT_EQ(point.resourceChoicePerSecond, (ResourceAmount{0.2f, 0.5f, 0.0f, 0.5f}));
    EXPECT_EQ(point.mainResource, 1);  // the lower kind wins the tie with grakka
    EXPECT_EQ(point.totalAmountOfResources.requisition, 1000.0f);
    EXPECT_TRUE(point.shareWithAllies);
    EXPECT_FALSE(point.showIncomeUI);
    // The multiplier for one player is not given, so the full 0.5 per tick stays. For two players
    // it is 0.5 * 0.5 = 0.25.
    EXPECT_EQ(point.GetTeamRate(ResourceAmount::RK_Power, 1), 0.5f);
    EXPECT_EQ(point.GetTeamRate(ResourceAmount::RK_Power, 2), 0.25f);
    EXPECT_EQ(point.GetTeamRate(ResourceAmount::RK_Power, 8), 0.0f);
    EXPECT_EQ(point.GetTeamRate(ResourceAmount::RK_Power, 9), 0.0f);  // nine players
    // Team sizes outside 1..8 give no income at all; they do not fall back to the nearest size.
    EXPECT_EQ(point.GetTeamRate(ResourceAmount::RK_Power, 0), 0.0f);
    // A point without an owner reports its plain rate, with no team multiplier applied.
    EXPECT_EQ(point.GetTeamRate(ResourceAmount::RK_Power, ResourceExtInfo::kNoOwner), 0.5f);

    // With no rates given there is no largest one, so the main resource is the marker value and
    // not kind 0, which would be a real resource.
    const ResourceExtInfo& empty = *QueryResourceExtInfo(Group("ebps\\empty"));
    EXPECT_EQ(empty.mainResource, ResourceExtInfo::kNoMainResource);
    for (const float multiplier : empty.teamResourceMultipliers)
    {
        EXPECT_EQ(multiplier, 1.0f);
    }
    EXPECT_TRUE(empty.showIncomeUI);
}

// One large blueprint holds valid, repeated, wrong-kind and missing references side by side, to
// show that a bad entry is dropped alone and the rest of the race still loads. The three small
// ones cover the race id: a file name that is no faction's, an absent id and one that is out of
// range.
TEST(RaceBags, ReadTheRaceAndItsEdgeCases)
{
    ContentCapture capture;
    BlueprintFolder folder;
    folder.Write("SBPs/line.attr",
                 "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    folder.Write("Upgrade/drill.attr", "upgrade_bag = {}");
    folder.Write("RaceBPs/ordovars.attr", R"(race_bag = {
	race_id = 3,
	upgrades = { "upgrade\drill", "sbps\line", "upgrade\drill" },
	race_name = "Ordovar",
	race_path = { path_name = "ordo", music_path = { victory = "v" } },
	mp_resource_info = {
		race_population_cap_table = { base_personnel_cap = 20 },
		income_cap = { requisition = 50, power = 30 },
		starting_resources = { requisition = 400 },
	},
	squad_to_spawn = "sbps\nothing",
	ambient_building_upgrade_squads = {
		style_01 = { "sbps\line", "sbps\nothing" },
		style_08 = { "sbps\line" },
		style_09 = { "sbps\line" },
	},
	hero_list = { { name = "Deacon", unit_sbp = "sbps\line",
		abilities = { { name = "Bless", image_filename = "bless" } } } },
})");
    folder.Write("RaceBPs/foreign.attr", "race_bag = { race_id = 9 }");
    folder.Write("RaceBPs/noid.attr", "race_bag = {}");
    folder.Write("RaceBPs/toolarge.attr", "race_bag = { race_id = 300 }");
    ASSERT_TRUE(folder.Load());

    const RaceBag& race = *RequireRaceBag(Group("racebps\\ordovars"));
    // The race name comes from the file name; the "race_name" key only fills the display text
    // checked below.
    EXPECT_EQ(race.raceName, "ordovars");
    EXPECT_EQ(race.raceId, 3);
    EXPECT_EQ(race.raceNameText.GetText(), u"Ordovar");
    EXPECT_EQ(race.pathName, "ordo");
    EXPECT_EQ(race.victoryMusic, "v");
    EXPECT_EQ(race.mpResourceInfo.basePopulationCap.personnel, 20);
    // The income cap is also turned from seconds to ticks, 50 to 5 and 30 to 3, and here the
    // absent resources are 0. Starting resources are a plain amount and stay 400.
    EXPECT_EQ(race.mpResourceInfo.incomeCap, (ResourceAmount{5.0f, 3.0f, 0.0f, 0.0f}));
    EXPECT_EQ(race.mpResourceInfo.startingResources.requisition, 400.0f);
    // The blueprint does not give this number, so 10 is the default.
    EXPECT_EQ(race.numberOfCasualtiesUntilSpawn, 10);
    // Each upgrade once; a blueprint of another kind warns and is left out.
    EXPECT_EQ(race.upgrades, (std::vector<const PropertyBagGroup*>{&Group("upgrade\\drill")}));
    EXPECT_EQ(capture.Count("WARNING: Upgrade \"sbps\\line\" failed to load"), 1u);
    EXPECT_EQ(race.squadToSpawn, nullptr);
    EXPECT_EQ(capture.Count("WARNING: Casualty squad blueprint name \"sbps\\nothing\" failed to "
                            "load in RaceBag"),
              1u);
    EXPECT_EQ(race.ambientBuildingUpgradeSquads[0].size(), 1u);  // the missing squad left out
    // The number in a style key starts at 1 and the array at 0, so "style_08" lands in slot 7. The
    // sizes also show that "style_09" adds its squad to none of these eight slots.
    EXPECT_EQ(race.ambientBuildingUpgradeSquads[7].size(), 1u);
    for (size_t style = 1; style < 7; ++style)
    {
        EXPECT_TRUE(race.ambientBuildingUpgradeSquads[style].empty()) << style;
    }
    ASSERT_EQ(race.heroes.size(), 1u);
    EXPECT_EQ(race.heroes[0].name.GetText(), u"Deacon");
    EXPECT_EQ(race.heroes[0].unitSbp, &Group("sbps\\line"));
    ASSERT_EQ(race.heroes[0].abilities.size(), 1u);
    EXPECT_EQ(race.heroes[0].abilities[0].imageFilename, "bless");

    EXPECT_EQ(RequireRaceBag(Group("racebps\\foreign"))->raceId, 9);
    EXPECT_EQ(RequireRaceBag(Group("racebps\\noid"))->raceId, RaceBag::kNoRace);
    // An id that is too large is refused and leaves the race without one; it is not cut to 255 the
    // way costs are cut to their limit.
    EXPECT_EQ(RequireRaceBag(Group("racebps\\toolarge"))->raceId, RaceBag::kNoRace);
    EXPECT_EQ(capture.Count("race_bag.race_id 300 is outside 0..255"), 1u);

    // Only the faction's own name sets its id; the foreign race leaves every entry alone.
    EXPECT_EQ(FactionRaceIds::Get(FactionRaceIds::kOrdovars), 3);
    for (const auto faction :
         {FactionRaceIds::kQeshari, FactionRaceIds::kGruknars, FactionRaceIds::kVyrmids,
          FactionRaceIds::kNethraxOrdovars, FactionRaceIds::kIronmark, FactionRaceIds::kSollun})
    {
        EXPECT_EQ(FactionRaceIds::Get(faction), FactionRaceIds::kNoRace) << faction;
    }
}

// Only the last part of the path is matched with the faction, so both files stand for the same one
// although their folders differ.
TEST(RaceBags, ASecondRaceOfAFactionNameOverwritesItsId)
{
    BlueprintFolder folder;
    folder.Write("RaceBPs/a/sollun.attr", "race_bag = { race_id = 1 }");
    folder.Write("RaceBPs/b/sollun.attr", "race_bag = { race_id = 2 }");
    ASSERT_TRUE(folder.Load());
    EXPECT_EQ(FactionRaceIds::Get(FactionRaceIds::kSollun), 2);  // loaded in name order
}

// A race's "faction" names the faction it plays as, whatever its file name; a name that is no
// faction's is refused and sets none, and a race without one keeps the file name's faction.
TEST(RaceBags, TheFactionKeyNamesTheFactionTheRacePlaysAs)
{
    ContentCapture capture;
    BlueprintFolder folder;
    folder.Write("RaceBPs/vendrake.attr", "race_bag = { race_id = 4, faction = \"qeshari\" }");
    folder.Write("RaceBPs/ordovars.attr", "race_bag = { race_id = 6, faction = \"nethrax\" }");
    folder.Write("RaceBPs/sollun.attr", "race_bag = { race_id = 7 }");
    ASSERT_TRUE(folder.Load());
    EXPECT_EQ(FactionRaceIds::Get(FactionRaceIds::kQeshari), 4);
    // The refused name does not fall back to the file name; if it did, the id would be 6.
    EXPECT_EQ(FactionRaceIds::Get(FactionRaceIds::kOrdovars), FactionRaceIds::kNoRace);
    EXPECT_EQ(FactionRaceIds::Get(FactionRaceIds::kSollun), 7);
    EXPECT_EQ(capture.Count("racebps\\ordovars: race_bag.faction 'nethrax' is no faction"), 1u);
}
}  // namespace
