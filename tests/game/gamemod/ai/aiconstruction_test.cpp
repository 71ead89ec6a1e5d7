// Building for the computer player: the spiral of spots and the world's placement check, the
// grouping of the construction refusals, the time to afford a cost, the unfinished structures
// (claims, counts, the scuttle), where to build (capture points to secure, military points
// for a defence), and the construction task over a small world of the sample content: how it
// chooses its squad, waits between placements, gives up, and finishes a known structure.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "aisampleworld.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/aiconstructionsupport.h"
#include "game/gamemod/ai/aiconstructiontask.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"

namespace
{
using aitest::SampleWorld;
// The yard is the structure that the tasks build or finish; the keep serves as the home of either
// side.
constexpr const char* kYard = "ebps\\vendrake\\drill_yard";
constexpr const char* kKeep = "ebps\\vendrake\\ashkeep";
constexpr const char* kPoint = "ebps\\neutral\\strategic_point";

// Sets two resources and leaves the others as ResourceAmount initialises them.
ResourceAmount Amount(float requisition, float power)
{
    ResourceAmount amount;
    amount.requisition = requisition;
    amount.power = power;
    return amount;
}

// The lookup goes through the manager's single instance, so a test needs the sample content loaded
// before it calls this.
const PropertyBagGroup* Blueprint(const char* name)
{
    return PropertyBagGroupManager::Instance()->GetGroup(name);
}

TEST(ConstructionSpiral, StepsTwoUnitsTurningThroughTheFourDirections)
{
    std::vector<Math::Vector3f> spots;
    Math::Vector3f out;
    // A predicate that refuses each spot makes the search run to its end, so the list holds the
    // whole spiral. The flat start {10, 20} becomes x = 10 and z = 20, with y left at 0.
    EXPECT_FALSE(SearchSpiral(
        {10.0f, 20.0f},
        [&spots](const Math::Vector3f& spot)
        {
            spots.push_back(spot);
            return false;
        },
        out));
    // A fatal check, because the loop below indexes the list and the last comparison reads its
    // back.
    ASSERT_EQ(spots.size(), kSpiralSpots);
    // +z, +x, then -z twice, -x twice, +z three times: the start itself is never asked.
    const Math::Vector3f first[] = {
        {10.0f, 0.0f, 22.0f}, {12.0f, 0.0f, 22.0f}, {12.0f, 0.0f, 20.0f}, {12.0f, 0.0f, 18.0f},
        {10.0f, 0.0f, 18.0f}, {8.0f, 0.0f, 18.0f},  {8.0f, 0.0f, 20.0f}};
    for (size_t i = 0; i < std::size(first); ++i)
    {
        EXPECT_EQ(spots[i], first[i]) << i;
    }
    // A failed search leaves the last spot tested.
    EXPECT_EQ(out, spots.back());

    size_t asked = 0;
    // The second spot is accepted: from {0, 0} the search steps to z = 2, then to x = 2, and stops
    // there with that spot in out.
    EXPECT_TRUE(SearchSpiral(
        {0.0f, 0.0f}, [&asked](const Math::Vector3f&) { return ++asked == 2; }, out));
    EXPECT_EQ(out, (Math::Vector3f{2.0f, 0.0f, 2.0f}));
}

TEST(ConstructionChecks, RefusalsThatLetAStructureWaitAndOnlyOneThatLetsItBeBuiltNow)
{
    struct Case
    {
        std::vector<int32_t> codes;
        bool eventually;
        bool now;
    };
    // An empty list passes both checks, and so does 14 by itself. Code 2 blocks building now but
    // not later. Codes 7 and 13 block both, and one of them is enough: {2, 7, 14} fails although 2
    // and 14 alone would be allowed to wait.
    const Case cases[] = {
        {{}, true, true},       {{14}, true, true},
        {{2, 14}, true, false}, {{2, 8, 9, 10, 11, 12, 6}, true, false},
        {{7}, false, false},    {{2, 7, 14}, false, false},
        {{13}, false, false},
    };
    for (const Case& c : cases)
    {
        ConstructionRefusals refusals;
        for (int32_t code : c.codes)
        {
            refusals.push_back(code);
        }
        EXPECT_EQ(AcceptEventualConstruction(refusals), c.eventually) << c.codes.size();
        EXPECT_EQ(AcceptImmediateConstruction(refusals), c.now) << c.codes.size();
    }
}

// The shortfall of each resource is divided by its income per tick, the larger result counts, and
// ten ticks make a second. In the second case requisition needs 100 / 1 = 100 ticks and power 400
// / 2 = 200, so the answer is 20 seconds.
TEST(ConstructionCosts, TimeToAffordIsTheSlowerOfTheFirstTwoResources)
{
    struct Case
    {
        ResourceAmount available, cost, income;
        float seconds;
    };
    const Case cases[] = {
        // 100 requisition short at 1 a tick: ten seconds; power covered.
        {Amount(0.0f, 50.0f), Amount(100.0f, 10.0f), Amount(1.0f, 1.0f), 10.0f},
        {Amount(0.0f, 0.0f), Amount(100.0f, 400.0f), Amount(1.0f, 2.0f), 20.0f},
        // Covered: a time of 0 or less.
        {Amount(300.0f, 300.0f), Amount(100.0f, 200.0f), Amount(1.0f, 1.0f), -10.0f},
        // No requisition income: never, even for a cost of nothing.
        {Amount(0.0f, 0.0f), Amount(0.0f, 0.0f), Amount(0.0f, 5.0f), FLT_MAX},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetTimeToAfford(c.available, c.cost, c.income), c.seconds);
    }
}

