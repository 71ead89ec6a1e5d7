// The formation splitter: a group move becomes one order per squad, each to its own slot of the
// destination formation, farthest slot first; close squads leave one after the other.

#include "game/gamemodui/formationsplitter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/formation/destinationformationmanager.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
constexpr uint32_t kMe = simtest::kPlayerA;

// Stands at the far end of the proxy in place of the simulation: it takes ownership of what it is
// sent and runs nothing, so a test can read the split orders back in the order they were
// submitted.
class Submitted final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        commands.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> commands;
};

class FormationSplitterTest : public ::testing::Test
{
protected:
    // Each test gets its own world, with a speed set on the infantry blueprint before MakeSquad
    // spawns from it.
    FormationSplitterTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        sim.blueprints.SetValue(infantry, "moving_ext", "speed_max", 5.0f);
    }
    // The loaded formation is static state that outlives the fixture. Without the unload, a later
    // test in the same process would still find the three spots, and
    // WithoutSlotsEverySquadGoesToTheDestination depends on there being none.
    ~FormationSplitterTest() override { DestinationFormationManager::Unload(); }

    const Squad* MakeSquad(float x, float z)
    {
        return sim.SpawnSquad(sim.SquadBlueprint("sbps/infantry"), infantry, kMe, 1, x, z);
    }
    // Three spots: the destination and five units either side of it.
    static void LoadThreeSpots()
    {
        // The tests of this file run side by side in their own processes: a file each.
        const std::string path =
            testing::TempDir() + "formationsplitter_test_" + std::to_string(getpid()) + ".lua";
        // The scale of 5 multiplies the children's x of -1 and 1, which puts them at -5 and 5
        // around the parent at 0. The stream is a temporary that closes at the end of this
        // statement, so the text is on disk before Load opens the file.
        std::ofstream(path) << "formation = { scale = 5, x = 0, y = 0, Children = { "
                               "{ x = -1, y = 0 }, { x = 1, y = 0 } } }";
        ASSERT_TRUE(DestinationFormationManager::Load(path.c_str()));
        std::remove(path.c_str());
    }
    // Builds the group order before any split: one receiver per squad, in the given order, all
    // bound for (20, 10) on the ground. With a facing the payload is a dual target, place plus the
    // direction east, otherwise a single target; the tests hand the same flag to SplitSquadCommand
    // so that it matches the payload.
    std::unique_ptr<WorldCommand> Move(const std::vector<const Squad*>& squads, uint32_t code,
                                       bool withFacing)
    {
        auto command = std::make_unique<WorldCommand>(code, WorldCommand::PT_Queued, kMe);
        for (const Squad* squad : squads)
        {
            command->AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        }
        Target where;
        where.SetPosition({20.0f, 0.0f, 10.0f});
        Target facing;
        facing.SetDirection({1.0f, 0.0f, 0.0f});
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
        // void and this one returns the command.
        EXPECT_TRUE(withFacing ? PackCommandDualTarget(*command, where, facing)
                               : SetCommandSingleTargetData(*command, where));
        return command;
    }

    // Declaration order is construction order: the blueprint and the proxy are initialised from
    // sim, and the proxy also from submitted, so both have to come before it.
    simtest::SimWorld sim;
    const PropertyBagGroup* infantry = sim.blueprints.Make("ebps/infantry", {"moving_ext"});
    Submitted submitted;
    CommandProxy proxy{sim.world.GetPlayerFromID(kMe), submitted};
};

