// The computer player's military targets: the scripts' defend and attack lists, capped by the
// host's difficulty, the hand-out of free squads from the most important target down, the
// passes that give one target its squads, the engagements counted per point, and a player's
// ping that raises the importance of the nearest place to defend.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicombattask.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisquadassignment.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playercommandservices.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemodui/commandproxy.h"
#include "support/tempfolder.h"

namespace
{
constexpr uint32_t kHost = Player::Base_PlayerID;
constexpr uint32_t kOther = Player::Base_PlayerID + 1;
constexpr uint32_t kDefend = AISquadRegistry::MTARGET_Defend;
constexpr uint32_t kAttack = AISquadRegistry::MTARGET_Attack;

// Discards the commands the proxy and the host submit, so squads and points stay where the test
// put them.
class NullSubmitter final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand>) override {}
};

// Stands in for the threat map: every point has the forces the test gives, and the points are
// recorded in the order the hand-out asks for them.
class RecordingRegistry final : public AISquadRegistry
{
public:
    using AISquadRegistry::AISquadRegistry;
    // Notes the question before it answers, and gives the same forces for whichever point is
    // asked. The extra requirement is cleared, so recent deaths play no part in the hand-out
    // tests.
    void GetRatingsAtMilitaryPoint(const AIStatsMilitaryPoint& point, AIClassRating& requirement,
                                   AIClassRating& extraRequirement) const override
    {
        asked.push_back(&point);
        requirement = forces;
        extraRequirement.Clear();
    }
    // Mutable because the overridden method is const and still has to record.
    mutable std::vector<const AIStatsMilitaryPoint*> asked;
    AIClassRating forces;
};

// A world with two players and no AI host; a test makes its own AIPlayer, or passes null to the
// registry where none is needed. Points and squads are real simulation objects, so validity,
// positions and ownership come from the world and not from a mock.
class MilitaryTargetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.Write("attributes.attr", "type_unit_class = { \"line\" }\n");
        folder.Write("EBPs/post.attr", "type_ext = {}\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        folder.Load();
        ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(kHost)));
        ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(kOther)));
        // Borrowed from the world, which owns the players; the proxy, the points and the
        // statistics are built on it.
        owner = static_cast<ModPlayer*>(world.GetPlayerFromID(kHost));
        proxy = std::make_unique<CommandProxy>(owner, submitter);
        // A start away from 0 gives the engagement test a first tick it can tell from an unset
        // one.
        world.SetTick(100);
    }
    void TearDown() override
    {
        // The points refer to entities of the world, so they go while the world still stands.
        points.clear();
        FamilyManager::Destroy();
    }

    // A military point of the host's player at (x, 0, z).
    AIStatsMilitaryPoint* Point(float x, float z = 0.0f)
    {
        const Math::Vector3f at{x, 0.0f, z};
        Entity* entity = world.CreateEntity(
            PropertyBagGroupManager::Instance()->GetGroup("ebps\\post"), kHost, at);
        entity->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*entity, at);
        // The fixture owns the point and the caller gets a bare pointer. That pointer survives the
        // growth of the vector, since the unique_ptrs move and not the points, but it dies with
        // its entry, which some tests use to make a point disappear.
        points.push_back(std::make_unique<AIStatsMilitaryPoint>(*entity, owner));
        EXPECT_TRUE(points.back()->IsValid());
        return points.back().get();
    }
    // A squad of the host's player with one member at (x, 0, z).
    Squad* MakeSquad(float x, float z = 0.0f)
    {
        // Neither the squad nor its member has a blueprint, which leaves the squad unarmed. Tests
        // that need a squad without strength rely on this.
        Squad* squad = world.CreateSquad(nullptr, kHost);
        const Math::Vector3f at{x, 0.0f, z};
        Entity* member = world.CreateEntity(nullptr, kHost, at);
        member->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*member, at);
        squad->AddEntity(*member);
        return squad;
    }
    // The AI squads of the squads, in that order, made by the registry's update.
    std::vector<AISquad*> AISquads(AISquadRegistry& registry, const std::vector<Squad*>& squads)
    {
        // Squads reach the registry by way of the statistics: these list the world's squads, and
        // the registry's update makes a record for each it does not know. The squads must
        // therefore exist before this call, and a later call replaces the statistics.
        stats = std::make_unique<AIPlayerStats>(world, *owner);
        stats->Update();
        registry.Update(*stats);
        std::vector<AISquad*> records;
        for (const Squad* squad : squads)
        {
            // Looked up by id so that the result follows the order of the argument, whatever order
            // the registry keeps. A null record fails the test here, but is still put in the list.
            records.push_back(registry.FindBySquadID(squad->GetID()));
            EXPECT_NE(records.back(), nullptr);
        }
        return records;
    }
    static std::vector<float> Importances(const std::vector<MilitaryTarget>& list)
    {
        std::vector<float> values;
        for (const MilitaryTarget& target : list)
        {
            values.push_back(target.importance);
        }
        return values;
    }

    // Order counts on the way out: the points, statistics and proxy are destroyed before the world
    // they refer to, and the blueprint folder last.
    testsupport::BlueprintFolder folder;
    ModWorld world;
    NullSubmitter submitter;
    ModPlayer* owner = nullptr;
    std::unique_ptr<CommandProxy> proxy;
    std::unique_ptr<AIPlayerStats> stats;
    std::vector<std::unique_ptr<AIStatsMilitaryPoint>> points;
};

