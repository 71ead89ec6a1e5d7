// The squad melee state in a small world: two squads of four melee fighters and a rifle squad.
// A squad sent at a far squad walks first, one within reach fights at once; members get
// opponents, close in and strike through their entity melee states; a lost target ends the
// fight with every engagement cleared; the fight has its developer drawing; refused orders
// leave the current order running; two runs give the same checksum stream, and so does a run
// in which damaged records are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/debugrender.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/meleeopponents.h"
#include "game/gamemod/simulation/states/meleestate.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/squadstatemelee.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemelee.h"
#include "game/gamemod/simulation/weapon/weapon.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// A plain struct and not the fixture itself, so that ChargeChecksums can build a fresh world for
// each run while the fixture inherits the same helpers. It makes the unit blueprints once; after
// that a test spawns squads, sends orders and steps the world.
struct MeleeWorld
{
    MeleeWorld()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        sim.world.UnLockRandom();
        const PropertyBagGroup* blade = weapons.Make("weapons\\blade", 12.0f, 8, 1.5f,
                                                     [](WeaponBag& bag) { bag.isMelee = true; });
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 5.0f, 5, 20.0f);
        fighter = Unit("fighter", blade, true);
        rifleman = Unit("rifleman", rifle, false);
        // A rifle first, a blade on the second hardpoint for melee.
        rifleAndBlade = Unit("rifle_and_blade", rifle, false, blade);
        squadBlueprint = sim.SquadBlueprint("squad", {"squad_combat_behaviour_ext"});
    }
    const PropertyBagGroup* Unit(const std::string& name, const PropertyBagGroup* weapon,
                                 bool melee, const PropertyBagGroup* second = nullptr)
    {
        // Each inner list is one hardpoint, so a second weapon gets a hardpoint of its own and
        // does not share the first.
        std::vector<std::vector<CombatExtInfo::WeaponEntry>> hardpoints = {
            {simtest::TestWeaponBlueprints::Entry(weapon)}};
        if (second != nullptr)
        {
            hardpoints.push_back({simtest::TestWeaponBlueprints::Entry(second)});
        }
        // The health of 60 is what the strike test takes as undamaged, so the two must change
        // together.
        const PropertyBagGroup* blueprint = simtest::MakeCombatUnit(
            sim.blueprints, name, 60.0f, hardpoints, nullptr, {"moving_ext", "melee_ext"});
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate", 3.0f);
        auto info = std::make_unique<MeleeExtInfo>();
        info->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
        // The drawing test checks the 8 and the 2 as circle radii. A unit that is no melee fighter
        // gets 0, below its minimum of 2, so no distance lies between its two ranges.
        info->chargeRange = melee ? 8.0f : 0.0f;
        info->chargeMinimumRange = 2.0f;
        // The blueprint is const to its users, so it is completed here, before a unit is spawned
        // from it. The group takes over ownership of the bag.
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(MeleeExtInfo::kKey, std::move(info));
        return blueprint;
    }
    // Spawns four members and refreshes their controllers as well as the squad's, since a melee
    // runs on both levels: the squad's state hands out opponents and the members' own states
    // strike. Tests that need a squad of another size call SpawnSquad themselves.
    Squad* MakeSquad(const PropertyBagGroup* unit, uint32_t owner, float x, float z)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, unit, owner, 4, x, z, 2.0f);
        for (uint32_t id : squad->GetMemberIDs())
        {
            sim.world.GetEntityFromID(id)->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
    // Builds the command without sending it, so a test can first ask a state whether it accepts
    // it. The player is a parameter of its own because a test also orders a squad in the name of
    // someone who does not own it.
    std::unique_ptr<WorldCommand> Order(uint32_t id, const Squad& squad, const Target& target,
                                        uint32_t player)
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandSquad(id, false, sim.world.GetPlayerFromID(player), squad);
        EXPECT_TRUE(SetCommandSingleTargetData(*command, target));
        return command;
    }
    // Orders in the name of the squad's owner, since another player's order is refused. The order
    // works within this call: a caller can check the squad's state straight after it, without a
    // step between.
    void Melee(const Squad& squad, const Squad& enemy)
    {
        Target target;
        target.SetSquad(enemy);
        sim.world.DoCommand(*Order(SCMD_Melee, squad, target, squad.GetOwnerID()));
    }
    // Runs one tick and returns the checksum of the world's sync token after it. The block is new
    // each time, so no data of an earlier tick is mixed in; two runs can then be compared tick by
    // tick.
    uint32_t Step()
    {
        sim.world.Simulate();
        CRCBlock block;
        sim.world.GetSyncToken(block);
        return block.GetCRCValue();
    }
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            Step();
        }
    }
    // A controller can be without a current state, which is returned as -1 so that callers can
    // compare without a null check.
    static int32_t StateOf(const Squad& squad)
    {
        const BaseState* state = squad.GetController()->GetStateProcessor().GetCurrentState();
        return state != nullptr ? state->GetStateID() : -1;
    }
    // The state object can be had while the squad is not in melee, which the tests use to draw an
    // idle squad and to call StartMelee directly. The cast is not checked, so the squad must have
    // such a state.
    static SquadStateMelee& MeleeState(const Squad& squad)
    {
        return *dynamic_cast<SquadStateMelee*>(squad.GetController()->QIState(SSID_Melee));
    }
    // Ids that no longer resolve to an entity are left out, so the result can be shorter than the
    // squad's id list; the strike test relies on this to notice deaths. The order is that of the
    // ids. The pointers are only good while the entities exist, so lists are fetched again after
    // steps that can kill.
    std::vector<Entity*> Members(const Squad& squad) const
    {
        std::vector<Entity*> out;
        for (uint32_t id : squad.GetMemberIDs())
        {
            if (Entity* member = sim.world.GetEntityFromID(id))
            {
                out.push_back(member);
            }
        }
        return out;
    }
    // Looks at the members' own states and not at the squad's: a squad can be in its melee state
    // while its members are still walking up to their opponents.
    int CountInEntityState(const Squad& squad, int32_t id) const
    {
        int count = 0;
        for (const Entity* member : Members(squad))
        {
            const BaseState* state = member->GetController()->GetStateProcessor().GetCurrentState();
            count += state != nullptr && state->GetStateID() == id ? 1 : 0;
        }
        return count;
    }
    // A member counts as soon as it holds a target, however far away that is. The drawing test has
    // a stricter measure, which also asks for contact.
    bool AnyEngagement(const Squad& squad) const
    {
        for (const Entity* member : Members(squad))
        {
            const MeleeExt* melee = MeleeExt::Of(*member);
            if (melee != nullptr && melee->GetTarget() != nullptr)
            {
                return true;
            }
        }
        return false;
    }

    // Declared before `sim` and therefore destroyed after it, so the weapon blueprints outlive the
    // units that carry them.
    simtest::TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    const PropertyBagGroup* fighter = nullptr;
    const PropertyBagGroup* rifleman = nullptr;
    const PropertyBagGroup* rifleAndBlade = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