TEST_F(FormationSplitterTest, OrdersThatAreNotGroupMovesStayWhole)
{
    LoadThreeSpots();
    const Squad* a = MakeSquad(-50.0f, 0.0f);
    const Squad* b = MakeSquad(-50.0f, 30.0f);
    // Each row departs from a splittable order in one respect: the first has a single receiver,
    // the other two have two squads and a position but a command code that is not a group move.
    struct Case
    {
        const char* what;
        std::vector<const Squad*> squads;
        uint32_t code;
        bool withFacing;
    } cases[] = {
        {"one squad", {a}, SCMD_Move, true},
        {"a default action with a facing", {a, b}, CMD_DefaultAction, true},
        {"an attack", {a, b}, SCMD_Attack, false},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<WorldCommand> command = Move(c.squads, c.code, c.withFacing);
        EXPECT_FALSE(SplitSquadCommand(*command, c.withFacing, proxy)) << c.what;
    }
    std::unique_ptr<WorldCommand> entityTarget = Move({a, b}, SCMD_Move, false);
    Target entity;
    // The order keeps its two squads and its move code, so replacing the position by an entity is
    // the one thing that can make the splitter refuse.
    entity.SetEntity(*sim.world.GetEntityFromID(a->GetMemberIDs().front()));
    ASSERT_TRUE(SetCommandSingleTargetData(*entityTarget, entity));
    EXPECT_FALSE(SplitSquadCommand(*entityTarget, false, proxy)) << "not towards a position";
    // The interface collects over the whole test, so one check here covers the table and the
    // entity target: a refused order must not have been sent in part.
    EXPECT_TRUE(submitted.commands.empty());
}

TEST_F(FormationSplitterTest, ThreeSquadsGoToThreeSlotsFarthestFirst)
{
    LoadThreeSpots();
    // Squads north to south; the group centre is (-50, 10), the slots (20, 5), (20, 10) and
    // (20, 15) once turned east: the two side slots are the farthest from the centre.
    const std::vector<const Squad*> squads = {MakeSquad(-50.0f, 0.0f), MakeSquad(-50.0f, 10.0f),
                                              MakeSquad(-50.0f, 20.0f)};
    // From the centre (-50, 10) the side slots lie at 70² + 5² = 4925 squared and the middle one
    // at 70² = 4900, so the middle slot is served last. The two side slots tie, and the expected
    // order puts the one at z = 15 first.
    std::unique_ptr<WorldCommand> command = Move(squads, SCMD_Move, true);
    ASSERT_TRUE(SplitSquadCommand(*command, true, proxy));
    ASSERT_EQ(submitted.commands.size(), 3u);
    const struct
    {
        const Squad* squad;
        float z;
        // The second squad sent stands exactly 20 from the first and still gets 0, so the radius
        // itself is outside the cluster. The middle squad is 10 from both and waits one stagger of
        // 15, not two.
        uint32_t stagger;  // the middle squad stands within 20 of the first one sent
    } expected[] = {{squads[2], 15.0f, 0}, {squads[0], 5.0f, 0}, {squads[1], 10.0f, 15}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const WorldCommand& single = *submitted.commands[i];
        EXPECT_EQ(single.GetCommandID(), uint32_t{SCMD_Move});
        EXPECT_EQ(single.GetProcessType(), WorldCommand::PT_Queued);
        ASSERT_EQ(single.GetReceiverCount(), 1u);
        EXPECT_EQ(single.GetReceivers()[0].id, expected[i].squad->GetID());
        FlagDualTargetData data;
        ASSERT_TRUE(UnpackCustomData(single, data));
        // The tolerance is about half a unit while neighbouring slots are 5 apart, so a squad sent
        // to the wrong slot still fails.
        EXPECT_NEAR(data.target.GetPosition().x, 20.0f, 0.51f);
        EXPECT_NEAR(data.target.GetPosition().z, expected[i].z, 0.51f);
        EXPECT_EQ(data.facing.GetKind(), Target::TK_Direction);
        // The delay travels in the flags of the order's payload, next to the target and the
        // facing.
        EXPECT_EQ(data.flags, expected[i].stagger);
    }
}

