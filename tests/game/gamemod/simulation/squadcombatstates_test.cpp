// The rules of the squad combat, attack-move and idle fight states in small fixtures (and a
// heavy-weapon team that sets up to fight and packs up to move): what the
// states accept and absorb, the targetting cache, re-targeting, the stationary attack, a target
// that dies, re-targeting held by a cease-fire, the range movement's facing and cover search, the
// keep-fighting truth table, the retaliation window and the target leash.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "fakerecords.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/combatmovetolosstate.h"
#include "game/gamemod/simulation/states/combatstate.h"
#include "game/gamemod/simulation/states/destinationformationstate.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstateattackmove.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/squadstateidle.h"
#include "game/gamemod/simulation/states/squadstateretreat.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/testshotlinemap.h"
#include "game/gamemod/simulation/testweapon.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"
#include "support/tracecapture.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

struct CombatWorld
{
    CombatWorld()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        sim.world.UnLockRandom();
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 20.0f);
        rifleman = simtest::MakeCombatUnit(sim.blueprints, "rifleman", 60.0f,
                                           {{simtest::TestWeaponBlueprints::Entry(rifle)}}, nullptr,
                                           {"moving_ext"});
        sim.blueprints.SetValue(rifleman, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(rifleman, "moving_ext", "rotation_rate", 3.0f);
        sim.blueprints.SetValue(rifleman, "combat_ext", "max_range", 20.0f);
        squadBlueprint = sim.SquadBlueprint("squad", {"squad_combat_behaviour_ext"});
    }
    // `unit` blueprint members (the rifleman without one).
    Squad* MakeSquad(uint32_t owner, float x, float z, int count = 2,
                     const PropertyBagGroup* unit = nullptr)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, unit != nullptr ? unit : rifleman, owner,
                                      count, x, z, 2.0f);
        for (uint32_t id : squad->GetMemberIDs())
        {
            sim.world.GetEntityFromID(id)->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
    std::unique_ptr<WorldCommand> Order(uint32_t id, const Squad& squad, const Target& target,
                                        bool queued = false)
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandSquad(id, queued, sim.world.GetPlayerFromID(squad.GetOwnerID()), squad);
        EXPECT_TRUE(SetCommandSingleTargetData(*command, target));
        return command;
    }
    static Target On(const Squad& squad)
    {
        Target target;
        target.SetSquad(squad);
        return target;
    }
    static Target At(float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return target;
    }
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }
    static int32_t StateOf(const Squad& squad)
    {
        const BaseState* state = squad.GetController()->GetStateProcessor().GetCurrentState();
        return state != nullptr ? state->GetStateID() : -1;
    }
    template <typename State>
    static State& StateOf(const Squad& squad, int32_t id)
    {
        return *dynamic_cast<State*>(squad.GetController()->QIState(id));
    }
    uint32_t Checksum()
    {
        CRCBlock block;
        sim.world.GetSyncToken(block);
        return block.GetCRCValue();
    }
    // The hit points these members have lost, a member gone counting whole.
    float DamageTo(const std::vector<uint32_t>& members) const
    {
        float damage = 0.0f;
        for (uint32_t id : members)
        {
            const Entity* member = sim.world.GetEntityFromID(id);
            damage += member != nullptr ? 60.0f - static_cast<const HealthExt*>(
                                                      member->GetController()->QI(EXTID_Health))
                                                      ->GetHealth()
                                        : 60.0f;
        }
        return damage;
    }

    simtest::TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    const PropertyBagGroup* rifleman = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

class SquadCombatStatesTest : public ::testing::Test, public CombatWorld
{
};

TEST(SquadStateCombatRules, KeepFightingTruthTable)
{
    struct Case
    {
        bool inRange, retaliate, firing, visible, fightOn;
    };
    const Case cases[] = {
        {false, false, false, false, false}, {false, false, true, true, false},
        {true, false, true, false, true},    {true, false, false, true, true},
        {true, false, false, false, false},  {false, true, true, false, true},
        {false, true, false, true, true},    {false, true, false, false, false},
        {true, true, false, false, false},   {true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SquadStateCombat::ShouldKeepFighting(c.inRange, c.retaliate, c.firing, c.visible),
                  c.fightOn)
            << c.inRange << c.retaliate << c.firing << c.visible;
    }
}

TEST_F(SquadCombatStatesTest, AcceptanceAndAbsorbedRepeats)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(kEnemy, 15.0f, 0.0f);
    Squad* other = MakeSquad(kEnemy, -15.0f, 0.0f);
    auto& combat = StateOf<SquadStateCombat>(*squad, SSID_Combat);
    // Own squad, a direction and an unowned object that may not be targeted are refused.
    EXPECT_FALSE(combat.AcceptsCommand(Order(SCMD_Attack, *squad, On(*squad)).get()));
    Target direction;
    direction.SetDirection({1.0f, 0.0f, 0.0f});
    EXPECT_FALSE(combat.AcceptsCommand(Order(SCMD_Attack, *squad, direction).get()));
    const PropertyBagGroup* crateBlueprint =
        sim.blueprints.Make("crate", {"health_ext", "type_ext"});
    sim.blueprints.SetValue(crateBlueprint, "health_ext", "is_targetable", 0.0f);
    Target crate;
    crate.SetEntity(*sim.Spawn(crateBlueprint, Player::InvalidID, 5.0f, 5.0f));
    EXPECT_FALSE(combat.AcceptsCommand(Order(SCMD_DefaultAction, *squad, crate).get()));
    EXPECT_TRUE(combat.AcceptsCommand(Order(SCMD_Attack, *squad, On(*enemy)).get()));
    EXPECT_TRUE(combat.AcceptsCommand(Order(SCMD_Attack, *squad, At(10.0f, 10.0f)).get()));
    // The stationary attack takes only the flagged payload.
    EXPECT_FALSE(combat.AcceptsCommand(Order(SCMD_StationaryAttack, *squad, On(*enemy)).get()));

    sim.world.DoCommand(*Order(SCMD_Attack, *squad, On(*enemy)));
    Step(2);
    ASSERT_EQ(StateOf(*squad), SSID_Combat);
    EXPECT_TRUE(combat.HandleCommand(*Order(SCMD_Attack, *squad, On(*enemy)), false));
    EXPECT_FALSE(combat.HandleCommand(*Order(SCMD_Attack, *squad, On(*enemy)), true));
    EXPECT_FALSE(combat.HandleCommand(*Order(SCMD_Attack, *squad, On(*other)), false));
    // Another target restarts the fight on it.
    sim.world.DoCommand(*Order(SCMD_Attack, *squad, On(*other)));
    Step(1);
    EXPECT_EQ(combat.GetTarget(), On(*other));
    EXPECT_TRUE(combat.IsForcedTarget());
}