// A host with a keep (its home) at the origin side of the map, its rifle lines and an enemy.
class ConstructionWorldTest : public ::testing::Test
{
protected:
    static constexpr Math::Vector3f kHome{-60.0f, 0.0f, 0.0f};

    // The host is not started here. A test first spawns what the host should find and then calls
    // Start itself.
    void SetUp() override
    {
        ASSERT_TRUE(m_world.ready);
        m_world.Spawn(kKeep, SampleWorld::kHost, kHome);
        m_world.Spawn(kKeep, SampleWorld::kEnemy, {100.0f, 0.0f, 0.0f});
        Me().SetResources(Amount(1000.0f, 1000.0f));
    }
    // The cast is unchecked: it relies on the world's players being ModPlayer objects.
    ModPlayer& Me() const
    {
        return *static_cast<ModPlayer*>(m_world.world->GetPlayerFromID(SampleWorld::kHost));
    }
    bool Start()
    {
        if (!m_world.StartHost())
        {
            return false;
        }
        // Drops whatever was sent during the start, so that a test counts just the orders that
        // follow from its own calls.
        m_world.commands.sent.clear();
        return true;
    }
    AIPlayer& Host() const { return *m_world.host; }
    // An unfinished yard of the host.
    Entity* Unfinished(const Math::Vector3f& at)
    {
        Entity* yard = m_world.Spawn(kYard, SampleWorld::kHost, at);
        ConstructionExt* construction = yard != nullptr ? GetEntityConstructionExt(*yard) : nullptr;
        if (construction != nullptr)
        {
            construction->SetConstructionLeft(100.0f);
            construction->SetConstructionEnabled(true);
        }
        return construction != nullptr ? yard : nullptr;
    }
    // Puts a task into the host with a status set by hand. It never goes through a start, so it
    // has neither squad nor structure, and a test can try one property at a time. The host owns
    // the task; the returned pointer is good until RemoveTask.
    AIConstructionTask* AddTask(int32_t style, const PropertyBagGroup* blueprint, int32_t status)
    {
        auto task = std::make_unique<AIConstructionTask>(&Host(), style, 10.0f, blueprint);
        AIConstructionTask* raw = task.get();
        raw->SetStatus(status);
        Host().AddTask(1, std::move(task));
        return raw;
    }
    // Looks up the computer player's own record of a squad by the squad's ID. The tests call it
    // after Start, when the registry has taken in the squads spawned before.
    AISquad* RecordOf(const Squad* squad) const
    {
        return m_world.Registry().GetSquads().FindById(squad->GetID());
    }
    // Other orders may be in the list as well, so the scuttle is judged by the destroy commands
    // alone.
    uint32_t DestroyOrders() const
    {
        uint32_t count = 0;
        for (const auto& command : m_world.commands.sent)
        {
            count += command->GetCommandID() == CMD_Destroy ? 1u : 0u;
        }
        return count;
    }