// Cells barred for walking (floor(x + 128), floor(z + 128)): a wall along world x = 20.
class WallAtTwenty : public PathBlockMap
{
public:
    // The map registers itself for as long as it lives, so a test only has to hold one as a local,
    // and the wall is gone for the tests that follow.
    WallAtTwenty() { SetInstance(this); }
    ~WallAtTwenty() override { SetInstance(nullptr); }
    // World x = 20 falls in cell 20 + 128 = 148. The cell's other coordinate is not looked at, so
    // the wall has no end that a path could go round.
    uint8_t GetImpassBits(const PathCell& cell) const override { return cell.x == 148 ? 0x20 : 0; }
    Holder GetHolder(const PathCell&, const Entity&) const override { return H_None; }
};

class SquadMeleeTest : public ::testing::Test, public MeleeWorld
{
};

TEST_F(SquadMeleeTest, AFarSquadWalksFirstOneWithinReachFightsAtOnce)
{
    struct Case
    {
        const char* what;
        float distance;
        int32_t first;
    };
    const float reach = SquadStateMelee::GetMeleeBeginFightingDistance();
    // The far case is built from the reach and stays beyond it if the reach is tuned. The near
    // case is a plain 20, which has to stay below the reach for the fight to start at once.
    const Case cases[] = {{"far", reach + 20.0f, SquadStateMelee::STATE_MOVE},
                          {"within reach", 20.0f, SquadStateMelee::STATE_MELEE}};
    float z = -60.0f;
    for (const Case& c : cases)
    {
        Squad* attackers = MakeSquad(fighter, kPlayerA, 0.0f, z);
        Squad* defenders = MakeSquad(fighter, kEnemy, 0.0f, z + c.distance);
        Step();
        Melee(*attackers, *defenders);
        ASSERT_EQ(StateOf(*attackers), SSID_Melee) << c.what;
        // Checked with no step since the order: the choice between walking and fighting is made
        // when the order is taken, not on the next tick.
        EXPECT_EQ(MeleeState(*attackers).GetCurrentState(), c.first) << c.what;
        EXPECT_TRUE(MeleeState(*attackers).IsForcedTarget());
        // Both pairs stay in the same world, so the second is set 70 further along z: its squads
        // stand at z = 10 and 30, while the first attackers stand at -60.
        z += 70.0f;
    }
}

