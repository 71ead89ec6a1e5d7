// The population a squad's loadout stands for and the member kind that reinforces a squad.

#include "game/gamemod/simulation/actions/squadpopulation.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/propertybags/populationextinfo.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// Builds squads from small hand-made blueprints and checks three results: the population a loadout
// stands for, the number of members of one kind, and the kind that reinforcement would add. The
// helpers work in a fixed order: Unit gives a blueprint its population, a test sets the squad's
// loadout, SquadOf spawns the members and has them recounted, and RemoveOne opens a gap for the
// pick to fill. The fixture's world is shared by the helpers and holds the blueprints, entities
// and squads they create.
class SquadPopulationTest : public ::testing::Test
{
protected:
    // Make hands back a const blueprint, so the cast is needed to attach the population bag
    // afterwards. The bag is moved in and cannot be reached through the local pointer any more.
    const PropertyBagGroup* Unit(const char* name, int32_t personnel, int32_t vehicle)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, {});
        auto population = std::make_unique<PopulationExtInfo>();
        population->personnelPop = personnel;
        population->vehiclePop = vehicle;
        const_cast<PropertyBagGroup&>(*blueprint)
            .AddBag(PopulationExtInfo::kKey, std::move(population));
        return blueprint;
    }
    Squad* SquadOf(const PropertyBagGroup* blueprint,
                   std::initializer_list<std::pair<const PropertyBagGroup*, int>> members)
    {
        Squad* squad = sim.world.CreateSquad(blueprint, simtest::kPlayerA);
        for (const auto& [unit, count] : members)
        {
            for (int i = 0; i < count; ++i)
            {
                squad->AddEntity(*sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f));
            }
        }
        // Sent once, after the last member has joined, so that the recount sees the complete
        // squad.
        squad->GetController()->SendEvent(SimEvent(SimEvent::SE_LoadoutRecount));
        return squad;
    }
    // Returns right after the first match, because the removal changes the member list the loop is
    // walking. If no member has that blueprint, nothing happens.
    void RemoveOne(Squad* squad, const PropertyBagGroup* unit)
    {
        for (const uint32_t id : squad->GetMemberIDs())
        {
            Entity* member = sim.world.GetEntityFromID(id);
            if (member->GetBlueprint() == unit)
            {
                squad->RemoveEntity(*member);
                return;
            }
        }
    }

    simtest::SimWorld sim;
};

// The loadout's starting counts times each unit's population, one less of the excluded kind;
// entries without a population bag add nothing.
TEST_F(SquadPopulationTest, LoadoutPopulationAndMemberCounts)
{
    const PropertyBagGroup* rifleman = Unit("rifleman", 1, 0);
    const PropertyBagGroup* walker = Unit("walker", 2, 3);
    const PropertyBagGroup* dog = sim.blueprints.Make("dog", {});
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
    // The second number of an entry is the one that counts: 4 riflemen give 4 personnel, 1 walker
    // gives 2 and 3, which makes {6, 3}. The last walker entry starts with 0 and adds nothing.
    sim.blueprints.SetSquadLoadout(squadBlueprint,
                                   {{6, 4, rifleman}, {1, 1, walker}, {2, 2, dog}, {3, 0, walker}});
    struct Case
    {
        const PropertyBagGroup* excluded;
        PopulationPair expected;
    };
    const Case cases[] = {
        {nullptr, {6, 3}},
        {rifleman, {5, 3}},
        {walker, {4, 0}},
        {dog, {6, 3}},
    };
    for (const Case& c : cases)
    {
        // Filled with 99 so that a result merely added to the old value, or never written, would
        // show.
        PopulationPair out{99, 99};
        GetSquadPopulation(out, squadBlueprint, c.excluded);
        EXPECT_EQ(out, c.expected);
    }
    PopulationPair none{5, 5};
    GetSquadPopulation(none, nullptr, nullptr);
    EXPECT_EQ(none, (PopulationPair{0, 0}));

    Squad* squad = SquadOf(squadBlueprint, {{rifleman, 3}, {walker, 1}});
    EXPECT_EQ(CountSquadMembersOfBlueprint(squad, rifleman), 3);
    EXPECT_EQ(CountSquadMembersOfBlueprint(squad, walker), 1);
    EXPECT_EQ(CountSquadMembersOfBlueprint(squad, dog), 0);
    EXPECT_EQ(CountSquadMembersOfBlueprint(nullptr, rifleman), 0);
    const PropertyBagGroup* bare = sim.SquadBlueprint("bare");  // no loadout
    EXPECT_EQ(CountSquadMembersOfBlueprint(SquadOf(bare, {{rifleman, 2}}), rifleman), 0);
}

// Reinforcement picks, among the entries below their allowed count, the first with the largest
// count; nothing when all are full.
TEST_F(SquadPopulationTest, ReinforcementPicksTheLargestNonFullEntry)
{
    const PropertyBagGroup* rifleman = Unit("rifleman", 1, 0);
    const PropertyBagGroup* gunner = Unit("gunner", 2, 0);
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
    sim.blueprints.SetSquadLoadout(squadBlueprint, {{2, 2, rifleman}, {2, 2, gunner}});
    Squad* squad = SquadOf(squadBlueprint, {{rifleman, 2}, {gunner, 2}});
    EXPECT_EQ(PickReinforceEntityBlueprint(squad), nullptr);
    PopulationPair out{7, 7};
    GetReinforcePopulation(squad, out);
    EXPECT_EQ(out, (PopulationPair{0, 0}));

    // The gunner entry now stands at 1 of 2 while the riflemen are still full, so only the gunner
    // can be picked, and its population is {2, 0}.
    RemoveOne(squad, gunner);
    EXPECT_EQ(PickReinforceEntityBlueprint(squad), gunner);
    GetReinforcePopulation(squad, out);
    EXPECT_EQ(out, (PopulationPair{2, 0}));
    RemoveOne(squad, rifleman);
    EXPECT_EQ(PickReinforceEntityBlueprint(squad), rifleman);  // equal counts: the first
    EXPECT_EQ(PickReinforceEntityBlueprint(nullptr), nullptr);

    const PropertyBagGroup* mixed = sim.SquadBlueprint("mixed");
    // The smaller entry is listed first on purpose: were list order to decide, the gunner would
    // win once both entries have a gap.
    sim.blueprints.SetSquadLoadout(mixed, {{1, 1, gunner}, {3, 3, rifleman}});
    Squad* second = SquadOf(mixed, {{gunner, 1}, {rifleman, 3}});
    RemoveOne(second, gunner);
    RemoveOne(second, rifleman);
    EXPECT_EQ(PickReinforceEntityBlueprint(second), rifleman);  // allowed 3 beats 1
}
}  // namespace