TEST_F(SquadCombatStatesTest, TargettingCacheRefreshesOncePerTickAndAGapResetsIt)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(kEnemy, 80.0f, 0.0f);  // out of range: nobody fires
    auto& combat = StateOf<SquadStateCombat>(*squad, SSID_Combat);
    sim.world.SetTick(100);
    combat.StartAttack(On(*enemy), SCMD_Attack, true, false);
    const int32_t first = combat.GetNoTargetTicks();
    EXPECT_EQ(combat.GetCacheTick(), 100);
    combat.UpdateTargettingCache();
    EXPECT_EQ(combat.GetNoTargetTicks(), first);  // the same tick: no refresh
    sim.world.SetTick(101);
    combat.UpdateTargettingCache();
    EXPECT_EQ(combat.GetNoTargetTicks(), first + 1);
    sim.world.SetTick(104);
    combat.UpdateTargettingCache();
    EXPECT_EQ(combat.GetNoTargetTicks(), 0);  // a gap of more than a tick
    combat.Exit();
}

// A hold that holds the squads it is given.
class HoldingSquads : public HoldExt
{
public:
    explicit HoldingSquads(EntityController& controller) : HoldExt(controller) {}
    std::vector<uint32_t> GetHeldSquadIDs() const override { return held; }
    std::vector<uint32_t> held;
};

// The enemies of an attack on an entity are its squad's members (or itself) and the members of
// every squad its hold holds; a squad target's are its members.
TEST_F(SquadCombatStatesTest, TheTargettingCacheCountsTheSquadsInsideAnEntityAsItsEnemies)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* inside = MakeSquad(kEnemy, 80.0f, 0.0f);
    Entity* bunker = sim.Spawn(simtest::MakeCombatUnit(sim.blueprints, "bunker", 500.0f, {}),
                               kEnemy, 80.0f, 5.0f);
    simtest::Install<HoldingSquads>(*bunker->GetController()).held = {inside->GetID()};
    auto& combat = StateOf<SquadStateCombat>(*squad, SSID_Combat);
    sim.world.SetTick(100);
    Target target;
    target.SetEntity(*bunker);
    combat.StartAttack(target, SCMD_Attack, true, false);
    sim.world.SetTick(101);
    combat.UpdateTargettingCache();
    std::vector<uint32_t> expected = {bunker->GetID()};
    expected.insert(expected.end(), inside->GetMemberIDs().begin(), inside->GetMemberIDs().end());
    EXPECT_EQ(combat.GetCacheEnemyIDs(), expected);
    combat.Exit();
}

TEST(SquadStateCombatRules, WeaponStatesThatCountAsTargetting)
{
    // Every state of the set-up weapon's firing cycle counts while it engages a target, setting
    // up included (an ordered attack must outlast a long set-up); torn down counts only while no
    // set-up weapon of the squad is fixed.
    struct Case
    {
        int32_t state;
        bool counts, countsWithFixedSetup;
    };
    const Case cases[] = {
        {WeaponRecord::WS_Disabled, false, false},
        {WeaponRecord::WS_Setup, true, true},
        {WeaponRecord::WS_TearDown, false, false},
        {WeaponRecord::WS_TornDown, true, false},
        {WeaponRecord::WS_Idle, true, true},
        {WeaponRecord::WS_PostIdleDelay, true, true},
        {WeaponRecord::WS_Windup, true, true},
        {WeaponRecord::WS_Firing, true, true},
        {WeaponRecord::WS_Winddown, true, true},
        {WeaponRecord::WS_Reload, true, true},
        {WeaponRecord::WS_Cooldown, true, true},
        {WeaponRecord::WS_HoldingFire, true, true},
        {WeaponRecord::WS_HoldingFire + 1, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SquadStateCombat::IsWeaponTargetting(c.state, true, false), c.counts) << c.state;
        EXPECT_EQ(SquadStateCombat::IsWeaponTargetting(c.state, true, true), c.countsWithFixedSetup)
            << c.state;
        EXPECT_FALSE(SquadStateCombat::IsWeaponTargetting(c.state, false, false)) << c.state;
    }
}

// Weapons that go from firing through a cool-down of 8 ticks to firing again: the fight goes on
// through every cool-down until the target squad is dead, and until the first kill the cache
// never counts 3 ticks without a target.
TEST_F(SquadCombatStatesTest, AFightWhoseWeaponsCoolForLongerThanThreeTicksGoesOn)
{
    const PropertyBagGroup* slowRifle = weapons.Make("weapons\\slow_rifle", 10.0f, 8, 20.0f);
    const PropertyBagGroup* shooter = simtest::MakeCombatUnit(
        sim.blueprints, "slow_rifleman", 60.0f, {{simtest::TestWeaponBlueprints::Entry(slowRifle)}},
        nullptr, {"moving_ext"});
    sim.blueprints.SetValue(shooter, "moving_ext", "speed_max", 4.0f);
    sim.blueprints.SetValue(shooter, "moving_ext", "rotation_rate", 3.0f);
    sim.blueprints.SetValue(shooter, "combat_ext", "max_range", 20.0f);
    const PropertyBagGroup* dummy = simtest::MakeCombatUnit(sim.blueprints, "dummy", 60.0f, {});
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f, 2, shooter);
    Squad* enemy = MakeSquad(kEnemy, 15.0f, 0.0f, 2, dummy);
    const std::vector<Entity*> members = GetSquadMembers(squad, true);
    const Weapon* weapon = CombatExt::Of(*members[0])->GetCurrentWeapon();
    ASSERT_NE(weapon, nullptr);
    const auto& health =
        *static_cast<const HealthExt*>(members[0]->GetController()->QI(EXTID_Health));
    auto& combat = StateOf<SquadStateCombat>(*squad, SSID_Combat);
    sim.world.SetTick(100);
    sim.world.DoCommand(*Order(SCMD_Attack, *squad, On(*enemy)));
    std::string states;
    int tick = 0;
    bool fired = false;  // before this tick
    int shots = 0;       // the ticks on which the first member's weapon hit
    int32_t lastHit = health.GetDoAttackTick();
    for (; tick < 200 && enemy->GetMemberCount() > 0; ++tick)
    {
        Step(1);
        const int32_t state = weapon->GetWeaponState();
        if (states.empty() || states.back() != static_cast<char>('a' + state))
        {
            states += static_cast<char>('a' + state);
        }
        // From the first shot on, the fight holds and the cache counts the cooling weapons.
        if (fired && enemy->GetMemberCount() > 0)
        {
            ASSERT_EQ(StateOf(*squad), SSID_Combat) << "tick " << tick;
            // (A weapon cooling after a kill engages a dead member, which no longer counts.)
            EXPECT_TRUE(enemy->GetMemberCount() < 2 ||
                        combat.GetNoTargetTicks() < SquadStateCombat::kNoTargetTicksLimit)
                << "tick " << tick;
        }
        shots += health.GetDoAttackTick() != lastHit ? 1 : 0;
        lastHit = health.GetDoAttackTick();
        fired = shots > 0;
    }
    EXPECT_EQ(enemy->GetMemberCount(), 0u) << "after " << tick << " ticks";
    // Firing (h) and cool-down (k) by turns: counted only while it fires, the weapon would
    // leave 8 ticks of every 9 without a counted target.
    EXPECT_NE(states.find("hkhkh"), std::string::npos) << states;
    EXPECT_GE(shots, 6);
}