TEST_F(SquadMeleeTest, MembersPickOpponentsCloseInAndStrike)
{
    Squad* attackers = MakeSquad(fighter, kPlayerA, 0.0f, 0.0f);
    Squad* defenders = MakeSquad(fighter, kEnemy, 0.0f, 20.0f);
    MakeSquad(rifleman, kPlayerA, 30.0f, 0.0f);
    Step();
    Melee(*attackers, *defenders);
    // One tick after the order must be enough for each attacker to hold an opponent, long before
    // any of them has walked the 20 between the squads.
    Step();
    for (const Entity* member : Members(*attackers))
    {
        const MeleeExt* melee = MeleeExt::Of(*member);
        ASSERT_NE(melee, nullptr);
        ASSERT_NE(melee->GetTarget(), nullptr) << member->GetID();
        EXPECT_EQ(melee->GetTarget()->GetSquadID(), defenders->GetID());
    }
    int striking = 0;
    float lowest = 60.0f;
    // Stops at the first tick in which a member has taken the striking state. The 200 ticks are
    // only a cap, so that a squad that never arrives fails the check below and does not hang the
    // test.
    for (int tick = 0; tick < 200 && striking == 0; ++tick)
    {
        Step();
        striking = CountInEntityState(*attackers, ESID_Melee);
    }
    EXPECT_GT(striking, 0) << "members reach their opponents and take the melee state";
    Step(100);
    for (const Entity* member : Members(*defenders))
    {
        // A member whose health cannot be looked up counts as undamaged, so a failed lookup cannot
        // make the test pass.
        const auto* health = dynamic_cast<const HealthExt*>(member->GetController()->QI(0));
        lowest = std::min(lowest, health != nullptr ? health->GetHealth() : 60.0f);
    }
    // Dead members are missing from Members and so never reach the loop above. If all damage had
    // gone into a kill, the survivors would still show 60; fewer than four members therefore
    // counts as health 0.
    lowest = Members(*defenders).size() < 4 ? 0.0f : lowest;
    EXPECT_LT(lowest, 60.0f) << "the strikes hit";
}

TEST_F(SquadMeleeTest, ALostTargetEndsTheFightWithEveryEngagementCleared)
{
    Squad* attackers = MakeSquad(fighter, kPlayerA, 0.0f, 0.0f);
    Squad* defenders = MakeSquad(fighter, kEnemy, 0.0f, 20.0f);
    Step();
    Melee(*attackers, *defenders);
    Step(3);
    ASSERT_EQ(StateOf(*attackers), SSID_Melee);
    ASSERT_TRUE(AnyEngagement(*attackers));
    // Members returns a list of its own, so deleting the entities does not disturb the loop.
    // Deletion takes the target away without a fight, and the few ticks after it give the
    // attackers time to notice.
    for (Entity* member : Members(*defenders))
    {
        sim.world.DeleteEntity(member->GetID());
    }
    Step(3);
    EXPECT_NE(StateOf(*attackers), SSID_Melee);
    EXPECT_FALSE(AnyEngagement(*attackers));
}

