// The animator descriptions (state, event, set action and its local form) and their running
// commands over entities and squads: what each records on the presentation hand-off, when,
// and what a destroyed entity or animator is spared.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effectactionfixture.h"
#include "game/gamemod/simulation/actions/animatorsetactionactioninfo.h"
#include "game/gamemod/simulation/actions/animatorsetactioncommand.h"
#include "game/gamemod/simulation/actions/animatorsetactionlocalactioninfo.h"
#include "game/gamemod/simulation/actions/animatorseteventactioninfo.h"
#include "game/gamemod/simulation/actions/animatorsetstateactioninfo.h"
#include "game/gamemod/simulation/actions/animatorsetstatecommand.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "support/contentcapture.h"

namespace
{
using simtest::EffectActionTest;

// Runs animator descriptions against a two-member squad and compares, as text, the calls they
// leave on the shared dispatch. A test loads a description through Read, executes it through Run,
// and calls Drain to flush the dispatch into a recording sink. Since the dispatch is one instance
// for the whole process, it is cleared on both sides of each test. Drain empties it as well, so
// each expected list holds just what was recorded since the previous Drain. Several tests change
// or destroy members between these calls, which makes the order of the steps part of what is
// tested.
class AnimatorActionsTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        EffectActionTest::SetUp();
        // Leftovers of an earlier test would otherwise show up in this test's first Drain.
        AnimatorDispatch::Instance().Clear();
        unit = sim.blueprints.Make("ebps\\trooper", {});
        squad = sim.SpawnSquad(sim.SquadBlueprint("sbps\\troopers"), unit, simtest::kPlayerA, 2,
                               0.0f, 0.0f);
    }
    void TearDown() override
    {
        // Cleared while the fixture's simulation still stands, in the reverse order of SetUp.
        AnimatorDispatch::Instance().Clear();
        EffectActionTest::TearDown();
    }

    // Consumes what it reports: a second call with nothing recorded in between gives an empty
    // list, which the tests use to prove that a step made no call.
    std::vector<std::string> Drain()
    {
        AnimatorRecordingSink sink;
        AnimatorDispatch::Instance().Flush(sink);
        return sink.Describe();
    }
    // Executes without an owner. The caller owns the returned action; null means the description
    // did its work during Execute and left nothing to update or stop.
    std::unique_ptr<Action> Run(const ActionInfo& info, const Target& target)
    {
        return info.Execute(ConstOwnerPointer(), target, DefaultActionExecuteContext());
    }
    // The index is a position in the squad's current member list, not a fixed identity. Once
    // member 0 is deleted, Member(0) names the one that was at 1, so a test that needs an ID after
    // a removal has to save it first.
    uint32_t Member(size_t index) const { return squad->GetMemberIDs()[index]; }
    std::string Id(size_t index) const { return std::to_string(Member(index)); }

    const PropertyBagGroup* unit = nullptr;
    // Not owned here, and not to be followed once a test has deleted the squad.
    Squad* squad = nullptr;
};