TEST_F(SquadCombatStatesTest, StationaryAttackBeyondRangeNeverMoves)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(kEnemy, 60.0f, 0.0f);
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
        SCMD_StationaryAttack, false, sim.world.GetPlayerFromID(kPlayerA), *squad);
    ASSERT_TRUE(PackCustomData(*command, SingleTargetBoolData{On(*enemy), true}));
    auto& combat = StateOf<SquadStateCombat>(*squad, SSID_Combat);
    ASSERT_TRUE(combat.AcceptsCommand(command.get()));
    const std::vector<Entity*> members = GetSquadMembers(squad, true);
    const Math::Vector3f start = members.front()->GetPosition();
    sim.world.DoCommand(*command);
    for (int tick = 0; tick < 40; ++tick)
    {
        Step(1);
        EXPECT_FALSE(combat.GetRangeMovement().IsEnabled());
        EXPECT_FALSE(combat.GetLOSMovement().IsEnabled());
        EXPECT_EQ(members.front()->GetPosition(), start) << tick;
    }
    // With nobody in range and nobody firing the fight is given up.
    EXPECT_NE(StateOf(*squad), SSID_Combat);
}

// On its move to a forced target out of range, a fight keeps members whose blueprint refuses
// reversing in forced fights from reversing; leaving the move permits it again. Members whose
// blueprint allows it keep reversing.
TEST_F(SquadCombatStatesTest, TheMoveToAForcedTargetKeepsRefusingMembersFromReversing)
{
    struct Case
    {
        float allowForcedCombatReverse;
        bool permittedWhileMoving;
    };
    float z = -80.0f;
    for (const Case c : {Case{0.0f, false}, Case{1.0f, true}})
    {
        sim.blueprints.SetValue(rifleman, "moving_ext", "allow_forced_combat_reverse",
                                c.allowForcedCombatReverse);
        // Each case's squads far from the others'.
        Squad* squad = MakeSquad(kPlayerA, 0.0f, z);
        Squad* enemy = MakeSquad(kEnemy, 60.0f, z);
        z += 80.0f;
        const auto permitted = [&]
        {
            bool all = true;
            for (const Entity* member : GetSquadMembers(squad, true))
            {
                all = all &&
                      ExtensionCast<const MovingExt*>(member->GetController()->QI(EXTID_Moving))
                          ->IsReversePermitted();
            }
            return all;
        };
        EXPECT_TRUE(permitted()) << "from creation";
        sim.world.DoCommand(*Order(SCMD_Attack, *squad, On(*enemy)));
        const auto& combat = StateOf<SquadStateCombat>(*squad, SSID_Combat);
        ASSERT_TRUE(combat.IsActive());
        ASSERT_EQ(combat.GetCurrentState(), SquadStateCombat::STATE_MOVETOTARGET);
        Step(1);
        EXPECT_EQ(permitted(), c.permittedWhileMoving) << c.allowForcedCombatReverse;
        sim.world.DoCommand(*Order(SCMD_Move, *squad, At(0.0f, z - 100.0f)));
        EXPECT_NE(StateOf(*squad), SSID_Combat);
        EXPECT_TRUE(permitted()) << "the move to the target is left";
    }
}

TEST_F(SquadCombatStatesTest, ATargetThatDiesEndsTheAttackWithAStopToTheMembers)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Entity* lone = sim.Spawn(rifleman, kEnemy, 15.0f, 0.0f);
    Target target;
    target.SetEntity(*lone);
    sim.world.DoCommand(*Order(SCMD_Attack, *squad, target));
    Step(2);
    ASSERT_EQ(StateOf(*squad), SSID_Combat);
    testsupport::TraceCapture trace("no longer valid");
    sim.world.DeleteEntity(lone->GetID());
    Step(10);
    EXPECT_NE(StateOf(*squad), SSID_Combat);
    EXPECT_EQ(trace.Count(), 1u);
    for (const Entity* member : GetSquadMembers(squad, true))
    {
        EXPECT_FALSE(CombatExt::Of(*member)->GetPrimaryTarget().IsSet());
    }
}

// In a campaign, a target squad that turns to run is let go on the tick its retreat has run one
// tick; in a skirmish the attack goes on.
TEST_F(SquadCombatStatesTest, ACampaignTargetStartingItsRetreatEndsTheAttack)
{
    struct Case
    {
        uint32_t gameType;
        bool ends;
    };
    const Case cases[] = {{0x1u, false}, {0x2u, true}, {0x8u, true}};
    const float xs[] = {-100.0f, 0.0f, 100.0f};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.gameType);
        sim.rules.gameType = c.gameType;
        Squad* squad = MakeSquad(kPlayerA, xs[i], 0.0f);
        Squad* enemy = MakeSquad(kEnemy, xs[i], 15.0f);
        sim.world.DoCommand(*Order(SCMD_Attack, *squad, On(*enemy)));
        const auto& combat = StateOf<SquadStateCombat>(*squad, SSID_Combat);
        for (int tick = 0; tick < 20 && combat.GetCurrentState() != SquadStateCombat::STATE_COMBAT;
             ++tick)
        {
            Step(1);
        }
        ASSERT_EQ(StateOf(*squad), SSID_Combat);
        ASSERT_EQ(combat.GetCurrentState(), SquadStateCombat::STATE_COMBAT);
        GetSquadCombatBehaviourExt(enemy)->SetCanRetreat(true);
        sim.world.DoCommand(*Order(SCMD_Retreat, *enemy, At(xs[i], 100.0f)));
        const auto& retreat = StateOf<SquadStateRetreat>(*enemy, SSID_Retreat);
        ASSERT_TRUE(retreat.IsActive());
        int32_t ticksSeen = -1;
        for (int tick = 0; tick < 4 && StateOf(*squad) == SSID_Combat; ++tick)
        {
            // The attackers come first in the step: they read the ticks of the last one.
            ticksSeen = retreat.GetRetreatTicks();
            Step(1);
        }
        EXPECT_EQ(StateOf(*squad) != SSID_Combat, c.ends);
        if (c.ends)
        {
            EXPECT_EQ(ticksSeen, 1);
        }
    }
}

