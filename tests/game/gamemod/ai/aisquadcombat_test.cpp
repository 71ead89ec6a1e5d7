// A computer player's squad in a fight: its combat status (retreat, fall back, fight,
// reinforce), where it falls back to, and the sub-machines its tasks drive it with: the move
// that waits for its route and walks it, the combat machine and the retreat-travel decision.
// Most cases run on a squad of the sample skirmish, with the threat on its cell written into
// the host's threat map.

#include "game/gamemod/ai/aisquadcombatstatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "aisampleworld.h"
#include "aitestsupport.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aipathplanner.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisectorpath.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aisquadtask.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/states/squadleashqueries.h"
#include "support/aiskirmish.h"

namespace
{
// A task that only holds its squad, so that its sub-machines can be driven.
class HoldingTask final : public AISquadTask
{
public:
    // The constructor takes the squad over at once, so the sub-machines a test fetches from the
    // task have a squad to act on from their first call.
    HoldingTask(AIPlayer* host, AISquad* squad) : AISquadTask(host, 1.0f, 0)
    {
        AcquireSquad(squad);
    }
    int32_t GetInitialState() const override { return 0; }
    int32_t GetTaskType() const override { return TASK_Capture; }
    const char* GetTypeName() const override { return "HoldingTask"; }
    // Nothing here starts the task by itself; a test calls Start, Step or IssueMove on the
    // sub-machine it wants to look at.
    int32_t TryStart(const ResourceAmount&) override { return SC_NotNow; }
    bool IsStillValid() override { return true; }
};

// The sample skirmish a few frames in: the first host, its squad with a combat behaviour and
// the second player's start.
struct SquadWorld
{
    // When the world or a second host is absent, the constructor returns with the pointers still
    // null and enemyStart unset. Ready then answers false and the test stops at its ASSERT, before
    // anything is dereferenced.
    SquadWorld() : skirmish(aitest::SampleData(), {})
    {
        if (skirmish.GetWorld() == nullptr || skirmish.GetHosts().size() < 2)
        {
            return;
        }
        for (int frame = 0; frame < 8; ++frame)
        {
            skirmish.Step();
        }
        host = skirmish.GetHosts()[0].get();
        enemy = skirmish.GetHosts()[1].get();
        // A squad with a combat behaviour (the one that may retreat and be pinned).
        for (AISquad* candidate : host->GetSquadRegistry()->GetSquads().GetObjects())
        {
            // The first match is kept: once squad is set, the null test turns down later
            // candidates.
            if (squad == nullptr && GetSquadCombatBehaviourExt(candidate->GetSquad()) != nullptr)
            {
                squad = candidate;
            }
        }
        // If the cast fails, enemyStart stays unset, which Ready reports as not ready.
        const auto* enemyPlayer = dynamic_cast<const ModPlayer*>(enemy->GetPlayer());
        if (enemyPlayer != nullptr)
        {
            enemyStart.SetPosition(enemyPlayer->GetStartingPosition());
        }
    }
    // To be asserted before any other member is used, because Sim dereferences squad and the
    // methods below go through Sim or host.
    bool Ready() const
    {
        return squad != nullptr && squad->GetSquad() != nullptr && squad->GetStats() != nullptr &&
               enemyStart.IsSet();
    }
    const Squad& Sim() const { return *squad->GetSquad(); }
    Math::Vector3f Position() const { return GetSquadPosition(Sim()); }