// Loading: what each key gives, and which descriptions refuse to load (naming the key).
TEST_F(AnimatorActionsTest, LoadsKeysAndRefusesMissingOnes)
{
    // Has to exist before the first Read, since it collects the messages that the two refused
    // loads below produce.
    testsupport::ContentCapture content;
    EXPECT_EQ(Read<AnimatorSetStateActionInfo>(AnimatorSetStateActionInfo::kTemplatePath,
                                               [](AttrBuilder& b)
                                               { b.String("state_machine_name", "stance"); }),
              nullptr);
    // Here the key is present but empty, and that is refused just like a missing key.
    EXPECT_EQ(Read<AnimatorSetEventActionInfo>(AnimatorSetEventActionInfo::kTemplatePath,
                                               [](AttrBuilder& b) { b.String("event_name", ""); }),
              nullptr);
    // Joined into one text so that the checks do not depend on which line or in which order a key
    // is named.
    std::string messages;
    for (const std::string& line : content.Lines())
    {
        messages += line + "\n";
    }
    EXPECT_NE(messages.find("do_action_state_name"), std::string::npos) << messages;
    EXPECT_NE(messages.find("event_name"), std::string::npos) << messages;
    EXPECT_NE(messages.find("abilities\\fixture"), std::string::npos) << messages;

    // The undo state is left out on purpose: it is optional, and its absence shows as the invalid
    // key rather than as a refused load.
    const auto* state = Read<AnimatorSetStateActionInfo>(
        AnimatorSetStateActionInfo::kTemplatePath, [](AttrBuilder& b)
        { b.String("state_machine_name", "stance").String("do_action_state_name", "kneel"); });
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->undoState, dca::Key::INVALID);
    // A single action_name fills both the ally and the enemy side.
    const auto* action = Read<AnimatorSetActionActionInfo>(
        AnimatorSetActionActionInfo::kTemplatePath, [](AttrBuilder& b)
        { b.String("action_name", "glow").Bool("fire_and_forget", true).Number("delay", "1.5"); });
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->allyAction, dca::GetKey("glow"));
    EXPECT_EQ(action->enemyAction, dca::GetKey("glow"));
    EXPECT_FLOAT_EQ(action->delaySeconds, 1.5f);
    const auto* local =
        Read<AnimatorSetActionLocalActionInfo>(AnimatorSetActionLocalActionInfo::kTemplatePath,
                                               [](AttrBuilder& b)
                                               {
                                                   b.String("action_name_ally", "cheer")
                                                       .String("action_name_enemy", "dread")
                                                       .Bool("fire_and_forget", true)
                                                       .Number("delay", "2");
                                               });
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->allyAction, dca::GetKey("cheer"));
    EXPECT_EQ(local->enemyAction, dca::GetKey("dread"));
    EXPECT_FLOAT_EQ(local->delaySeconds, 0.0f);  // never read
}

// Without an undo state the state is set at once and nothing runs; with one the state is set
// during Execute and undone at the stop, sparing a member destroyed meanwhile.
TEST_F(AnimatorActionsTest, StateActionsSetTheStateAndUndoItAtTheStop)
{
    Target target = Of(*squad);
    const auto* plain = Read<AnimatorSetStateActionInfo>(
        AnimatorSetStateActionInfo::kTemplatePath, [](AttrBuilder& b)
        { b.String("state_machine_name", "stance").String("do_action_state_name", "kneel"); });
    EXPECT_EQ(Run(*plain, target), nullptr);
    EXPECT_EQ(Drain(), (std::vector<std::string>{Id(0) + " state stance:kneel@0",
                                                 Id(1) + " state stance:kneel@0"}));

    const auto* undoing =
        Read<AnimatorSetStateActionInfo>(AnimatorSetStateActionInfo::kTemplatePath,
                                         [](AttrBuilder& b)
                                         {
                                             b.String("state_machine_name", "stance")
                                                 .String("do_action_state_name", "crouch")
                                                 .String("undo_action_state_name", "stand");
                                         });
    std::unique_ptr<Action> command = Run(*undoing, target);
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command->GetName(), "AnimatorSetStateCommand");
    // Drained before the first Update, which shows that Execute itself set the state.
    EXPECT_EQ(Drain(), (std::vector<std::string>{Id(0) + " state stance:crouch@0",
                                                 Id(1) + " state stance:crouch@0"}));
    EXPECT_TRUE(command->Update());
    EXPECT_TRUE(Drain().empty());  // not a second time

    // Saved before the deletion, because afterwards the survivor has moved to index 0 and Id(1)
    // would read past the list.
    const std::string survivor = Id(1);
    ASSERT_TRUE(sim.world.DeleteEntity(Member(0)));
    // No Update has run since the deletion, yet the command already counts one animator instead of
    // two.
    EXPECT_EQ(static_cast<AnimatorSetStateCommand&>(*command).GetAnimators().size(), 1u);
    command->Stop();
    EXPECT_EQ(Drain(), std::vector<std::string>{survivor + " state stance:stand@0"});

    // A bare position has no animator to act on, so the target check turns it down.
    Target nowhere;
    nowhere.SetPosition({1.0f, 0.0f, 1.0f});
    EXPECT_FALSE(undoing->CheckTarget(ConstOwnerPointer(), nowhere));
}