TEST_F(MilitaryTargetsTest, TheCapFollowsTheDifficulty)
{
    AIPlayer host;
    AISquadRegistry registry(&host, proxy.get());
    struct Case
    {
        int32_t difficulty;
        int32_t base;
        size_t cap;
    };
    // No combatants: a third of them is 0.
    const Case cases[] = {
        {0, 3, 6}, {1, 3, 4}, {1, 1, 1}, {2, 3, 1}, {3, 3, 1}, {3, 0, 1}, {2, 0, 0}, {0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", base " << c.base);
        host.SetDifficulty(c.difficulty);
        host.GetTargetChoice().maxDefendTargets = c.base;
        // One more than the defend count, so that a cap read from the wrong field would show.
        host.GetTargetChoice().maxAttackTargets = c.base + 1;
        EXPECT_EQ(registry.GetTargetCap(kDefend), c.cap);
    }
    host.SetDifficulty(0);
    // The last row left a base of 0 and so an attack count of 1, which level 0 doubles.
    EXPECT_EQ(registry.GetTargetCap(kAttack), 2u) << "the attack count for attack targets";
}

TEST_F(MilitaryTargetsTest, SortingKeepsTheCapAndPutsTheRestInFrontOfTheOverflow)
{
    AIPlayer host;
    host.SetDifficulty(1);
    host.GetTargetChoice().maxAttackTargets = 2;  // cap 3
    AISquadRegistry registry(&host, proxy.get());
    // Made first and so first in `points`; the erase near the end of the test counts on that.
    AIStatsMilitaryPoint* earlier = Point(1.0f);
    AIStatsMilitaryPoint* later = Point(2.0f);
    AIStatsMilitaryPoint* cut = Point(3.0f);
    registry.AddTarget(kAttack, Point(4.0f), 9.0f);
    registry.AddTarget(kAttack, nullptr, 50.0f);  // nothing
    registry.SortAndCapTargets(kAttack);
    ASSERT_EQ(registry.GetOverflow(kAttack).size(), 0u);
    const float kept = 9.0f;

    // The entry already in the list stays; five more, two of equal importance.
    registry.AddTarget(kAttack, Point(5.0f), 1.0f);
    registry.AddTarget(kAttack, earlier, 20.0f);
    registry.AddTarget(kAttack, cut, 2.0f);
    registry.AddTarget(kAttack, later, 20.0f);
    registry.AddTarget(kAttack, Point(6.0f), 3.0f);
    // The list now holds 9, 1, 20, 2, 20, 3. Sorted it is 20, 20, 9, 3, 2, 1, and the cap of 3
    // sends the last three to the overflow in that order.
    registry.SortAndCapTargets(kAttack);
    EXPECT_EQ(Importances(registry.GetTargets(kAttack)), (std::vector<float>{20.0f, 20.0f, kept}));
    EXPECT_EQ(registry.GetTargetAt(kAttack, 0), earlier) << "equal importances keep their order";
    EXPECT_EQ(registry.GetTargetAt(kAttack, 1), later);
    EXPECT_EQ(registry.GetTargetAt(kAttack, 3), nullptr);
    EXPECT_EQ(Importances(registry.GetOverflow(kAttack)), (std::vector<float>{3.0f, 2.0f, 1.0f}));

    // Cut again: the new rest goes in front of what the overflow held; a NaN counts 0.
    registry.AddTarget(kAttack, Point(7.0f), 0.5f);
    // NaN compares false with everything and would upset a sort, so it has to be turned into a
    // number before the list is ordered.
    registry.AddTarget(kAttack, Point(8.0f), std::nanf(""));
    registry.SortAndCapTargets(kAttack);
    // Just the newly cut part is in order, 0.5 before 0. It goes in front of 3, 2, 1 as a block,
    // so the overflow as a whole is not sorted by importance.
    EXPECT_EQ(Importances(registry.GetOverflow(kAttack)),
              (std::vector<float>{0.5f, 0.0f, 3.0f, 2.0f, 1.0f}));
    ASSERT_NE(registry.FindTargetForPoint(kAttack, cut), nullptr) << "found in the overflow";
    EXPECT_EQ(registry.FindTargetForPoint(kAttack, cut)->importance, 2.0f);
    EXPECT_EQ(registry.FindTargetForPoint(kDefend, cut), nullptr);
    // A target type that names no list gives null and not an error.
    EXPECT_EQ(registry.FindTargetForPoint(AISquadRegistry::kNoTarget, cut), nullptr);
    EXPECT_EQ(registry.GetTargetCount(kDefend), 0u);

    // A point that goes leaves its entry without a point.
    points.erase(points.begin());  // `earlier`
    EXPECT_EQ(registry.GetTargetAt(kAttack, 0), nullptr);
    EXPECT_EQ(registry.GetTargetAt(kAttack, 1), later);
    // Empties the overflow along with the list; otherwise cut targets could still be found by
    // their point.
    registry.ClearTargets(kAttack);
    EXPECT_EQ(registry.GetTargetCount(kAttack), 0u);
    EXPECT_TRUE(registry.GetOverflow(kAttack).empty());
}