    SampleWorld m_world{"ConstructionWorldTest", true};
};

TEST_F(ConstructionWorldTest, AStructureBeingBuiltIsNeitherCountedNorScuttled)
{
    Entity* idle = Unfinished({-40.0f, 0.0f, 30.0f});
    Entity* worked = Unfinished({-40.0f, 0.0f, -30.0f});
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(worked, nullptr);
    Squad* line = m_world.MakeLine(SampleWorld::kHost, {-40.0f, 0.0f, -25.0f});
    Entity* builder = m_world.world->GetEntityFromID(line->GetMemberIDs().front());
    // Registering a builder is what sets this yard apart from the idle one; both are unfinished
    // and belong to the host. It is done before Start, so the host sees the difference from its
    // first step.
    GetEntityConstructionExt(*worked)->AddConstruction(builder, 1.0f);
    ASSERT_TRUE(Start());

    EXPECT_EQ(Construction_IncompleteStructuresCount(Host()), 1u);
    EXPECT_TRUE(HasUnclaimedIncompleteStructure(Host()));
    std::vector<const Entity*> collected;
    CollectUnclaimedIncompleteStructures(Host(), collected);
    // Comparing the whole list also proves that the worked yard is absent, not merely that the
    // idle one is present.
    EXPECT_EQ(collected, std::vector<const Entity*>{idle});

    // Nothing threatens either: a threshold equal to the cell's threat destroys nothing, one
    // below it destroys the idle structure alone.
    const float threat = Host().GetThreatMap()->GetCombinedThreat(idle->GetPosition());
    Construction_ScuttleIncompleteThreatenedBuildings(Host(), threat);
    EXPECT_EQ(DestroyOrders(), 0u);
    Construction_ScuttleIncompleteThreatenedBuildings(Host(), threat - 1.0f);
    ASSERT_EQ(DestroyOrders(), 1u);
    // The order names its target by entity ID, which shows that it went to the yard without a
    // builder.
    EXPECT_EQ(m_world.commands.sent.back()->GetReceivers().front().id, idle->GetID());
}