    // Strong enemy fire over the squad's cell of the host's read grid.
    void PutEnemyFireOnSquad()
    {
        // The source goes into the write grid, while the status code reads the read grid. So the
        // write grid is emptied, filled with this one source and swapped in. Without the swap the
        // queries would still see the old threat, and without the reset older sources could add to
        // the figures.
        AIThreatMap::Source source;
        source.position = Position();
        source.reach = 40.0f;
        source.discRadius = 40.0f;
        source.side = AIThreatMap::SIDE_Enemy;
        source.rating.durability.fill(1000.0f);
        source.rating.rangedDamage.fill(50.0f);
        source.rating.members = 1;
        AIThreatMap& map = *host->GetThreatMap();
        map.ResetWriteGrid();
        map.AddSource(source);
        map.SwapGrids();
    }
    // Each member at that fraction of its hit points.
    void SetHealth(float fraction)
    {
        // Scaling by each member's own maximum gives the squad as a whole the same fraction, even
        // if its members differ in hit points. Members without a health extension are passed over.
        for (const uint32_t id : Sim().GetMemberIDs())
        {
            if (HealthExt* health = QueryEntityExt0(skirmish.GetWorld()->GetEntityFromID(id)))
            {
                health->SetHealth(health->GetMaxHealth() * fraction);
            }
        }
    }
    // Recently attacked, under fire, at the health fraction, rolling 1 for falling back.
    void PutUnderFire(float health)
    {
        // The extension needs no null test here, as the constructor picks a squad that has one.
        // The tests call this after their last world step and then read the status directly, so
        // the stamp, the threat and the health are still the ones written here.
        GetSquadCombatBehaviourExt(&Sim())->StampBeAttacked();
        PutEnemyFireOnSquad();
        SetHealth(health);
        squad->SetAggression(1.0f);
    }
    SquadCombatBehaviourExtInfo& Behaviour() const
    {
        // The info belongs to the blueprint and not to this one squad, hence the const_cast.
        // Whoever changes it has to put the old value back, or the change outlasts the case and
        // reaches other squads of that blueprint.
        return const_cast<SquadCombatBehaviourExtInfo&>(
            *QuerySquadCombatBehaviourExtInfo(*Sim().GetBlueprint()));
    }