TEST_F(SquadCombatStatesTest, NoRescanForAForcedTarget)
{
    // The probe weapon fires only where it is told: the squads close by stay out of the fight.
    const simtest::TestWeaponFactory probe;
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(kEnemy, 12.0f, 0.0f, 4);
    auto& combat = StateOf<SquadStateCombat>(*squad, SSID_Combat);
    sim.world.DoCommand(*Order(SCMD_Attack, *squad, On(*enemy)));
    Step(1);
    const int32_t scan = combat.GetTargetScanTime();
    Step(25);
    ASSERT_EQ(StateOf(*squad), SSID_Combat);
    EXPECT_EQ(combat.GetTargetScanTime(), scan);
    // A fight the squad chose itself (its attack-move's) searches again every 10 ticks.
    Squad* mover = MakeSquad(kPlayerA, 0.0f, 8.0f);
    Step(10);  // its close-enemy scan
    sim.world.DoCommand(*Order(SCMD_AttackMove, *mover, At(60.0f, 8.0f)));
    Step(3);
    auto& nested = StateOf<SquadStateCombat>(*mover, SSID_Combat);
    ASSERT_TRUE(nested.IsActive());
    EXPECT_FALSE(nested.IsForcedTarget());
    const int32_t before = nested.GetTargetScanTime();
    Step(12);
    EXPECT_GT(nested.GetTargetScanTime(), before);
}

TEST_F(SquadCombatStatesTest, NoRescanDuringACeaseFire)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* near = MakeSquad(kEnemy, 12.0f, 0.0f);
    Squad* far = MakeSquad(kEnemy, 40.0f, 0.0f);
    Step(10);  // the close-enemy scan
    auto& combat = StateOf<SquadStateCombat>(*squad, SSID_Combat);
    sim.world.SetTick(200);
    combat.StartAttack(On(*far), 0, false, false);
    ASSERT_EQ(combat.GetTargetScanTime(), 210);
    sim.world.SetTick(215);
    SquadCombatStanceExt& stance = *GetSquadCombatStance(squad);
    stance.AddCeaseFire();
    combat.RescanTarget();
    EXPECT_EQ(combat.GetTargetScanTime(), 210);
    EXPECT_EQ(combat.GetTarget(), On(*far));
    // The fire resumes: the next scan is due in 10 ticks and the squad takes the nearer enemy.
    stance.RemoveCeaseFire();
    combat.RescanTarget();
    EXPECT_EQ(combat.GetTargetScanTime(), 225);
    EXPECT_EQ(combat.GetTarget(), On(*near));
    EXPECT_EQ(combat.GetNoTargetTicks(), SquadStateCombat::kNoTargetTicksLimit);
    combat.Exit();
}

TEST_F(SquadCombatStatesTest, TheRangeMovementFacesTheAttackersAndSearchesCoverForTheLeader)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(kEnemy, 60.0f, 0.0f);   // beyond the rifles' 20
    Squad* flank = MakeSquad(kEnemy, 0.0f, 100.0f);  // beyond the close-enemy reach
    Entity* shooter = sim.world.GetEntityFromID(flank->GetMemberIDs()[0]);
    SquadCombatBehaviourExt& behaviour = *GetSquadCombatBehaviourExt(squad);
    auto& combat = StateOf<SquadStateCombat>(*squad, SSID_Combat);
    const DestinationFormationState& range = combat.GetRangeMovement();
    sim.world.SetTick(300);
    // An idle fight does not walk to its target: the formation steps ahead by the range.
    behaviour.ClearLeashAnchor();
    ASSERT_EQ(combat.StartAttack(On(*enemy), 0, false, true), SquadStateCombat::STATE_COMBAT);
    ASSERT_TRUE(range.IsEnabled());
    EXPECT_EQ(range.GetTicksToConsiderAttackers(), SquadStateCombat::kTicksToConAtts);
    EXPECT_TRUE(range.GetSearchCoverForLeader());
    EXPECT_FALSE(range.GetIgnoreLeader());
    EXPECT_EQ(range.GetCoverSearchRadius(), 10.0f);  // "idle_cover_search_radius" by default
    const Math::Vector2f destination = range.GetDestinationPoint();
    EXPECT_NEAR(destination.x, 20.0f, 1.5f);
    // Nobody attacked it and no enemy is close: the formation faces the target.
    EXPECT_NEAR(range.GetHeading().x, 1.0f, 1e-3f);
    combat.Exit();

    // Shot at from the flank within the last 40 ticks, it faces the shooter instead.
    sim.world.SetTick(280);
    behaviour.OnAttackedBy(shooter);
    sim.world.SetTick(300);
    behaviour.ClearLeashAnchor();
    combat.StartAttack(On(*enemy), 0, false, true);
    const Math::Vector2f at = range.GetDestinationPoint();
    const Math::Vector2f toShooter{shooter->GetPosition().x - at.x,
                                   shooter->GetPosition().z - at.y};
    const float length = std::sqrt(toShooter.x * toShooter.x + toShooter.y * toShooter.y);
    EXPECT_NEAR(range.GetHeading().x, toShooter.x / length, 1e-4f);
    EXPECT_NEAR(range.GetHeading().y, toShooter.y / length, 1e-4f);
    combat.Exit();

    // The turn itself: an attack older than the window is forgotten, and a mean that lies on
    // the destination leaves the heading as it was.
    Math::Vector2f heading{0.0f, 1.0f};
    sim.world.SetTick(321);
    EXPECT_FALSE(TurnHeadingToAttackers(40, *squad, heading, 0.0f, 0.0f));
    EXPECT_TRUE(TurnHeadingToAttackers(41, *squad, heading, 0.0f, 0.0f));
    heading = {0.0f, -1.0f};
    EXPECT_FALSE(TurnHeadingToAttackers(41, *squad, heading, shooter->GetPosition().x,
                                        shooter->GetPosition().z));
    EXPECT_EQ(heading.y, -1.0f);
}