TEST_F(ConstructionWorldTest, ARunningTaskClaimsAStructureWithinFiveMetres)
{
    Entity* yard = Unfinished({-40.0f, 0.0f, 30.0f});
    ASSERT_NE(yard, nullptr);
    ASSERT_TRUE(Start());
    struct Case
    {
        int32_t status;
        float offset;
        bool claimed;
    };
    // The limit is strict: 4.9 m claims and 5.0 m does not. Distance is not enough by itself, as
    // an idle task at 0 m claims nothing, while a finished task still claims like a running one.
    const Case cases[] = {
        {AITask::TS_Running, 4.9f, true},
        {AITask::TS_Finished, 4.9f, true},
        {AITask::TS_Running, 5.0f, false},
        {AITask::TS_Idle, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        AIConstructionTask* task =
            AddTask(AIConstructionTask::BS_NearBase, Blueprint(kYard), c.status);
        // The task has no structure of its own, so the claim can rest on nothing but its build
        // position.
        task->SetBuildPosition(yard->GetPosition() + Math::Vector3f{0.0f, 0.0f, c.offset});
        EXPECT_EQ(IsStructureClaimed(Host(), *yard), c.claimed) << c.status << " " << c.offset;
        EXPECT_EQ(Construction_IncompleteStructuresCount(Host()), c.claimed ? 0u : 1u);
        // Without this the task would still be in the host and could claim the yard in the next
        // case. The pointer must not be used after it.
        Host().RemoveTask(task);
    }
    // A finishing task without a structure counts among the tasks without a blueprint.
    AddTask(AIConstructionTask::BS_IncompleteStructure, nullptr, AITask::TS_Idle);
    // This one has a blueprint and is there to be left out of the count, which stays at 1.
    AddTask(AIConstructionTask::BS_NearBase, Blueprint(kYard), AITask::TS_Idle);
    EXPECT_EQ(Task_CountIncompleteStructure(Host()), 1u);
}

TEST_F(ConstructionWorldTest, ThePointToSecureAtEasyMayBeARequisitionPoint)
{
    // A point of the host's team whose blueprint takes a listening post.
    const PropertyBagGroup* point = Blueprint(kPoint);
    // The list belongs to the blueprint and not to one entity, so the entry added here applies to
    // each point made from it. The test empties the list again at its end.
    auto* info = const_cast<StrategicPointExtInfo*>(QueryStrategicPointExtInfo(*point));
    ASSERT_NE(info, nullptr);
    info->listeningPoints.push_back({nullptr, Blueprint(kYard)});
    Entity* owned = m_world.Spawn(kPoint, SampleWorld::kHost, {-30.0f, 0.0f, 20.0f});
    ASSERT_NE(owned, nullptr);
    ASSERT_TRUE(Start());
    AICapturePoint* record = Host().GetCapturePointRegistry()->FindByEntity(*owned);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->GetCaptureType(), AICapturePoint::CPT_RequisitionPoint);
    struct Case
    {
        int32_t difficulty;
        AICapturePoint* chosen;
    };
    // The same point is offered at three difficulties. It is a requisition point, and the choice
    // accepts it at easy alone; at the other two there is no other candidate, so the result is
    // null.
    const Case cases[] = {
        {AITuningInfo::AD_Easy, record},
        {AITuningInfo::AD_Standard, nullptr},
        {AITuningInfo::AD_Hardest, nullptr},
    };
    for (const Case& c : cases)
    {
        Host().SetDifficulty(c.difficulty);
        EXPECT_EQ(ChooseCapturePointToSecure(Host()), c.chosen) << c.difficulty;
    }
    EXPECT_TRUE(IsCapturePointUsable(Host(), record));
    // Whether the point is usable depends on its blueprint's list and is looked up at the time of
    // the call: with the list emptied, the same record is refused.
    info->listeningPoints.clear();
    EXPECT_FALSE(IsCapturePointUsable(Host(), record));
}

TEST_F(ConstructionWorldTest, ACapturePointStructureHoldsItsPointWithoutASquad)
{
    const PropertyBagGroup* point = Blueprint(kPoint);
    auto* info = const_cast<StrategicPointExtInfo*>(QueryStrategicPointExtInfo(*point));
    ASSERT_NE(info, nullptr);
    info->listeningPoints.push_back({nullptr, Blueprint(kYard)});
    Entity* owned = m_world.Spawn(kPoint, SampleWorld::kHost, {-30.0f, 0.0f, 20.0f});
    ASSERT_NE(owned, nullptr);
    ASSERT_TRUE(Start());
    // The point is a requisition point, which the choice accepts at this difficulty.
    Host().SetDifficulty(AITuningInfo::AD_Easy);
    AICapturePoint* record = Host().GetCapturePointRegistry()->FindByEntity(*owned);
    ASSERT_NE(record, nullptr);
    // The tasks of this test are locals that the host does not know. They are started by hand and
    // compete through the hold on the capture point record.
    AICapturePointConstructionTask first(
        Blueprint(kYard), AICapturePointConstructionTask::CPBS_Secure, 10.0f, &Host());
    ASSERT_EQ(first.TryStart(Amount(1000.0f, 1000.0f)), AITask::SC_Ready);
    EXPECT_EQ(first.GetPoint(), record);
    EXPECT_EQ(record->GetTask(), &first);
    EXPECT_TRUE(first.HasResource(AITask::AI_CapturePoint));
    EXPECT_FALSE(first.HasResource(AITask::AI_Squad));
    // The point is taken: a second task waits for it.
    AICapturePointConstructionTask second(
        Blueprint(kYard), AICapturePointConstructionTask::CPBS_Secure, 10.0f, &Host());
    // The answer is to wait and not to give up, because the hold on the point can end while the
    // task still stands.
    EXPECT_EQ(second.TryStart(Amount(1000.0f, 1000.0f)), AITask::SC_NotNow);
    // Releasing ends the hold on the record, so the point is free again for another task.
    first.ReleaseResources();
    EXPECT_FALSE(record->IsHeld());
    // No secured point takes an add-on, and no blueprint never starts.
    AICapturePointConstructionTask addOn(
        Blueprint(kYard), AICapturePointConstructionTask::CPBS_AddOn, 10.0f, &Host());
    EXPECT_EQ(addOn.TryStart(Amount(1000.0f, 1000.0f)), AITask::SC_GiveUp);
    AICapturePointConstructionTask none(nullptr, AICapturePointConstructionTask::CPBS_Secure, 10.0f,
                                        &Host());
    EXPECT_EQ(none.TryStart(Amount(1000.0f, 1000.0f)), AITask::SC_GiveUp);
    info->listeningPoints.clear();
}

