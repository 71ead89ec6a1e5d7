// The squad tactics besides the ability tactic, on the host's rifle line in a small world of
// the sample content, with a friendly line and two enemy lines near it: which targets each
// accepts, what it orders, and when it is done.

#include "game/gamemod/ai/aitactics.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "aisampleworld.h"
#include "aitestsupport.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aisquadtask.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"

namespace
{
using aitest::PositionTarget;
using aitest::SampleWorld;

// A task that holds the squad in one state, which knows its target position when given one.
class HoldingTask final : public AISquadTask
{
public:
    // Builds a one-state machine and enters it at once. Without a target the state's
    // getTargetPosition stays unset, which is how the help test gets a task state that knows no
    // position.
    HoldingTask(AIPlayer* host, AISquad* squad, const Math::Vector3f* target)
        : AISquadTask(host, 1.0f, 0)
    {
        Record state;
        state.id = 0;
        if (target != nullptr)
        {
            // Copied by value, because the callback lives on in the state after the constructor
            // returns and must not depend on the caller's pointer.
            const Math::Vector3f position = *target;
            state.getTargetPosition = [position](AITaskState&, const AISquad*, Math::Vector3f& out)
            {
                out = position;
                return true;
            };
        }
        // State 0 is added before it is entered. Acquiring the squad ties the task to the squad's
        // record, the one thing the tactics under test are given, so they can find the task
        // without being passed it.
        AddState(std::move(state));
        EnterState(0);
        AcquireSquad(squad);
    }
    int32_t GetInitialState() const override { return 0; }
    int32_t GetTaskType() const override { return TASK_Combat; }
    const char* GetTypeName() const override { return "HoldingTask"; }
    // The constructor has already entered the state, so there is nothing left to start.
    int32_t TryStart(const ResourceAmount&) override { return SC_NotNow; }
    bool IsStillValid() override { return true; }
};

// The field around the host's line at the origin: the assault squad 6 behind on z, friends 12
// ahead on z, two enemy squads at x = 10. Each test asserts Ready() first, because the other
// helpers dereference the record unchecked.
struct TacticWorld
{
    // The tactics' squad: the host's rifle line (it may board holds), or with `assault` its
    // assault squad (it keeps a combat behaviour: attack memories and stamps).
    explicit TacticWorld(bool assault = false)
    {
        line = w.MakeLine(SampleWorld::kHost, {0.0f, 0.0f, 0.0f});
        assaulters = Assault(SampleWorld::kHost, {0.0f, 0.0f, -6.0f});
        friends = Assault(SampleWorld::kHost, {0.0f, 0.0f, 12.0f});
        enemy = Assault(SampleWorld::kEnemy, {10.0f, 0.0f, 0.0f});
        other = w.MakeLine(SampleWorld::kEnemy, {10.0f, 0.0f, -10.0f});
        subject = assault ? assaulters : line;
        // The squads are placed before the host starts, and the host is started only if the world
        // came up.
        started = w.ready && w.StartHost();
        // The host sees the whole field (the small world keeps no fog-of-war grid).
        if (auto* me = dynamic_cast<ModPlayer*>(w.world->GetPlayerFromID(SampleWorld::kHost)))
        {
            // Every bit of the mask is set. The force-attack test removes the same mask to blind
            // the host again.
            me->GetFOW().AddVisionMask(0xFFFFFFFFu);
        }
    }
    Squad* Assault(uint32_t owner, const Math::Vector3f& at)
    {
        return w.MakeSquad("sbps\\vendrake\\cinder_assault", "ebps\\vendrake\\cinder_raider", owner,
                           at, 3);
    }
    // The order of the checks matters: the record is looked up only once the host has started, and
    // its squad only once the record is found.
    bool Ready() const { return started && Record() != nullptr && Record()->GetSquad() != nullptr; }
    // Looked up by the squad's id on each call instead of being cached, so the choice of `subject`
    // in the constructor decides whose record, sender and commands the helpers below reach.
    AISquad* Record() const { return w.Registry().FindBySquadID(subject->GetID()); }
    AICommandSenderImp& Sender() const { return Record()->GetTacticSender(); }
    AICommand* Sent() const { return Sender().GetLastCommand(); }
    // With nothing sent this is a default-constructed Target, so a comparison fails cleanly
    // instead of reading through a null command.
    Target SentTarget() const
    {
        Target target;
        if (Sent() != nullptr)
        {
            Sent()->GetTarget(target);
        }
        return target;
    }
    Math::Vector3f Position() const { return GetSquadPosition(*subject); }
    // Takes the first member, so the squad must still have one.
    Entity* MemberOf(const Squad* squad) const
    {
        return w.world->GetEntityFromID(squad->GetMemberIDs().front());
    }
    std::string Run(const std::string& text) const
    {
        return aitest::RunError(*w.host->GetState(), text);
    }
    static Target SquadTarget(const Squad& squad)
    {
        Target target;
        target.SetSquad(squad);
        return target;
    }
    static Target EntityTarget(const Entity& entity)
    {
        Target target;
        target.SetEntity(entity);
        return target;
    }

