// The computer player's production registry over a small match: a queue for each producer of
// its own player, counts of what it has, the producible lists, script limits, the producer
// chosen for an item (list order, refusals, taken producers), squad producers from 60 % of
// their loadout, and the questions of how many producers offer a blueprint.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/ai/aiproductionqueueregistry.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// A small match with two barracks of the computer player and one of its enemy is set up afresh for
// each test, and the registry or a single queue is then asked what it would produce and where.
// Availability answers come from a proxy whose refusal map the tests rewrite between questions, so
// one world can give several outcomes. Producers and squads are put into the world first, then
// Update lets the registry pick them up, and the lookups follow. The world is declared ahead of
// the registry or queue that points into it, so it is destroyed after them.
class NullSubmitter final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand>) override {}
};

// The production check answers as the test says per owner id (refusal 3 by default).
class CheckingProxy final : public CommandProxy
{
public:
    using CommandProxy::CommandProxy;
    // Looks the owner up on each call, so a change to the map counts from the next question on.
    // Kind and blueprint are ignored: when an unknown kind or an item nobody offers is turned
    // down, that comes from the registry or the queue. Accepting leaves the reasons untouched,
    // refusing appends one code.
    bool CanProduce(const ConstOwnerPointer& owner, int32_t, const PropertyBagGroup*,
                    ProductionReasonList& reasons) const override
    {
        const auto at = refusals.find(owner.GetID());
        const int32_t refusal = at != refusals.end() ? at->second : 3;
        if (refusal == 0)
        {
            return true;
        }
        reasons.push_back(refusal);
        return false;
    }
    // Keyed by the owner's id, which may be an entity's or a squad's.
    std::map<uint32_t, int32_t> refusals;  // 0: accepted
};

class ProductionWorld
{
public:
    // The order of the spawns matters: the first barracks spawned is also the first in the
    // registry's entity list, which the tests on list order rely on.
    ProductionWorld() : proxy(sim.world.GetPlayerFromID(kPlayerA), submitter)
    {
        crew = sim.SquadBlueprint("crew", {"squad_reinforce_ext"});
        member = sim.blueprints.Make("crewman", {"cost_ext"});
        // A full crew is five crewmen, the number the sixty percent rule is measured against.
        sim.blueprints.SetSquadLoadout(crew, {{5, 1, member}});
        barracks = sim.blueprints.Make("barracks", {"spawner_ext"});
        auto spawner = std::make_unique<SpawnerExtInfo>();
        spawner->squadTable = {crew};
        // Make returns a pointer to const, so the cast is needed to attach the bag. Ownership goes
        // with the move, and the bag is in place before any barracks is spawned from the
        // blueprint.
        const_cast<PropertyBagGroup*>(barracks)->AddBag(SpawnerExtInfo::kKey, std::move(spawner));
        first = sim.Spawn(barracks, kPlayerA, 10.0f, 10.0f);
        second = sim.Spawn(barracks, kPlayerA, 30.0f, 10.0f);
        sim.Spawn(barracks, kEnemy, 50.0f, 10.0f);
    }

    // The proxy is built from the world's player and the submitter, so both must stay declared
    // above it.
    simtest::SimWorld sim;
    NullSubmitter submitter;
    CheckingProxy proxy;
    const PropertyBagGroup* crew = nullptr;
    const PropertyBagGroup* member = nullptr;
    const PropertyBagGroup* barracks = nullptr;
    Entity* first = nullptr;
    Entity* second = nullptr;
};

// Turns a refusal by the proxy into a yes. What still fails with this rule fails for another
// reason, such as the queue filter or the kind.
bool AcceptAll(const AIProductionQueue::Reasons&)
{
    return true;
}

