// The melee states' smaller rules, each over a table of cases. The entity's: the base size
// handed to the animator, the standing and the moving facing tolerances while it strikes, the
// sync kill's marker ticks and its early end, the unconscious victim, the traced failed kill
// requests, and a melee order of a player who does not own the entity. The squad's: a hidden
// target, a campaign target starting its retreat, the leash, a target of the wrong kind, crowded
// members' sidesteps, the melee plan left out in a hold, and an order on an entity gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/tracehandlers.h"
#include "engine/util/debugrender.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/meleefixture.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/plandatabase.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/syncdeathextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/meleegetclosestate.h"
#include "game/gamemod/simulation/states/meleemovetostate.h"
#include "game/gamemod/simulation/states/meleeorders.h"
#include "game/gamemod/simulation/states/squadstatemelee.h"
#include "game/gamemod/simulation/states/squadstateretreat.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemelee.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
using simtest::TestWeaponBlueprints;

constexpr float kPi = 3.14159265f;

// Collects trace lines while alive.
struct Traces
{
    Traces() : id(dbTrace::AddHandler([this](const char* line) { lines.emplace_back(line); })) {}
    ~Traces() { dbTrace::RemoveHandler(id); }
    bool Contains(const std::string& text) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line)
                           { return line.find(text) != std::string::npos; });
    }
    int id;
    std::vector<std::string> lines;
};

struct MeleeRowsTest : simtest::MeleeFixture
{
    MeleeRowsTest()
    {
        Step();
        kill.id = 5;
        kill.totalTime = 8;
        kill.interpolationTime = 2;
        kill.attachTime = 3;
        kill.detachTime = 6;
        kill.attachInsideKill = true;
    }
    // The kill's time at the update the last step ran (the world's tick advances after it).
    static int32_t Elapsed(const StateMelee& state)
    {
        return static_cast<int32_t>(g_World->GetTick()) - 1 - state.GetSyncKillStart();
    }

    SyncKillInfo kill;
};

TEST_F(MeleeRowsTest, TheOpponentsBaseSizeGoesToTheAnimatorLargeWithoutMeleeData)
{
    const PropertyBagGroup* sized = Unit("sized");
    const_cast<MeleeExtInfo*>(QueryMeleeExtInfo(*sized))->meleeBaseSizeKey = dca::GetKey("small");
    struct Case
    {
        const char* what;
        const PropertyBagGroup* blueprint;
        const char* size;
    };
    const Case cases[] = {{"no melee data", Unit("bare", false), "large"},
                          {"melee data without a size", Unit("unsized"), "large"},
                          {"a small base", sized, "small"}};
    float z = 0.0f;
    for (const Case& c : cases)
    {
        simtest::RecordingAnimator animator;
        Entity* opponent = sim.Spawn(c.blueprint, simtest::kEnemy, 2.0f, z);
        attacker->SetPosition({0.0f, 0.0f, z});
        Step();
        Melee(*opponent);
        ASSERT_NE(Running(), nullptr) << c.what;
        Step();
        ASSERT_EQ(Internal(), StateMelee::STATE_ATTACK) << c.what;
        animator.Take();
        EXPECT_EQ(animator.texts["melee_base_size"], c.size) << c.what;
        Leave();
        Step();
        z += 10.0f;
    }
}

// Standing, the attacker turns to its opponent only once it faces more than 5 degrees away.
TEST_F(MeleeRowsTest, AStandingAttackerTurnsOnlyPastTheFacingTolerance)
{
    EXPECT_FLOAT_EQ(StateMelee::kFacingTolerance, 5.0f * kPi / 180.0f);
    EXPECT_FLOAT_EQ(StateMelee::kMovingFacingTolerance, 2.5f * kPi / 180.0f);
    struct Case
    {
        float degrees;
        bool turns;
    };
    const Case cases[] = {{2.0f, false}, {4.0f, false}, {4.9f, false}, {5.2f, true}, {30.0f, true}};
    Entity* opponent = sim.Spawn(Unit("opponent"), simtest::kEnemy, 2.0f, 0.0f);
    Step();
    Melee(*opponent);
    Step(8);
    ASSERT_EQ(Internal(), StateMelee::STATE_ATTACK);
    for (const Case& c : cases)
    {
        const float a = c.degrees * kPi / 180.0f;
        const Math::Vector3f off{std::cos(a), 0.0f, std::sin(a)};
        attacker->SetHeading(off);
        Step();
        const Math::Vector3f& now = attacker->GetHeading();
        const float left = std::atan2(now.z, now.x) * 180.0f / kPi;
        if (c.turns)
        {
            EXPECT_LT(std::fabs(left), c.degrees - 1.0f) << c.degrees;
        }
        else
        {
            EXPECT_NEAR(left, c.degrees, 1e-3f) << c.degrees;
        }
        ASSERT_EQ(Internal(), StateMelee::STATE_ATTACK) << c.degrees;
    }
}