TEST_F(ConstructionWorldTest, MinesGoOnlyToPointsThatAreNoStructures)
{
    ASSERT_TRUE(Start());
    // The host's keep is its headquarters: a military point of kind 4.
    AIStatsMilitaryPoint* keep = nullptr;
    for (AIStatsMilitaryPoint* point : Host().GetOwnStats()->GetMilitaryPoints().GetObjects())
    {
        // The loop does not stop at a match: keep ends as the last headquarters in the list, or
        // null if there is none, which the check below catches.
        keep = point->GetKind() == AIStatsMilitaryPoint::MPK_HQ ? point : keep;
    }
    ASSERT_NE(keep, nullptr);
    // Registered as a target to defend, the keep is a candidate for both styles, so the two cases
    // differ in nothing but the style.
    m_world.Registry().AddTarget(AISquadRegistry::MTARGET_Defend, keep, 50.0f);
    struct Case
    {
        int32_t style;
        bool found;
    };
    for (const Case& c :
         {Case{AIConstructionTask::BS_Defend, true}, Case{AIConstructionTask::BS_Mines, false}})
    {
        Math::Vector3f at;
        EXPECT_EQ(FindDefenceMilitaryPoint(Host(), at, c.style, Blueprint(kYard), -1), c.found)
            << c.style;
        // The position is compared just when a point was found; after a failed call the test
        // expects nothing of it.
        if (c.found)
        {
            EXPECT_EQ(at, keep->GetPosition());
        }
    }
    // A yard of the host's own near the point counts as a defence there.
    m_world.Spawn(kYard, SampleWorld::kHost, kHome + Math::Vector3f{0.0f, 0.0f, 25.0f});
    // The call is the same as in the first case above and the target is still registered, so the
    // yard 25 m away is what turns the answer to false.
    Math::Vector3f at;
    EXPECT_FALSE(
        FindDefenceMilitaryPoint(Host(), at, AIConstructionTask::BS_Defend, Blueprint(kYard), -1));
}