    // Initialised before the constructor body runs, which is what lets the body make squads in it.
    // The squad pointers below are plain pointers and are not to be used once this world is gone.
    SampleWorld w{"aitactics"};
    Squad* line = nullptr;
    Squad* assaulters = nullptr;
    Squad* subject = nullptr;
    Squad* friends = nullptr;
    Squad* enemy = nullptr;
    Squad* other = nullptr;
    bool started = false;
};

TEST(AIVehicleTactic, AcceptsAnyPositionAtLeastRootThreeAwayBehindTheSquadToo)
{
    TacticWorld t;
    ASSERT_TRUE(t.Ready());
    AIVehicleTactic vehicle(*t.Record());
    const Math::Vector3f at = t.Position();
    struct Case
    {
        const char* name;
        Math::Vector3f offset;
        bool valid;
    };
    // The check is on the squared 3-D distance and includes its bound: 1.7 along x gives 2.89,
    // under 3, and is refused; one step on each axis gives 1 + 1 + 1 = 3 and is accepted.
    const Case cases[] = {
        {"on the squad", {0.0f, 0.0f, 0.0f}, false},
        {"short of the root of three", {-1.7f, 0.0f, 0.0f}, false},
        {"the root of three behind: exactly 3 squared", {-1.0f, -1.0f, -1.0f}, true},
        {"far behind", {0.0f, 0.0f, -25.0f}, true},
        {"ahead", {12.0f, 0.0f, 0.0f}, true},
    };
    for (const Case& c : cases)
    {
        const Math::Vector3f position{at.x + c.offset.x, at.y + c.offset.y, at.z + c.offset.z};
        EXPECT_EQ(vehicle.IsValidTarget(PositionTarget(position)), c.valid) << c.name;
    }
    // The enemy stands about 10 away, well past the minimum distance, so it is the kind of target
    // that gets it refused.
    EXPECT_FALSE(vehicle.IsValidTarget(TacticWorld::EntityTarget(*t.MemberOf(t.enemy))))
        << "a position only";
}

TEST(AIHoldTactic, SeeksTheHoldsWithinItsReach)
{
    TacticWorld t;
    ASSERT_TRUE(t.Ready());
    const Math::Vector3f at = t.Position();
    // One bunker at 15 and one at 45 lie on either side of the reach of 20, so the far one must be
    // missing from the candidates.
    Entity* near =
        t.w.Spawn("ebps\\vendrake\\ember_bunker", SampleWorld::kHost, {at.x, at.y, at.z - 15.0f});
    Entity* far =
        t.w.Spawn("ebps\\vendrake\\ember_bunker", SampleWorld::kHost, {at.x, at.y, at.z - 45.0f});
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    AIHoldTactic hold(*t.Record());
    const std::vector<uint32_t>* candidates = hold.GetExtraCandidates();
    ASSERT_NE(candidates, nullptr);
    // Comparing the whole list also shows that no squad member or other entity nearby slipped in.
    EXPECT_EQ(*candidates, std::vector<uint32_t>{near->GetID()}) << "holds only, within 20";
    // The sample's bunker has no slot markers: no slot takes a member.
    EXPECT_FALSE(hold.IsValidTarget(TacticWorld::EntityTarget(*near)));
    // At about 10 away this enemy is inside the reach, so distance is not what rules it out.
    EXPECT_FALSE(hold.IsValidTarget(TacticWorld::EntityTarget(*t.MemberOf(t.enemy)))) << "no hold";
}

TEST(AIHelpTactic, AFarTargetIsRefusedOnlyWhenTheTaskStateKnowsItsTargetPosition)
{
    TacticWorld t(true);
    ASSERT_TRUE(t.Ready());
    // Stamped before the cases run, so the friends count as recently attacked throughout and the
    // task is the one thing that varies.
    GetSquadCombatBehaviourExt(t.friends)->StampBeAttacked();
    const Target friends = TacticWorld::SquadTarget(*t.friends);
    const Math::Vector3f at = GetSquadPosition(*t.friends);
    // The limit is read from the host's settings, so the cases follow the tuning. The two task
    // targets lie 1 inside and 1 outside it, measured from the friends and not from the helping
    // squad: a limit of 30 would put them at 29 and 31.
    const float radius = t.w.host->GetMisc().taskAP;
    const Math::Vector3f near{at.x + radius - 1.0f, at.y, at.z};
    const Math::Vector3f far{at.x + radius + 1.0f, at.y, at.z};
    struct Case
    {
        const char* name;
        bool withTask;
        const Math::Vector3f* taskTarget;
        bool valid;
    };
    const Case cases[] = {
        {"no task", false, nullptr, true},
        {"a task state that knows no position", true, nullptr, true},
        {"a task target within misc_taskAP", true, &near, true},
        {"a task target beyond misc_taskAP", true, &far, false},
    };
    for (const Case& c : cases)
    {
        // Declared ahead of the tactic, so the task outlives it within each pass. It stays null in
        // the case without a task.
        std::unique_ptr<HoldingTask> task;
        if (c.withTask)
        {
            task = std::make_unique<HoldingTask>(t.w.host.get(), t.Record(), c.taskTarget);
        }
        AIHelpTactic help(*t.Record());
        EXPECT_EQ(help.IsValidTarget(friends), c.valid) << c.name;
    }

    AIHelpTactic help(*t.Record());
    EXPECT_FALSE(help.IsValidTarget(TacticWorld::SquadTarget(*t.subject)))
        << "a squad not attacked lately";
    // The enemy gets the same stamp as the friends, which leaves its side as the reason for the
    // refusal.
    GetSquadCombatBehaviourExt(t.enemy)->StampBeAttacked();
    EXPECT_FALSE(help.IsValidTarget(TacticWorld::SquadTarget(*t.enemy))) << "an enemy";
    Entity* member = t.MemberOf(t.friends);
    EXPECT_FALSE(help.IsValidTarget(TacticWorld::EntityTarget(*t.MemberOf(t.subject))))
        << "an entity not damaged lately";
    // Entities are judged by their own damage mark, not by the squad's stamp: this marks the
    // member itself, while the undamaged one above was refused.
    QueryEntityExt0(member)->MarkAttackedNow();
    EXPECT_TRUE(help.IsValidTarget(TacticWorld::EntityTarget(*member))) << "a damaged friend";
    EXPECT_FALSE(help.IsValidTarget(PositionTarget(at))) << "a position";
    // The clock is moved by hand to one tick past the window. The friends were stamped at the tick
    // it starts from, so their stamp is now kRecentTicks + 1 old.
    t.w.world->SetTick(t.w.world->GetTick() + AIHelpTactic::kRecentTicks + 1);
    EXPECT_FALSE(help.IsValidTarget(friends)) << "attacked too long ago";

    // It goes there attack-moving, to arrive within 1.
    help.StartWithTarget(friends);
    // Starting does not check the target again: the friends have just been refused as attacked too
    // long ago, yet the order goes out. The cast gives null both for no command and for another
    // kind, so one assert covers both.
    const auto* move = dynamic_cast<const AICommand_SquadMove*>(t.Sent());
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(move->IsAttackMove());
    EXPECT_EQ(t.SentTarget().GetKind(), Target::TK_Position);
}

TEST(AIAvoidTactic, FleesStraightAwayFromTheZoneCentre)
{
    struct Case
    {
        Math::Vector3f squad;
        Math::Vector3f centre;
        Math::Vector3f flee;
    };
    // Clear radius 6: the squad goes 14 beyond where it stands.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {14.0f, 0.0f, 0.0f}},     // at the centre: +x
        {{0.2f, 0.0f, 0.2f}, {0.0f, 0.0f, 0.0f}, {14.2f, 0.0f, 0.2f}},     // within 0.1 squared
        {{10.0f, 0.0f, 5.0f}, {10.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 19.0f}},  // away along +z
        {{-3.0f, 4.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {-11.4f, 15.2f, 0.0f}},  // in 3-D
    };
    // Worked through for the last case: (-3, 4, 0) is 5 from the centre, so the direction is
    // (-0.6, 0.8, 0); 14 along it adds (-8.4, 11.2, 0) and gives (-11.4, 15.2, 0). In the second
    // case the squared distance is 0.08, under 0.1, too short to give a direction, so +x is used
    // and z stays 0.2.
    for (const Case& c : cases)
    {
        const Math::Vector3f flee = AIAvoidTactic::FleePoint(c.squad, c.centre, 6.0f);
        EXPECT_NEAR(flee.x, c.flee.x, 1e-4f);
        EXPECT_NEAR(flee.y, c.flee.y, 1e-4f);
        EXPECT_NEAR(flee.z, c.flee.z, 1e-4f);
    }
}

TEST(AIAvoidTactic, StartsInsideAZoneOnceItsShareIsBelowTheChanceToAvoid)
{
    TacticWorld t;
    ASSERT_TRUE(t.Ready());
    AIAvoidTactic avoid(*t.Record());
    EXPECT_FALSE(avoid.CanStart()) << "no zone";
    const Math::Vector3f at = t.Position();
    // The squad stands 3 from the centre, well within the radius of 10, and on its +x side, so the
    // flight has to raise x and leave z about where it was.
    const Math::Vector3f centre{at.x - 3.0f, at.y, at.z};
    ASSERT_TRUE(t.w.host->GetThreatMap()->StartDangerZone(centre, 10.0f, 5));
    struct Case
    {
        float chanceToAvoid;
        bool starts;
    };
    // A fresh zone's share is 1.
    for (const Case& c : {Case{0.8f, false}, Case{1.0f, false}, Case{1.5f, true}})
    {
        // The same tactic object is asked each time, so the setting must be read at the call and
        // not kept from construction. A chance of exactly 1 does not start it: the share has to be
        // strictly below the chance.
        t.w.host->GetMisc().chanceToAvoid = c.chanceToAvoid;
        EXPECT_EQ(avoid.CanStart(), c.starts) << c.chanceToAvoid;
    }
    avoid.StartWithoutTarget();
    const auto* move = dynamic_cast<const AICommand_SquadMove*>(t.Sent());
    ASSERT_NE(move, nullptr);
    // A plain move, unlike the help tactic's attack-move.
    EXPECT_FALSE(move->IsAttackMove());
    const Math::Vector3f flee = t.SentTarget().GetPosition();
    EXPECT_GT(flee.x, at.x + 14.0f) << "beyond the clear radius, away from the centre";
    EXPECT_NEAR(flee.z, at.z, 1.0f);
}

TEST(AIRetailateTactic, PrefersTheLastAttacker)
{
    TacticWorld t(true);
    ASSERT_TRUE(t.Ready());
    AIRetailateTactic retaliate(*t.Record());
    Target preferred;
    retaliate.GetPreferredTarget(preferred);
    EXPECT_EQ(preferred.GetKind(), Target::TK_None) << "never attacked";

    SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(t.subject);
    ASSERT_NE(behaviour, nullptr);
    // An enemy building that belongs to no squad, so the preferred target has to be the entity
    // itself.
    Entity* keep = t.w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kEnemy, {30.0f, 0.0f, 0.0f});
    ASSERT_NE(keep, nullptr);
    struct Case
    {
        const char* name;
        std::vector<const Entity*> attackers;  // oldest first
        Target expected;
    };
    // The cases share one behaviour, and the attack memories carry over from case to case. The
    // last one shows that a repeated attack makes an already known squad the latest again.
    const Case cases[] = {
        {"one squad", {t.MemberOf(t.enemy)}, TacticWorld::SquadTarget(*t.enemy)},
        {"the later of two squads",
         {t.MemberOf(t.enemy), t.MemberOf(t.other)},
         TacticWorld::SquadTarget(*t.other)},
        {"an entity of no squad", {t.MemberOf(t.other), keep}, TacticWorld::EntityTarget(*keep)},
        {"a squad attacking again",
         {t.MemberOf(t.enemy), t.MemberOf(t.other), t.MemberOf(t.enemy)},
         TacticWorld::SquadTarget(*t.enemy)},
    };
    for (const Case& c : cases)
    {
        for (const Entity* attacker : c.attackers)
        {
            // Each attack gets a tick of its own, so which one came last is never a tie.
            t.w.world->SetTick(t.w.world->GetTick() + 1);
            behaviour->OnAttackedBy(attacker);
        }
        retaliate.GetPreferredTarget(preferred);
        EXPECT_EQ(preferred, c.expected) << c.name;
    }