// A heavy-weapon team with a real weapon that sets up in 8 ticks and tears down in 6.
TEST(SquadCombatHeavyWeapon, TheTeamSetsUpToFightAndTearsDownToMove)
{
    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    sim.world.UnLockRandom();
    const PropertyBagGroup* gun =
        weapons.Make("weapons\\team_gun", 10.0f, 5, 30.0f,
                     [](WeaponBag& bag)
                     {
                         bag.setupTime = 8;
                         bag.teardownTime = 6;
                         bag.setupRotationRate = -1.0f;
                         bag.rangeDistances = {0.0f, 0.0f, 0.0f, 1000.0f};
                         bag.damageHpRangeModifier = {1.0f, 1.0f, 1.0f, 1.0f};
                     });
    const PropertyBagGroup* crew = simtest::MakeCombatUnit(
        sim.blueprints, "crew", 60.0f, {{simtest::TestWeaponBlueprints::Entry(gun)}}, nullptr,
        {"moving_ext"});
    sim.blueprints.SetValue(crew, "moving_ext", "speed_max", 4.0f);
    sim.blueprints.SetValue(crew, "moving_ext", "rotation_rate", 3.0f);
    sim.blueprints.SetValue(crew, "combat_ext", "max_range", 30.0f);
    const PropertyBagGroup* squadBlueprint =
        sim.SquadBlueprint("team", {"squad_combat_behaviour_ext"});
    Squad* team = sim.SpawnSquad(squadBlueprint, crew, kPlayerA, 2, 0.0f, 0.0f, 2.0f);
    // Targets that take many hits and never fire back.
    const PropertyBagGroup* dummy = simtest::MakeCombatUnit(sim.blueprints, "dummy", 10000.0f, {});
    Squad* enemy = sim.SpawnSquad(squadBlueprint, dummy, kEnemy, 2, 0.0f, 20.0f, 2.0f);
    for (Squad* squad : {team, enemy})
    {
        for (uint32_t id : squad->GetMemberIDs())
        {
            sim.world.GetEntityFromID(id)->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
    }
    const Weapon* weapon =
        CombatExt::Of(*sim.world.GetEntityFromID(team->GetMemberIDs()[0]))->GetCurrentWeapon();
    ASSERT_NE(weapon, nullptr);
    std::unique_ptr<WorldCommand> attack =
        WorldDoCommandSquad(SCMD_Attack, false, sim.world.GetPlayerFromID(kPlayerA), *team);
    Target target;
    target.SetSquad(*enemy);
    ASSERT_TRUE(SetCommandSingleTargetData(*attack, target));
    sim.world.DoCommand(*attack);
    auto& combat = *dynamic_cast<SquadStateCombat*>(team->GetController()->QIState(SSID_Combat));
    // The fight sets the weapon up (8 ticks) before it fires.
    int setupTicks = 0;
    bool transition = false;
    int firstShot = -1;
    for (int tick = 0; tick < 60; ++tick)
    {
        sim.world.Simulate();
        transition =
            transition || (combat.IsActive() &&
                           combat.GetCurrentState() == SquadStateCombat::STATE_WEAPONTRANSITION);
        setupTicks += weapon->GetWeaponState() == WeaponRecord::WS_Setup ? 1 : 0;
        if (firstShot < 0 && weapon->GetWeaponState() == WeaponRecord::WS_Firing)
        {
            firstShot = tick;
        }
    }
    EXPECT_TRUE(transition);
    EXPECT_EQ(setupTicks, 8);
    EXPECT_GT(firstShot, 0);
    ASSERT_TRUE(combat.IsActive());
    EXPECT_EQ(combat.GetCurrentState(), SquadStateCombat::STATE_COMBAT);
    const Entity* hit = sim.world.GetEntityFromID(enemy->GetMemberIDs()[0]);
    const Entity* other = sim.world.GetEntityFromID(enemy->GetMemberIDs()[1]);
    EXPECT_LT(
        static_cast<const HealthExt*>(hit->GetController()->QI(EXTID_Health))->GetHealth() +
            static_cast<const HealthExt*>(other->GetController()->QI(EXTID_Health))->GetHealth(),
        20000.0f);

    // A move order packs the weapon up first (6 ticks), then the move begins.
    std::unique_ptr<WorldCommand> move =
        WorldDoCommandSquad(SCMD_Move, false, sim.world.GetPlayerFromID(kPlayerA), *team);
    Target away;
    away.SetPosition({0.0f, 0.0f, -40.0f});
    ASSERT_TRUE(SetCommandSingleTargetData(*move, away));
    sim.world.DoCommand(*move);
    std::string trail;
    for (int tick = 0; tick < 8; ++tick)
    {
        sim.world.Simulate();
        const BaseState* state = team->GetController()->GetStateProcessor().GetCurrentState();
        trail += std::to_string(state != nullptr ? state->GetCurrentState() : -1) + ":" +
                 std::to_string(weapon->GetWeaponState()) + " ";
    }
    // Move state: 2 the weapon transition, 1 the move; weapon: 2 tearing down, 3 torn down.
    EXPECT_EQ(trail, "2:2 2:2 2:2 2:2 2:2 2:3 1:3 1:3 ");
    EXPECT_FALSE(combat.IsActive());
}

TEST_F(SquadCombatStatesTest, AttackMoveCommands)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    auto& attackMove = StateOf<SquadStateAttackMove>(*squad, SSID_AttackMove);
    std::unique_ptr<WorldCommand> flags =
        WorldDoCommandSquad(SCMD_AttackMove, false, sim.world.GetPlayerFromID(kPlayerA), *squad);
    ASSERT_TRUE(SetCommandFlagData(*flags, 3));
    EXPECT_FALSE(attackMove.AcceptsCommand(flags.get()));  // kind 5
    std::unique_ptr<WorldCommand> distance =
        WorldDoCommandSquad(SCMD_AttackMove, false, sim.world.GetPlayerFromID(kPlayerA), *squad);
    ASSERT_TRUE(PackCustomData(*distance, MoveTargetDistanceData{At(5.0f, 5.0f), 2.0f}));
    EXPECT_FALSE(attackMove.AcceptsCommand(distance.get()));  // kind 18
    EXPECT_TRUE(attackMove.AcceptsCommand(Order(SCMD_AttackMove, *squad, At(5.0f, 5.0f)).get()));
    // The default action becomes an attack-move only where the tuning says so.
    EXPECT_EQ(attackMove.DefaultCommand(nullptr, {5.0f, 0.0f, 5.0f}), 0u);
    sim.blueprints.SetTuning("pathfinding", "is_attack_move_default", 1.0f);
    EXPECT_EQ(attackMove.DefaultCommand(nullptr, {5.0f, 0.0f, 5.0f}),
              static_cast<uint32_t>(SCMD_AttackMove));
    EXPECT_EQ(attackMove.DefaultCommand(nullptr, {}), 0u);
    sim.blueprints.SetTuning("pathfinding", "is_attack_move_default", 0.0f);

    // No enemy: a move that ends at the destination.
    sim.events.events.clear();
    sim.world.DoCommand(*Order(SCMD_AttackMove, *squad, At(30.0f, 0.0f)));
    Step(1);
    EXPECT_EQ(StateOf(*squad), SSID_AttackMove);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_SquadAttackMove), 1u);
    // While the nested move runs, a new unqueued order is not absorbed.
    EXPECT_FALSE(attackMove.HandleCommand(*Order(SCMD_AttackMove, *squad, At(0.0f, 30.0f)), false));
    Step(200);
    EXPECT_EQ(StateOf(*squad), SSID_Idle);
    EXPECT_GT(GetSquadMembers(squad, true).front()->GetPosition().x, 25.0f);

    // Fighting on the way, a new unqueued order replaces the destination.
    MakeSquad(kEnemy, 45.0f, 0.0f);
    Step(10);
    sim.world.DoCommand(*Order(SCMD_AttackMove, *squad, At(90.0f, 0.0f)));
    Step(3);
    ASSERT_EQ(StateOf(*squad), SSID_AttackMove);
    ASSERT_EQ(attackMove.GetCurrentState(), SquadStateAttackMove::STATE_COMBAT);
    EXPECT_TRUE(attackMove.HandleCommand(*Order(SCMD_AttackMove, *squad, At(90.0f, 40.0f)), false));
    EXPECT_EQ(attackMove.GetDestination(), At(90.0f, 40.0f));
}