// The developer drawing of a squad in melee, member by member on "TerrainLine": the charge
// range (8, yellow) and the charge's minimum range (2, red) around each member, a green line to
// its opponent and a small magenta ring when it is engaged. A squad not in melee draws nothing.
TEST_F(SquadMeleeTest, DebugDrawingShowsRangesOpponentsAndEngagedMembers)
{
    constexpr const char* kChannel = "TerrainLine";
    constexpr uint32_t kYellow = 0xFFFFFF00u;
    constexpr uint32_t kRed = 0xFFFF0000u;
    constexpr uint32_t kGreen = 0xFF00FF00u;
    constexpr uint32_t kMagenta = 0xFFFF00FFu;
    Squad* attackers = MakeSquad(fighter, kPlayerA, 0.0f, 0.0f);
    Squad* defenders = MakeSquad(fighter, kEnemy, 0.0f, 20.0f);
    Squad* riflemen = MakeSquad(rifleman, kPlayerA, 30.0f, 0.0f);
    Step();
    Melee(*attackers, *defenders);
    // The test's own measure for the magenta ring: a target alone is not enough, the member must
    // also be in contact with it. Contact is only asked for once there is a target.
    const auto engaged = [](const Entity& member)
    {
        const MeleeExt* melee = MeleeExt::Of(member);
        return melee->GetTarget() != nullptr && melee->IsInMeleeContact(-1.0f, nullptr);
    };
    const auto engagedCount = [&]
    {
        const std::vector<Entity*> members = Members(*attackers);
        return std::count_if(members.begin(), members.end(),
                             [&](const Entity* member) { return engaged(*member); });
    };
    // One member in contact is enough to go on. The others may still be on their way, so the
    // drawing can hold members with a ring and members without one.
    for (int tick = 0; tick < 300 && engagedCount() == 0; ++tick)
    {
        Step();
    }
    ASSERT_EQ(StateOf(*attackers), SSID_Melee);
    ASSERT_GT(engagedCount(), 0) << "some member reaches its opponent";

    // Cleared just before the draw, because the lines are checked by position and by total count,
    // and anything already on the channel would shift both.
    DebugRender::Clear(kChannel);
    MeleeState(*attackers).DebugRender();
    const std::vector<DebugRender::Line> lines = DebugRender::GetLines(kChannel);
    // Index of the next line to check. A member takes 16 lines for the yellow circle, 16 for the
    // red one and 1 to its opponent, 33 in all, and 8 more for the ring if engaged. After an
    // engaged first member the second starts at 41, otherwise at 33.
    size_t at = 0;
    for (const Entity* member : Members(*attackers))
    {
        const Math::Vector3f position = member->GetPosition();
        const Entity* opponent = MeleeExt::Of(*member)->GetTarget();
        ASSERT_NE(opponent, nullptr) << member->GetID();
        // Checked before the indexing below, which has no bounds check of its own.
        ASSERT_GE(lines.size(), at + 33) << member->GetID();
        // Each circle starts at the corner on +x.
        EXPECT_EQ(lines[at].colour, kYellow);
        EXPECT_NEAR(lines[at].from.x - position.x, 8.0f, 1e-3f);
        EXPECT_EQ(lines[at + 15].colour, kYellow);
        EXPECT_EQ(lines[at + 16].colour, kRed);
        EXPECT_NEAR(lines[at + 16].from.x - position.x, 2.0f, 1e-3f);
        EXPECT_EQ(lines[at + 31].colour, kRed);
        const DebugRender::Line& toOpponent = lines[at + 32];
        EXPECT_EQ(toOpponent.colour, kGreen);
        EXPECT_FLOAT_EQ(toOpponent.from.x, position.x);
        EXPECT_FLOAT_EQ(toOpponent.from.z, position.z);
        EXPECT_FLOAT_EQ(toOpponent.to.x, opponent->GetPosition().x);
        EXPECT_FLOAT_EQ(toOpponent.to.z, opponent->GetPosition().z);
        at += 33;
        if (engaged(*member))
        {
            ASSERT_GE(lines.size(), at + 8);
            EXPECT_EQ(lines[at].colour, kMagenta);
            EXPECT_NEAR(lines[at].from.x - position.x, 0.5f, 1e-3f);
            EXPECT_EQ(lines[at + 7].colour, kMagenta);
            at += 8;
        }
    }
    // The index has now passed each member's share, so a surplus line would show here as a larger
    // total.
    EXPECT_EQ(lines.size(), at) << "nothing else is drawn";

    DebugRender::Clear(kChannel);
    // This squad was never ordered into melee, yet its state object exists and can be asked to
    // draw.
    MeleeState(*riflemen).DebugRender();
    EXPECT_TRUE(DebugRender::GetLines(kChannel).empty());
}

TEST_F(SquadMeleeTest, RefusedOrdersLeaveTheCurrentOrderRunning)
{
    Squad* attackers = MakeSquad(fighter, kPlayerA, 0.0f, 0.0f);
    Squad* defenders = MakeSquad(fighter, kEnemy, 0.0f, 20.0f);
    Squad* friends = MakeSquad(rifleman, kPlayerA, 30.0f, 0.0f);
    Step();
    Melee(*attackers, *defenders);
    ASSERT_EQ(StateOf(*attackers), SSID_Melee);
    // A copy, so that a target changed by a refused order is compared with the old value and not
    // with itself.
    const Target before = MeleeState(*attackers).GetTarget();
    struct Case
    {
        const char* what;
        uint32_t player;
        Target target;
    };
    Target position;
    position.SetPosition({5.0f, 0.0f, 5.0f});
    Target other;
    other.SetSquad(*friends);
    Target onEnemy;
    onEnemy.SetSquad(*defenders);
    // Each case has one thing wrong. The first pairs a valid enemy target with a player who does
    // not own the squad; the other two come from the owner but name a target that cannot be
    // fought.
    const Case cases[] = {{"another player's order", kEnemy, onEnemy},
                          {"a position", kPlayerA, position},
                          {"an own squad", kPlayerA, other}};
    SquadStateMelee& state = MeleeState(*attackers);
    for (const Case& c : cases)
    {
        auto command = Order(SCMD_Melee, *attackers, c.target, c.player);
        EXPECT_FALSE(state.AcceptsCommand(command.get())) << c.what;
        // The command is sent although the state has just refused it: the world must reach the
        // same answer by itself, and the running fight must keep its target.
        sim.world.DoCommand(*command);
        EXPECT_EQ(StateOf(*attackers), SSID_Melee) << c.what;
        EXPECT_TRUE(MeleeState(*attackers).GetTarget() == before) << c.what;
    }
    // A direct call goes past AcceptsCommand and so hands the state a target that no order could
    // give it. It must settle on fighting, not on walking to the position.
    EXPECT_EQ(state.StartMelee(position, false), SquadStateMelee::STATE_MELEE)
        << "an invalid target kind is fought as none";
}