    // Only the preferred squad, or an entity of it, is a target.
    EXPECT_TRUE(retaliate.IsValidTarget(TacticWorld::SquadTarget(*t.enemy)));
    EXPECT_TRUE(retaliate.IsValidTarget(TacticWorld::EntityTarget(*t.MemberOf(t.enemy))));
    EXPECT_FALSE(retaliate.IsValidTarget(TacticWorld::SquadTarget(*t.other)));
    // The keep was preferred in the third case and is refused now: earlier attackers do not stay
    // valid targets.
    EXPECT_FALSE(retaliate.IsValidTarget(TacticWorld::EntityTarget(*keep)));
    EXPECT_FALSE(retaliate.IsValidTarget(PositionTarget(GetSquadPosition(*t.enemy))));
}

// Retaliate answers an attack on the squad, help one on a friend while the squad is not under
// fire itself.
TEST(AIRetailateTactic, RetaliateStartsUnderFireAndHelpOutOfIt)
{
    TacticWorld t(true);
    ASSERT_TRUE(t.Ready());
    AIRetailateTactic retaliate(*t.Record());
    AIHelpTactic help(*t.Record());
    EXPECT_FALSE(retaliate.CanStart());
    // No friend has been attacked in this test, yet help may start: CanStart looks at the squad's
    // own state, and whether there is a friend to help is left to the target check.
    EXPECT_TRUE(help.CanStart());
    GetSquadCombatBehaviourExt(t.subject)->StampBeAttacked();
    EXPECT_TRUE(retaliate.CanStart());
    EXPECT_FALSE(help.CanStart());
    // One jump past the window turns both answers back, with no new event on the squad.
    t.w.world->SetTick(t.w.world->GetTick() + AIRetailateTactic::kRecentTicks + 1);
    EXPECT_FALSE(retaliate.CanStart());
    EXPECT_TRUE(help.CanStart());
}