TEST_F(MilitaryTargetsTest, TheHandOutServesTargetsByImportanceDefendFirstOnATie)
{
    AIPlayer host;
    host.SetDifficulty(0);  // cap 6
    RecordingRegistry registry(&host, proxy.get());
    // A force the unarmed squad cannot match: it stays free after each target, and the walk goes
    // on instead of ending for lack of squads.
    registry.forces.rangedDamage[2] = 1.0f;
    AIStatsMilitaryPoint* d1 = Point(1.0f);
    AIStatsMilitaryPoint* d2 = Point(2.0f);
    AIStatsMilitaryPoint* a1 = Point(3.0f);
    AIStatsMilitaryPoint* a2 = Point(4.0f);
    AIStatsMilitaryPoint* a3 = Point(5.0f);
    AIStatsMilitaryPoint* gone = Point(6.0f);
    registry.AddTarget(kDefend, d1, 20.0f);
    registry.AddTarget(kDefend, d2, 9.99f);
    registry.AddTarget(kAttack, a1, 30.0f);
    registry.AddTarget(kAttack, a2, 20.0f);
    registry.AddTarget(kAttack, gone, 15.0f);
    registry.AddTarget(kAttack, a3, 12.0f);
    registry.SortAndCapTargets(kDefend);
    registry.SortAndCapTargets(kAttack);
    // `gone` was the last point made, so this deletes it. Its entry of 15 stays in the attack list
    // and has to be passed over.
    points.pop_back();  // `gone`: skipped
    const std::vector<AISquad*> squads = AISquads(registry, {MakeSquad(0.0f)});

    using Order = std::vector<const AIStatsMilitaryPoint*>;
    struct Case
    {
        float attackShare;
        Order order;
    };
    // With a share between 0 and 1 both lists are merged: a1 at 30, then the tie at 20 with d1
    // before a2, then a3 at 12. A share of 1 or more leaves the attack list alone, and 0 or less
    // the defend list.
    const Case cases[] = {
        {0.5f, {a1, d1, a2, a3}},  // d2 is below 10: the walk stops there
        {1.0f, {a1, a2, a3}},     {1.5f, {a1, a2, a3}}, {0.0f, {d1}}, {-1.0f, {d1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attackShare);
        host.GetMilitary().attackPercentage = c.attackShare;
        // The hand-out works on the registry's own candidate list, so the list is filled anew and
        // the record of questions emptied for each row.
        registry.GetCandidates() = squads;
        registry.asked.clear();
        registry.SuggestSquadTargets();
        EXPECT_EQ(registry.asked, c.order);
    }
}

TEST_F(MilitaryTargetsTest, HeadsBelowTenOrForcesOfNothingGiveNoSquad)
{
    AIPlayer host;
    RecordingRegistry registry(&host, proxy.get());
    AIStatsMilitaryPoint* defend = Point(1.0f);
    AIStatsMilitaryPoint* attack = Point(2.0f);
    AIStatsMilitaryPoint* before = Point(3.0f);
    const std::vector<AISquad*> squads = AISquads(registry, {MakeSquad(0.0f)});
    registry.GetCandidates() = squads;
    // A mark to watch: if it is still there after the call, the hand-out stopped before it
    // released the squads.
    squads[0]->SetMilitaryTarget(before);

    // Both lists start below 10, so nothing is worth serving and no point is asked about.
    registry.AddTarget(kDefend, defend, 9.9f);
    registry.AddTarget(kAttack, attack, 9.9f);
    registry.SuggestSquadTargets();
    EXPECT_TRUE(registry.asked.empty());
    EXPECT_EQ(squads[0]->GetMilitaryTarget(), before) << "not even the targets are released";

    // Worth serving, but no forces at either point (a durability alone counts for nothing).
    registry.ClearTargets(kDefend);
    registry.AddTarget(kDefend, defend, 10.0f);
    registry.forces.durability[0] = 50.0f;
    registry.SuggestSquadTargets();
    // One question, for the defend target at exactly 10, which is enough. The attack target is
    // still at 9.9.
    EXPECT_EQ(registry.asked.size(), 1u);
    // This time the hand-out went ahead: the old target was released at the start and no new one
    // was given.
    EXPECT_EQ(squads[0]->GetMilitaryTarget(), nullptr);
    EXPECT_EQ(registry.GetCandidates(), squads) << "still free";

    // No candidates: nothing is asked.
    registry.GetCandidates().clear();
    registry.asked.clear();
    registry.SuggestSquadTargets();
    EXPECT_TRUE(registry.asked.empty());
}

// The pass's context over free squads the test lists, with forces the test gives.
struct PassContext
{
    explicit PassContext(AIStatsMilitaryPoint* target, std::vector<AISquad*> squads)
        : available(std::move(squads))
    {
        context.target = target;
        context.targetImportance = 20.0f;
        context.requirement = &requirement;
        context.extraRequirement = &extraRequirement;
        context.available = &available;
        context.assigned = &assigned;
        context.assignedRating = &assignedRating;
        // Low enough that an empty force against an empty requirement counts as met, as the tests
        // below show. A test that needs the threshold missed raises it.
        context.advanceThreshold = 0.5f;
    }
    AIClassRating requirement;
    AIClassRating extraRequirement;
    std::vector<AISquad*> available;
    std::vector<AISquad*> assigned;
    AIClassRating assignedRating;
    TargetAssignment context;
};

// The pass takes its predicate as a plain function pointer, which cannot carry data of its own, so
// the accepted squads and the call count sit in globals. A test sets them before each pass that
// depends on them.
int g_predicateCalls = 0;
std::vector<AISquad*> g_accepted;
bool AcceptListed(const AISquad& squad, const TargetAssignment&)
{
    ++g_predicateCalls;
    // Compares addresses: the list names these very records, not equal ones.
    return std::find(g_accepted.begin(), g_accepted.end(), &squad) != g_accepted.end();
}

TEST_F(MilitaryTargetsTest, APassTakesWhatItsPredicateAcceptsAndAReleaseQueuesThemBehind)
{
    AISquadRegistry registry(nullptr, proxy.get());
    AIStatsMilitaryPoint* target = Point(0.0f);
    const std::vector<AISquad*> squads =
        AISquads(registry, {MakeSquad(1.0f), MakeSquad(2.0f), MakeSquad(3.0f)});
    PassContext pass(target, squads);
    pass.context.advanceThreshold = 2.0f;  // never met by nothing against nothing
    g_accepted = {squads[0], squads[2]};
    // Two squads were taken and one refused, and the threshold was still missed with a squad left
    // over, hence NotMet and not RanOut.
    EXPECT_EQ(AssignAISquadsToTarget(pass.context, &AcceptListed), ASSIGN_NotMet);
    EXPECT_EQ(pass.assigned, (std::vector<AISquad*>{squads[0], squads[2]}));
    // The refused squad stays free and gets no target; taking a squad moves it from one list to
    // the other and sets its target together.
    EXPECT_EQ(pass.available, (std::vector<AISquad*>{squads[1]}));
    EXPECT_EQ(squads[0]->GetMilitaryTarget(), target);
    EXPECT_EQ(squads[1]->GetMilitaryTarget(), nullptr);

    // The inverse of the pass: assigned squads go back to the end of the free list in the order
    // they were taken and lose their target.
    ReleaseAssignedAISquads(pass.context);
    EXPECT_EQ(pass.available, (std::vector<AISquad*>{squads[1], squads[0], squads[2]}))
        << "the released follow the untouched";
    EXPECT_TRUE(pass.assigned.empty());
    EXPECT_EQ(squads[0]->GetMilitaryTarget(), nullptr);
    EXPECT_EQ(squads[2]->GetMilitaryTarget(), nullptr);

    // Met at once by the last free squad: 1; with one left over: 0; none free: 3, unasked.
    pass.context.advanceThreshold = 0.5f;
    g_accepted = {squads[2]};
    EXPECT_EQ(AssignAISquadsToTarget(pass.context, &AcceptListed), ASSIGN_Met);
    ReleaseAssignedAISquads(pass.context);
    // Leaves a single free squad. Once it is taken the requirement is met and the list is empty,
    // which is a result of its own, apart from Met.
    pass.available = {squads[1]};
    g_accepted = {squads[1]};
    EXPECT_EQ(AssignAISquadsToTarget(pass.context, &AcceptListed), ASSIGN_MetNoneLeft);
    // The pass before emptied the free list. The count shows that the result comes from the empty
    // list and not from a refusal.
    g_predicateCalls = 0;
    EXPECT_EQ(AssignAISquadsToTarget(pass.context, &AcceptListed), ASSIGN_RanOut);
    EXPECT_EQ(g_predicateCalls, 0);
}

TEST_F(MilitaryTargetsTest, ASquadAtTheBattleRadiusIsFarAndMeetsTheRecentDeathsToo)
{
    AISquadRegistry registry(nullptr, proxy.get());
    AIStatsMilitaryPoint* target = Point(0.0f);
    // No tuning: a battle radius of 50.
    struct Case
    {
        float distance;
        AssignResult result;
    };
    // The limit itself is already far. At 49.5 the squad meets the empty requirement alone; at 50
    // it must also meet the recent deaths, which it cannot, so it is taken and the squads run out.
    for (const Case& c : {Case{49.5f, ASSIGN_MetNoneLeft}, Case{50.0f, ASSIGN_RanOut}})
    {
        SCOPED_TRACE(c.distance);
        // A new squad per row at the row's distance. Those of earlier rows stay in the world, but
        // the pass sees the list it is given and nothing else.
        const std::vector<AISquad*> squads = AISquads(registry, {MakeSquad(c.distance)});
        PassContext pass(target, squads);
        // Nothing at the point, but recent deaths: only a far squad must meet them.
        pass.extraRequirement.durability[0] = 5.0f;
        g_accepted = squads;
        EXPECT_EQ(AssignAISquadsToTarget(pass.context, &AcceptListed), c.result);
        // The last argument asks for the near case, and the answer is no even so: being accepted
        // by a pass and being able to engage are separate questions.
        EXPECT_FALSE(AISquadCanEngageTarget(*squads[0], pass.context, true))
            << "near or not, a squad of no strength cannot engage";
    }
}

TEST_F(MilitaryTargetsTest, TheFirstPassTakesASquadFightingForTheVeryTargetAnywhere)
{
    AIPlayer host;
    AISquadRegistry registry(&host, proxy.get());
    AIStatsMilitaryPoint* target = Point(300.0f);
    AIStatsMilitaryPoint* elsewhere = Point(5.0f);
    // Near its base (so not falling back, unarmed as it is), far from the target.
    const std::vector<AISquad*> squads =
        AISquads(registry, {MakeSquad(10.0f), MakeSquad(1.0f), MakeSquad(2.0f)});
    // Far away and of no strength, but its combat task fights for the target.
    squads[0]->SetMilitaryTarget(target);
    AICombatTask onTarget(&host, AICombatStyle{AICombatTask::COMBAT_Default, 0, 0, 0}, squads[0]);
    squads[1]->SetMilitaryTarget(elsewhere);
    AICombatTask onOther(&host, AICombatStyle{AICombatTask::COMBAT_Attack, 0, 0, 0}, squads[1]);
    ASSERT_EQ(onTarget.GetTarget(), target);

    PassContext pass(target, squads);
    pass.context.host = &host;
    pass.context.registry = &registry;
    // Reached by the first squad taken, so the pass ends with two squads still free and answers
    // Met.
    pass.context.advanceThreshold = 0.0f;
    EXPECT_TRUE(IsAISquadOnTarget(*squads[0], pass.context));
    EXPECT_FALSE(IsAISquadOnTarget(*squads[1], pass.context));
    // Three kinds of squad tell the predicate apart: a task on this target, a task on another one,
    // and no task. Just the first passes, at a distance of 290.
    EXPECT_FALSE(IsAISquadOnTarget(*squads[2], pass.context)) << "no task";
    EXPECT_EQ(AssignAISquadsToTarget(pass.context, &IsAISquadOnTarget), ASSIGN_Met);
    EXPECT_EQ(pass.assigned, (std::vector<AISquad*>{squads[0]}));
    EXPECT_EQ(squads[0]->GetMilitaryTarget(), target);
    // A task of the other style is refused by the later passes whatever it targets.
    pass.context.combatStyle = AICombatTask::COMBAT_Defend;
    EXPECT_FALSE(CanAISquadJoinTarget(*squads[1], pass.context));
    EXPECT_FALSE(CanAISquadJoinTargetLastPass(*squads[1], pass.context));
}

TEST_F(MilitaryTargetsTest, EngagementsCountTasksAtAPointUntilTheyFallToZero)
{
    AISquadRegistry registry(nullptr, proxy.get());
    AIStatsMilitaryPoint* point = Point(1.0f);
    AIStatsMilitaryPoint* other = Point(2.0f);
    EXPECT_FALSE(registry.IsEngagedFor(point, 0)) << "no entry: false even for 0 ticks";
    registry.AddEngagement(point);
    // The second engagement raises the count but keeps the first tick: 150 - 100 is 50, so 50
    // ticks are reached and 51 are not.
    world.SetTick(150);
    registry.AddEngagement(point);
    // A null point makes no entry, which keeps the size at 1.
    registry.AddEngagement(nullptr);
    ASSERT_EQ(registry.GetEngagements().size(), 1u);
    EXPECT_EQ(registry.GetEngagements()[0].count, 2);
    EXPECT_EQ(registry.GetEngagements()[0].firstTick, 100u);
    EXPECT_TRUE(registry.IsEngagedFor(point, 50));
    EXPECT_FALSE(registry.IsEngagedFor(point, 51));
    EXPECT_FALSE(registry.IsEngagedFor(other, 0));

    AIPlayerStats own(world, *owner);
    registry.ReleaseEngagement(point);
    registry.Update(own);
    EXPECT_EQ(registry.GetEngagements().size(), 1u) << "one task still there";
    registry.ReleaseEngagement(point);
    // One release more than there were engagements; the count stops at 0 instead of going to -1,
    // which would cancel out a later engagement.
    registry.ReleaseEngagement(point);
    EXPECT_EQ(registry.GetEngagements()[0].count, 0) << "never below 0";
    EXPECT_TRUE(registry.IsEngagedFor(point, 0)) << "until the next update";
    // Entries at 0 are dropped by the update and not by the release, so an entry can be seen with
    // a count of 0 in between.
    registry.Update(own);
    EXPECT_TRUE(registry.GetEngagements().empty());
    EXPECT_FALSE(registry.IsEngagedFor(point, 0));
}

TEST_F(MilitaryTargetsTest, TheNearestDefendTargetIsAValidOneEarlierOnATie)
{
    AISquadRegistry registry(nullptr, proxy.get());
    AIStatsMilitaryPoint* far = Point(30.0f);
    AIStatsMilitaryPoint* first = Point(0.0f, 10.0f);
    AIStatsMilitaryPoint* tie = Point(0.0f, -10.0f);
    // Nearest to the origin at a distance of 1, so it would win if validity were not checked.
    AIStatsMilitaryPoint* lost = Point(1.0f);
    registry.AddTarget(kDefend, far, 10.0f);
    registry.AddTarget(kDefend, lost, 10.0f);
    registry.AddTarget(kDefend, first, 10.0f);
    registry.AddTarget(kDefend, tie, 10.0f);
    registry.AddTarget(kAttack, Point(0.5f), 10.0f);  // attack targets are not searched
    // The point hands out its entity as const, hence the cast. With another owner the point no
    // longer counts as the host player's and becomes invalid, though its entry stays in the list.
    const_cast<Entity*>(lost->GetEntity())->SetOwnerID(kOther);
    EXPECT_FALSE(lost->IsValid());
    // `first` and `tie` are both 10 away, and the one added earlier wins.
    EXPECT_EQ(registry.FindNearestDefendTarget({0.0f, 0.0f, 0.0f}), first);
    // From x = 25 the far point is 5 away and `first` about 27.
    EXPECT_EQ(registry.FindNearestDefendTarget({25.0f, 0.0f, 0.0f}), far);
    // Nothing here can reinforce (no structure with a spawner).
    EXPECT_EQ(registry.FindNearestReinforceTarget({0.0f, 0.0f, 0.0f}), nullptr);
    registry.ClearTargets(kDefend);
    EXPECT_EQ(registry.FindNearestDefendTarget({0.0f, 0.0f, 0.0f}), nullptr);
}

// Adds a running host to the world of the base fixture, so that the script functions can be called
// and the pings find a computer player. The registry used here is the host's own.
class HostTest : public MilitaryTargetsTest
{
protected:
    void SetUp() override
    {
        // The base makes the world, the player and the families, which host.Init builds on, so it
        // comes first.
        MilitaryTargetsTest::SetUp();
        ScriptingLibraries::Register();
        scripts.Write("Simulation/AI/default.ai", "-- thinks nothing\n");
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "hosttest", scripts.Path(), 0));
        ASSERT_NE(world.CreateEntity(nullptr, kHost, {}), nullptr);
        host.Init(&commands, static_cast<int32_t>(kHost), GameAI::kDefaultScript);
        ASSERT_NE(host.GetSquadRegistry(), nullptr);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the host stops before the base clears the points and destroys the
        // families.
        host.Shutdown();
        fs::FilePath::RemoveAlias("DATA");
        MilitaryTargetsTest::TearDown();
    }

    // The type T picks the traits and with them the kind of Lua value; the callers cast const away
    // to match it. lua_setglobal takes the pushed value off again, so the stack ends as it was.
    template <class T>
    void SetGlobal(const char* name, const T& value)
    {
        LuaBinding::ParmTraits<T>::Push(value, host.GetState()->GetState());
        lua_setglobal(host.GetState()->GetState(), name);
    }
    // Empty when the text ran, otherwise the state's last error.
    std::string Error(const std::string& text)
    {
        Velloc& state = *host.GetState();
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }
    // The expression's value as Lua's tostring writes it.
    std::string Eval(const std::string& expression)
    {
        // Goes through the Lua global `result`, overwritten by each call. tostring makes nil and
        // booleans readable as text; an expression that raises an error fails the test here.
        EXPECT_EQ(Error("result = tostring(" + expression + ")"), "") << expression;
        std::string value;
        EXPECT_TRUE(host.GetState()->GetString("result", value)) << expression;
        return value;
    }

    testsupport::TempFolder scripts;
    NullSubmitter commands;
    AIPlayer host;
};

