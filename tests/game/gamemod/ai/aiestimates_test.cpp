// The AI's estimates: a blueprint's build time, the engineer power of a group, the seconds a
// squad needs to build (its spawned engineers' power) or to finish a construction order, and
// the zero answers for what is missing.

#include <gtest/gtest.h>

#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/ai/aiestimates.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// Blueprints here start without bags and get just the one an estimate reads: an engineer's
// construction rate or a structure's cost. The test then goes from the single inputs, build time
// and engineer power, to the seconds worked out from both, and last to the calls with nothing to
// work on.
class EstimateTest : public ::testing::Test
{
protected:
    const PropertyBagGroup* Engineer(const char* name, float rate)
    {
        // The group comes back const and without bags, so it is cast to add the engineer bag,
        // which the group then owns.
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, {});
        auto engineer = std::make_unique<EngineerExtInfo>();
        engineer->constructionRateMultiplier = rate;
        const_cast<PropertyBagGroup*>(blueprint)->AddBag(EngineerExtInfo::kKey,
                                                         std::move(engineer));
        return blueprint;
    }
    const PropertyBagGroup* Structure(const char* name, int32_t ticks)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, {});
        auto cost = std::make_unique<CostExtInfo>();
        // The time is in ticks. GetBuildTimeForPlayer returns it as it is, and the division into
        // seconds happens only in the estimates.
        cost->time = ticks;
        const_cast<PropertyBagGroup*>(blueprint)->AddBag(CostExtInfo::kKey, std::move(cost));
        return blueprint;
    }

    simtest::SimWorld sim;
};

TEST_F(EstimateTest, BuildSecondsAreTheBuildTimeOverTheSquadsEngineerPower)
{
    const PropertyBagGroup* bunker = Structure("bunker", 30);
    const PropertyBagGroup* rock = sim.blueprints.Make("rock", {});
    const Player* owner = sim.world.GetPlayerFromID(simtest::kPlayerA);
    EXPECT_EQ(GetBuildTimeForPlayer(bunker, owner), 30.0f);
    EXPECT_EQ(GetBuildTimeForPlayer(rock, owner), 0.0f) << "no cost_ext";
    EXPECT_EQ(GetBuildTimeForPlayer(nullptr, owner), 0.0f);

    const PropertyBagGroup* sapper = Engineer("sapper", 1.5f);
    // The crew blueprint carries no engineer bag; a squad's power comes from the entities spawned
    // into it.
    const PropertyBagGroup* crew = sim.SquadBlueprint("crew");
    Entity* a = sim.Spawn(sapper, simtest::kPlayerA, 1.0f, 1.0f);
    Entity* b = sim.Spawn(Engineer("apprentice", 0.5f), simtest::kPlayerA, 2.0f, 1.0f);
    Entity* c = sim.Spawn(rock, simtest::kPlayerA, 3.0f, 1.0f);
    // 1.5 + 0.5 = 2. The rock has no engineer bag and adds nothing, and the null entry is skipped.
    EXPECT_EQ(GetEngineerPower({a, b, c, nullptr}), 2.0f) << "engineers only";

    struct Case
    {
        const char* what;
        const PropertyBagGroup* member;
        int count;
        const PropertyBagGroup* blueprint;
        float seconds;
    };
    // Two sappers have a power of 2 * 1.5 = 3, so 30 ticks become 10, which is 1 second at ten
    // ticks a second. A power of 0 answers 0 instead of dividing by it, so 0 means "no estimate"
    // and not "done at once".
    const Case cases[] = {
        {"two sappers: 30 ticks over 3", sapper, 2, bunker, 1.0f},
        {"no engineer power", rock, 2, bunker, 0.0f},
        {"no build time", sapper, 1, rock, 0.0f},
    };
    for (const Case& k : cases)
    {
        const Squad* squad =
            sim.SpawnSquad(crew, k.member, simtest::kPlayerA, k.count, 10.0f, 10.0f);
        EXPECT_FLOAT_EQ(EstimateBuildSeconds(k.blueprint, squad), k.seconds) << k.what;
    }
    EXPECT_EQ(EstimateBuildSeconds(bunker, nullptr), 0.0f);

    // An order whose structure is not placed yet has no engineers building it: no estimate.
    const Squad* builders = sim.SpawnSquad(crew, sapper, simtest::kPlayerA, 1, 20.0f, 10.0f);
    // The order has one structure slot with nothing in it, while the one below has no slots at
    // all. Both must answer 0, although the sapper squad itself could build the bunker.
    const AIConstructionOrder order{bunker, {nullptr}};
    EXPECT_EQ(EstimateConstructionOrderSeconds(builders, &order), 0.0f);
    EXPECT_EQ(EstimateConstructionOrderSeconds(builders, nullptr), 0.0f);
    const AIConstructionOrder none{bunker, {}};
    EXPECT_EQ(EstimateConstructionOrderSeconds(builders, &none), 0.0f);
    EXPECT_EQ(EstimateCaptureSeconds(nullptr, builders), 0.0f);
    EXPECT_EQ(GetSlowestEntitySpeed(nullptr), 0.0f);
    EXPECT_FALSE(CanReinforceFromStructure(nullptr));
}
}  // namespace