// On its way along a path the attacker is turned only when the way its dynamics are turning it
// lies more than 2.5 degrees off its opponent, whatever way it faces meanwhile; standing, its
// heading counts. A fighter that does not turn by itself shows each facing request.
TEST_F(MeleeRowsTest, AMovingAttackerTurnsOnlyWhenItsFacingGoalIsPastTheTolerance)
{
    const PropertyBagGroup* stiff = Unit("stiff");
    sim.blueprints.SetValue(stiff, "moving_ext", "rotation_rate", 0.0f);
    attacker = sim.Spawn(stiff, simtest::kPlayerA, 0.0f, -40.0f);
    // Far off, so that a step along the way hardly moves the direction to it.
    Entity* opponent = sim.Spawn(Unit("opponent"), simtest::kEnemy, 100.0f, -40.0f);
    Step();
    Melee(*opponent);
    Step(2);
    ASSERT_EQ(Internal(), StateMelee::STATE_ATTACK);
    auto* dynamics = StraightLineDynamics::OfMover(*attacker->GetController());
    ASSERT_NE(dynamics, nullptr);
    struct Case
    {
        bool moving;
        float goalDegrees;
        float headingDegrees;
        bool turns;
    };
    const Case cases[] = {
        {true, 1.0f, 30.0f, false}, {true, 2.0f, 4.0f, false},   {true, 4.0f, 1.0f, true},
        {true, 10.0f, 3.0f, true},  {false, 30.0f, 4.0f, false}, {false, 1.0f, 6.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.moving << " " << c.goalDegrees << " " << c.headingDegrees);
        dynamics->ResetMovement();
        const Math::Vector3f at = attacker->GetPosition();
        const Math::Vector3f to = opponent->GetPosition();
        const float base = std::atan2(to.z - at.z, to.x - at.x);
        const float goal = base + c.goalDegrees * kPi / 180.0f;
        const float heading = base + c.headingDegrees * kPi / 180.0f;
        if (c.moving)
        {
            Target way;
            way.SetPosition({at.x + 60.0f * std::cos(goal), 0.0f, at.z + 60.0f * std::sin(goal)});
            dynamics->RequestGroundPath(way, 0.0f, 0, 1.0f, 0, {0.0f, 0.0f}, 0, false);
            ASSERT_TRUE(dynamics->IsFollowingPath());
        }
        attacker->SetHeading({std::cos(heading), 0.0f, std::sin(heading)});
        Step();
        ASSERT_EQ(Internal(), StateMelee::STATE_ATTACK);
        const Math::Vector3f now = attacker->GetHeading();
        const Math::Vector3f from = attacker->GetPosition();
        const float off =
            (std::atan2(now.z, now.x) - std::atan2(to.z - from.z, to.x - from.x)) * 180.0f / kPi;
        if (c.turns)
        {
            EXPECT_NEAR(off, 0.0f, 0.05f);
        }
        else
        {
            EXPECT_NEAR(off, c.headingDegrees, 0.05f);
        }
    }
}

TEST_F(MeleeRowsTest, MeleeOrdersOfAnotherPlayerAreRefusedAndTraced)
{
    Entity* opponent = sim.Spawn(Unit("opponent"), simtest::kEnemy, 2.0f, 0.0f);
    Step();
    Traces traces;
    sim.world.DoCommand(*MeleeOrder(*attacker, *opponent, simtest::kEnemy));
    Step();
    EXPECT_EQ(Running(), nullptr);
    EXPECT_TRUE(traces.Contains("Entity " + std::to_string(attacker->GetID()) +
                                " refuses a melee order of player " +
                                std::to_string(simtest::kEnemy)));
    Melee(*opponent);
    EXPECT_NE(Running(), nullptr) << "the owner's order is taken";
}

// An unconscious victim is not killed at the start of the kill: it plays the kill alive, as an
// invincible one does; a plain one dies at the start.
TEST_F(MeleeRowsTest, AnUnconsciousVictimPlaysTheKillWithoutDying)
{
    struct Case
    {
        const char* what;
        bool unconscious;
        bool invincible;
        bool dies;
    };
    const Case cases[] = {{"plain", false, false, true},
                          {"unconscious", true, false, false},
                          {"team-weapon invincible", false, true, false}};
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string name = "prey_" + std::to_string(n++);
        Entity* prey =
            sim.Spawn(c.invincible ? Tough(name) : Unit(name), simtest::kEnemy, 2.0f, 0.0f);
        const uint32_t preyID = prey->GetID();
        auto& health = *dynamic_cast<HealthExt*>(prey->GetController()->QI(0));
        if (c.unconscious)
        {
            health.SetUnconsciousEnabled(true);
            health.ApplyDamage(500.0f, 0, nullptr, nullptr);
            ASSERT_TRUE(health.IsUnconscious()) << c.what;
        }
        Step();
        Melee(*prey);
        ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *prey, kill)) << c.what;
        Step();
        ASSERT_EQ(Internal(), StateMelee::STATE_SYNCKILL) << c.what;
        const Entity* still = sim.world.GetEntityFromID(preyID);
        EXPECT_EQ(still == nullptr || !still->HasEntityFlag(Entity::EF_Alive), c.dies) << c.what;
        if (still != nullptr)
        {
            EXPECT_TRUE(health.IsSyncKillRunning()) << c.what;
        }
        Step(kill.totalTime + 2);
        Leave();
        Step();
        if (const Entity* body = sim.world.GetEntityFromID(preyID))
        {
            sim.world.DeleteEntity(body->GetID());
        }
    }
}

// The victim of a kill that attaches it turns to "sync_death" one tick before the attach time.
TEST_F(MeleeRowsTest, TheVictimTurnsToDyingOneTickBeforeTheAttach)
{
    Entity* prey = sim.Spawn(Tough("prey"), simtest::kEnemy, 2.0f, 0.0f);
    Step();
    simtest::RecordingAnimator animator;
    Melee(*prey);
    ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *prey, kill));
    Step();
    ASSERT_EQ(Internal(), StateMelee::STATE_SYNCKILL);
    animator.Take();
    EXPECT_EQ(animator.texts["sync_kill_state"], "sync_reaction") << "at the start";
    std::vector<int32_t> dyingAt;
    while (Internal() == StateMelee::STATE_SYNCKILL)
    {
        animator.textLog.clear();
        Step();
        animator.Take();
        if (std::find(animator.textLog.begin(), animator.textLog.end(),
                      "sync_kill_state=sync_death") != animator.textLog.end())
        {
            dyingAt.push_back(Running() != nullptr ? Elapsed(*Running()) : -1);
        }
    }
    EXPECT_EQ(dyingAt, std::vector<int32_t>{kill.attachTime - 1});
}