TEST(AITactics, EachIsDoneOnceTheSendersCommandEnds)
{
    TacticWorld t;
    ASSERT_TRUE(t.Ready());
    // The vehicle tactic asks this script function while its move runs. It has to agree here, or
    // the tactic would be done before its command ends.
    ASSERT_EQ(t.Run("function TacticUpdateCheck_Vehicle(squad, destination) return true end"), "");
    Entity* bunker =
        t.w.Spawn("ebps\\vendrake\\ember_bunker", SampleWorld::kHost, {0.0f, 0.0f, -15.0f});
    ASSERT_NE(bunker, nullptr);
    const Math::Vector3f at = t.Position();
    // Centred on the squad, so the avoid tactic has a zone to flee when it is started without a
    // target.
    ASSERT_TRUE(t.w.host->GetThreatMap()->StartDangerZone(at, 10.0f, 5));
    const Target away = PositionTarget({at.x - 40.0f, at.y, at.z});
    AISquad& squad = *t.Record();
    // Each tactic is started directly, without CanStart or IsValidTarget. That is why help can be
    // given an enemy squad below, and hold a bunker with no free slot.
    struct Case
    {
        std::unique_ptr<AITactic> tactic;
        std::function<void(AITactic&)> start;
        int32_t command;
    };
    // Filled by push_back, since a Case holds a unique_ptr and an initializer list would need to
    // copy it.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<AICoverTactic>(squad),
                     [&](AITactic& tactic) { tactic.StartWithTarget(away); },
                     AICommand::AICT_SquadMove});
    cases.push_back({std::make_unique<AIHoldTactic>(squad),
                     [&](AITactic& tactic)
                     { tactic.StartWithTarget(TacticWorld::EntityTarget(*bunker)); },
                     AICommand::AICT_SquadLoad});
    cases.push_back({std::make_unique<AIAvoidTactic>(squad),
                     [](AITactic& tactic) { tactic.StartWithoutTarget(); },
                     AICommand::AICT_SquadMove});
    cases.push_back({std::make_unique<AIVehicleTactic>(squad),
                     [&](AITactic& tactic) { tactic.StartWithTarget(away); },
                     AICommand::AICT_SquadMove});
    cases.push_back({std::make_unique<AIForceAttackTactic>(squad),
                     [&](AITactic& tactic)
                     { tactic.StartWithTarget(TacticWorld::EntityTarget(*t.MemberOf(t.enemy))); },
                     AICommand::AICT_SquadAttack});
    cases.push_back({std::make_unique<AIRetailateTactic>(squad),
                     [&](AITactic& tactic)
                     { tactic.StartWithTarget(TacticWorld::SquadTarget(*t.enemy)); },
                     AICommand::AICT_SquadAttack});
    cases.push_back({std::make_unique<AIHelpTactic>(squad),
                     [&](AITactic& tactic)
                     { tactic.StartWithTarget(TacticWorld::SquadTarget(*t.other)); },
                     AICommand::AICT_SquadMove});
    for (Case& c : cases)
    {
        AITactic& tactic = *c.tactic;
        SCOPED_TRACE(tactic.GetName());
        // Drops what the previous case left, so the command read next can only come from this
        // start.
        t.Sender().ClearCommands(false);
        c.start(tactic);
        ASSERT_NE(t.Sent(), nullptr);
        EXPECT_EQ(t.Sent()->GetCommandType(), c.command);
        EXPECT_FALSE(tactic.IsDone()) << "its order runs";
        t.Sender().ClearCommands(false);
        EXPECT_TRUE(tactic.IsDone()) << "no command";
        // Started again because the commands were just cleared. The retreat added after it becomes
        // the sender's last command, and the tactic takes a last command of another kind as the
        // end of its own order.
        c.start(tactic);
        t.Sender().AddCommand(std::make_unique<AICommand_SquadRetreat>());
        EXPECT_TRUE(tactic.IsDone()) << "another kind of command";
        std::string text;
        // The text is appended to what the string holds, so the exact comparison needs it to begin
        // empty.
        tactic.AppendDebugText(text);
        EXPECT_EQ(text, std::string(tactic.GetName()) + "\n");
    }
}

