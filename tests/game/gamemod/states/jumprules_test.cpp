// The squad jump state's rules on their own: the range, the energy-limited move, who waits
// before taking off, the landing spots of a target on the squad's position, and a target
// outside the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/debug/tracehandlers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/squadjumpextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstatejump.h"
#include "game/gamemod/simulation/states/squadstatemove.h"

namespace
{
// GoogleTest builds a fresh fixture for each TEST_F, so every test starts with its own world and a
// four-member squad at the origin. Inside a test the same jump state object is entered repeatedly,
// so each Jump call is paired with an Exit before the next one.
class JumpRulesTest : public ::testing::Test
{
protected:
    JumpRulesTest()
    {
        // The limits lie at plus and minus 128 on each axis around the origin; the clamping test
        // depends on this size.
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        infantry = sim.blueprints.Make("ebps/infantry", {"moving_ext"});
        sim.blueprints.SetValue(infantry, "moving_ext", "speed_max", 5.0f);
        const PropertyBagGroup* blueprint = sim.blueprints.Make(
            "sbps/jumpers",
            {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_jump_ext"}, 1);
        auto bag = std::make_unique<SquadJumpExtInfo>();
        // With the squad at the origin, this 20 is the base of the distances in the tests: 1.3 *
        // 20 = 26 is the farthest target that needs no approach.
        bag->jumpInfo.jumpDistanceMax = 20.0f;
        bag->jumpInfo.maxForwardSpeed = 1.0f;
        bag->jumpInfo.minForwardSpeed = 1.0f;
        bag->jumpDelayMax = 5;
        // Make hands back a const group, so the cast is needed to add the bag, and it has to
        // happen before SpawnSquad uses the blueprint.
        const_cast<PropertyBagGroup*>(blueprint)->AddBag(SquadJumpExtInfo::kKey, std::move(bag));
        squad = sim.SpawnSquad(blueprint, infantry, simtest::kPlayerA, 4, 0.0f, 0.0f, 0.0f);
        // The cast gives null if the controller has no such jump state. A constructor cannot use
        // ASSERT macros, so the first test makes the check.
        jump = dynamic_cast<SquadStateJump*>(squad->GetController()->QIState(SSID_Jump));
    }

    // Enters the jump state with an order to (x, z), with the jump order of a kind-37 payload
    // when given (its jump information the bag's).
    void Jump(float x, float z, int32_t order = -1, bool specialLanding = false)
    {
        // A negative order sends only a target, while zero or above packs a full JumpData. A
        // failed ASSERT here returns from this helper only; the calling test carries on.
        std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
            SCMD_Jump, false, sim.world.GetPlayerFromID(simtest::kPlayerA), *squad);
        Target target;
        target.SetPosition({x, 0.0f, z});
        if (order < 0)
        {
            ASSERT_TRUE(SetCommandSingleTargetData(*command, target));
        }
        else
        {
            JumpData data;
            data.target = target;
            data.jumpInfo.jumpDistanceMax = 20.0f;
            data.jumpOrder = order;
            data.jumpInfo.useSpecialOnCompletionActions = specialLanding;
            ASSERT_TRUE(PackCustomData(*command, data));
        }
        ASSERT_TRUE(jump->AcceptsCommand(command.get()));
        jump->Enter(command.get());
    }

    // The raw pointers below are borrowed and must not be deleted by the fixture.
    simtest::SimWorld sim;
    const PropertyBagGroup* infantry = nullptr;
    Squad* squad = nullptr;
    SquadStateJump* jump = nullptr;
};

// The limit is inclusive: 25 and 26 jump at once, while 27 first enters the move state.
TEST_F(JumpRulesTest, WithinThirtyPercentOverTheJumpDistanceTheSquadJumpsAtOnce)
{
    ASSERT_NE(jump, nullptr);
    struct Case
    {
        float distance;
        int32_t state;
    } cases[] = {{25.0f, SquadStateJump::STATE_JUMP},
                 {26.0f, SquadStateJump::STATE_JUMP},
                 {27.0f, SquadStateJump::STATE_MOVE}};
    for (const Case& c : cases)
    {
        Jump(0.0f, c.distance);
        EXPECT_EQ(jump->GetCurrentState(), c.state) << c.distance;
        if (c.state == SquadStateJump::STATE_MOVE)
        {
            // The approach is carried out by the same controller's move state, so its radii show
            // what the jump state asked for: outer 26, the largest distance that may jump, and
            // inner 20, the plain jump distance.
            const auto* move =
                dynamic_cast<const SquadStateMove*>(squad->GetController()->QIState(SSID_Move));
            EXPECT_FLOAT_EQ(move->GetOuterRadius(), 26.0f);
            EXPECT_FLOAT_EQ(move->GetInnerRadius(), 20.0f);
        }
        jump->Exit();
    }
}

// Order 0 makes everyone wait, 1 exempts the leader and 2 exempts everyone but the leader. The
// target at 10 is well inside the range, so no approach interferes.
TEST_F(JumpRulesTest, TheJumpOrderDecidesWhoTakesOffWithoutWaiting)
{
    const Entity* leader = FindLeaderEntityInGroup(*squad);
    ASSERT_NE(leader, nullptr);
    struct Case
    {
        int32_t order;
        bool leaderWaits;
        bool othersWait;
    } cases[] = {{0, true, true}, {1, false, true}, {2, true, false}};
    for (const Case& c : cases)
    {
        Jump(0.0f, 10.0f, c.order);
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Entity& member = *sim.world.GetEntityFromID(id);
            const bool waits = jump->GetDelay().HasWorkFor(member);
            // The leader is recognised by address, so both lookups must yield the same entity
            // object.
            EXPECT_EQ(waits, &member == leader ? c.leaderWaits : c.othersWait)
                << "order " << c.order << " member " << id;
        }
        jump->Exit();
    }
}

TEST_F(JumpRulesTest, ATargetOnTheSquadFacesNorthAndOneOutsideIsClampedInside)
{
    const Math::Vector3f centre = GetSquadPosition(*squad);
    // Squad and target coincide, so the direction between them has zero length; normalising it
    // without a fallback would put NaN into the spots.
    Jump(centre.x, centre.z);
    const auto& spots = jump->GetJump().GetSpots();
    ASSERT_EQ(spots.size(), 4u);
    for (const JumpState::Spot& spot : spots)
    {
        EXPECT_TRUE(std::isfinite(spot.position.x) && std::isfinite(spot.position.y));
    }
    // The first spot on the target, the next straight ahead along (0, 1).
    EXPECT_NEAR(spots[1].position.x, spots[0].position.x, 1e-5f);
    EXPECT_GT(spots[1].position.y, spots[0].position.y);
    jump->Exit();

    // x = 500 is pulled back to 127.5, half a unit inside the edge at 128. That is still far
    // beyond 26, so the squad has to move first.
    Jump(500.0f, 0.0f);
    EXPECT_FLOAT_EQ(jump->GetTargetPosition().x, 127.5f);
    EXPECT_EQ(jump->GetCurrentState(), SquadStateJump::STATE_MOVE);
    jump->Exit();
}
// A jump that asks for the special landing actions warns, once per member looked at, about a
// jumper whose blueprint has none; the member is taken all the same.
TEST_F(JumpRulesTest, ASpecialLandingWithoutItsActionsIsAContentWarning)
{
    std::vector<std::string> lines;
    // The handler holds a reference to lines, so it must be removed before that vector goes out of
    // scope. Each message is copied into a string.
    const int handler =
        dbTrace::AddHandler([&lines](const char* line) { lines.emplace_back(line); });
    for (const bool special : {false, true})
    {
        // Clearing before the jump keeps one pass's messages out of the next pass's count.
        lines.clear();
        // Both passes use order 0 and thus the packed payload, leaving the special flag as the
        // only difference.
        Jump(0.0f, 10.0f, 0, special);
        // Only one of the four members is queried, hence one expected warning; the query has to
        // come before the count.
        const Entity& member = *sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
        EXPECT_TRUE(jump->GetJump().HasWorkFor(member)) << special;
        const auto warned = std::count_if(
            lines.begin(), lines.end(),
            [](const std::string& line)
            {
                return line.find("CONTENT -- ") != std::string::npos &&
                       line.find("ebps/infantry: Missing jump special on completion actions") !=
                           std::string::npos;
            });
        EXPECT_EQ(warned, special ? 1 : 0) << special;
        jump->Exit();
    }
    dbTrace::RemoveHandler(handler);
}

}  // namespace