// A throwing kill puts its victim on the attacker's throw marker one tick before the release,
// and only then.
TEST_F(MeleeRowsTest, AThrownVictimIsPutOnTheThrowMarkerOneTickBeforeTheRelease)
{
    const PropertyBagGroup* marked = Unit("marked");
    auto markers = std::make_unique<MarkerExtInfo>();
    MarkerRecord hand;
    hand.name = Dictionary::Instance().GetKey("throw_hand");
    hand.position = {0.0f, 0.0f, 1.0f};
    markers->syncKillMarkers.push_back(hand);
    const_cast<PropertyBagGroup&>(*marked).AddBag(MarkerExtInfo::kKey, std::move(markers));
    const PropertyBagGroup* held = Tough("held", {"melee_ext", "moving_ext", "syncdeath_ext"});
    const_cast<PropertyBagGroup&>(*held).AddBag(SyncDeathExtInfo::kKey,
                                                std::make_unique<SyncDeathExtInfo>());
    struct Case
    {
        const char* what;
        bool attachInside;
        bool moved;
    };
    const Case cases[] = {{"attached", true, true}, {"not attached", false, false}};
    std::vector<SyncKillInfo> kinds(std::size(cases), kill);
    float z = -20.0f;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        Entity* killer = sim.Spawn(marked, simtest::kPlayerA, 0.0f, z);
        Entity* prey = sim.Spawn(held, simtest::kEnemy, 2.5f, z);
        killer->SetHeading({1.0f, 0.0f, 0.0f});
        Step();
        sim.world.DoCommand(*MeleeOrder(*killer, *prey));
        SyncKillInfo& kind = kinds[i];
        kind.attachInsideKill = c.attachInside;
        kind.hasThrowData = true;
        kind.throwMarker = dca::GetKey("throw_hand");
        ASSERT_TRUE(StateMelee::DoSyncKill(*killer, *prey, kind)) << c.what;
        Step();
        StateMelee* state = StateMelee::OfRunning(*killer);
        ASSERT_NE(state, nullptr) << c.what;
        ASSERT_EQ(state->GetCurrentState(), StateMelee::STATE_SYNCKILL) << c.what;
        const float startX = prey->GetPosition().x;
        // Up to the release only: the throw moves it on its own.
        int32_t movedAt = -1;
        while (movedAt < 0 && Elapsed(*state) < kind.detachTime - 1)
        {
            Step();
            if (std::fabs(prey->GetPosition().x - startX) > 1e-3f)
            {
                movedAt = Elapsed(*state);
                EXPECT_NEAR(prey->GetPosition().x, killer->GetPosition().x + 1.0f, 1e-3f) << c.what;
            }
        }
        EXPECT_EQ(movedAt, c.moved ? kind.detachTime - 1 : -1) << c.what;
        Step(kind.totalTime);
        z += 10.0f;
    }
}

// A victim that leaves the world ends the kill at the next update, whichever tick it leaves.
TEST_F(MeleeRowsTest, AVictimLeavingTheWorldEndsTheKillAtTheNextUpdate)
{
    for (int32_t step = 0; step < kill.totalTime; ++step)
    {
        Entity* prey =
            sim.Spawn(Tough("prey_" + std::to_string(step)), simtest::kEnemy, 2.0f, 0.0f);
        Step();
        Melee(*prey);
        ASSERT_TRUE(StateMelee::DoSyncKill(*attacker, *prey, kill));
        Step();
        ASSERT_EQ(Internal(), StateMelee::STATE_SYNCKILL) << step;
        Step(step);
        ASSERT_EQ(Internal(), StateMelee::STATE_SYNCKILL) << step;
        sim.world.DespawnEntity(*prey);
        ASSERT_FALSE(prey->HasEntityFlag(Entity::EF_Spawned));
        Step();
        EXPECT_NE(Internal(), StateMelee::STATE_SYNCKILL) << step;
        EXPECT_FALSE(CombatExt::Of(*attacker)->IsSuspended()) << step;
        Leave();
        Step();
        sim.world.DeleteEntity(prey->GetID());
    }
}

// A kill request that cannot be taken up leaves a trace: one replaced before its start, one for
// an attacker out of melee, and one whose victim is gone when the attack takes it up.
TEST_F(MeleeRowsTest, FailedKillRequestsAreTraced)
{
    struct Case
    {
        const char* what;
        const char* trace;
    };
    const Case cases[] = {{"replaced", "DoSyncKill: Failed synckill request @ "},
                          {"out of melee", "DoSyncKill: Failed synckill request @ 0 ;"},
                          {"victim gone", "AttackState: Failed synckill request @ "}};
    int n = 0;
    for (const Case& c : cases)
    {
        Entity* prey = sim.Spawn(Tough("prey_" + std::to_string(n++)), simtest::kEnemy, 2.0f, 0.0f);
        Step();
        const std::string what = c.what;
        if (what != "out of melee")
        {
            Melee(*prey);
            ASSERT_NE(Running(), nullptr) << c.what;
        }
        Traces traces;
        const bool taken = StateMelee::DoSyncKill(*attacker, *prey, kill);
        EXPECT_EQ(taken, what != "out of melee") << c.what;
        if (what == "replaced")
        {
            EXPECT_FALSE(traces.Contains(c.trace)) << "the first request is no failure";
            StateMelee::DoSyncKill(*attacker, *prey, kill);
        }
        if (what == "victim gone")
        {
            sim.world.DeleteEntity(prey->GetID());
            prey = nullptr;
            Step();
            EXPECT_NE(Internal(), StateMelee::STATE_SYNCKILL) << c.what;
        }
        EXPECT_TRUE(traces.Contains(c.trace)) << c.what;
        Step(kill.totalTime + 2);
        Leave();
        Step();
        if (prey != nullptr)
        {
            sim.world.DeleteEntity(prey->GetID());
        }
    }
}