TEST_F(SquadCombatStatesTest, RetaliationWindowAndTargetLeash)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* shooters = MakeSquad(kEnemy, 100.0f, 0.0f);  // beyond the close-enemy reach
    Entity* shooter = sim.world.GetEntityFromID(shooters->GetMemberIDs()[0]);
    SquadCombatBehaviourExt& behaviour = *GetSquadCombatBehaviourExt(squad);
    auto& idle = StateOf<SquadStateIdle>(*squad, SSID_Idle);
    sim.world.SetTick(50);
    behaviour.OnAttackedBy(shooter);
    struct Case
    {
        int32_t after;
        bool retaliates;
    };
    for (const Case& c : {Case{19, true}, Case{20, true}, Case{21, false}})
    {
        EXPECT_EQ(idle.FindRetaliationTarget(50 + c.after) == On(*shooters), c.retaliates)
            << c.after;
    }
    // A jump after the attack forgets it.
    sim.world.SetTick(55);
    behaviour.RecordJump();
    EXPECT_FALSE(idle.FindRetaliationTarget(60).IsSet());

    // The target leash: no squad leash, then a leash of 10 with the melee leash of 60.
    behaviour.SetLeashAnchor({0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(idle.IsWithinTargetLeash({200.0f, 0.0f, 0.0f}));
    behaviour.SetIdleLeashDistance(10.0f);
    behaviour.SetMeleeLeashDistance(60.0f);
    EXPECT_TRUE(idle.IsWithinTargetLeash({59.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(idle.IsWithinTargetLeash({61.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(idle.IsWithinLeash());
    behaviour.SetLeashAnchor({30.0f, 0.0f, 0.0f});
    EXPECT_FALSE(idle.IsWithinLeash());
}

TEST_F(SquadCombatStatesTest, AnIdleSquadThatIsShotAtFiresBack)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(kEnemy, 18.0f, 0.0f);
    Step(12);
    // The enemy attacks; the idle squad answers from where it stands.
    sim.world.DoCommand(*Order(SCMD_Attack, *enemy, On(*squad)));
    Step(30);
    EXPECT_EQ(StateOf(*squad), SSID_Idle);
    auto& combat = StateOf<SquadStateCombat>(*squad, SSID_Combat);
    EXPECT_TRUE(combat.IsActive());
    EXPECT_TRUE(combat.IsIdleFight());
    EXPECT_GT(DamageTo(enemy->GetMemberIDs()), 0.0f);
}

// The cover search after an idle fight: not while the squad is home with no enemy about, at
// most once in 50 ticks, facing the enemies near it; without a cover spot a squad away from
// home takes cover at its leash point.
TEST_F(SquadCombatStatesTest, TheIdleCoverSearchFacesTheEnemiesAndFallsBackToTheLeashPoint)
{
    squadBlueprint =
        sim.SquadBlueprint("formed", {"squad_combat_behaviour_ext", "squad_formation_ext"});
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    auto& idle = StateOf<SquadStateIdle>(*squad, SSID_Idle);
    SquadCombatBehaviourExt& behaviour = *GetSquadCombatBehaviourExt(squad);
    behaviour.SetLeashAnchor({0.0f, 0.0f, 0.0f});
    behaviour.SetIdleLeashDistance(10.0f);
    Step(12);
    EXPECT_EQ(idle.SearchCover(), BaseState::NO_TRANSITION);  // home, nobody about
    EXPECT_FALSE(idle.GetCoverTarget().IsSet());

    Squad* enemy = MakeSquad(kEnemy, 18.0f, 0.0f);
    Step(12);  // the squad's scan finds them close
    Math::Vector3f mean{0.0f, 0.0f, 0.0f};
    for (uint32_t id : enemy->GetMemberIDs())
    {
        mean = mean + sim.world.GetEntityFromID(id)->GetPosition() * 0.5f;
    }
    // Home, with enemies close: it searches, finds no spot (no cover here) and stays.
    EXPECT_EQ(idle.SearchCover(), BaseState::NO_TRANSITION);
    EXPECT_NEAR(idle.GetCoverFacing().x, mean.x, 1e-4f);
    EXPECT_NEAR(idle.GetCoverFacing().z, mean.z, 1e-4f);
    // Away from home: not again within 50 ticks, then back to the leash point.
    behaviour.SetLeashAnchor({40.0f, 0.0f, 0.0f});
    EXPECT_EQ(idle.SearchCover(), BaseState::NO_TRANSITION);
    sim.world.SetTick(sim.world.GetTick() + 50);
    EXPECT_EQ(idle.SearchCover(), SquadStateIdle::STATE_TAKECOVER);
    EXPECT_EQ(idle.GetCoverTarget().GetPosition().x, 40.0f);
}

// A squad whose members are all out of the world (held, say) keeps to its plain idle.
TEST_F(SquadCombatStatesTest, AnIdleSquadWithEveryMemberOutOfTheWorldStaysInItsPlainIdle)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Step(3);
    auto& idle = StateOf<SquadStateIdle>(*squad, SSID_Idle);
    ASSERT_TRUE(idle.IsActive());
    for (uint32_t id : squad->GetMemberIDs())
    {
        sim.world.DespawnEntity(*sim.world.GetEntityFromID(id));
    }
    for (int tick = 0; tick < 6; ++tick)
    {
        Step(1);
        EXPECT_EQ(idle.GetCurrentState(), SquadStateIdle::STATE_IDLE) << tick;
    }
}

TEST_F(SquadCombatStatesTest, FireAndLineOfSightSubStatesClaimWhomTheyServe)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(kEnemy, 15.0f, 0.0f);
    const std::vector<Entity*> members = GetSquadMembers(squad, true);
    // The fire sub-state: nobody without a target; with one, every member that fights, and
    // each newcomer is ordered to attack it.
    CombatState fire;
    EXPECT_FALSE(fire.HasWorkFor(*members[0]));
    fire.SetTarget(On(*enemy));
    EXPECT_TRUE(fire.HasWorkFor(*members[0]));
    fire.SetFire(false);
    EXPECT_FALSE(fire.HasWorkFor(*members[0]));
    fire.SetFire(true);
    fire.SetCurrentGroup({members[0]->GetID()});
    fire.Update({members[0]});
    EXPECT_EQ(CombatExt::Of(*members[0])->GetPrimaryTarget(), On(*enemy));
    EXPECT_FALSE(CombatExt::Of(*members[1])->GetPrimaryTarget().IsSet());

    // The line-of-sight movement claims only a member whose weapons cannot fire from where it
    // stands: here the one behind a wall.
    simtest::TestShotLineMap map(256, 256);
    map.SpawnWall(sim, 8.0f, 2.0f);
    CombatMoveToLOSState los(*squad);
    los.SetTarget(On(*enemy), 5.0f, 1.0f);
    EXPECT_FALSE(los.HasWorkFor(*members[0]));  // (0, 0): clear to the first enemy at (15, 0)
    members[0]->SetPosition({0.0f, 0.0f, 4.0f});
    EXPECT_TRUE(los.HasWorkFor(*members[0]));  // the wall stands between
    los.SetTarget(At(15.0f, 0.0f), 5.0f, 1.0f);
    EXPECT_FALSE(los.HasWorkFor(*members[0]));  // never for a position
}

// The "cover" states the animator heard (the members' role states left out).
std::vector<std::string> CoverStates(const simtest::RecordingAnimator& animator)
{
    std::vector<std::string> cover;
    for (const std::string& state : animator.states)
    {
        if (state.rfind("cover:", 0) == 0)
        {
            cover.push_back(state);
        }
    }
    return cover;
}

// The combat sub-state: members with a combat target are its own; a newcomer is stopped once;
// the firing crouch draws per newcomer and goes "on" on a cooldown tick once its countdown
// ran out, "off" when the member leaves and on Exit; the countdowns survive a save.
TEST_F(SquadCombatStatesTest, TheCombatSubStateStopsNewcomersOnceAndCrouchesOnCooldown)
{
    // The probe weapon fires only where it is told: the member keeps its own orders.
    const simtest::TestWeaponFactory probe;
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f, 1);
    Squad* enemy = MakeSquad(kEnemy, 15.0f, 0.0f, 1);
    Entity& member = *GetSquadMembers(squad, true)[0];
    const std::vector<uint32_t> group{member.GetID()};
    CombatState fire;
    EXPECT_FALSE(fire.HasWorkFor(member));
    CombatExt::Of(member)->SetTarget(On(*enemy), false, false);
    EXPECT_TRUE(fire.HasWorkFor(member));  // its own target, none from the owner
    CombatExt::Of(member)->ClearTargets();

    // One CMD_Stop, on the first tick only.
    OrderEntityGroupMove(group, At(100.0f, 0.0f), 0.0f, 0);
    Step(2);
    ASSERT_TRUE(IsEntityInState(&member, ESID_Move));
    fire.SetCurrentGroup(group);
    fire.Update({&member});
    Step(1);
    EXPECT_FALSE(IsEntityInState(&member, ESID_Move));
    OrderEntityGroupMove(group, At(100.0f, 0.0f), 0.0f, 0);
    Step(2);
    fire.SetCurrentGroup(group);
    fire.Update({&member});
    Step(1);
    EXPECT_TRUE(IsEntityInState(&member, ESID_Move));
    fire.SetCurrentGroup({});
    fire.Update({});
    fire.Exit();

    struct Case
    {
        const char* name;
        float chance;
    };
    const Case cases[] = {{"chance 0: never", 0.0f}, {"chance 1, delay 10", 1.0f}};
    for (const Case& c : cases)
    {
        static float s_chance = 0.0f;
        s_chance = c.chance;
        const PropertyBagGroup* crouching =
            weapons.Make(std::string("weapons\\crouch") + c.name, 10.0f, 5, 20.0f,
                         [](WeaponBag& bag)
                         {
                             bag.firingCrouchChance = s_chance;
                             bag.firingCrouchDelay = s_chance > 0.0f ? 10 : -1;
                         });
        const PropertyBagGroup* unit = simtest::MakeCombatUnit(
            sim.blueprints, std::string("crouch") + c.name, 60.0f,
            {{simtest::TestWeaponBlueprints::Entry(crouching)}}, nullptr, {"moving_ext"});
        sim.blueprints.SetValue(unit, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(unit, "moving_ext", "rotation_rate", 3.0f);
        sim.blueprints.SetValue(unit, "combat_ext", "max_range", 20.0f);
        Squad* shooters = sim.SpawnSquad(squadBlueprint, unit, kPlayerA, 1, 0.0f, 5.0f, 2.0f);
        Entity& shooter = *GetSquadMembers(shooters, true)[0];
        shooter.GetController()->RefreshStateProcessingRequired();
        shooters->GetController()->RefreshStateProcessingRequired();
        simtest::RecordingAnimator animator;
        CombatState state;
        state.SetTarget(On(*enemy));
        state.SetCurrentGroup({shooter.GetID()});
        state.Update({&shooter});
        const int32_t countdown = state.GetCrouchCountdown(shooter.GetID()).value_or(-2);
        int firstOn = -1;
        for (int tick = 1; tick <= 40 && firstOn < 0; ++tick)
        {
            Step(1);
            state.SetCurrentGroup({shooter.GetID()});
            state.Update({&shooter});
            animator.Take();
            if (CoverStates(animator) == std::vector<std::string>{"cover:on@0.000000"})
            {
                firstOn = tick;
            }
        }
        if (c.chance == 0.0f)
        {
            EXPECT_EQ(countdown, -1) << c.name;
            EXPECT_EQ(firstOn, -1) << c.name;
        }
        else
        {
            EXPECT_GE(countdown, 5) << c.name;
            EXPECT_LE(countdown, 15) << c.name;
        }
        // Saved and loaded: the countdown stays, so a resumed fight draws no anew.
        const std::vector<uint8_t> bytes = savedmembers::WriteRecord(
            [&](WorldCommandWriteStream& stream) { state.SaveTo(stream); });
        CombatState loaded;
        ASSERT_TRUE(savedmembers::ReadRecord(
            bytes, "combat", [&](WorldCommandReadStream& stream) { loaded.LoadFrom(stream); },
            [] {}));
        EXPECT_EQ(loaded.GetCrouchCountdown(shooter.GetID()),
                  state.GetCrouchCountdown(shooter.GetID()))
            << c.name;
        // Leaving: "off" the next tick; back again and Exit: "off" again.
        animator.states.clear();
        state.SetCurrentGroup({});
        state.Update({});
        animator.Take();
        EXPECT_EQ(CoverStates(animator), std::vector<std::string>{"cover:off@0.000000"}) << c.name;
        state.SetCurrentGroup({shooter.GetID()});
        state.Update({&shooter});
        animator.states.clear();
        state.Exit();
        animator.Take();
        EXPECT_EQ(CoverStates(animator), std::vector<std::string>{"cover:off@0.000000"}) << c.name;
        EXPECT_FALSE(state.GetCrouchCountdown(shooter.GetID()).has_value()) << c.name;
    }
}

TEST_F(SquadCombatStatesTest, AFightingSquadIsSavedAndLoadedAndGoesOnWithItsTarget)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(kEnemy, 15.0f, 0.0f);
    sim.world.DoCommand(*Order(SCMD_Attack, *squad, On(*enemy)));
    Step(3);
    ASSERT_EQ(StateOf(*squad), SSID_Combat);
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*squad->GetController());
    ASSERT_FALSE(bytes.empty());
    Squad* other = MakeSquad(kPlayerA, 0.0f, -6.0f);
    ASSERT_TRUE(simtest::LoadBytes(*other->GetController(), bytes));
    EXPECT_EQ(simtest::SaveBytes(*other->GetController()), bytes);
    const auto& loaded = StateOf<SquadStateCombat>(*other, SSID_Combat);
    ASSERT_TRUE(loaded.IsActive());
    EXPECT_EQ(loaded.GetTarget(), On(*enemy));
    EXPECT_TRUE(loaded.IsForcedTarget());
}
// A fight that has ended leaves its movements and fire as they stood, and the next fight starts
// from them: a saved game keeps them, so a squad loaded from it holds what the running one holds
// and saves the same bytes again.
TEST_F(SquadCombatStatesTest, AnEndedFightIsKeptInTheSaveForTheNextOne)
{
    Squad* squad = MakeSquad(kPlayerA, 0.0f, 0.0f);
    Squad* enemy = MakeSquad(kEnemy, 60.0f, 0.0f);  // beyond the rifles' 20
    auto& live = StateOf<SquadStateCombat>(*squad, SSID_Combat);
    // An idle fight steps its formation ahead by the range; then it ends.
    GetSquadCombatBehaviourExt(squad)->ClearLeashAnchor();
    ASSERT_EQ(live.StartAttack(On(*enemy), 0, false, true), SquadStateCombat::STATE_COMBAT);
    ASSERT_TRUE(live.GetRangeMovement().IsEnabled());
    live.Exit();
    Step(2);
    ASSERT_FALSE(live.IsActive());
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*squad->GetController());
    Squad* other = MakeSquad(kPlayerA, 0.0f, -6.0f);
    ASSERT_TRUE(simtest::LoadBytes(*other->GetController(), bytes));
    EXPECT_EQ(simtest::SaveBytes(*other->GetController()), bytes);
    const auto& loaded = StateOf<SquadStateCombat>(*other, SSID_Combat);
    EXPECT_FALSE(loaded.IsActive());
    const auto record = [](const auto& part)
    {
        return savedmembers::WriteRecord([&](WorldCommandWriteStream& stream)
                                         { part.SaveTo(stream); });
    };
    EXPECT_EQ(record(loaded.GetLOSMovement()), record(live.GetLOSMovement()));
    EXPECT_EQ(record(loaded.GetRangeMovement()), record(live.GetRangeMovement()));
    EXPECT_EQ(record(loaded.GetFireState()), record(live.GetFireState()));
    EXPECT_EQ(loaded.SaveMembers(), live.SaveMembers());
}

// An idle squad firing back at an attacker, twice: once as it runs, once with every cut of
// earlier records of the fight refused (the idle state's from before the attack, its nested
// fight's and the attacker's from 7 ticks before). A refused record leaves its state as it
// stood: the same checksums tick by tick, and the fight goes on.
TEST(SquadCombatWorld, RefusedFightRecordsLeaveTheFightAsItStood)
{
    const auto run = [](bool cutRecords)
    {
        // The probe weapon fires only where it is told: the idle squad waits for the attack.
        const simtest::TestWeaponFactory probe;
        CombatWorld world;
        Squad* squad = world.MakeSquad(kPlayerA, 0.0f, 0.0f);
        Squad* enemy = world.MakeSquad(kEnemy, 18.0f, 0.0f);
        const std::vector<uint32_t> enemies = enemy->GetMemberIDs();
        world.Step(12);
        auto& idle = CombatWorld::StateOf<SquadStateIdle>(*squad, SSID_Idle);
        const std::vector<uint8_t> idleBefore = idle.SaveMembers();
        world.sim.world.DoCommand(*world.Order(SCMD_Attack, *enemy, CombatWorld::On(*squad)));
        world.Step(13);
        const std::vector<BaseState*> states = {
            &idle, &CombatWorld::StateOf<SquadStateCombat>(*squad, SSID_Combat),
            &CombatWorld::StateOf<SquadStateCombat>(*enemy, SSID_Combat)};
        std::vector<std::vector<uint8_t>> earlier = {idleBefore};
        for (const BaseState* state : states)
        {
            EXPECT_TRUE(state->IsActive()) << state->GetName();
            if (state != &idle)
            {
                earlier.push_back(state->SaveMembers());
            }
        }
        world.Step(7);
        for (size_t i = 0; cutRecords && i < states.size(); ++i)
        {
            EXPECT_NE(states[i]->SaveMembers(), earlier[i]) << states[i]->GetName();
            EXPECT_TRUE(simtest::RefusesEveryCut(*states[i], earlier[i])) << states[i]->GetName();
        }
        const float damage = world.DamageTo(enemies);
        std::vector<uint32_t> stream;
        for (int tick = 0; tick < 40; ++tick)
        {
            world.Step(1);
            stream.push_back(world.Checksum());
        }
        EXPECT_GT(world.DamageTo(enemies), damage);
        return stream;
    };
    EXPECT_EQ(run(true), run(false));
}
}  // namespace