TEST_F(ConstructionWorldTest, ASquadRememberingTheConstructionWinsByLessThan1600)
{
    // Squared distances from home: 400 for the near squad; the remembering ones 400 + 1599 and
    // 400 + 1601. Each case locks the remembering squad it does not ask about.
    const auto line = [this](float distance)
    {
        return m_world.MakeSquad("sbps\\vendrake\\ember_line", "ebps\\vendrake\\ember_rifleman",
                                 SampleWorld::kHost, kHome + Math::Vector3f{0.0f, 0.0f, distance},
                                 1);
    };
    // Along one axis the distance is the root of the wanted square. The memory is worth 1600: 1999
    // - 1600 = 399 beats the near squad's 400, while 2001 - 1600 = 401 loses to it.
    Squad* near = line(20.0f);
    Squad* within = line(std::sqrt(400.0f + 1599.0f));
    Squad* beyond = line(std::sqrt(400.0f + 1601.0f));
    ASSERT_TRUE(Start());
    AISquad* nearRecord = RecordOf(near);
    AISquad* withinRecord = RecordOf(within);
    AISquad* beyondRecord = RecordOf(beyond);
    ASSERT_NE(nearRecord, nullptr);
    ASSERT_NE(withinRecord, nullptr);
    ASSERT_NE(beyondRecord, nullptr);
    for (AISquad* squad : {withinRecord, beyondRecord})
    {
        // An unfinished task of the same kind gives the squad back.
        AIConstructionTask earlier(&Host(), AIConstructionTask::BS_NearBase, 10.0f,
                                   Blueprint(kYard));
        earlier.AcquireSquad(squad);
        earlier.ReleaseResources();
        ASSERT_NE(squad->GetRememberedTaskInfo(), nullptr);
    }
    AIConstructionTask task(&Host(), AIConstructionTask::BS_NearBase, 10.0f, Blueprint(kYard));
    EXPECT_TRUE(task.MatchesRememberedConstruction(*withinRecord));
    // The near squad never worked for such a task and so has nothing to match.
    EXPECT_FALSE(task.MatchesRememberedConstruction(*nearRecord));
    struct Case
    {
        AISquad* asked;
        AISquad* locked;
        AISquad* chosen;
    };
    for (const Case& c : {Case{withinRecord, beyondRecord, withinRecord},
                          Case{beyondRecord, withinRecord, nearRecord}})
    {
        // Takes the other remembering squad out of the choice, which leaves the asked one against
        // the near squad. It is unlocked afterwards, because the next case asks about it.
        Host().LockResource(*c.locked);
        EXPECT_EQ(task.FindBestConstructionSquad(kHome, Blueprint(kYard), true), c.chosen);
        Host().UnlockResource(*c.locked);
    }
}

TEST_F(ConstructionWorldTest, PlacementWaitsTwentyTicksEachTimeAndGivesUpAtTheThirdFailure)
{
    m_world.MakeLine(SampleWorld::kHost, kHome + Math::Vector3f{10.0f, 0.0f, 0.0f});
    // No spot of the spiral may be built on.
    ModNoBuildMarker zone;
    zone.marker.kind = ModLockoutMarker::Circle;
    zone.marker.position = kHome;
    zone.marker.radius = 150.0f;
    Me().AddNoBuildMarker(zone);
    ASSERT_TRUE(Start());
    // The task stays with the test and is not added to the host, so UpdateTask runs exactly when
    // the loops below call it.
    auto owned = std::make_unique<AIConstructionTask>(&Host(), AIConstructionTask::BS_NearBase,
                                                      10.0f, Blueprint(kYard));
    AIConstructionTask& task = *owned;
    task.HostTryStart(Amount(1000.0f, 1000.0f));
    ASSERT_EQ(task.GetStatus(), AITask::TS_Running);
    // The first placement ran at the start.
    EXPECT_EQ(task.GetPlacementFailures(), 1u);
    EXPECT_EQ(task.GetCurrentState(), AIConstructionTask::STATE_FindPlacement);
    for (uint32_t failures = 2; failures <= 3; ++failures)
    {
        // The ticks before the last of the wait: the update returns 0 and does not try again. With
        // a wait of twenty, ticks 1 to 19 leave the count alone and tick 20 makes the next
        // attempt.
        for (int32_t tick = 1; tick < AIConstructionTask::kPlacementWaitTicks; ++tick)
        {
            m_world.world->SetTick(m_world.world->GetTick() + 1);
            EXPECT_EQ(task.UpdateTask(), 0);
            EXPECT_EQ(task.GetPlacementFailures(), failures - 1) << tick;
        }
        m_world.world->SetTick(m_world.world->GetTick() + 1);
        const int32_t result = task.UpdateTask();
        EXPECT_EQ(task.GetPlacementFailures(), failures);
        // A result of 2 or more ends the task. The second failure must stay below that, and the
        // third must reach it.
        EXPECT_EQ(result >= 2, failures == 3);
    }
    EXPECT_TRUE(task.HasGivenUp());
    // Failed placements must not leave a build order behind.
    EXPECT_TRUE(m_world.commands.sent.empty());
}