TEST(AIVehicleTactic, WhileItsMoveRunsTheScriptDecidesWhetherItGoesOn)
{
    TacticWorld t;
    ASSERT_TRUE(t.Ready());
    const Math::Vector3f at = t.Position();
    // The line stands near the origin, so this is about (-30, 0, 5). The first script's bounds, x
    // < -20 and z > 4, hold only if the destination arrives with its axes in order.
    const Math::Vector3f destination{at.x - 30.0f, at.y, at.z + 5.0f};
    struct Case
    {
        const char* name;
        const char* script;
        bool done;
    };
    const Case cases[] = {
        {"the script agrees",
         "function TacticUpdateCheck_Vehicle(squad, to) return to.x < -20 and to.z > 4 end", false},
        {"the script refuses", "function TacticUpdateCheck_Vehicle(squad, to) return false end",
         true},
        {"an error is no", "function TacticUpdateCheck_Vehicle(squad, to) error('x') end", true},
        {"no function is no", "TacticUpdateCheck_Vehicle = nil", true},
    };
    for (const Case& c : cases)
    {
        // Each script replaces the global function of the case before it, and the last one removes
        // it.
        ASSERT_EQ(t.Run(c.script), "") << c.name;
        AIVehicleTactic vehicle(*t.Record());
        vehicle.StartWithTarget(PositionTarget(destination));
        EXPECT_FLOAT_EQ(vehicle.GetLastDestination().x, destination.x);
        // IsDone is more than a query here: when the script does not agree, it also sends the
        // stop. The command below therefore has to be read after this call.
        EXPECT_EQ(vehicle.IsDone(), c.done) << c.name;
        EXPECT_EQ(t.Sent()->GetCommandType(),
                  c.done ? AICommand::AICT_SquadStop : AICommand::AICT_SquadMove)
            << c.name << ": a refusal stops the squad";
    }
}