    // Declared first, so it is destroyed last. The host, enemy and squad pointers below are
    // borrowed from it and are valid only while it lives.
    testsupport::AISkirmish skirmish;
    AIPlayer* host = nullptr;
    AIPlayer* enemy = nullptr;
    AISquad* squad = nullptr;
    Target enemyStart;
};

// Calls the bare rule with plain numbers, without a world. Both limits are inclusive: 10 of 20 is
// 0.5 and counts as weakened at 0.5, and health 0.3 does at 0.3. Either test alone is enough, as
// the rows with full health or full strength show.
TEST(AISquadCombatStatus, TheWeakenedRuleOnCapacityAndHealth)
{
    struct Case
    {
        const char* what;
        int32_t members;
        int32_t limit;
        float health;
        bool melee;
        bool weakened;
    };
    // Thresholds: capacity 0.5, health 0.3.
    const Case cases[] = {
        {"members at the capacity threshold", 10, 20, 1.0f, false, true},
        {"members above it", 11, 20, 1.0f, false, false},
        {"melee raises capacity 0.5 to 0.55", 11, 20, 1.0f, true, true},
        {"health above its threshold", 20, 20, 0.36f, false, false},
        {"melee raises health 0.3 to 0.37", 20, 20, 0.36f, true, true},
        {"a limit of 2 adds 0.1 to capacity", 3, 4, 1.0f, false, false},
        {"... so 1 of 2 is weakened at 0.5 + 0.1", 1, 2, 1.0f, false, true},
        {"a limit of 0 never passes the capacity test", 3, 0, 1.0f, false, false},
        {"... while its health still counts", 3, 0, 0.3f, false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsWeakenedBy(c.members, c.limit, c.health, 0.5f, 0.3f, c.melee), c.weakened)
            << c.what;
    }
    // In the table, 1 of 2 would pass a threshold of 0.5 even without the extra 0.1. Here 0.5 lies
    // above 0.4, so the squad is weakened only because the limit of 2 lifts the threshold to 0.5.
    EXPECT_TRUE(IsWeakenedBy(1, 2, 1.0f, 0.4f, 0.3f, false)) << "1 of 2 at 0.4 + 0.1";
}

TEST(AISquadCombatStatus, ASquadInTheRetreatStateIsRetreating)
{
    SquadWorld w;
    ASSERT_TRUE(w.Ready());
    // The baseline: the status is something else before the command, so the Retreat at the end
    // comes from the command.
    EXPECT_NE(GetSquadCombatStatus(w.squad, *w.host, false), SQUADCOMBAT_Retreat);
    EXPECT_EQ(GetSquadCombatStatus(nullptr, *w.host, false), SQUADCOMBAT_None);
    const auto retreat = WorldDoCommandSquad(SCMD_Retreat, false, w.host->GetPlayer(), w.Sim());
    ASSERT_NE(retreat, nullptr);
    // The command takes effect within this call; the state is checked next without stepping the
    // world.
    w.skirmish.GetWorld()->DoCommand(*retreat);
    ASSERT_TRUE(IsSquadInState(&w.Sim(), 10));
    // The retreat decision itself says no for this healthy squad. The status below must therefore
    // come from the state the squad is already in, which keeps a running retreat from being
    // reported as a fight.
    EXPECT_EQ(ShouldSquadRetreat(w.squad, *w.host), RETREAT_NONE) << "no other test holds";
    EXPECT_EQ(GetSquadCombatStatus(w.squad, *w.host, false), SQUADCOMBAT_Retreat);
}

// Health 0.25 is under the retreat limit of 0.33 but over 0.2, so a squad that may not retreat
// fights on. At 0.1 that squad falls back, while one that may retreat does so, and its fall-back
// test answers false although it is below 0.2 as well.
TEST(AISquadCombatStatus, RetreatNeedsTheRetreatFlagAndFallingBackThenGoesByHealth)
{
    struct Case
    {
        const char* what;
        bool canRetreat;
        float health;
        int32_t retreat;
        bool fallBack;
        int32_t status;
    };
    // Retreat health 0.33; fall back always below 0.2; the fallback roll (aggression 1) never
    // passes the fallback chance.
    const Case cases[] = {
        {"weakened and free to retreat", true, 0.25f, RETREAT_BelowCapacity, false,
         SQUADCOMBAT_Retreat},
        {"the same squad bound to hold", false, 0.25f, RETREAT_NONE, false, SQUADCOMBAT_Fight},
        {"bound to hold, below 0.2", false, 0.1f, RETREAT_NONE, true, SQUADCOMBAT_FallBack},
        {"free to retreat, below 0.2", true, 0.1f, RETREAT_BelowCapacity, false,
         SQUADCOMBAT_Retreat},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own skirmish, because the attack stamp, the threat map, the health
        // and the aggression all stay changed after PutUnderFire.
        SquadWorld w;
        ASSERT_TRUE(w.Ready());
        SquadCombatBehaviourExtInfo& behaviour = w.Behaviour();
        const bool saved = behaviour.canRetreat;
        behaviour.canRetreat = c.canRetreat;
        w.PutUnderFire(c.health);
        // Checks the set-up first: were the health not what the row says, the answers below would
        // prove nothing about the limits.
        ASSERT_NEAR(GetSquadHealthFraction(&w.Sim()), c.health, 0.01f) << c.what;
        EXPECT_EQ(w.squad->CanRetreat(), c.canRetreat) << c.what;
        EXPECT_EQ(ShouldSquadRetreat(w.squad, *w.host), c.retreat) << c.what;
        EXPECT_EQ(ShouldSquadFallBack(w.squad, *w.host), c.fallBack) << c.what;
        EXPECT_EQ(GetSquadCombatStatus(w.squad, *w.host, false), c.status) << c.what;
        // The flag lives in the blueprint's info, so it is put back before the next case reads it
        // as its saved value.
        behaviour.canRetreat = saved;
    }
}

TEST(AISquadCombatStatus, AnAttackableEnemyWithin15KeepsAWeakenedSquadFromRetreating)
{
    SquadWorld w;
    ASSERT_TRUE(w.Ready());
    const auto& enemies = w.enemy->GetSquadRegistry()->GetSquads().GetObjects();
    ASSERT_FALSE(enemies.empty());
    const Squad* enemy = enemies.front()->GetSquad();
    ASSERT_NE(enemy, nullptr);
    const Math::Vector3f at = w.Position();
    // All members of one enemy squad are set down 6 away along x, well within the 15. The
    // two-component vector holds world x and z.
    for (const uint32_t id : enemy->GetMemberIDs())
    {
        GroundDynamicsUtils::TeleportEntityTo(Math::Vector2f(at.x + 6.0f, at.z),
                                              *w.skirmish.GetWorld()->GetEntityFromID(id));
    }
    // The close-enemy scan and the squad's nearby list catch up.
    for (int frame = 0; frame < 24; ++frame)
    {
        w.skirmish.Step();
    }
    // Asked again because 24 frames have run with the two squads side by side, and the record or
    // its statistics may have changed meanwhile.
    ASSERT_TRUE(w.Ready());
    const std::vector<uint32_t>& nearby = w.squad->GetNearbyEntities();
    ASSERT_FALSE(nearby.empty());
    // Comes after the stepping, so that the frames above cannot alter the health and threat it
    // sets.
    w.PutUnderFire(0.25f);
    // These two checks rule out the other reasons for staying: the squad counts as weakened, 0.25
    // being below 0.33, and it is able to retreat. The same fire and health give
    // RETREAT_BelowCapacity in the test before, so the enemy close by makes the difference.
    EXPECT_TRUE(IsSquadWeakened(w.squad, 0.51f, 0.33f));
    EXPECT_TRUE(CanSquadRetreat(&w.Sim()));
    EXPECT_EQ(ShouldSquadRetreat(w.squad, *w.host), RETREAT_NONE);
}

TEST(AISquadCombatStatus, AnUnarmedSquadFallsBackToItsBaseFrom20Away)
{
    struct Case
    {
        const char* what;
        float x;
        bool fallBack;
    };
    // The host has no statistics of its own: its base stands at the origin.
    const Case cases[] = {
        {"14 from the base", 10.0f, false},
        {"20 from the base", 20.0f, true},
    };
    for (const Case& c : cases)
    {
        aitest::CommandWorld w;
        Squad* squad =
            w.sim.SpawnSquad(w.squadBlueprint, w.soldier, simtest::kPlayerA, 1, c.x, 0.0f);
        // A bare host is enough here: it has no threat map content or statistics to set up, and
        // the record below is built by hand around the spawned squad.
        AIPlayer host;
        AIStatsSquad stats(*squad, *w.Me());
        // The precondition of the test: without ranged damage the squad counts as unarmed.
        ASSERT_LE(stats.GetRating().GetTotalRangedDamage(), 0.0f);
        AISquad record(nullptr, &host, w.proxy, *squad, &stats);
        ASSERT_TRUE(record.IsValid());
        EXPECT_EQ(ShouldSquadFallBack(&record, host), c.fallBack) << c.what;
        // A squad that does not fall back has the status None here and not Fight, as nothing
        // threatens it.
        EXPECT_EQ(GetSquadCombatStatus(&record, host, false),
                  c.fallBack ? SQUADCOMBAT_FallBack : SQUADCOMBAT_None)
            << c.what;
        // The target does not depend on the decision above: the base is returned even in the case
        // where the squad stays. With no statistics to place a base, that is the zero vector.
        const Target target = ChooseFallbackTarget(&record, host, nullptr, nullptr);
        EXPECT_EQ(target.GetKind(), Target::TK_Position) << c.what;
        EXPECT_EQ(target.GetPosition(), Math::Vector3f()) << c.what;
    }
}

// The sixty degrees are to each side of the way home, so the whole cone is 120 degrees wide. The
// cases at 59 and -61 degrees lie close to the edge on opposite sides.
TEST(AISquadCombatStatus, TheFallbackConeOpensSixtyDegreesTowardTheBase)
{
    struct Case
    {
        const char* what;
        float degrees;
        float distance;
        bool inside;
    };
    const Case cases[] = {
        {"straight home", 0.0f, 10.0f, true},
        {"59 degrees off", 59.0f, 10.0f, true},
        {"61 degrees off, the other side", -61.0f, 10.0f, false},
        {"behind", 180.0f, 10.0f, false},
        {"on the squad itself", 0.0f, 0.0f, false},
    };
    const Math::Vector3f from{5.0f, 0.0f, 5.0f};
    // A direction of length 1 and not a place: home is along positive z, wherever the squad
    // stands.
    const Math::Vector3f home{0.0f, 0.0f, 1.0f};
    for (const Case& c : cases)
    {
        const float radians = c.degrees * 0.017453292f;
        // Sine on x and cosine on z make 0 degrees point along home. The height of 3 must not
        // count: at 59 degrees the forward part is 5.15, and 5.15 / 10 = 0.515 is above cos 60 =
        // 0.5, but with the height in the length it would be 5.15 / 10.44 = 0.49 and fall outside.
        // At distance 0 there is no direction left, and the answer is false.
        const Math::Vector3f candidate{from.x + std::sin(radians) * c.distance, 3.0f,
                                       from.z + std::cos(radians) * c.distance};
        EXPECT_EQ(IsInFallbackCone(from, home, candidate), c.inside) << c.what;
    }
}

TEST(AISquadCombatStatus, OnlyOrdersThatNeedItAreUnloadedFirst)
{
    aitest::CommandWorld w;
    Squad* squad = w.MakeSquad(2);
    Entity* bunker = w.FourSlotBunker();
    // The hold is written straight into the extension, so the squad counts as held without having
    // walked to the bunker.
    GetSquadHoldableExtMutable(squad)->SetHold(bunker->GetID(), SquadHoldableExt::HS_Held);
    Target there;
    there.SetPosition({4.0f, 0.0f, 4.0f});
    const ConstOwnerPointer owner(squad);
    std::vector<std::unique_ptr<AICommand>> list;
    AddUnloadBeforeCommand(owner, std::make_unique<AICommand_SquadAttack>(there), list);
    ASSERT_EQ(list.size(), 1u) << "an attack is given from the hold";
    // Emptied so that the count of 2 below is the move's alone.
    list.clear();
    AddUnloadBeforeCommand(owner, std::make_unique<AICommand_SquadMove>(there, false, 2.0f), list);
    ASSERT_EQ(list.size(), 2u) << "a move leaves the hold first";
    // The order in the list matters, since the unload has to be given before the move it makes
    // possible.
    EXPECT_EQ(list[0]->GetCommandType(), AICommand::AICT_SquadUnload);
    EXPECT_EQ(list[1]->GetCommandType(), AICommand::AICT_SquadMove);
}

TEST(AISquadCombatStatus, TheAIRecordOfAnEntityIsItsSquads)
{
    SquadWorld w;
    ASSERT_TRUE(w.Ready());
    const Entity* member = w.skirmish.GetWorld()->GetEntityFromID(w.Sim().GetMemberIDs()[0]);
    // Any member leads to the record of its squad; the entity itself has none of its own.
    EXPECT_EQ(FindAIRecordOfEntity(member, *w.host), w.squad);
    EXPECT_EQ(FindAIRecordOfEntity(nullptr, *w.host), nullptr);
    const auto& enemies = w.enemy->GetSquadRegistry()->GetSquads().GetObjects();
    ASSERT_FALSE(enemies.empty());
    const Entity* enemy =
        w.skirmish.GetWorld()->GetEntityFromID(enemies.front()->GetSquad()->GetMemberIDs()[0]);
    // The enemy host does have a record for this squad, as it came from that host's registry. The
    // search covers the given host only, so a caller has to handle null for foreign entities.
    EXPECT_EQ(FindAIRecordOfEntity(enemy, *w.host), nullptr) << "another player's squad";
}

// Both waiting cases stay in the same state and differ in the result: a search put off to a later
// turn gives SR_Repeat, one that ran and found nothing gives SR_Running.
TEST(AITaskSubMachines, AMoveWaitsForItsRouteAndRepeatsWhileDeferred)
{
    struct Case
    {
        const char* what;
        bool squadsTurn;
        bool search;
        int32_t state;
        int32_t result;
    };
    const Case cases[] = {
        {"deferred to the squad's turn", false, true,
         AITaskSimpleMoveState::STATE_InitialWaitForPath, AITaskState::SR_Repeat},
        {"no route: ask again next tick", true, false,
         AITaskSimpleMoveState::STATE_InitialWaitForPath, AITaskState::SR_Running},
        {"a route: walk it", true, true, AITaskSimpleMoveState::STATE_Move,
         AITaskState::SR_Running},
    };
    for (const Case& c : cases)
    {
        SquadWorld w;
        ASSERT_TRUE(w.Ready());
        AIPathPlanner& planner = *w.host->GetPathPlanner();
        // With searches spread out, a squad's turn comes from the low two bits of its ID: squad 6
        // has 6 & 3 = 2 and may search while the slot is 2. Passing slot + 1 makes it somebody
        // else's turn.
        const uint32_t slot = w.Sim().GetID() & 3u;
        planner.SetSpreadSearches(true);
        planner.SetTurnSlot(c.squadsTurn ? slot : slot + 1);
        if (!c.search)
        {
            // Without a sector path the planner cannot produce a route, even in the squad's turn.
            planner.SetSectorPath(nullptr);
        }
        // Drops any route left from the frames already played; with one in place the move could
        // set off without asking the planner.
        w.squad->SetRoute(AISquad::RS_None, {});
        HoldingTask task(w.host, w.squad);
        AITaskMoveState& move = task.GetMoveState();
        move.Start(w.enemyStart, 10.0f, MOVE_Plain, false, nullptr);
        const AITaskSimpleMoveState& simple = move.GetSimpleMove();
        // The second step shows that the state holds: a wait goes on waiting, and a move under way
        // does not fall back into the wait.
        for (int step = 0; step < 2; ++step)
        {
            EXPECT_EQ(move.Step(), c.result) << c.what;
            // The outer machine stays in its simple move throughout and hands the inner result on
            // unchanged.
            EXPECT_EQ(move.GetCurrentState(), AITaskMoveState::STATE_SimpleMove) << c.what;
            EXPECT_EQ(simple.GetCurrentState(), c.state) << c.what;
        }
        if (!c.search)
        {
            // The failed search leaves the status at None, not at a lasting failure, which is what
            // lets the next tick ask again.
            EXPECT_EQ(simple.routeStatus, AISquad::RS_None) << c.what;
        }
    }
}

// A point must pass two tests: near enough, and in front of the leader. The last case is 10 away,
// well within reach, so its direction alone rules it out; a dot product of exactly 0 does not
// count as ahead.
TEST(AITaskSubMachines, TheLookAheadTakesOnlyPointsAheadOfTheLeader)
{
    struct Case
    {
        const char* what;
        float ahead;
        float aside;
        int32_t index;
    };
    // The leader stands at point 0 and has point 1 five ahead of it; point 2 is the case's.
    const Case cases[] = {
        {"straight ahead within 25 + the radius", 20.0f, 0.0f, 2},
        {"straight ahead beyond it", 30.0f, 0.0f, 1},
        {"at a right angle (dot product 0)", 0.0f, 10.0f, 1},
    };
    for (const Case& c : cases)
    {
        SquadWorld w;
        ASSERT_TRUE(w.Ready());
        const Entity* leader = GetSquadLeaderOrFirstEntity(w.Sim());
        ASSERT_NE(leader, nullptr);
        const Math::Vector3f at = leader->GetPosition();
        Math::Vector3f heading = leader->GetHeading();
        heading.y = 0.0f;
        // The heading must have length 1 once flattened, or the distances in the table would not
        // be world units.
        ASSERT_NEAR(heading.x * heading.x + heading.z * heading.z, 1.0f, 1e-3f);
        const auto point = [&](float forward, float right)
        {
            // Sideways is (heading.z, -heading.x), at a right angle to the heading. With heading
            // (0, 1), point(5, 0) lies 5 further along z and point(0, 10) lies 10 further along x.
            return Math::Vector2f(at.x + heading.x * forward + heading.z * right,
                                  at.z + heading.z * forward - heading.x * right);
        };
        w.squad->SetRoute(AISquad::RS_Found,
                          {point(0.0f, 0.0f), point(5.0f, 0.0f), point(c.ahead, c.aside)});
        HoldingTask task(w.host, w.squad);
        AITaskSimpleMoveState& simple = task.GetMoveState().GetSimpleMove();
        // The machine is not started, so the fields and parameters IssueMove works from are filled
        // in by hand.
        simple.destination = w.enemyStart;
        simple.SetMoveParameters(MOVE_Plain, false, 2.0f);
        simple.IssueMove(0);
        EXPECT_EQ(simple.routeIndex, c.index) << c.what;
        const Math::Vector2f target = w.squad->GetRoutePoints()[static_cast<size_t>(c.index)];
        EXPECT_FLOAT_EQ(simple.currentPoint.x, target.x) << c.what;
        // Route points are two-dimensional, with world z in their y.
        EXPECT_FLOAT_EQ(simple.currentPoint.z, target.y) << c.what;
        EXPECT_FALSE(simple.orderFlag) << c.what;
    }
}

TEST(AITaskSubMachines, ACombatMachineStartsInItsModeAndEndsAtOnceWithoutOne)
{
    struct Case
    {
        int32_t mode;
        int32_t state;
    };
    const Case cases[] = {
        {AITaskCombatState::STATE_Combat, AITaskCombatState::STATE_Combat},
        {AITaskCombatState::STATE_Reinforce, AITaskCombatState::STATE_Reinforce},
        {AITaskCombatState::kNoMode, AITaskState::STATE_DONE},
        {-1, AITaskState::STATE_DONE},
    };
    // One world serves all cases here: they only start the machine, and each task is destroyed at
    // the end of its case, before the next acquires the same squad.
    SquadWorld w;
    ASSERT_TRUE(w.Ready());
    for (const Case& c : cases)
    {
        HoldingTask task(w.host, w.squad);
        AITaskCombatState& combat = task.GetCombatState();
        combat.Start(c.mode, nullptr);
        EXPECT_EQ(combat.GetCurrentState(), c.state) << c.mode;
        if (c.state == AITaskState::STATE_DONE)
        {
            // A machine that ended in Start can still be stepped and goes on reporting Done, so
            // its task needs no special case for a missing mode.
            EXPECT_EQ(combat.Step(), AITaskState::SR_Done) << c.mode;
        }
    }
}

// The last row keeps the route of 5000 that wins in the first row, so the refusal there is due to
// the arrival radius alone.
TEST(AITaskSubMachines, RetreatTravelMustBeatTheRouteAndLeaveTheArrivalRadius)
{
    struct Case
    {
        const char* what;
        float routeLength;
        bool radiusBeyondRetreatPoint;
        bool retreat;
    };
    // The squad stands 100 from its retreat point, the destination 10 beyond it.
    const Case cases[] = {
        {"a long way round by the route", 5000.0f, false, true},
        {"a route shorter than the retreat", 20.0f, false, false},
        {"the retreat point within the arrival radius", 5000.0f, true, false},
    };
    for (const Case& c : cases)
    {
        SquadWorld w;
        ASSERT_TRUE(w.Ready());
        Target retreatPoint;
        // The call also fills retreatPoint, which the rest of the set-up is measured from.
        ASSERT_TRUE(IsRetreatPointFarther(w.squad, retreatPoint, 0.0f)) << "the squad has one";
        const Math::Vector3f r = retreatPoint.GetPosition();
        const float towardCentre = std::sqrt(r.x * r.x + r.z * r.z);
        // Moves from the retreat point 100 toward the origin: for a retreat point at (0, -200) the
        // squad goes to (0, -100). This needs a retreat point that is not the origin itself, as
        // its distance is the divisor.
        const Math::Vector2f away(r.x - r.x / towardCentre * 100.0f,
                                  r.z - r.z / towardCentre * 100.0f);
        for (const uint32_t id : w.Sim().GetMemberIDs())
        {
            GroundDynamicsUtils::TeleportEntityTo(away,
                                                  *w.skirmish.GetWorld()->GetEntityFromID(id));
        }
        const Math::Vector3f s = w.Position();
        const float distance = std::sqrt((s.x - r.x) * (s.x - r.x) + (s.z - r.z) * (s.z - r.z));
        ASSERT_NEAR(distance, 100.0f, 1.0f) << c.what;
        // Only the length of this route matters, not where it leads: 5000 is far more than the 100
        // to the retreat point, and 20 is less.
        w.squad->SetRoute(AISquad::RS_Found,
                          {Math::Vector2f(s.x, s.z), Math::Vector2f(s.x + c.routeLength, s.z)});
        w.host->GetPathPlanner()->SetSpreadSearches(false);
        HoldingTask task(w.host, w.squad);
        AITaskMoveState& move = task.GetMoveState();
        // Subtracting a negative 10 goes outward: a retreat point at (0, -200) gives a destination
        // at (0, -210), on the far side from the squad.
        move.destination.SetPosition(
            {r.x - r.x / towardCentre * -10.0f, r.y, r.z - r.z / towardCentre * -10.0f});
        // The retreat point is 10 from the destination. A radius of 3 leaves it outside; about 100
        // + 20 = 120 takes it in.
        move.arrivalRadius = c.radiusBeyondRetreatPoint ? distance + 20.0f : 3.0f;
        EXPECT_EQ(move.ShouldTravelByRetreat(), c.retreat) << c.what;
    }
}
}  // namespace