TEST_F(SquadMeleeTest, InMeleeStanceTheCombatStateLeavesAnAttackToTheMeleeState)
{
    Squad* fighters = MakeSquad(rifleAndBlade, kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(fighter, kEnemy, 0.0f, 15.0f);
    Step();
    Target target;
    target.SetSquad(*enemy);
    const auto& combat =
        *dynamic_cast<const SquadStateCombat*>(fighters->GetController()->QIState(SSID_Combat));
    auto attack = Order(SCMD_Attack, *fighters, target, kPlayerA);
    ASSERT_TRUE(combat.AcceptsCommand(attack.get())) << "in the ranged stance it fights";
    // Only the stance changes between the two questions. The same command object is asked about
    // before and after, so nothing else can explain the different answers.
    GetSquadCombatStance(fighters)->SetRangeStance(1);
    // Comes before the combat state's refusal because that refusal depends on it: the combat state
    // gives up an attack only when the melee state would take it, as the ground attack below shows
    // from the other side.
    ASSERT_TRUE(MeleeState(*fighters).AcceptsCommand(attack.get()));
    EXPECT_FALSE(combat.AcceptsCommand(attack.get()));
    sim.world.DoCommand(*attack);
    EXPECT_EQ(StateOf(*fighters), SSID_Melee) << "the melee state takes the order";
    // An order the melee state refuses stays with the combat state: a ground attack.
    Target ground;
    ground.SetPosition({5.0f, 0.0f, 5.0f});
    auto position = Order(SCMD_Attack, *fighters, ground, kPlayerA);
    EXPECT_FALSE(MeleeState(*fighters).AcceptsCommand(position.get()));
    EXPECT_TRUE(combat.AcceptsCommand(position.get()));
}

TEST_F(SquadMeleeTest, AMemberIsLookedAtForTheChargeOnlyEveryThirdTickByID)
{
    // One member on each side, so the answer for any member is the answer for this one. They start
    // 5 apart, between the charge's minimum range of 2 and its range of 8.
    Squad* single = sim.SpawnSquad(squadBlueprint, fighter, kPlayerA, 1, 0.0f, 0.0f);
    Squad* enemy = sim.SpawnSquad(squadBlueprint, fighter, kEnemy, 1, 0.0f, 5.0f);
    Step();
    Target target;
    target.SetSquad(*enemy);
    SquadStateMelee& state = MeleeState(*single);
    state.StartMelee(target, true);
    const uint32_t id = single->GetMemberIDs()[0];
    for (int tick = 0; tick < 6; ++tick)
    {
        const uint32_t now = sim.world.GetTick();
        // Six ticks cover each remainder twice. With id 7, for example, the member is looked at
        // when the tick is 2, 5, 8 and so on, as 2 + 7 = 9 divides by 3. Spreading by id keeps
        // members with neighbouring ids off the same tick.
        EXPECT_EQ(state.AnyMemberReadyToCharge(), (now + id) % 3 == 0) << now;
        Step();
    }
}

TEST_F(SquadMeleeTest, AStandingSquadIsSharedOutAMovingOneKeepsEachOpponent)
{
    Squad* attackers = MakeSquad(fighter, kPlayerA, 0.0f, 0.0f);
    Squad* defenders = MakeSquad(fighter, kEnemy, 0.0f, 6.0f);
    Step();
    const std::vector<Entity*> targets = Members(*defenders);
    std::set<uint32_t> chosen;
    for (Entity* member : Members(*attackers))
    {
        Entity* opponent = nullptr;
        ASSERT_TRUE(PickOpponentInSquad(false, *member, opponent, targets));
        // Must be set before the next member chooses, because a standing squad's choice counts the
        // attackers each target already has. Without it the members would choose by distance alone
        // and could double up.
        MeleeExt::Of(*member)->SetTarget(opponent, false);
        chosen.insert(opponent->GetID());
    }
    // Four members chose, so four different ids mean that no defender was taken twice.
    EXPECT_EQ(chosen.size(), 4u) << "a standing squad: one attacker for each defender";

    Entity& first = *Members(*attackers)[0];
    Entity* nearest = nullptr;
    Entity* farthest = nullptr;
    for (Entity* target : targets)
    {
        const float d = DistanceSqr2D(first.GetPosition(), target->GetPosition());
        if (nearest == nullptr || d < DistanceSqr2D(first.GetPosition(), nearest->GetPosition()))
        {
            nearest = target;
        }
        if (farthest == nullptr || d > DistanceSqr2D(first.GetPosition(), farthest->GetPosition()))
        {
            farthest = target;
        }
    }
    // The farthest is given on purpose: a fresh choice would take the nearest, so only a kept
    // opponent can explain the result.
    MeleeExt::Of(first)->SetTarget(farthest, false);
    Entity* opponent = nullptr;
    ASSERT_TRUE(PickOpponentInSquad(true, first, opponent, targets));
    EXPECT_EQ(opponent, farthest) << "a moving squad: the opponent is kept";
    MeleeExt::Of(first)->AddIgnoredTarget(*farthest);
    ASSERT_TRUE(PickOpponentInSquad(true, first, opponent, targets));
    EXPECT_EQ(opponent, nearest) << "an excluded opponent gives way to the nearest";
    // `opponent` still holds the nearest from the call before. With nothing to choose from, the
    // call must both return false and reset it to null.
    EXPECT_FALSE(PickOpponentInSquad(true, first, opponent, {}));
    EXPECT_EQ(opponent, nullptr);
}

TEST_F(SquadMeleeTest, AnOpponentPassedOverGivesWayToTheNextInTheOrder)
{
    Squad* attackers = MakeSquad(fighter, kPlayerA, 0.0f, 0.0f);
    Squad* defenders = MakeSquad(fighter, kEnemy, 0.0f, 6.0f);
    Step();
    const std::vector<Entity*> targets = Members(*defenders);
    const std::vector<Entity*> own = Members(*attackers);
    // Two mates on the defender nearest the chooser, one on another: attackers then distance
    // order a standing squad differently from a moving one.
    Entity& member = *own[0];
    const auto distance = [&](const Entity* e)
    { return DistanceSqr2D(member.GetPosition(), e->GetPosition()); };
    std::vector<Entity*> byDistance = targets;
    std::sort(byDistance.begin(), byDistance.end(),
              [&](const Entity* a, const Entity* b) { return distance(a) < distance(b); });
    // The four defenders, from near to far, now have 2, 1, 0 and 0 attackers. Where no distances
    // tie, a standing squad's order is third, fourth, second, first, and a moving one's first,
    // second, third, fourth. The chooser itself gets no target, since a moving squad would keep
    // that one.
    MeleeExt::Of(*own[1])->SetTarget(byDistance[0], false);
    MeleeExt::Of(*own[2])->SetTarget(byDistance[0], false);
    MeleeExt::Of(*own[3])->SetTarget(byDistance[1], false);
    MeleeExt* melee = MeleeExt::Of(member);
    for (const bool moving : {false, true})
    {
        // The first round ends with all four targets excluded, so the second would find nothing
        // without this.
        melee->ClearIgnoredTargets();
        std::vector<Entity*> left = targets;
        // Each choice excluded in turn: the next is the best of those left, by the fewest
        // attackers (a standing squad only), the nearest, the smaller id.
        while (!left.empty())
        {
            const auto rank = [&](const Entity* e)
            {
                // A constant 0 takes the attackers out of the comparison for a moving squad, which
                // leaves distance and then id.
                const size_t attackersOf = moving ? 0 : MeleeExt::Of(*e)->GetAttackers().size();
                return std::make_tuple(attackersOf, distance(e), e->GetID());
            };
            Entity* expected = *std::min_element(left.begin(), left.end(),
                                                 [&](const Entity* a, const Entity* b)
                                                 { return rank(a) < rank(b); });
            Entity* opponent = nullptr;
            ASSERT_TRUE(PickOpponentInSquad(moving, member, opponent, targets)) << moving;
            EXPECT_EQ(opponent, expected) << moving << " with " << left.size() << " left";
            // The exclusion list and `left` must lose the same target in step, or the expected
            // choice would be ranked over a different set than the real one.
            melee->AddIgnoredTarget(*expected);
            left.erase(std::find(left.begin(), left.end(), expected));
        }
        // Starts from a valid target, so that the null below can only come from the failed call.
        Entity* opponent = targets[0];
        EXPECT_FALSE(PickOpponentInSquad(moving, member, opponent, targets)) << moving;
        EXPECT_EQ(opponent, nullptr);
    }
}

TEST_F(SquadMeleeTest, TheLeadersWalkMustGetWithinTheDistanceOfTheTarget)
{
    WallAtTwenty wall;
    Squad* squad = MakeSquad(fighter, kPlayerA, 0.0f, 0.0f);
    // Created without members, so there is no leader whose walk could be tried. It gets the
    // open-ground distances, so the wall plays no part in the refusal.
    Squad* empty = sim.world.CreateSquad(squadBlueprint, kPlayerA);
    Step();
    struct Case
    {
        const char* what;
        const Squad* squad;
        float x;
        float distance;
        bool reachable;
    };
    // The leader starts near x = 0 and the wall stands at 20. For a target at 40, a distance of 2
    // means walking to 38, behind the wall. A distance of 25 is met at 15, in front of it, and
    // with 45 the leader need not walk at all.
    const Case cases[] = {{"open ground", squad, 15.0f, 2.0f, true},
                          {"a wall on the way", squad, 40.0f, 2.0f, false},
                          {"the wall lies within the distance", squad, 40.0f, 25.0f, true},
                          {"already within the distance", squad, 40.0f, 45.0f, true},
                          {"no leader", empty, 15.0f, 2.0f, false}};
    for (const Case& c : cases)
    {
        Target target;
        target.SetPosition({c.x, 0.0f, 0.0f});
        EXPECT_EQ(CanReachMeleeTarget(target, *c.squad, c.distance), c.reachable) << c.what;
    }
}

TEST_F(SquadMeleeTest, ASquadAttackingAnEnemyThatFightsItInMeleeTurnsToMelee)
{
    Squad* shooters = MakeSquad(rifleAndBlade, kPlayerA, 0.0f, 0.0f);
    Squad* raiders = MakeSquad(fighter, kEnemy, 0.0f, 6.0f);
    GetSquadCombatStance(raiders)->SetRangeStance(1);
    Step();
    Melee(*raiders, *shooters);
    Target target;
    target.SetSquad(*raiders);
    // The shooters keep their ranged stance, so this attack goes to the combat state and not to
    // the melee state. What follows must then come from being attacked.
    sim.world.DoCommand(*Order(SCMD_Attack, *shooters, target, kPlayerA));
    ASSERT_EQ(StateOf(*shooters), SSID_Combat);
    const auto& combat =
        *dynamic_cast<const SquadStateCombat*>(shooters->GetController()->QIState(SSID_Combat));
    int tick = 0;
    // The combat state stays the squad's state and turns to melee inside itself. That is why its
    // inner state is watched here, and why the melee state below is active with the same target
    // without an order of its own.
    while (tick < 200 && combat.GetCurrentState() != SquadStateCombat::STATE_MELEE)
    {
        Step();
        ++tick;
    }
    ASSERT_EQ(combat.GetCurrentState(), SquadStateCombat::STATE_MELEE)
        << "the melee attack turns the fight to melee";
    EXPECT_TRUE(IsSquadUnderMeleeAttack(shooters));
    EXPECT_TRUE(MeleeState(*shooters).IsActive());
    EXPECT_TRUE(MeleeState(*shooters).GetTarget() == target);
    Step();
    EXPECT_TRUE(AnyEngagement(*shooters)) << "the shooters take melee opponents";
    // Under melee attack a member whose melee weapon is live fights with it; the others keep
    // their ranged weapon.
    ASSERT_TRUE(IsSquadUnderMeleeAttack(shooters));
    size_t withBlade = 0;
    for (Entity* member : Members(*shooters))
    {
        const CombatExt& combat = *CombatExt::Of(*member);
        // The melee weapon is null for a member that has none live, and such a member must keep
        // its ranged weapon.
        Weapon* expected =
            combat.GetMeleeWeapon() != nullptr ? combat.GetMeleeWeapon() : combat.GetRangedWeapon();
        withBlade += combat.GetMeleeWeapon() != nullptr ? 1 : 0;
        EXPECT_EQ(combat.GetCurrentWeapon(), expected);
    }
    // Without this the loop would pass even if no member had a live blade and all had simply kept
    // their rifles.
    EXPECT_GT(withBlade, 0u);
}

TEST_F(SquadMeleeTest, WithTheCloseAttackerFlagOnlyMembersFoughtInMeleeStrike)
{
    Squad* squad = MakeSquad(fighter, kPlayerA, 0.0f, 0.0f);
    Squad* enemies = MakeSquad(fighter, kEnemy, 0.0f, 40.0f);
    Step();
    Entity& member = *Members(*squad)[0];
    Entity& enemy = *Members(*enemies)[0];
    MeleeExt::Of(member)->SetTarget(&enemy, false);
    ::MeleeState strikes;
    EXPECT_TRUE(strikes.HasWorkFor(member)) << "without the flag: its own opponent";
    strikes.SetCloseAttackerOnly(true);
    EXPECT_FALSE(strikes.HasWorkFor(member)) << "no enemy fights it from close by";
    // Now both hold each other as target, but the squads were spawned 40 apart. Being chosen by an
    // enemy is not enough, it must also be close.
    MeleeExt::Of(enemy)->SetTarget(&member, false);
    EXPECT_FALSE(strikes.HasWorkFor(member)) << "its attacker stands far away";
    const float contact = GetMeleeContactDistance(enemy, member);
    const Math::Vector3f at = member.GetPosition();
    // Puts the enemy at the contact distance itself and not inside it, so the limit counts as
    // within reach.
    enemy.SetPosition({at.x + contact, at.y, at.z});
    EXPECT_TRUE(strikes.HasWorkFor(member)) << "an attacker within reach";
}

// A member playing a sync kill is left to its timeline: its squad neither re-targets it (its
// victim died at the kill's start) nor orders it to move or strike until the kill ends; after
// the kill it is the squad's again.
TEST_F(SquadMeleeTest, ASyncKillRunsItsWholeTimelineInsideASquadFight)
{
    Squad* attackers = MakeSquad(fighter, kPlayerA, 0.0f, 0.0f);
    Squad* defenders = MakeSquad(fighter, kEnemy, 0.0f, 3.0f);
    Step();
    Melee(*attackers, *defenders);
    Entity* killer = nullptr;
    for (int tick = 0; tick < 100 && killer == nullptr; ++tick)
    {
        Step();
        for (Entity* member : Members(*attackers))
        {
            const MeleeExt* melee = MeleeExt::Of(*member);
            // The null check keeps the first member found, since the inner loop runs on through
            // the rest of the squad. A target is needed as well, because it becomes the victim.
            if (killer == nullptr && StateMelee::OfRunning(*member) != nullptr &&
                melee->GetTarget() != nullptr)
            {
                killer = member;
            }
        }
    }
    ASSERT_NE(killer, nullptr) << "a member strikes";
    // Fetched before the kill starts; the victim dies at its start, and the killer's target cannot
    // be relied on after that.
    Entity* victim = MeleeExt::Of(*killer)->GetTarget();
    SyncKillInfo kill;
    kill.id = 5;
    kill.totalTime = 12;
    ASSERT_TRUE(StateMelee::DoSyncKill(*killer, *victim, kill));
    // The bound is inclusive: a total time of 12 gives 13 ticks, and the killer must be in the
    // kill in each of them. Two ticks later it must be out.
    for (int32_t tick = 0; tick <= kill.totalTime; ++tick)
    {
        Step();
        const StateMelee* state = StateMelee::OfRunning(*killer);
        ASSERT_NE(state, nullptr) << tick;
        EXPECT_EQ(state->GetCurrentState(), StateMelee::STATE_SYNCKILL) << tick;
    }
    Step(2);
    const StateMelee* after = StateMelee::OfRunning(*killer);
    // Both outcomes are fine: the killer has left its melee state, or it fights on in another part
    // of it.
    EXPECT_TRUE(after == nullptr || after->GetCurrentState() != StateMelee::STATE_SYNCKILL);
    // Ending the kill must also give the member its combat back, or it would stand idle in its
    // squad's fight.
    EXPECT_FALSE(CombatExt::Of(*killer)->IsSuspended());
}

// Two squads charging each other in a fresh world: the checksums of 150 ticks. With
// `cutRecords`, each melee state is given every cut of the other's record (another target,
// other members) at tick 40, and refuses them.
std::vector<uint32_t> ChargeChecksums(bool cutRecords)
{
    // Built anew for each call, so a run starts from the same state and carries nothing over from
    // the run it is compared with.
    MeleeWorld world;
    std::vector<uint32_t> stream;
    Squad* attackers = world.MakeSquad(world.fighter, kPlayerA, 0.0f, 0.0f);
    Squad* defenders = world.MakeSquad(world.fighter, kEnemy, 0.0f, 20.0f);
    world.Step();
    world.Melee(*attackers, *defenders);
    world.Melee(*defenders, *attackers);
    stream.reserve(150);
    for (int tick = 0; tick < 150; ++tick)
    {
        // Done before the tick is stepped, so a trace left by a damaged record would show from
        // element 40 of the stream on; elements 0 to 39 are finished by then.
        if (cutRecords && tick == 40)
        {
            SquadStateMelee& attacking = MeleeWorld::MeleeState(*attackers);
            SquadStateMelee& defending = MeleeWorld::MeleeState(*defenders);
            // Expectations and not assertions, because gtest's fatal assertions can only be used
            // in functions that return void.
            EXPECT_EQ(MeleeWorld::StateOf(*attackers), SSID_Melee);
            EXPECT_EQ(MeleeWorld::StateOf(*defenders), SSID_Melee);
            // Both records are taken before either state is fed a cut, so each describes the fight
            // as it stood.
            const std::vector<uint8_t> attackersRecord = attacking.SaveMembers();
            const std::vector<uint8_t> defendersRecord = defending.SaveMembers();
            // If the records were equal, a cut that was partly taken in could leave the state
            // unchanged, and the checksums would not give it away.
            EXPECT_NE(attackersRecord, defendersRecord);
            EXPECT_TRUE(simtest::RefusesEveryCut(attacking, defendersRecord));
            EXPECT_TRUE(simtest::RefusesEveryCut(defending, attackersRecord));
        }
        stream.push_back(world.Step());
    }
    return stream;
}

// Twice: the same checksums tick by tick.
TEST(SquadMeleeWorld, TwoRunsGiveTheSameChecksumStream)
{
    const std::vector<uint32_t> first = ChargeChecksums(false);
    // Makes sure that there is something to compare, as two empty streams would also be equal.
    ASSERT_EQ(first.size(), 150u);
    EXPECT_EQ(first, ChargeChecksums(false));
}

// A refused melee record leaves the fight as it stood: the same checksums as the run without.
TEST(SquadMeleeWorld, RefusedMeleeRecordsLeaveTheFightAsItStood)
{
    // The two streams come from separate worlds, so their equality rests on the repeatable runs
    // that the test above checks.
    EXPECT_EQ(ChargeChecksums(true), ChargeChecksums(false));
}
}  // namespace