// Every squad of one owner hidden from every player.
class HiddenOwner final : public PlayerVisibility
{
public:
    explicit HiddenOwner(uint32_t owner) : m_owner(owner) { SetInstance(this); }
    ~HiddenOwner() override { SetInstance(nullptr); }
    bool IsEntityVisibleToPlayer(const Player*, const Entity& entity, bool, bool) const override
    {
        return entity.GetOwnerID() != m_owner;
    }

private:
    uint32_t m_owner;
};

// Two squads of four melee fighters, one of them ordered at the other.
struct SquadMeleeRowsTest : ::testing::Test
{
    SquadMeleeRowsTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        sim.world.UnLockRandom();
        const PropertyBagGroup* blade = weapons.Make("weapons\\blade", 12.0f, 8, 1.5f,
                                                     [](WeaponBag& bag) { bag.isMelee = true; });
        fighter = simtest::MakeCombatUnit(sim.blueprints, "fighter", 60.0f,
                                          {{TestWeaponBlueprints::Entry(blade)}}, nullptr,
                                          {"moving_ext", "melee_ext"});
        sim.blueprints.SetValue(fighter, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(fighter, "moving_ext", "rotation_rate", 3.0f);
        auto info = std::make_unique<MeleeExtInfo>();
        info->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
        info->chargeRange = 8.0f;
        info->chargeMinimumRange = 2.0f;
        const_cast<PropertyBagGroup&>(*fighter).AddBag(MeleeExtInfo::kKey, std::move(info));
        squadBlueprint = sim.SquadBlueprint("squad", {"squad_combat_behaviour_ext"});
        attackers = MakeSquad(simtest::kPlayerA, 0.0f, 0.0f);
        defenders = MakeSquad(simtest::kEnemy, 0.0f, 20.0f);
        sim.world.Simulate();
    }
    Squad* MakeSquad(uint32_t owner, float x, float z)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, fighter, owner, 4, x, z, 2.0f);
        for (uint32_t id : squad->GetMemberIDs())
        {
            sim.world.GetEntityFromID(id)->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
    void Melee()
    {
        std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
            SCMD_Melee, false, sim.world.GetPlayerFromID(simtest::kPlayerA), *attackers);
        Target target;
        target.SetSquad(*defenders);
        ASSERT_TRUE(SetCommandSingleTargetData(*command, target));
        sim.world.DoCommand(*command);
    }
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }
    int32_t StateOf(const Squad& squad) const
    {
        const BaseState* state = squad.GetController()->GetStateProcessor().GetCurrentState();
        return state != nullptr ? state->GetStateID() : -1;
    }
    bool AnyEngagement(const Squad& squad) const
    {
        for (uint32_t id : squad.GetMemberIDs())
        {
            const Entity* member = sim.world.GetEntityFromID(id);
            const MeleeExt* melee = member != nullptr ? MeleeExt::Of(*member) : nullptr;
            if (melee != nullptr && melee->GetTarget() != nullptr)
            {
                return true;
            }
        }
        return false;
    }

    TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    const PropertyBagGroup* fighter = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
    Squad* attackers = nullptr;
    Squad* defenders = nullptr;
};

// A target squad that goes out of its sight ends the fight, and no member keeps an opponent.
TEST_F(SquadMeleeRowsTest, AHiddenTargetEndsTheFightWithEveryEngagementCleared)
{
    Melee();
    Step(3);
    ASSERT_EQ(StateOf(*attackers), SSID_Melee);
    ASSERT_TRUE(AnyEngagement(*attackers));
    {
        HiddenOwner hidden(simtest::kEnemy);
        Step(1);
        EXPECT_NE(StateOf(*attackers), SSID_Melee);
        EXPECT_FALSE(AnyEngagement(*attackers));
    }
}