TEST_F(ConstructionWorldTest, AnAlliedDefenceWithinThirtyMetresFailsAtOnce)
{
    m_world.MakeLine(SampleWorld::kHost, kHome + Math::Vector3f{10.0f, 0.0f, 0.0f});
    ASSERT_TRUE(Start());
    AIStatsMilitaryPoint* keep = nullptr;
    for (AIStatsMilitaryPoint* point : Host().GetOwnStats()->GetMilitaryPoints().GetObjects())
    {
        keep = point->GetKind() == AIStatsMilitaryPoint::MPK_HQ ? point : keep;
    }
    ASSERT_NE(keep, nullptr);
    m_world.Registry().AddTarget(AISquadRegistry::MTARGET_Defend, keep, 50.0f);
    AIConstructionTask task(&Host(), AIConstructionTask::BS_Defend, 10.0f, Blueprint(kYard));
    // The start comes before the yards are spawned, since a yard of the same blueprint near the
    // keep would keep the point from being chosen at all.
    ASSERT_EQ(task.TryStart(Amount(1000.0f, 1000.0f)), AITask::SC_Ready);
    EXPECT_EQ(task.GetDefencePosition(), keep->GetPosition());
    // A remembered defence task matches with its style and blueprint and a defence position
    // within 5 m.
    using Info = AIConstructionTask::AIConstructionTaskInfo;
    // The first case matches in all three respects; each of the others breaks one: the distance
    // (5.1 m), the style, or the blueprint. The offset is measured from the keep, which is the
    // task's defence position.
    struct MatchCase
    {
        int32_t style;
        const char* blueprint;
        float offset;
        bool matches;
    };
    for (const MatchCase& c : {MatchCase{AIConstructionTask::BS_Defend, kYard, 4.9f, true},
                               MatchCase{AIConstructionTask::BS_Defend, kYard, 5.1f, false},
                               MatchCase{AIConstructionTask::BS_Mines, kYard, 0.0f, false},
                               MatchCase{AIConstructionTask::BS_Defend, kKeep, 0.0f, false}})
    {
        const Info info(AIConstructionTask::STATE_Move, c.style, Blueprint(c.blueprint), nullptr,
                        nullptr, keep->GetPosition() + Math::Vector3f{c.offset, 0.0f, 0.0f}, {});
        EXPECT_EQ(task.MatchesTaskInfo(info), c.matches) << c.style << " " << c.offset;
    }
    // Defences of the same blueprint appear near the post after the start (the query meets
    // their footprints, some metres across). A far one leaves the spot to the spiral (which
    // finds none in this world without terrain); a near one fails the placement at once.
    m_world.Spawn(kYard, SampleWorld::kHost,
                  keep->GetPosition() + Math::Vector3f{0.0f, 0.0f, -45.0f});
    // At 45 m the yard is beyond the 30 m limit, so the search for a spot goes ahead and comes
    // back empty.
    EXPECT_EQ(task.ComputeConstructionPlacement(), AIConstructionTask::PS_NotFound);
    m_world.Spawn(kYard, SampleWorld::kHost,
                  keep->GetPosition() + Math::Vector3f{0.0f, 0.0f, -29.0f});
    EXPECT_EQ(task.ComputeConstructionPlacement(), AIConstructionTask::PS_Failed);
    // A failed placement ends the state at once, unlike a missing spot, which is counted and tried
    // again. That is why the count stays 0 and the task has not given up.
    EXPECT_EQ(task.PlaceConstruction(), AITaskState::STATE_DONE);
    EXPECT_EQ(task.GetPlacementFailures(), 0u);
    EXPECT_FALSE(task.HasGivenUp());
}