// An event on every member; fire-and-forget starts are not kept and the local form has no
// delay.
TEST_F(AnimatorActionsTest, EventsAndFireAndForgetStartsLeaveNothingRunning)
{
    const auto* event =
        Read<AnimatorSetEventActionInfo>(AnimatorSetEventActionInfo::kTemplatePath,
                                         [](AttrBuilder& b) { b.String("event_name", "Cheer"); });
    EXPECT_EQ(Run(*event, Of(*squad)), nullptr);
    const auto* once = Read<AnimatorSetActionActionInfo>(
        AnimatorSetActionActionInfo::kTemplatePath, [](AttrBuilder& b)
        { b.String("action_name", "flash").Bool("fire_and_forget", true).Number("delay", "0.5"); });
    // Run on the second member alone before the whole squad, so that the two members' start counts
    // differ in the list below.
    EXPECT_EQ(Run(*once, Of(*sim.world.GetEntityFromID(Member(1)))), nullptr);
    EXPECT_EQ(Run(*once, Of(*squad)), nullptr);
    const auto* local =
        Read<AnimatorSetActionLocalActionInfo>(AnimatorSetActionLocalActionInfo::kTemplatePath,
                                               [](AttrBuilder& b)
                                               {
                                                   b.String("action_name_ally", "cheer")
                                                       .String("action_name_enemy", "dread")
                                                       .Bool("fire_and_forget", true)
                                                       .Number("delay", "3");
                                               });
    EXPECT_EQ(Run(*local, Of(*sim.world.GetEntityFromID(Member(0)))), nullptr);
    const std::string owner = std::to_string(simtest::kPlayerA);
    // The number after # counts starts per entity. Member 1 gets #1 from the single run and #2
    // from the squad run; member 0 gets #1 from the squad run and #2 from the local form. The
    // owner is the members' player, although Run passes no owner. The value after @ is the delay:
    // 0.5 as loaded for flash, but 0 for the local form despite its 3.
    EXPECT_EQ(Drain(), (std::vector<std::string>{
                           Id(0) + " event Cheer",
                           Id(1) + " event Cheer",
                           Id(1) + " start #1 flash owner " + owner + " persist 0@0.5",
                           Id(0) + " start #1 flash owner " + owner + " persist 0@0.5",
                           Id(1) + " start #2 flash owner " + owner + " persist 0@0.5",
                           Id(0) + " start #2 cheer|dread owner " + owner + " persist 0@0",
                       }));
}