// A campaign's target squad that turns to run ends the fight on the tick its retreat has run one
// tick, and no member keeps an opponent; in a skirmish the fight goes on.
TEST_F(SquadMeleeRowsTest, ACampaignTargetStartingItsRetreatEndsTheFight)
{
    struct Case
    {
        uint32_t gameType;
        bool ends;
    };
    const Case cases[] = {{0x1u, false}, {0x2u, true}, {0x8u, true}};
    // Away from the fixture's squads and from each other.
    const float xs[] = {-100.0f, 50.0f, 100.0f};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        const float x = xs[i];
        SCOPED_TRACE(c.gameType);
        sim.rules.gameType = c.gameType;
        attackers = MakeSquad(simtest::kPlayerA, x, 0.0f);
        defenders = MakeSquad(simtest::kEnemy, x, 6.0f);
        Step(1);
        Melee();
        Step(3);
        ASSERT_EQ(StateOf(*attackers), SSID_Melee);
        ASSERT_TRUE(AnyEngagement(*attackers));
        GetSquadCombatBehaviourExt(defenders)->SetCanRetreat(true);
        std::unique_ptr<WorldCommand> retreat = WorldDoCommandSquad(
            SCMD_Retreat, false, sim.world.GetPlayerFromID(simtest::kEnemy), *defenders);
        Target away;
        away.SetPosition({x, 0.0f, 100.0f});
        ASSERT_TRUE(SetCommandSingleTargetData(*retreat, away));
        sim.world.DoCommand(*retreat);
        const auto* running = dynamic_cast<const SquadStateRetreat*>(
            defenders->GetController()->GetStateProcessor().GetCurrentState());
        ASSERT_NE(running, nullptr);
        int32_t ticksSeen = -1;
        for (int tick = 0; tick < 4 && StateOf(*attackers) == SSID_Melee; ++tick)
        {
            // The attackers' squad comes first in the step: it reads the ticks of the last one.
            ticksSeen = running->GetRetreatTicks();
            Step(1);
        }
        EXPECT_EQ(StateOf(*attackers) != SSID_Melee, c.ends);
        if (c.ends)
        {
            EXPECT_EQ(ticksSeen, 1);
            EXPECT_FALSE(AnyEngagement(*attackers));
        }
    }
}

// With the leash on (a saved fight brings it back), a target at or beyond the squad's melee
// leash distance ends the fight and clears every engagement; within it, or without the leash,
// the fight goes on.
TEST_F(SquadMeleeRowsTest, ATargetPastTheLeashEndsTheFightWithEveryEngagementCleared)
{
    struct Case
    {
        bool leash;
        float distanceScale;
        bool ends;
    };
    const Case cases[] = {{false, 0.5f, false}, {true, 3.0f, false}, {true, 0.5f, true}};
    const float xs[] = {-100.0f, 50.0f, 100.0f};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        const float x = xs[i];
        SCOPED_TRACE(testing::Message() << c.leash << " " << c.distanceScale);
        attackers = MakeSquad(simtest::kPlayerA, x, 0.0f);
        defenders = MakeSquad(simtest::kEnemy, x, 6.0f);
        Step(1);
        Melee();
        Step(3);
        auto* melee =
            dynamic_cast<SquadStateMelee*>(attackers->GetController()->QIState(SSID_Melee));
        ASSERT_EQ(StateOf(*attackers), SSID_Melee);
        ASSERT_TRUE(AnyEngagement(*attackers));
        std::vector<uint8_t> record = melee->SaveMembers();
        // The record opens with the target, "isForcedTarget" and "hasLeash".
        const size_t leashAt = savedmembers::WriteRecord([&](WorldCommandWriteStream& stream)
                                                         { stream.Transfer(melee->GetTarget()); })
                                   .size() +
                               1;
        ASSERT_LT(leashAt, record.size());
        record[leashAt] = c.leash ? 1 : 0;
        ASSERT_TRUE(melee->RestoreMembers(record));
        ASSERT_EQ(melee->HasLeash(), c.leash);
        const float distance =
            std::sqrt(DistanceSqr2D(GetSquadPosition(*attackers), GetSquadPosition(*defenders)));
        GetSquadCombatBehaviourExt(attackers)->SetMeleeLeashDistance(distance * c.distanceScale);
        Step(1);
        EXPECT_EQ(StateOf(*attackers) != SSID_Melee, c.ends);
        EXPECT_EQ(AnyEngagement(*attackers), !c.ends);
    }
}

// A target of a kind the fight cannot have (a position) is traced at the start, fought with no
// opponents, and ends the state at its first transition check.
TEST_F(SquadMeleeRowsTest, AnInvalidTargetKindEndsTheStateAtItsFirstCheck)
{
    auto* melee = dynamic_cast<SquadStateMelee*>(attackers->GetController()->QIState(SSID_Melee));
    ASSERT_NE(melee, nullptr);
    Target position;
    position.SetPosition({0.0f, 0.0f, 20.0f});
    Traces traces;
    // As the squad combat state starts it: set up, then entered without a command.
    melee->SetupNested(position, true);
    attackers->GetController()->GetStateProcessor().ChangeStateNow(melee, nullptr);
    EXPECT_TRUE(traces.Contains("Invalid melee target: " +
                                std::to_string(static_cast<int>(Target::TK_Position))));
    ASSERT_EQ(StateOf(*attackers), SSID_Melee);
    EXPECT_EQ(melee->GetCurrentState(), SquadStateMelee::STATE_MELEE);
    EXPECT_FALSE(AnyEngagement(*attackers));
    Step(1);
    EXPECT_NE(StateOf(*attackers), SSID_Melee);
    EXPECT_FALSE(AnyEngagement(*attackers));
}