TEST(AIProductionQueueRegistry, KeepsAQueueForEachOwnProducerAndCountsWhatThePlayerHas)
{
    ProductionWorld w;
    AIProductionQueueRegistry registry(nullptr, w.sim.world.GetPlayerFromID(kPlayerA), &w.proxy);
    EXPECT_EQ(registry.GetPlayerQueues().GetCount(), 1u) << "the player's own queue at once";
    registry.Update();
    ASSERT_EQ(registry.GetEntityQueues().GetCount(), 2u) << "not the enemy's barracks";
    EXPECT_EQ(registry.GetEntityQueues().GetObjects()[0]->GetID(), w.first->GetID());
    EXPECT_EQ(registry.GetProducible(1), (std::vector<const PropertyBagGroup*>{w.crew}))
        << "offered by both, listed once";
    // A kind without a list gives an empty result, not an error.
    EXPECT_TRUE(registry.GetProducible(7).empty());
    EXPECT_EQ(registry.GetCount(w.barracks), 2u);
    EXPECT_EQ(registry.GetCount(w.crew), 0u);
    // The refusal map is empty here, so both barracks are refused with 3, and they are counted all
    // the same.
    EXPECT_EQ(registry.GetNumCanProduce(1, w.crew), 2u);
    EXPECT_EQ(registry.GetNumCanProduce(0, w.crew), 0u);
    EXPECT_EQ(registry.GetNumCanProduce(9, w.crew), 0u);

    // Requests a producer could serve: the fewest over the producers that offer the item.
    const std::vector<AIProductionRequest> requests = {{1, w.crew}, {1, w.crew}, {0, w.crew}};
    // Both barracks offer the crew as kind 1 and not as kind 0, so each could serve two of the
    // three requests, and the fewest of 2 and 2 is 2.
    EXPECT_EQ(registry.GetNumRequestsForProducer(1, w.crew, requests), 2u);
    EXPECT_EQ(registry.GetNumRequestsForProducer(1, w.member, requests),
              AIProductionQueueRegistry::kNoRequests)
        << "no producer offers it";
    EXPECT_EQ(registry.GetNumRequestsForProducer(6, w.crew, requests),
              AIProductionQueueRegistry::kNoRequests);

    // A squad counts its blueprint; a lost producer keeps its queue until the purge finds it
    // gone and free.
    w.sim.SpawnSquad(w.crew, w.member, kPlayerA, 1, 12.0f, 12.0f);
    // Clears the flag without removing the entity from the world. That is why the count of
    // barracks falls from 2 to 1 below while the number of queues stays at 2.
    w.first->ClearEntityFlag(Entity::EF_Alive);
    registry.Update();
    EXPECT_EQ(registry.GetCount(w.crew), 1u);
    EXPECT_EQ(registry.GetCount(w.barracks), 1u);
    EXPECT_EQ(registry.GetEntityQueues().GetCount(), 2u) << "its owner still exists";
    EXPECT_EQ(registry.GetSquadQueues().GetCount(), 1u) << "a squad that can reinforce";
}

