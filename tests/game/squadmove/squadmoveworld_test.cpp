// A small match of squads moving in formation: two players, four squads of 4 to 8 members
// ordered by SCMD_Move across a 256 x 256 area with rocks on their ways. The members end near
// their goal on free cells, and two runs give the same checksum stream and the same draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/squadmove/squadmovement.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Rocks: 3 x 3 blocks of impassable cells on the squads' ways.
class Rocks : public PathBlockMap
{
public:
    // Registers this map as the one instance that PathBlockMap holds, and the destructor clears it
    // again, so only one Rocks may live at a time and it has to outlive the simulation that
    // queries it.
    Rocks() { SetInstance(this); }
    ~Rocks() override { SetInstance(nullptr); }
    uint8_t GetImpassBits(const PathCell& cell) const override { return IsRock(cell) ? 0x20 : 0; }
    Holder GetHolder(const PathCell& /*cell*/, const Entity& /*mover*/) const override
    {
        return H_None;
    }
    // Each rock is given by its lowest corner and the upper bounds are exclusive: {110, 126}
    // covers x 110 to 112 and y 126 to 128, so cell 113 is free again.
    static bool IsRock(const PathCell& cell)
    {
        for (const PathCell& rock : kRocks)
        {
            if (cell.x >= rock.x && cell.x < rock.x + 3 && cell.y >= rock.y && cell.y < rock.y + 3)
            {
                return true;
            }
        }
        return false;
    }
    // Cells count from the corner of the area, 128 below world zero: {110, 126} lies at world x
    // -18 to -15, z -2 to 1, across the first squad's straight line along z 0.
    static constexpr PathCell kRocks[] = {{110, 126}, {100, 160}, {160, 100}, {126, 100}};
};

// positions and goals are parallel lists: both go squad by squad and member by member, so index k
// names the same member only while no squad gains or loses one during the match.
struct MatchRun
{
    std::vector<uint32_t> checksums;
    std::vector<Math::Vector2f> positions;
    std::vector<Math::Vector2f> goals;  // per member, its squad's goal
    uint32_t draws = 0;
    uint32_t orders = 0;
};

// Plays the whole match in a world of its own and returns what the tests compare. Because it
// returns a value, it can only use EXPECT checks, as the ASSERT macros need a void function.
MatchRun RunMatch()
{
    // Declared before sim so that it is destroyed after it, which keeps the map registered for the
    // world's whole life.
    Rocks rocks;
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    // Seeded before anything is spawned, so that every run starts from the same random sequence.
    sim.world.SetRandomSeed(1234);
    const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext", "posture_ext"});
    sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 5.0f);
    sim.blueprints.SetValue(walker, "moving_ext", "rotation_rate", 3.0f);
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
    struct Order
    {
        uint32_t owner;
        int count;
        float x, z, goalX, goalZ;
    };
    const Order orders[] = {
        {kPlayerA, 4, -60.0f, 0.0f, 40.0f, 0.0f},
        {kPlayerA, 6, -60.0f, 20.0f, -40.0f, 60.0f},
        {kEnemy, 8, 60.0f, 40.0f, 0.0f, -55.0f},
        {kEnemy, 5, 0.0f, -90.0f, 0.0f, 50.0f},
    };
    std::vector<Squad*> squads;
    for (const Order& order : orders)
    {
        squads.push_back(sim.SpawnSquad(squadBlueprint, walker, order.owner, order.count, order.x,
                                        order.z, 2.0f));
    }
    // The totals carry over from one run to the next, so the run's own count is the difference
    // from this value.
    const uint32_t totalsBefore = SquadMovement::GetTotals().ordersIssued;
    MatchRun run;
    // All squads get their orders before the first tick, so they are under way together and cross
    // the area at the same time.
    for (size_t k = 0; k < squads.size(); ++k)
    {
        auto command =
            std::make_unique<WorldCommand>(SCMD_Move, WorldCommand::PT_Immediate, orders[k].owner);
        command->AddReceiver(WorldCommandReceiver::RT_Squad, squads[k]->GetID());
        Target goal;
        goal.SetPosition({orders[k].goalX, 0.0f, orders[k].goalZ});
        EXPECT_TRUE(SetCommandSingleTargetData(*command, goal));
        sim.world.DoCommand(*command);
        for (size_t m = 0; m < squads[k]->GetMemberIDs().size(); ++m)
        {
            run.goals.push_back({orders[k].goalX, orders[k].goalZ});
        }
    }
    for (int tick = 0; tick < 500; ++tick)
    {
        sim.world.Simulate();
        // A fresh block for each tick keeps the checksums independent: the first index that
        // differs between two runs is the tick where they parted.
        CRCBlock block;
        sim.world.GetSyncToken(block);
        run.checksums.push_back(block.GetCRC().crc);
    }
    for (const Squad* squad : squads)
    {
        for (uint32_t id : squad->GetMemberIDs())
        {
            run.positions.push_back(sim.world.GetEntityFromID(id)->GetPosition2D());
        }
    }
    run.draws = sim.world.GetRandomDrawCount();
    run.orders = SquadMovement::GetTotals().ordersIssued - totalsBefore;
    return run;
}

TEST(SquadMoveWorldTest, SquadsCrossInFormationAndSpreadAroundTheirGoalsOnFreeCells)
{
    const MatchRun run = RunMatch();
    EXPECT_GT(run.orders, 0u);
    // Has to stop the test on a mismatch, since the loop reads goals by the index of positions.
    ASSERT_EQ(run.positions.size(), run.goals.size());
    for (size_t k = 0; k < run.positions.size(); ++k)
    {
        const Math::Vector2f& p = run.positions[k];
        // Within the squad's spread around its goal: the formation of 8 is 8 units deep.
        EXPECT_LT(Math::Length(p - run.goals[k]), 10.0f) << k;
        // The y of a 2D position is the world's z, the same order in which the goals were stored.
        EXPECT_FALSE(Rocks::IsRock(GroundDynamicsUtils::WorldToCell(p.x, p.y))) << k;
    }
}

TEST(SquadMoveWorldTest, TwoRunsGiveTheSameChecksumsAndDraws)
{
    // The runs follow one another, each with its own rocks and world, so a difference points to
    // state that outlives a match or to behaviour that doesn't depend on the seed alone.
    const MatchRun first = RunMatch();
    const MatchRun second = RunMatch();
    EXPECT_EQ(first.checksums, second.checksums);
    EXPECT_EQ(first.draws, second.draws);
    EXPECT_EQ(first.orders, second.orders);
}
}  // namespace