// Members packed together sidestep: each step is three units out from where the member stood,
// within 90 degrees either side of the way from a crowding mate to it.
TEST_F(SquadMeleeRowsTest, CrowdedMembersSidestepThreeUnitsWithinNinetyDegrees)
{
    Squad* packed =
        sim.SpawnSquad(squadBlueprint, fighter, simtest::kPlayerA, 4, 40.0f, 0.0f, 0.2f);
    Squad* enemy = MakeSquad(simtest::kEnemy, 40.0f, 5.0f);
    for (uint32_t id : packed->GetMemberIDs())
    {
        sim.world.GetEntityFromID(id)->GetController()->RefreshStateProcessingRequired();
    }
    packed->GetController()->RefreshStateProcessingRequired();
    Step(1);
    // The blows strike back, so every squad of the world may sidestep: each one is checked
    // against the mates of its own squad.
    const std::vector<const Squad*> squads = {attackers, defenders, packed, enemy};
    attackers = packed;
    defenders = enemy;
    Melee();
    std::map<uint32_t, Math::Vector3f> lastTarget;
    uint32_t checked = 0;
    for (int tick = 0; tick < 80; ++tick)
    {
        std::map<uint32_t, Math::Vector3f> before;
        std::map<uint32_t, uint32_t> squadOf;
        for (const Squad* squad : squads)
        {
            for (uint32_t id : squad->GetMemberIDs())
            {
                before[id] = sim.world.GetEntityFromID(id)->GetPosition();
                squadOf[id] = squad->GetID();
            }
        }
        const uint32_t sidesteps = MeleeMoveToState::GetSidestepCount();
        Step(1);
        uint32_t found = 0;
        for (const auto& [id, stood] : before)
        {
            const Entity* member = sim.world.GetEntityFromID(id);
            const auto* move =
                member != nullptr
                    ? ExtensionCast<const StateMove*>(member->GetController()->QIState(ESID_Move))
                    : nullptr;
            if (move == nullptr || !move->IsActive() ||
                move->GetTarget().GetKind() != Target::TK_Position)
            {
                continue;
            }
            const Math::Vector3f to = move->GetTarget().GetPosition();
            auto seen = lastTarget.find(id);
            if (seen != lastTarget.end() && seen->second.x == to.x && seen->second.z == to.z)
            {
                continue;
            }
            lastTarget[id] = to;
            // The other moves to a point (a step back onto the contact distance) are shorter.
            const Math::Vector3f& from = stood;
            const float dx = to.x - from.x;
            const float dz = to.z - from.z;
            if (std::fabs(std::sqrt(dx * dx + dz * dz) - MeleeMoveToState::kSidestepDistance) >
                1e-3f)
            {
                continue;
            }
            // A mate crowds within two small bases and the allowance.
            constexpr float kCrowdingReach = 2.0f * MeleeExtInfo::kSmallBaseSize + 0.2f;
            bool withinNinety = false;
            for (const auto& [mateID, mate] : before)
            {
                const float mx = from.x - mate.x;
                const float mz = from.z - mate.z;
                withinNinety =
                    withinNinety || (mateID != id && squadOf[mateID] == squadOf[id] &&
                                     mx * mx + mz * mz < kCrowdingReach * kCrowdingReach &&
                                     dx * mx + dz * mz >= -1e-4f);
            }
            EXPECT_TRUE(withinNinety) << id;
            ++found;
        }
        EXPECT_EQ(found, MeleeMoveToState::GetSidestepCount() - sidesteps)
            << "every sidestep three units out, at tick " << tick;
        checked += found;
    }
    EXPECT_GT(checked, 0u) << "no sidestep seen";
}

// A squad whose blueprint names a melee plan fights through the plan, except while it sits in
// a hold.
TEST(SquadMeleePlan, ThePlanIsLeftOutWhileTheSquadIsInAHold)
{
    using simtest::PlanDatabase;
    PlanDatabase database({{"melee_stop", PlanDatabase::Phase(PlanDatabase::Step("stop"))}});
    ASSERT_TRUE(database.loaded);
    TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    const PropertyBagGroup* blade =
        weapons.Make("weapons\\blade", 12.0f, 8, 1.5f, [](WeaponBag& bag) { bag.isMelee = true; });
    const PropertyBagGroup* fighter = simtest::MakeCombatUnit(
        sim.blueprints, "fighter", 60.0f, {{TestWeaponBlueprints::Entry(blade)}}, nullptr,
        {"moving_ext", "melee_ext"});
    sim.blueprints.SetValue(fighter, "moving_ext", "speed_max", 4.0f);
    auto info = std::make_unique<MeleeExtInfo>();
    info->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
    const_cast<PropertyBagGroup&>(*fighter).AddBag(MeleeExtInfo::kKey, std::move(info));
    const PropertyBagGroup* squadBlueprint =
        sim.blueprints.Make("squad",
                            {"squad_holdable_ext", "squad_loadout_ext", "squad_ui_ext",
                             "squad_formation_ext", "squad_combat_behaviour_ext"},
                            1);
    const_cast<PropertyBagGroup&>(*squadBlueprint)
        .AddBag(SquadHoldableExtInfo::kKey, std::make_unique<SquadHoldableExtInfo>());
    auto behaviour = std::make_unique<SquadCombatBehaviourExtInfo>();
    behaviour->meleePlan = PlanDatabase::Group("melee_stop");
    ASSERT_NE(behaviour->meleePlan, nullptr);
    const_cast<PropertyBagGroup&>(*squadBlueprint)
        .AddBag(SquadCombatBehaviourExtInfo::kKey, std::move(behaviour));
    Squad* squad = sim.SpawnSquad(squadBlueprint, fighter, simtest::kPlayerA, 2, 0.0f, 0.0f, 2.0f);
    Squad* enemy = sim.SpawnSquad(squadBlueprint, fighter, simtest::kEnemy, 2, 0.0f, 3.0f, 2.0f);
    sim.world.Simulate();
    ASSERT_NE(GetSquadCombatBehaviourExtInfo(squad), nullptr);
    SquadHoldableExt* holdable = GetSquadHoldableExtMutable(squad);
    ASSERT_NE(holdable, nullptr);
    auto* melee = dynamic_cast<SquadStateMelee*>(squad->GetController()->QIState(SSID_Melee));
    ASSERT_NE(melee, nullptr);
    Target target;
    target.SetSquad(*enemy);
    struct Case
    {
        int32_t holdState;
        int32_t chosen;
    };
    // Loading and unloading do not count as sitting in the hold.
    const Case cases[] = {{SquadHoldableExt::HS_None, SquadStateMelee::STATE_PLANMELEE},
                          {SquadHoldableExt::HS_Held, SquadStateMelee::STATE_MELEE},
                          {SquadHoldableExt::HS_Loading, SquadStateMelee::STATE_PLANMELEE},
                          {SquadHoldableExt::HS_Unloading, SquadStateMelee::STATE_PLANMELEE}};
    const uint32_t hold = enemy->GetMemberIDs()[1];
    for (const Case& c : cases)
    {
        if (c.holdState == SquadHoldableExt::HS_None)
        {
            holdable->SetHold(nullptr, SquadHoldableExt::HS_None);
        }
        else
        {
            holdable->SetHold(hold, c.holdState);
        }
        EXPECT_EQ(melee->StartMelee(target, false), c.chosen) << c.holdState;
    }
    holdable->SetHold(nullptr, SquadHoldableExt::HS_None);
}