TEST_F(FormationSplitterTest, WithoutSlotsEverySquadGoesToTheDestination)
{
    const std::vector<const Squad*> squads = {MakeSquad(-50.0f, 0.0f), MakeSquad(-50.0f, 50.0f)};
    // An attack-move counts as a group move too. Without a facing the single orders carry a
    // FlagTargetData, so they are unpacked differently from those of the test above.
    std::unique_ptr<WorldCommand> command = Move(squads, SCMD_AttackMove, false);
    ASSERT_TRUE(SplitSquadCommand(*command, false, proxy));
    ASSERT_EQ(submitted.commands.size(), 2u);
    for (const auto& single : submitted.commands)
    {
        FlagTargetData data;
        ASSERT_TRUE(UnpackCommandFlagTargetData(*single, data));
        EXPECT_FLOAT_EQ(data.target.GetPosition().x, 20.0f);
        EXPECT_FLOAT_EQ(data.target.GetPosition().z, 10.0f);
    }
}

TEST_F(FormationSplitterTest, SquadsWithinTheRadiusLeaveOneStaggerApart)
{
    // Two squads 5 apart share a cluster (radius 20); the third, 30 away, starts its own.
    const std::vector<const Squad*> squads = {MakeSquad(0.0f, 0.0f), MakeSquad(5.0f, 0.0f),
                                              MakeSquad(35.0f, 0.0f)};
    FormationSplitter::Settings settings;
    settings.staggerTicks = 15;
    // The radius is given squared, 400 here. The second squad is 25 from the first in squared
    // distance and waits 15 ticks; the third is 900 from the second and 1225 from the first, so it
    // starts again at 0.
    settings.staggerRadiusSquared = 20.0f * 20.0f;
    // With an empty slot list every order gets the destination as its point, and the squads keep
    // the order they were passed in.
    const std::vector<FormationSplitter::Order> orders =
        FormationSplitter::AssignSlots(squads, {}, {100.0f, 0.0f, 0.0f}, settings);
    ASSERT_EQ(orders.size(), 3u);
    const uint32_t staggers[] = {0, 15, 0};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(orders[i].squad, squads[i]);
        EXPECT_EQ(orders[i].stagger, staggers[i]) << i;
        EXPECT_FLOAT_EQ(orders[i].point.x, 100.0f);
    }
}

TEST_F(FormationSplitterTest, SixteenSquadsAreNotAssignedOptimally)
{
    // Squads at x = 0 and x = 2 and slots at 1.1 and 3: the optimal pairing sends the squad at 0
    // to 1.1; taking the nearest squad for each slot in order sends the squad at 2 there. The
    // other squads each stand on a slot of their own far away.
    for (const size_t count : {size_t{14}, size_t{16}})
    {
        SCOPED_TRACE(count);
        std::vector<const Squad*> squads = {MakeSquad(0.0f, 0.0f), MakeSquad(2.0f, 0.0f)};
        // The optimal pairing walks 1.1 + 1.0 = 2.1 in all, against 0.9 + 3.0 = 3.9 for the other.
        // Slot by slot, 1.1 is filled first and its nearest squad is the one at 2, at 0.9 against
        // 1.1.
        std::vector<Math::Vector3f> slots = {{1.1f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}};
        for (size_t i = 2; i < count; ++i)
        {
            // The fillers start at z = 80 and stand 40 apart, so they raise the count without
            // competing for the two slots under test.
            const float z = 40.0f * static_cast<float>(i);
            squads.push_back(MakeSquad(0.0f, z));
            slots.push_back({0.0f, 0.0f, z});
        }
        // The priority setting must not change which squad gets which slot, so both values expect
        // the same pairing.
        for (const bool onPriority : {true, false})
        {
            FormationSplitter::Settings settings;
            settings.onPriority = onPriority;
            const std::vector<FormationSplitter::Order> orders =
                FormationSplitter::AssignSlots(squads, slots, {}, settings);
            ASSERT_EQ(orders.size(), count);
            const FormationSplitter::Order* first = nullptr;
            for (const FormationSplitter::Order& order : orders)
            {
                // The order is found by its slot, not by its place in the result, which may differ
                // with the priority setting. The exact comparison relies on AssignSlots handing
                // the slot's coordinates back unchanged.
                first = order.point.x == 1.1f ? &order : first;
            }
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->squad, squads[count < 15 ? 0 : 1]) << onPriority;
        }
    }
}
}  // namespace