TEST(AIForceAttackTactic, EndsWithItsTargetAndStopsTheSquad)
{
    TacticWorld t;
    ASSERT_TRUE(t.Ready());
    AIForceAttackTactic attack(*t.Record());
    EXPECT_TRUE(attack.CanStart());
    EXPECT_FALSE(attack.IsValidTarget(TacticWorld::SquadTarget(*t.enemy))) << "entities only";
    EXPECT_FALSE(attack.IsValidTarget(PositionTarget(t.Position())));
    Entity* target = t.MemberOf(t.enemy);
    EXPECT_TRUE(attack.IsValidTarget(TacticWorld::EntityTarget(*target)));
    attack.StartWithTarget(TacticWorld::EntityTarget(*target));
    EXPECT_EQ(attack.GetAttackedEntity().Get(), target);
    EXPECT_EQ(t.SentTarget(), TacticWorld::EntityTarget(*target));
    EXPECT_FALSE(attack.IsDone());
    // The entity still exists and the attack is still the last command, so the cleared flag is the
    // one thing that can end the tactic.
    target->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_TRUE(attack.IsDone()) << "its target is dead";
    // Out of sight the squad cannot aim at an entity: it fires where the entity stands.
    dynamic_cast<ModPlayer*>(t.w.world->GetPlayerFromID(SampleWorld::kHost))
        ->GetFOW()
        .RemoveVisionMask(0xFFFFFFFFu);
    Entity* unseen = t.MemberOf(t.other);
    // Losing sight does not make an entity invalid; it changes how the order is aimed.
    EXPECT_TRUE(attack.IsValidTarget(TacticWorld::EntityTarget(*unseen)));
    attack.StartWithTarget(TacticWorld::EntityTarget(*unseen));
    EXPECT_EQ(t.SentTarget(), PositionTarget(unseen->GetPosition()));
    // The order carries a position, but the tactic still remembers the entity it is meant for.
    EXPECT_EQ(attack.GetAttackedEntity().Get(), unseen);
    attack.Stop();
    ASSERT_NE(t.Sent(), nullptr);
    EXPECT_EQ(t.Sent()->GetCommandType(), AICommand::AICT_SquadStop);
}