// A lasting action on a squad: a member that joins later gets it once, a member that leaves
// is stopped once its entity is gone, and an emptied squad stops everything at once.
TEST_F(AnimatorActionsTest, LastingActionsFollowTheSquad)
{
    const auto* lasting =
        Read<AnimatorSetActionActionInfo>(AnimatorSetActionActionInfo::kTemplatePath,
                                          [](AttrBuilder& b) { b.String("action_name", "aura"); });
    // Without fire_and_forget the start is a lasting one, recorded as persist 1, and a command
    // comes back to stop it later.
    std::unique_ptr<Action> command = Run(*lasting, Of(*squad));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetEffectState(), Action::ES_NoBearing);
    const std::string owner = std::to_string(simtest::kPlayerA);
    EXPECT_EQ(Drain(),
              (std::vector<std::string>{Id(0) + " start #1 aura owner " + owner + " persist 1@0",
                                        Id(1) + " start #1 aura owner " + owner + " persist 1@0"}));

    Entity* joiner = sim.Spawn(unit, simtest::kPlayerA, 5.0f, 0.0f);
    // No Update runs between these three calls, so the start comes from the squad's notification.
    // Leaving records no stop while the entity still lives, and the return finds the record
    // already there.
    squad->AddEntity(*joiner);
    squad->RemoveEntity(*joiner);
    squad->AddEntity(*joiner);  // back again: still one action
    const std::string joined = std::to_string(joiner->GetID());
    EXPECT_EQ(Drain(),
              std::vector<std::string>{joined + " start #1 aura owner " + owner + " persist 1@0"});
    auto& set = static_cast<AnimatorSetActionCommand&>(*command);
    // Two original members and the joiner; a second record for the return would make it four.
    EXPECT_EQ(set.GetRecords().size(), 3u);

    // Despawned (held somewhere): the record stays and nothing is stopped.
    Entity* held = sim.world.GetEntityFromID(Member(1));
    held->ClearEntityFlag(Entity::EF_Spawned);
    EXPECT_TRUE(command->Update());
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(set.GetRecords().size(), 3u);
    // Restored so that the next step differs from a healthy member by the alive flag alone.
    held->SetEntityFlag(Entity::EF_Spawned);

    // Dead: the entity no longer counts while its animator still exists.
    const std::string first = Id(0);
    sim.world.GetEntityFromID(Member(0))->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_TRUE(command->Update());
    EXPECT_EQ(Drain(), std::vector<std::string>{first + " stop #1"});
    EXPECT_EQ(set.GetRecords().size(), 2u);
    ASSERT_TRUE(sim.world.DeleteEntity(Member(0)));

    // Deleted outright: its animator is gone, so no call.
    ASSERT_TRUE(sim.world.DeleteEntity(joiner->GetID()));
    // The joiner's record is dropped in this pass, from two down to one, without a stop being
    // recorded.
    EXPECT_TRUE(command->Update());
    EXPECT_EQ(set.GetRecords().size(), 1u);
    EXPECT_TRUE(Drain().empty());

    // The first member and the joiner are deleted, so index 0 is now the squad's original second
    // member.
    const std::string last = Id(0);
    // This member is alive, and leaving alone would not stop its action; the stop comes because
    // the squad is now empty, and it comes without an Update.
    squad->RemoveEntity(*sim.world.GetEntityFromID(Member(0)));
    EXPECT_EQ(Drain(), std::vector<std::string>{last + " stop #1"});
    EXPECT_FALSE(set.IsObservingSquad());
    EXPECT_EQ(squad->GetObserverCount(), 0u);
    // Each record was already settled, so the final stop must not repeat any call.
    command->Stop();
    EXPECT_TRUE(Drain().empty());
}

// A squad destroyed under a running command and an entity destroyed under the command of an
// entity target: the command forgets them and makes no call on them afterwards.
TEST_F(AnimatorActionsTest, DestroyedTargetsAreForgotten)
{
    const auto* lasting =
        Read<AnimatorSetActionActionInfo>(AnimatorSetActionActionInfo::kTemplatePath,
                                          [](AttrBuilder& b) { b.String("action_name", "aura"); });
    std::unique_ptr<Action> onSquad = Run(*lasting, Of(*squad));
    // The second member now carries two starts, #1 from the squad's command and #2 from this one.
    std::unique_ptr<Action> onEntity = Run(*lasting, Of(*sim.world.GetEntityFromID(Member(1))));
    // Throws away the starts; just the stops matter from here on.
    Drain();
    // Built while the squad still exists, since Id reads its member list. Only #1 is expected for
    // both members: #2 on the second belongs to the entity's command, which the squad's end does
    // not concern.
    const std::vector<std::string> expected = {Id(0) + " stop #1", Id(1) + " stop #1"};
    ASSERT_TRUE(sim.world.DeleteSquad(squad->GetID()));
    EXPECT_EQ(Drain(), expected);
    EXPECT_FALSE(static_cast<AnimatorSetActionCommand&>(*onSquad).IsObservingSquad());
    // Gathered into a list of its own first, so that deleting does not disturb the walk.
    std::vector<Entity*> entities;
    sim.world.CollectEntities(entities, false);
    for (Entity* entity : entities)
    {
        sim.world.DeleteEntity(entity->GetID());
    }
    // The command keeps running with its entity gone; it has merely nothing left to call.
    EXPECT_TRUE(onEntity->Update());
    onEntity->Stop();
    onSquad->Stop();
    EXPECT_TRUE(Drain().empty());
}
}  // namespace