TEST(AIProductionQueueRegistry, LimitsStopProductionOnceReached)
{
    ProductionWorld w;
    // With the second barracks accepting, the limit is all that can turn the answer to no.
    w.proxy.refusals[w.second->GetID()] = 0;
    AIProductionQueueRegistry registry(nullptr, w.sim.world.GetPlayerFromID(kPlayerA), &w.proxy);
    // This one living squad is what the limits are compared with: 1 has reached a limit of 1, but
    // is still below a limit of 2.
    w.sim.SpawnSquad(w.crew, w.member, kPlayerA, 1, 12.0f, 12.0f);
    registry.Update();
    struct Case
    {
        const char* name;
        uint32_t limit;  // kNoLimit: none set
        bool canProduce;
    };
    const Case cases[] = {
        {"no limit", AIProductionQueueRegistry::kNoLimit, true},
        {"limit 0", 0, false},
        {"limit 1 with one squad", 1, false},
        {"limit 2", 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the limit of the case before, which would otherwise carry over.
        registry.ClearLimits();
        // The case without a limit sets none, so it checks the state after clearing and not a
        // stored kNoLimit.
        if (c.limit != AIProductionQueueRegistry::kNoLimit)
        {
            registry.SetLimit(*w.crew, c.limit);
        }
        EXPECT_EQ(registry.GetLimit(w.crew), c.limit);
        EXPECT_EQ(registry.CanProduce(1, w.crew, false, AIProductionQueueRegistry::QF_All, nullptr,
                                      nullptr),
                  c.canProduce);
    }
    // The last case leaves a limit of 2 on the crew, and the crewman still reads as unlimited.
    EXPECT_EQ(registry.GetLimit(w.member), AIProductionQueueRegistry::kNoLimit)
        << "limits are per blueprint";
}

TEST(AIProductionQueueRegistry, ChoosesTheFirstFreeProducerThatAcceptsTheItem)
{
    ProductionWorld w;
    AIProductionQueueRegistry registry(nullptr, w.sim.world.GetPlayerFromID(kPlayerA), &w.proxy);
    registry.Update();
    // Both pointers are reused in all the cases; there is no further Update in this test that
    // could change the list under them.
    AIProductionQueue* firstQueue = registry.GetEntityQueues().FindById(w.first->GetID());
    AIProductionQueue* secondQueue = registry.GetEntityQueues().FindById(w.second->GetID());
    struct Case
    {
        const char* name;
        int32_t firstRefusal;
        int32_t secondRefusal;
        bool firstTaken;
        int32_t kind;
        AIProductionQueue* expected;
    };
    // The upgrade row asks for the crew as kind 0, which no barracks offers, and still gets the
    // first queue: this choice follows the proxy's answer, not the producible lists.
    const Case cases[] = {
        {"both accept: list order", 0, 0, false, 1, firstQueue},
        {"both accept, an upgrade: list order", 0, 0, false, 0, firstQueue},
        {"the first refuses", 3, 0, false, 1, secondQueue},
        {"the first is taken by a task", 0, 0, true, 1, secondQueue},
        {"both refuse", 3, 15, false, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        w.proxy.refusals = {{w.first->GetID(), c.firstRefusal},
                            {w.second->GetID(), c.secondRefusal}};
        if (c.firstTaken)
        {
            // A holder of null is enough to mark the queue as taken.
            firstQueue->Acquire(nullptr);
        }
        EXPECT_EQ(registry.FindEntityProducer(c.kind, w.crew, Squad::InvalidID), c.expected);
        // Runs after untaken cases too, so releasing a free queue has to be harmless.
        firstQueue->Release();
    }

    // Refusals the caller's rule accepts count as "can produce"; the filter on squads leaves
    // the barracks out.
    w.proxy.refusals = {};
    // With the map empty both barracks refuse with 3, and without a rule from the caller that
    // refusal stands.
    EXPECT_FALSE(
        registry.CanProduce(1, w.crew, false, AIProductionQueueRegistry::QF_All, nullptr, nullptr));
    EXPECT_TRUE(registry.CanProduce(1, w.crew, false, AIProductionQueueRegistry::QF_All, nullptr,
                                    &AcceptAll));
    EXPECT_TRUE(registry.CanProduce(1, w.crew, true, AIProductionQueueRegistry::QF_NotSquad,
                                    nullptr, &AcceptAll));
    EXPECT_FALSE(registry.CanProduce(1, w.crew, false, AIProductionQueueRegistry::QF_Squad, nullptr,
                                     &AcceptAll));
    // The caller's rule is no help for a kind that does not exist.
    EXPECT_FALSE(registry.CanProduce(9, w.crew, false, AIProductionQueueRegistry::QF_All, nullptr,
                                     &AcceptAll));
    EXPECT_FALSE(registry.CanProduce(4, w.crew, false, AIProductionQueueRegistry::QF_Squad, nullptr,
                                     &AcceptAll))
        << "the player's queue is no squad's";
}

TEST(AIProductionQueueRegistry, SquadProducersNeedSixtyPercentOfTheirLoadout)
{
    struct Case
    {
        int members;  // left of a full squad of 5
        bool chosen;
    };
    // Of five members, 2 are 40 % and too few, while 3 are exactly 60 % and enough, so the bound
    // itself is included.
    for (const Case& c : {Case{2, false}, Case{3, true}, Case{5, true}})
    {
        SCOPED_TRACE(c.members);
        ProductionWorld w;
        Squad* squad = w.sim.SpawnSquad(w.crew, w.member, kPlayerA, 5, 12.0f, 12.0f);
        // Sent while all five members are present; after the removals a recount would see a
        // smaller squad.
        squad->GetController()->SendEvent(SimEvent(SimEvent::SE_LoadoutRecount));
        while (static_cast<int>(squad->GetMemberCount()) > c.members)
        {
            // The list of ids is read anew on each pass because the removal shortens it.
            squad->RemoveEntity(*w.sim.world.GetEntityFromID(squad->GetMemberIDs().back()));
        }
        // The squad itself is accepted, which leaves its strength to decide the result.
        w.proxy.refusals[squad->GetID()] = 0;
        AIProductionQueueRegistry registry(nullptr, w.sim.world.GetPlayerFromID(kPlayerA),
                                           &w.proxy);
        registry.Update();
        AIProductionQueue* found = registry.FindSquadProducer(3, w.crew, Squad::InvalidID);
        EXPECT_EQ(found != nullptr, c.chosen);
        // An id that does not match finds nothing, even when the squad is at full strength.
        EXPECT_EQ(registry.FindSquadProducer(3, w.crew, squad->GetID() + 1), nullptr)
            << "another squad's id";
    }
}

TEST(AIProductionQueue, RefusalFiltersAndAQueueOfAnotherPlayer)
{
    struct Case
    {
        std::vector<int32_t> reasons;
        bool eventually;
        bool now;
    };
    // One bad reason spoils the list: 15 alone passes both filters, but 15 with 2 passes neither.
    // Reasons such as 3 or 4 pass the first filter and fail the stricter second one.
    const Case cases[] = {
        {{}, true, true},           {{15}, true, true},      {{15, 15}, true, true},
        {{3, 10, 12}, true, false}, {{15, 2}, false, false}, {{11}, false, false},
        {{13}, false, false},       {{4, 9}, true, false},
    };
    for (const Case& c : cases)
    {
        AIProductionQueue::Reasons reasons;
        for (const int32_t reason : c.reasons)
        {
            reasons.push_back(reason);
        }
        EXPECT_EQ(CanProduceEventually(reasons), c.eventually) << c.reasons.size();
        EXPECT_EQ(CanProduceNow(reasons), c.now) << c.reasons.size();
    }

    // A queue whose producer passed to another player is no longer the computer player's.
    ProductionWorld w;
    // Built by hand, without a registry to keep it up to date.
    AIProductionQueue queue(ConstOwnerPointer(w.first), nullptr, nullptr,
                            w.sim.world.GetPlayerFromID(kPlayerA), w.proxy);
    EXPECT_TRUE(queue.IsValid());
    EXPECT_EQ(queue.GetType(), AIObject::AIOT_ProductionQueue);
    EXPECT_EQ(queue.FindItemIndex(1, w.crew), 0);
    EXPECT_EQ(queue.FindItemIndex(0, w.crew), AIProductionQueue::kNoItem);
    EXPECT_EQ(queue.GetCurrentProduction(), nullptr) << "idle";
    // Nothing tells the queue about the new owner and no update follows, so the answers below
    // depend on it checking the owner when asked.
    w.sim.world.ChangeEntityOwner(*w.first, kEnemy);
    EXPECT_FALSE(queue.IsValid());
    EXPECT_EQ(queue.FindItemIndex(1, w.crew), AIProductionQueue::kNoItem);
    // A null queue is a valid argument and has nothing in front.
    EXPECT_FALSE(IsFirstInProductionQueue(nullptr, 1, w.crew));
}

TEST(AIProductionQueueRegistry, ReinforcementGoesToTheFirstWaitingFreeSquadOfTheBlueprint)
{
    ProductionWorld w;
    // Two of five members, so both squads have room for reinforcement.
    Squad* first = w.sim.SpawnSquad(w.crew, w.member, kPlayerA, 2, 12.0f, 12.0f);
    Squad* second = w.sim.SpawnSquad(w.crew, w.member, kPlayerA, 2, 14.0f, 12.0f);
    AIProductionQueueRegistry registry(nullptr, w.sim.world.GetPlayerFromID(kPlayerA), &w.proxy);
    registry.Update();
    AIProductionQueue* firstQueue = registry.GetSquadQueues().FindById(first->GetID());
    AIProductionQueue* secondQueue = registry.GetSquadQueues().FindById(second->GetID());
    ASSERT_NE(firstQueue, nullptr);
    ASSERT_NE(secondQueue, nullptr);
    // Being under strength is not enough; a squad has to be added to the waiting list before it is
    // found.
    EXPECT_EQ(registry.FindReinforceQueue(w.crew, Squad::InvalidID), nullptr) << "none waits";

    // The squad spawned later is added first, so that waiting order and spawn order differ. The
    // third call repeats an entry and must neither add it again nor move it.
    registry.AddReinforcementSquad(*second);
    registry.AddReinforcementSquad(*first);
    registry.AddReinforcementSquad(*second);
    EXPECT_EQ(registry.GetReinforcementSquads(),
              (std::vector<uint32_t>{second->GetID(), first->GetID()}))
        << "in the order they began to wait, each once";
    struct Case
    {
        const char* name;
        const PropertyBagGroup* blueprint;
        uint32_t squadID;
        bool secondHeld;
        AIProductionQueue* expected;
    };
    // The refusal map stays empty, so both squads would be refused with 3; the search returns them
    // regardless. A given id goes before the waiting order.
    const Case cases[] = {
        {"the first to wait", w.crew, Squad::InvalidID, false, secondQueue},
        {"by id", w.crew, first->GetID(), false, firstQueue},
        {"the first held by a task", w.crew, Squad::InvalidID, true, firstQueue},
        {"another blueprint", w.member, Squad::InvalidID, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.secondHeld)
        {
            secondQueue->Acquire(nullptr);
        }
        EXPECT_EQ(registry.FindReinforceQueue(c.blueprint, c.squadID), c.expected);
        secondQueue->Release();
    }
    // The squad that waited longest leaves the list, and the next one moves up.
    registry.RemoveReinforcementSquad(*second);
    EXPECT_EQ(registry.FindReinforceQueue(w.crew, Squad::InvalidID), firstQueue);
    // One squad is left waiting, so index 5 lies outside the list and yields an empty amount.
    EXPECT_EQ(registry.GetReinforcementCostAt(5), ResourceAmount{}) << "past the end";
}
}  // namespace