// While the squad's melee plan runs, the melee drawing adds the plan's own: here the
// countdown of its delay step at the squad's position.
TEST(SquadMeleePlan, TheRunningPlanIsDrawnWithTheMembers)
{
    using simtest::PlanDatabase;
    PlanDatabase database(
        {{"melee_delay", PlanDatabase::Phase(PlanDatabase::Step("delay",
                                                                "per_entity_delay = false, "
                                                                "time_to_delay_min = 5, "
                                                                "time_to_delay_max = 5"))}});
    ASSERT_TRUE(database.loaded);
    TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    const PropertyBagGroup* blade =
        weapons.Make("weapons\\blade", 12.0f, 8, 1.5f, [](WeaponBag& bag) { bag.isMelee = true; });
    const PropertyBagGroup* fighter = simtest::MakeCombatUnit(
        sim.blueprints, "fighter", 60.0f, {{TestWeaponBlueprints::Entry(blade)}}, nullptr,
        {"moving_ext", "melee_ext"});
    sim.blueprints.SetValue(fighter, "moving_ext", "speed_max", 4.0f);
    auto info = std::make_unique<MeleeExtInfo>();
    info->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
    const_cast<PropertyBagGroup&>(*fighter).AddBag(MeleeExtInfo::kKey, std::move(info));
    const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
        "squad",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_combat_behaviour_ext"},
        1);
    auto behaviour = std::make_unique<SquadCombatBehaviourExtInfo>();
    behaviour->meleePlan = PlanDatabase::Group("melee_delay");
    ASSERT_NE(behaviour->meleePlan, nullptr);
    const_cast<PropertyBagGroup&>(*squadBlueprint)
        .AddBag(SquadCombatBehaviourExtInfo::kKey, std::move(behaviour));
    Squad* squad = sim.SpawnSquad(squadBlueprint, fighter, simtest::kPlayerA, 2, 0.0f, 0.0f, 2.0f);
    Squad* enemy = sim.SpawnSquad(squadBlueprint, fighter, simtest::kEnemy, 2, 0.0f, 3.0f, 2.0f);
    sim.world.Simulate();
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
        SCMD_Melee, false, sim.world.GetPlayerFromID(simtest::kPlayerA), *squad);
    Target target;
    target.SetSquad(*enemy);
    ASSERT_TRUE(SetCommandSingleTargetData(*command, target));
    sim.world.DoCommand(*command);
    sim.world.Simulate();
    const auto* melee =
        dynamic_cast<const SquadStateMelee*>(squad->GetController()->QIState(SSID_Melee));
    ASSERT_NE(melee, nullptr);
    ASSERT_TRUE(melee->IsActive());
    ASSERT_EQ(melee->GetCurrentState(), SquadStateMelee::STATE_PLANMELEE);

    constexpr const char* kChannel = "TerrainLine";
    DebugRender::Clear(kChannel);
    melee->DebugRender();
    const std::vector<DebugRender::StoredText3D> texts = DebugRender::GetWorldTexts(kChannel);
    ASSERT_EQ(texts.size(), 1u) << "the plan's countdown";
    EXPECT_EQ(texts[0].text.rfind("Squad Delay:", 0), 0u) << texts[0].text;
    const Math::Vector3f centre = GetSquadPosition(*squad);
    EXPECT_FLOAT_EQ(texts[0].position.x, centre.x);
    EXPECT_FLOAT_EQ(texts[0].position.z, centre.z);
    EXPECT_FALSE(DebugRender::GetLines(kChannel).empty()) << "the members are drawn too";
    DebugRender::Clear(kChannel);
}

// A melee order naming an entity the world no longer has is refused with a trace: the squad
// does not take it up.
TEST_F(SquadMeleeRowsTest, AnOrderOnAnUnknownEntityIsRefusedAndTraced)
{
    Entity* gone = sim.world.GetEntityFromID(defenders->GetMemberIDs()[0]);
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
        SCMD_Melee, false, sim.world.GetPlayerFromID(simtest::kPlayerA), *attackers);
    Target target;
    target.SetEntity(*gone);
    ASSERT_TRUE(SetCommandSingleTargetData(*command, target));
    const uint32_t goneID = gone->GetID();
    sim.world.DeleteEntity(goneID);
    Traces traces;
    sim.world.DoCommand(*command);
    Step(1);
    EXPECT_NE(StateOf(*attackers), SSID_Melee);
    EXPECT_FALSE(AnyEngagement(*attackers));
    EXPECT_TRUE(traces.Contains("cannot melee the target of order " + std::to_string(SCMD_Melee)))
        << "traced";
    EXPECT_TRUE(traces.Contains("object " + std::to_string(goneID) + ")"));
}
// A path block map that holds a building on the listed cells.
class BuildingCells : public PathBlockMap
{
public:
    BuildingCells() { SetInstance(this); }
    ~BuildingCells() override { SetInstance(nullptr); }
    uint8_t GetImpassBits(const PathCell& /*cell*/) const override { return 0; }
    Holder GetHolder(const PathCell& cell, const Entity& /*mover*/) const override
    {
        return std::find(cells.begin(), cells.end(), std::make_pair(cell.x, cell.y)) != cells.end()
                   ? H_Building
                   : H_None;
    }
    std::vector<std::pair<int32_t, int32_t>> cells;
};