TEST_F(HostTest, APingToDefendRaisesTheNearestDefendTarget)
{
    AIStatsMilitaryPoint* near = Point(5.0f);
    AIStatsMilitaryPoint* far = Point(40.0f);
    AIStatsMilitaryPoint* attacked = Point(1.0f);
    host.GetTargetChoice().importance[near->GetKind()] = 4.0f;
    // The far target is added first, so that being first in the list cannot be taken for being
    // nearest.
    host.GetSquadRegistry()->AddTarget(kDefend, far, 10.0f);
    host.GetSquadRegistry()->AddTarget(kDefend, near, 10.0f);
    host.GetSquadRegistry()->AddTarget(kAttack, attacked, 10.0f);
    struct Case
    {
        int32_t kind;
        uint32_t player;
        float importance;  // of `near` after the ping; 0 with no override
    };
    // The ping adds to the importance set for the kind of point: 4 + 25 = 29 for kind 3 and 4 + 50
    // = 54 for kind 4. Rows without effect come first, because an override stays once it is set.
    // The last row shows that a new ping replaces the old override instead of adding to it.
    const Case cases[] = {
        {1, kHost, 0.0f},  {2, kHost, 0.0f},
        {5, kHost, 0.0f},  {3, kOther, 0.0f},  // no computer player of that id
        {3, kHost, 29.0f}, {4, kHost, 54.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // From x = 2 the attacked point is 1 away and `near` is 3 away, yet the ping raises
        // `near`: it looks among the defend targets alone.
        PlayerCommandServices::Instance().NotifyComputerPlayerPing(c.player, {2.0f, 0.0f, 0.0f},
                                                                   c.kind);
        EXPECT_EQ(near->IsImportanceSet() ? near->GetImportance() : 0.0f, c.importance);
        EXPECT_FALSE(far->IsImportanceSet());
        EXPECT_FALSE(attacked->IsImportanceSet());
    }
}

TEST_F(HostTest, TheMilitaryLibraryChecksItsArgumentsFirst)
{
    AIStatsMilitaryPoint* point = Point(1.0f);
    SetGlobal("point", point);
    struct Case
    {
        const char* call;
        const char* error;
    };
    // 0/0 is NaN in Lua. It is of type number and still refused as a float, which explains the odd
    // message "expected=float, received=number". Keeping it out protects the importances that are
    // later sorted and added.
    const Case cases[] = {
        {"Military_GetTargetCount(nil, 0)", "AIPlayer not valid"},
        {"Military_GetTargetCount(ai, 2)", "MilitaryTargetType not valid"},
        {"Military_AddTarget(ai, 0, nil, 5)", "AIMilitaryPoint not valid"},
        {"Military_AddTarget(ai, 0, point, 0/0)",
         "Invalid parameter 4 (type expected=float, received=number)"},
        {"Military_SetMilitaryPointImportance(point, 0/0)",
         "Invalid parameter 2 (type expected=float, received=number)"},
        {"Military_GetMilitaryPointType(nil)",
         "AIMilitaryPoint not valid in Military_GetMilitaryPointType"},
        {"Military_GetMilitaryPointCount(ai, nil)", "ModPlayer not valid"},
        {"Military_GetMilitaryPointDistanceToBase(nil, point)", "AIPlayer not valid"},
    };
    ASSERT_EQ(Error("ai = AIPlayer_GetLocal(" + std::to_string(kHost) + ")"), "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_NE(Error(c.call).find(c.error), std::string::npos) << Error(c.call);
    }
    // Errors come before effects: after these failed calls the list is empty and the point has no
    // override.
    EXPECT_EQ(host.GetSquadRegistry()->GetTargetCount(kDefend), 0u) << "nothing added";
    EXPECT_FALSE(point->IsImportanceSet());

    // A point that went: an error, though still a point for the validity test.
    points.clear();
    EXPECT_EQ(Eval("Military_IsMilitaryPointValid(point)"), "false");
    EXPECT_EQ(Eval("Military_IsMilitaryPointValid(nil)"), "false");
    EXPECT_NE(Error("Military_GetMilitaryPointPosition(point)").find("AIMilitaryPoint not valid"),
              std::string::npos);
}

TEST_F(HostTest, ScriptsFillSortAndReadTheTargetLists)
{
    // The coordinates give whole distances from the origin: 3 and 4 make 5, 6 and 8 make 10.
    AIStatsMilitaryPoint* low = Point(3.0f, 4.0f);
    AIStatsMilitaryPoint* high = Point(6.0f, 8.0f);
    // Entity and record both without an owner, which makes a neutral point. It joins `points` so
    // that TearDown clears it with the others.
    Entity* loose = world.CreateEntity(PropertyBagGroupManager::Instance()->GetGroup("ebps\\post"),
                                       Player::InvalidID, {});
    loose->SetEntityFlag(Entity::EF_Alive);
    world.SpawnEntity(*loose, {});
    points.push_back(std::make_unique<AIStatsMilitaryPoint>(*loose, nullptr));
    host.SetDifficulty(0);  // room for 6
    SetGlobal("low", low);
    SetGlobal("high", high);
    SetGlobal("unowned", points.back().get());
    // The importance set on a point and that of its entry are two values: 7.5 on `low` leaves the
    // sorted entry at 12. There are no squads here, so the hand-out at the end changes neither
    // list.
    ASSERT_EQ(Error("ai = AIPlayer_GetLocal(" + std::to_string(kHost) +
                    ")\n"
                    "Military_AddTarget(ai, MTARGET_Attack, low, 12)\n"
                    "Military_AddTarget(ai, MTARGET_Attack, high, 40)\n"
                    "Military_SortAndCapTargets(ai, MTARGET_Attack)\n"
                    "Military_SetMilitaryPointImportance(low, 7.5)\n"
                    "Military_SuggestSquadTargets(ai)"),
              "");
    const AISquadRegistry& registry = *host.GetSquadRegistry();
    EXPECT_EQ(Importances(registry.GetTargets(kAttack)), (std::vector<float>{40.0f, 12.0f}));
    EXPECT_EQ(Eval("Military_GetTargetCount(ai, MTARGET_Attack)"), "2");
    // Compares the first element of both values, since two pushes of the same point need not give
    // the same Lua table.
    EXPECT_EQ(Eval("Military_GetTargetAt(ai, MTARGET_Attack, 0)[1] == high[1]"), "true");
    // Indices start at 0, so with two targets 2 is the first one past the end and gives nil, not
    // an error.
    EXPECT_EQ(Eval("Military_GetTargetAt(ai, MTARGET_Attack, 2)"), "nil");
    EXPECT_EQ(Eval("Military_GetTargetCount(ai, MTARGET_Defend)"), "0");
    EXPECT_TRUE(low->IsImportanceSet());
    EXPECT_EQ(low->GetImportance(), 7.5f);
    EXPECT_EQ(Error("Military_ClearMilitaryPointImportance(low)"), "");
    EXPECT_FALSE(low->IsImportanceSet());

    EXPECT_EQ(Eval("Military_GetMilitaryPointType(low) == MPT_NONE"), "true");
    EXPECT_EQ(Eval("MPT_COUNT"), "9");
    EXPECT_EQ(Eval("Military_GetMilitaryPointName(low)"), "ebps\\post");
    EXPECT_NE(Eval("Military_GetMilitaryPointEntity(low)"), "nil");
    // No statistics record for the host: its base is the origin.
    EXPECT_EQ(Eval("Military_GetMilitaryPointDistanceToBase(ai, low)"), "5");
    // Team 10000 stands for no owner: the neutral point belongs to it and the host's point does
    // not.
    EXPECT_EQ(Eval("Military_IsMilitaryPointOwnedByTeam(unowned, 10000)"), "true");
    EXPECT_EQ(Eval("Military_IsMilitaryPointOwnedByTeam(low, 10000)"), "false");
    EXPECT_EQ(Eval("Military_GetNeutralMilitaryPointAt(ai, 99)"), "nil");

    EXPECT_EQ(Error("Military_ClearTargets(ai, MTARGET_Attack)"), "");
    EXPECT_EQ(registry.GetTargetCount(kAttack), 0u);
}

TEST_F(HostTest, SquadQueriesAnswerForTheSquadAndLimitItsAggression)
{
    AIStatsMilitaryPoint* point = Point(4.0f, 2.0f);
    AISquadRegistry& registry = *host.GetSquadRegistry();
    const std::vector<AISquad*> squads = AISquads(registry, {MakeSquad(1.0f), MakeSquad(2.0f)});
    // Set before the task is built, because the task reads its target from the squad.
    squads[1]->SetMilitaryTarget(point);
    AICombatTask task(&host, AICombatStyle{AICombatTask::COMBAT_Default, 0, 0, 0}, squads[1]);
    SetGlobal("free", squads[0]);
    SetGlobal("fighting", squads[1]);
    // The records give their squad and entity as const, while the traits push the plain pointer
    // types.
    SetGlobal("sim", const_cast<Squad*>(squads[0]->GetSquad()));
    SetGlobal("empty", world.CreateSquad(nullptr, kHost));
    SetGlobal("post", const_cast<Entity*>(point->GetEntity()));

    struct Case
    {
        const char* expression;
        const char* value;
    };
    // A missing task is reported by a value and not by an error: the invalid coordinate -10000 for
    // a combat target, -1 for a capture progress. The squads stand at x = 1 and x = 2, and the
    // fighting one aims at the point with z = 2.
    const Case cases[] = {
        {"AISquad_ConvertToSimSquad(free) ~= nil", "true"},
        {"AISquad_InCombatTask(free)", "false"},
        {"AISquad_InCombatTask(fighting)", "true"},
        {"AISquad_InCaptureTask(fighting)", "false"},
        {"AISquad_GetCombatTask_TargetPosition(free).x", "-10000"},
        {"AISquad_GetCombatTask_TargetPosition(fighting).z", "2"},
        {"AISquad_GetCaptureTask_CaptureProgress(fighting)", "-1"},
        {"AISquad_GetAnchorPos(free).x", "1"},
        {"AISquad_HasBeenAttacked(free, 0)", "false"},
        {"AISquad_HasFiredWeapon(free, 100)", "false"},
        {"AISquad_GetCloseAlliedEntitiesCount(free)", "0"},
        {"AISquad_GetAggression(free)", "0.5"},
        {"SquadQuery_IsVehicle(empty)", "false"},
        {"SquadQuery_IsVehicle(sim)", "true"},  // a member without blueprint
        {"SquadQuery_GetAnySquadCombatTarget(sim)", "nil"},
        {"EntityQuery_IsStructure(post)", "false"},
        {"EntityQuery_GetCapturePoints(42)", "0"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    }
    // Aggression is held between 0 and 1: 1.5 is stored as 1 and -0.5 as 0. Both are accepted
    // without an error.
    for (const auto& [set, stored] : {std::pair{1.5f, 1.0f}, std::pair{-0.5f, 0.0f}})
    {
        EXPECT_EQ(Error("AISquad_SetAggression(free, " + std::to_string(set) + ")"), "");
        EXPECT_EQ(squads[0]->GetAggression(), stored) << set;
    }
}
}  // namespace

namespace
{
TEST_F(HostTest, SquadAndThreatFunctionsAnswerNeutrallyAndCheckTheirArguments)
{
    AIStatsMilitaryPoint* point = Point(4.0f, 2.0f);
    Entity* loose = world.CreateEntity(PropertyBagGroupManager::Instance()->GetGroup("ebps\\post"),
                                       Player::InvalidID, {});
    loose->SetEntityFlag(Entity::EF_Alive);
    world.SpawnEntity(*loose, {});
    points.push_back(std::make_unique<AIStatsMilitaryPoint>(*loose, nullptr));
    Squad* dying = MakeSquad(2.0f);
    const std::vector<AISquad*> squads =
        AISquads(*host.GetSquadRegistry(), {MakeSquad(1.0f), dying, MakeSquad(3.0f)});
    // Locks one of the three squads, so that the total of 3 and the unlocked count of 2 differ.
    host.LockResource(*squads[2]);
    ASSERT_EQ(squads[1]->GetID(), dying->GetID());
    Entity* member = world.GetEntityFromID(dying->GetMemberIDs().front());
    ASSERT_NE(member, nullptr);
    // Removing the single member ends the squad. The registry is not updated afterwards, so its
    // record still counts and can be reached by index, but has no squad behind it.
    dying->RemoveEntity(*member);  // the squad is gone: its record stays until the next update
    SetGlobal("point", point);
    SetGlobal("unowned", points.back().get());
    // The registry's order need not be the order in which the squads were made, so the dead
    // record's index is searched for instead of assumed.
    const std::vector<AISquad*>& listed = host.GetSquadRegistry()->GetSquads().GetObjects();
    const size_t dead =
        static_cast<size_t>(std::find(listed.begin(), listed.end(), squads[1]) - listed.begin());
    ASSERT_LT(dead, 3u);
    // (dead + 1) % 3 is some other index within the three records: 2 when the dead one is at 1, 0
    // when it is at 2.
    ASSERT_EQ(Error("ai = AIPlayer_GetLocal(" + std::to_string(kHost) +
                    ")\n"
                    "dead, alive = " +
                    std::to_string(dead) + ", " + std::to_string((dead + 1) % 3)),
              "");

    struct Case
    {
        const char* expression;
        const char* value;
    };
    const Case answers[] = {
        {"Military_SquadTotalCount(ai)", "3"},
        {"Military_SquadUnlockedCount(ai)", "2"},
        {"Military_GetAISquadAtIndex(ai, alive) ~= nil", "true"},
        {"Military_GetAISquadAtIndex(ai, dead)", "nil"},  // its squad has died
        {"Military_IsMilitaryPointOwnedByTeam(unowned, 10000)", "true"},
        {"Military_IsMilitaryPointOwnedByTeam(point, 10000)", "false"},
        // An empty threat map, a point that is no strategic point.
        {"Military_GetCombinedImportanceAtMilitaryPoint(ai, point)", "0"},
        {"Military_GetMaxCombinedImportanceAtMilitaryPoint(ai)", "0"},
        {"Military_GetCombinedThreatAtMilitaryPoint(ai, point, false)", "0"},
        {"Military_GetCombinedThreatAtMilitaryPoint(ai, point, true)", "0"},
        {"Military_GetMinCombinedThreatAtMilitaryPoint(ai)", "0"},
        {"Military_GetMaxCombinedThreatAtMilitaryPoint(ai)", "0"},
        {"Military_GetMilitaryPointCapturePriority(ai, point)", "0"},
        {"Military_IsMilitaryPointBeingCapturedByUs(ai, point)", "false"},
        {"Military_IsMilitaryPointBeingCapturedByEnemy(ai, point)", "false"},
        {"Military_MilitaryPointIsSecuredPoint(point)", "false"},
        {"Military_GetCapturePointFromMilitaryPoint(ai, point)", "nil"},
        // The tactics' constants.
        {"TACTIC_Help + T_SniperStealthy", "12"},
        {"COORD_INVALID", "-10000"},
    };
    for (const Case& c : answers)
    {
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    }

    // Index 3 is the first past the three records and fails as an index, while -1 already fails as
    // a type. An index in range whose squad has died is no error and gives nil, as the table above
    // shows.
    const Case errors[] = {
        {"Military_SquadTotalCount(nil)", "AIPlayer not valid"},
        {"Military_GetAISquadAtIndex(ai, 3)", "Squad index not valid"},
        {"Military_GetAISquadAtIndex(ai, -1)", "Invalid parameter 2 (type expected=unsigned"},
        {"Military_SetSquadAggression(ai, 0/0)", "Invalid parameter 2 (type expected=float"},
        {"Military_GetCombinedThreatAtMilitaryPoint(ai, nil, true)", "AIMilitaryPoint not valid"},
        {"Military_GetCombinedThreatAtMilitaryPoint(ai, point, 'yes')",
         "Invalid parameter 3 (type expected=bool"},
        {"Military_GetMaxCombinedThreatAtMilitaryPoint(nil)", "AIPlayer not valid"},
        {"Military_GetMilitaryPointCapturePriority(nil, point)", "AIPlayer not valid"},
        {"Military_IsMilitaryPointBeingCapturedByEnemy(ai, nil)", "AIMilitaryPoint not valid"},
        {"Military_MilitaryPointIsSecuredPoint(nil)", "AIMilitaryPoint not valid"},
        {"Military_GetCapturePointFromMilitaryPoint(ai, 7)",
         "Invalid parameter 2 (type expected=AIStatsMilitaryPoint*"},
    };
    for (const Case& c : errors)
    {
        const std::string error = Error(c.expression);
        EXPECT_NE(error.find(c.value), std::string::npos) << c.expression << ": " << error;
    }

    EXPECT_EQ(Error("Military_SetSquadAggression(ai, 1.5)"), "");
    for (const AISquad* squad : squads)
    {
        // 1.5 is cut to 1, and it reaches the locked record and the dead one as well as the free
        // one.
        EXPECT_EQ(squad->GetAggression(), 1.0f);
    }
}
}  // namespace