// The tuning's entries of the squad blueprints, put back when the test ends.
class TuningEdit
{
public:
    // The tuning is shared and handed out as const, so it is edited in place, and the copy taken
    // here is what undoes the edits.
    TuningEdit() : m_tuning(const_cast<AITuningInfo*>(GetAITuningInfo()))
    {
        if (m_tuning != nullptr)
        {
            m_saved = m_tuning->squadTacticsInfos;
        }
    }
    ~TuningEdit()
    {
        if (m_tuning != nullptr)
        {
            // Putting back the whole map also removes entries that For() added. Pointers got from
            // For() must not be used after this.
            m_tuning->squadTacticsInfos = m_saved;
        }
    }
    // A copy would hold its own saved map and write it back a second time when destroyed.
    TuningEdit(const TuningEdit&) = delete;
    TuningEdit& operator=(const TuningEdit&) = delete;
    // The squad blueprint's entry (a copy of the shared default when it has none).
    AITuningInfo::SquadTacticsInfo* For(const Squad& squad)
    {
        if (m_tuning == nullptr)
        {
            return nullptr;
        }
        const uint32_t id = squad.GetBlueprint()->GetID();
        if (m_tuning->squadTacticsInfos.count(id) == 0)
        {
            // Plain indexing would insert a blank entry, so the default is copied in. It has to be
            // looked up before the insertion, an order C++17 guarantees by evaluating the right
            // side of an assignment first.
            m_tuning->squadTacticsInfos[id] = m_tuning->GetSquadTacticsInfo(*squad.GetBlueprint());
        }
        return &m_tuning->squadTacticsInfos[id];
    }

private:
    AITuningInfo* m_tuning;
    std::map<uint32_t, AITuningInfo::SquadTacticsInfo> m_saved;
};