// The melee sub-states walk a member to its opponent only when its move state does not already
// carry that plain walk: a walk with an approach distance or a speed factor is replaced by a
// plain one, a plain one that runs is left alone, and a far member whose walk to the opponent
// found no path is not sent again (the move-to sub-state makes it wait instead).
TEST_F(SquadMeleeRowsTest, MembersAreWalkedToTheirOpponentOnlyWhenTheyNeedANewMove)
{
    Entity& member = *sim.world.GetEntityFromID(attackers->GetMemberIDs()[0]);
    const Math::Vector3f at = member.GetPosition();
    const auto walk = [&](const Entity& to, float approach, float speed)
    {
        MoveTarget record;
        record.target.SetEntity(to);
        record.approachDistance = approach;
        record.speedMultiplier = speed;
        std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_Move, {member.GetID()});
        ASSERT_TRUE(command.has_value() && PackMoveTarget(*command, record));
        sim.world.DoCommand(*command);
    };
    const auto& move = *ExtensionCast<const StateMove*>(member.GetController()->QIState(ESID_Move));
    struct Case
    {
        const char* name;
        float approach;
        float speed;
        bool needsMove;
    };
    const Case cases[] = {{"plain", 0.0f, 1.0f, false},
                          {"approach distance", 2.0f, 1.0f, true},
                          {"speed factor", 0.0f, 0.5f, true}};

    // Far: the get-close sub-state.
    Entity& far = *sim.Spawn(fighter, simtest::kEnemy, at.x, at.z + 40.0f);
    MeleeExt::Of(member)->SetTarget(&far, false);
    MeleeGetCloseState getClose;
    ASSERT_TRUE(getClose.HasWorkFor(member));
    EXPECT_TRUE(MemberNeedsNewMove(member, far)) << "no walk yet";
    for (const Case& c : cases)
    {
        walk(far, c.approach, c.speed);
        ASSERT_TRUE(move.IsActive()) << c.name;
        EXPECT_TRUE(getClose.HasWorkFor(member)) << c.name << ": a walk under way stays here";
        EXPECT_EQ(MemberNeedsNewMove(member, far), c.needsMove) << c.name;
        getClose.Update({&member});
        EXPECT_EQ(move.GetOrder().approachDistance, 0.0f) << c.name;
        EXPECT_EQ(move.GetOrder().speedMultiplier, 1.0f) << c.name;
    }
    // Another target, or a walk that has ended without failing, wants a new walk.
    walk(*sim.world.GetEntityFromID(defenders->GetMemberIDs()[0]), 0.0f, 1.0f);
    EXPECT_TRUE(MemberNeedsNewMove(member, far)) << "walking elsewhere";
    OrderEntityGroupStop({member.GetID()});
    Step(1);
    ASSERT_FALSE(move.IsActive());
    walk(far, 0.0f, 1.0f);
    OrderEntityGroupStop({member.GetID()});
    Step(1);
    ASSERT_FALSE(move.IsActive());
    EXPECT_TRUE(MemberNeedsNewMove(member, far)) << "a stopped walk";

    // No path to it: neither taken by the get-close sub-state nor walked again.
    BuildingCells blocked;
    const Math::Vector3f there = far.GetPosition();
    for (int32_t dx = -1; dx <= 1; ++dx)
    {
        for (int32_t dz = -1; dz <= 1; ++dz)
        {
            blocked.cells.emplace_back(static_cast<int32_t>(std::floor(there.x + 128.0f)) + dx,
                                       static_cast<int32_t>(std::floor(there.z + 128.0f)) + dz);
        }
    }
    walk(far, 0.0f, 1.0f);
    Step(5);
    ASSERT_FALSE(move.IsActive());
    ASSERT_EQ(move.GetMoveExitState(), StateMove::MES_CantPathToTargetBuilding);
    EXPECT_TRUE(HasFailedToReach(member, far));
    EXPECT_FALSE(getClose.HasWorkFor(member));
    EXPECT_FALSE(MemberNeedsNewMove(member, far));
    blocked.cells.clear();

    // Near: the move-to sub-state replaces a walk that is not plain.
    Entity& near = *sim.Spawn(fighter, simtest::kEnemy, at.x, at.z + 6.0f);
    MeleeExt::Of(member)->SetTarget(&near, false);
    MeleeMoveToState moveTo;
    for (const Case& c : cases)
    {
        walk(near, c.approach, c.speed);
        ASSERT_TRUE(move.IsActive()) << c.name;
        ASSERT_TRUE(moveTo.HasWorkFor(member)) << c.name;
        moveTo.Update({&member});
        EXPECT_EQ(move.GetOrder().approachDistance, c.needsMove ? 0.0f : c.approach) << c.name;
        EXPECT_EQ(move.GetOrder().speedMultiplier, c.needsMove ? 1.0f : c.speed) << c.name;
    }
}

}  // namespace