TEST_F(ConstructionWorldTest, FinishingAKnownStructureSkipsThePlacement)
{
    Entity* yard = Unfinished({-40.0f, 0.0f, 30.0f});
    ASSERT_NE(yard, nullptr);
    Squad* line = m_world.MakeLine(SampleWorld::kHost, {-40.0f, 0.0f, 10.0f});
    ASSERT_TRUE(Start());
    // No blueprint is passed. The task takes it from the structure it finds, which the check of
    // the effective blueprint below confirms.
    auto task = std::make_unique<AIConstructionTask>(
        &Host(), AIConstructionTask::BS_IncompleteStructure, 10.0f, nullptr);
    AIConstructionTask* raw = task.get();
    ASSERT_TRUE(Host().AddTask(1, std::move(task)));
    // Starting with nothing to spend works here, whereas a new structure would have to wait until
    // its cost can be met.
    raw->HostTryStart(Amount(0.0f, 0.0f));
    ASSERT_EQ(raw->GetStatus(), AITask::TS_Running);
    // The structure already stands, so the task begins with the walk to it and makes no placement
    // attempt.
    EXPECT_EQ(raw->GetCurrentState(), AIConstructionTask::STATE_Move);
    EXPECT_EQ(raw->GetStructure(), yard);
    EXPECT_EQ(raw->GetSquad(), RecordOf(line));
    EXPECT_EQ(raw->GetEffectiveBlueprint(), Blueprint(kYard));
    EXPECT_EQ(raw->GetPlacementFailures(), 0u);
    // The task claims the structure it finishes.
    EXPECT_TRUE(IsStructureClaimed(Host(), *yard));
    EXPECT_EQ(Construction_IncompleteStructuresCount(Host()), 0u);
    // Without an unfinished structure a finishing task gives up.
    AIConstructionTask nothing(&Host(), AIConstructionTask::BS_IncompleteStructure, 10.0f, nullptr);
    EXPECT_EQ(nothing.TryStart(Amount(0.0f, 0.0f)), AITask::SC_GiveUp);
}

TEST_F(ConstructionWorldTest, OnlyAStructureOfTheConstructionRulesIsPlaced)
{
    ASSERT_TRUE(Start());
    // A squad blueprint, a unit without construction_ext, none at all.
    for (const char* name : {"sbps\\vendrake\\ember_line", "ebps\\vendrake\\ember_rifleman", ""})
    {
        // A marker value. A search that tried spots would overwrite it even on failure, so finding
        // it unchanged shows that the blueprint was refused before the spiral began.
        Math::Vector3f out{7.0f, 7.0f, 7.0f};
        EXPECT_FALSE(FindPlaceableSpotInSpiral(&Me(), *name != 0 ? Blueprint(name) : nullptr,
                                               {0.0f, 0.0f}, out))
            << name;
        EXPECT_EQ(out, (Math::Vector3f{7.0f, 7.0f, 7.0f})) << "no spot was tried";
    }
    // A missing player is answered with false, even for a blueprint that could be built.
    EXPECT_FALSE(Construction_CanConstruct(nullptr, Blueprint(kYard)));
    EXPECT_FALSE(Construction_CanConstruct(&Host(), Blueprint("sbps\\vendrake\\ember_line")));
}

TEST_F(ConstructionWorldTest, StylesWithoutAPlaceGiveUpWithoutTakingASquad)
{
    // A squad is there for the taking, so a null squad below means that the task declined it and
    // not that none was available.
    m_world.MakeLine(SampleWorld::kHost, kHome + Math::Vector3f{10.0f, 0.0f, 0.0f});
    ASSERT_TRUE(Start());
    AIConstructionTask fence(&Host(), AIConstructionTask::BS_Fence, 10.0f, Blueprint(kYard));
    EXPECT_EQ(fence.TryStart(Amount(1000.0f, 1000.0f)), AITask::SC_GiveUp);
    EXPECT_EQ(fence.GetSquad(), nullptr);
    // The style needs a blueprint to build from, so more resources or time would not help: the
    // task gives up instead of waiting.
    AIConstructionTask none(&Host(), AIConstructionTask::BS_NearBase, 10.0f, nullptr);
    EXPECT_EQ(none.TryStart(Amount(1000.0f, 1000.0f)), AITask::SC_GiveUp);
    // A cost it cannot make up within twenty seconds keeps it waiting.
    AIConstructionTask poor(&Host(), AIConstructionTask::BS_NearBase, 10.0f, Blueprint(kYard));
    // The player holds 1000 of each resource from the set-up, so the refusal shows that the task
    // goes by the amount passed in. It waits rather than gives up, and takes no squad meanwhile.
    EXPECT_EQ(poor.TryStart(Amount(0.0f, 0.0f)), AITask::SC_NotNow);
    EXPECT_EQ(poor.GetSquad(), nullptr);
}
}  // namespace