TEST(AIForceAttackTactic, AsksItsEntityFilterEvenWithoutACandidate)
{
    TacticWorld t;
    ASSERT_TRUE(t.Ready());
    // Declared after the world, so the entries are put back before the world is torn down.
    TuningEdit tuning;
    // Must be the squad whose record the tactic is built on. Here that is the line, the fixture's
    // default subject.
    AITuningInfo::SquadTacticsInfo* entry = tuning.For(*t.line);
    ASSERT_NE(entry, nullptr);
    entry->forceAttack.priority = 5.0f;
    entry->forceAttack.tacticFilter = "always";
    entry->forceAttack.entityTargetFilter = "choose";
    Entity* target = t.MemberOf(t.enemy);
    // The function names have to match the two filters set above. `choose` notes the size of the
    // group it was handed, and returns nothing while `pick` is nil.
    ASSERT_EQ(t.Run("function always(squad) return true end\n"
                    "function choose(squad, group)\n"
                    "  seen = EGroup_CountSpawned(group)\n"
                    "  if pick then return Entity_FromWorldID(pick) end\n"
                    "end"),
              "");
    struct Case
    {
        const char* name;
        std::string pick;  // Lua: the id the filter chooses, or nil
        bool starts;
    };
    const Case cases[] = {
        {"nothing chosen", "nil", false},
        {"an enemy chosen", std::to_string(target->GetID()), true},
    };
    AIForceAttackTactic attack(*t.Record());
    attack.SetEnabledByTask(true);
    for (const Case& c : cases)
    {
        // Set to -1, which no count can be, so a 0 read afterwards proves the filter ran in this
        // very case.
        ASSERT_EQ(t.Run("seen = -1 pick = " + c.pick), "");
        // Moves past the retry wait, so the second case is not turned down merely for following
        // the first attempt.
        t.w.world->SetTick(t.w.world->GetTick() + attack.GetRetryInterval());
        t.Sender().ClearCommands(false);
        EXPECT_EQ(attack.TryStart(), c.starts) << c.name;
        EXPECT_EQ(aitest::Evaluate(*t.w.host->GetState(), "seen"), "0")
            << c.name << ": asked with the empty group";
        EXPECT_EQ(t.Sent() != nullptr, c.starts) << c.name;
    }
    // The chosen enemy was not in the empty group, so the filter may name an entity it was not
    // offered.
    EXPECT_EQ(t.SentTarget(), TacticWorld::EntityTarget(*target));
}

TEST(GetTacticWeaponReach, IsTheLongestWeaponRangeWithItsMargin)
{
    TacticWorld t;
    ASSERT_TRUE(t.Ready());
    const float range = GetMaxWeaponRange(GetSquadMembers(t.line, false));
    ASSERT_GT(range, 0.0f);
    // The margin of 20 is checked for a squad without a set-up weapon, so that is made sure of
    // first.
    ASSERT_FALSE(SquadHasSetupWeapon(t.line));
    EXPECT_FLOAT_EQ(GetTacticWeaponReach(*t.Record()), range + 20.0f) << "no set-up weapon";
    // Walks a copy of the ids, because removing a member changes the squad's own list during the
    // loop.
    for (const uint32_t id : std::vector<uint32_t>(t.line->GetMemberIDs()))
    {
        t.line->RemoveEntity(*t.w.world->GetEntityFromID(id));
    }
    // With every member gone no weapon range is left to add, and the result is the bare margin: 0
    // + 20.
    EXPECT_FLOAT_EQ(GetTacticWeaponReach(*t.Record()), 20.0f) << "an invalid record";
}
}  // namespace
