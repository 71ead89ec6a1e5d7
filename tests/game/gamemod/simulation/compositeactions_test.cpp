// The composite actions: the random list's weighted choice (a draw reaching the total runs
// nothing), the timed action's duration, the validation action's checks, fire-and-forget and
// on-self, and what each refuses to load.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effectactionfixture.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/simconversions.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/simulation/actions/chargeaction.h"
#include "game/gamemod/simulation/actions/fireandforgetactioninfo.h"
#include "game/gamemod/simulation/actions/onselfactioninfo.h"
#include "game/gamemod/simulation/actions/randomlistactioninfo.h"
#include "game/gamemod/simulation/actions/timedaction.h"
#include "game/gamemod/simulation/actions/validationactioninfo.h"
#include "game/gamemod/simulation/controllers/entitydynamicsfactory.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "support/contentcapture.h"

namespace
{
using simtest::EffectActionTest;
using testsupport::Probe;
using testsupport::Probes;

// Gives each test a squad of two for player A at the origin and an enemy squad of one at x 5. The
// composite actions under test wrap probe sub-actions, which note their calls in the shared log
// `Probes()` under a tag; the tests then count entries such as "execute", "update" or "stop" to
// see what the composite did with them.
class CompositeActionTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        EffectActionTest::SetUp();
        // Both squads use the same unit blueprint, so what the enemy check in the validation test
        // can go by is who owns a squad, not what it is made of.
        const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\ember", {"health_ext"});
        own = sim.SpawnSquad(sim.SquadBlueprint("sbps\\embers"), unit, simtest::kPlayerA, 2, 0.0f,
                             0.0f);
        foe =
            sim.SpawnSquad(sim.SquadBlueprint("sbps\\foes"), unit, simtest::kEnemy, 1, 5.0f, 0.0f);
    }
    // Writes a table named `key` that holds a single probe. `numbers` passes extra settings to
    // that probe, such as "runs" or "accept" set to false.
    static void ProbeList(AttrBuilder& b, const char* key, const std::string& tag,
                          const std::vector<std::pair<std::string, std::string>>& numbers = {})
    {
        b.BeginTable(key);
        Probe(b, tag, numbers);
        b.EndTable();
    }
    // Updates the state until it finishes (at most `limit` times): the number of updates that
    // answered true.
    static int Run(Action& state, int limit)
    {
        // The limit keeps an action that never finishes from hanging the test. The probes' clock
        // moves on only after an update that answered true, so the final update, which answers
        // false, is not counted.
        int running = 0;
        while (running < limit && state.Update())
        {
            ++running;
            ++Probes().now;
        }
        return running;
    }

    Squad* own = nullptr;
    Squad* foe = nullptr;
};

// Weights 1, 0 and 3 add up to 4, so draws from 0 up to 0.25 pick the first entry and draws from
// 0.25 up to 1 the third. The entry of weight 0 owns no part of the range and cannot be picked.
TEST_F(CompositeActionTest, RandomListPicksByWeight)
{
    auto* list = Read<RandomListActionInfo>(
        RandomListActionInfo::kTemplatePath,
        [](AttrBuilder& b)
        {
            b.BeginTable("sub_action_entries");
            for (const auto& [weight, tag] :
                 {std::pair{"1", "first"}, std::pair{"0", "second"}, std::pair{"3", "third"}})
            {
                b.BeginTable().Number("weight", weight);
                ProbeList(b, "actions", tag, {{"runs", "false"}});
                b.EndTable();
            }
            b.EndTable();
        });
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->totalWeight, 4.0f);
    EXPECT_TRUE(list->entries[1].actions.empty());  // weight 0 reads no actions
    struct Case
    {
        float draw;
        int32_t entry;
    };
    // The cases sit on the borders. 0.2499 times 4 is 0.9996, still under the first weight of 1,
    // while 0.25 gives exactly 1 and already belongs to the third entry. A draw of 1 reaches the
    // total and gives -1, for no entry.
    for (const Case c :
         {Case{0.0f, 0}, Case{0.2499f, 0}, Case{0.25f, 2}, Case{0.9999f, 2}, Case{1.0f, -1}})
    {
        SCOPED_TRACE(c.draw);
        EXPECT_EQ(list->ChooseEntry(c.draw), c.entry);
    }
    // One draw of the synchronised stream per run; the second entry never runs.
    sim.world.SetRandomSeed(49);
    // Execute draws from the world's own random stream, so the stream is unlocked before the runs.
    // With a fixed seed the twenty choices come out the same each time, which lets the comparison
    // of the two counts below hold reliably.
    sim.world.UnLockRandom();
    for (int run = 0; run < 20; ++run)
    {
        list->Execute(ConstOwnerPointer(own), Of(*foe), DefaultActionExecuteContext());
    }
    const size_t first = Probes().Times("first", "execute").size();
    const size_t third = Probes().Times("third", "execute").size();
    // The two counts add up to the number of runs, so no run was lost to a draw that found no
    // entry.
    EXPECT_EQ(first + third, 20u);
    EXPECT_GT(third, first);
    EXPECT_TRUE(Probes().Times("second", "execute").empty());
    // Exactly one draw per run. A second one would shift the results of everything else that uses
    // the same stream.
    EXPECT_EQ(sim.world.GetRandomDrawCount(), 20u);
}

// With a duration of 0 the first update already answers false and the sub-action is never updated.
// With 1 second nine updates answer true, and the tenth answers false but still updates the
// sub-action, which gives ten sub-updates against nine running ones.
TEST_F(CompositeActionTest, TimedActionStopsItsSubActionsWhenTimeRunsOut)
{
    struct Case
    {
        const char* seconds;
        int running;  // updates that answer true
        size_t subUpdates;
    };
    for (const Case c : {Case{"0", 0, 0}, Case{"1", 9, 10}})
    {
        SCOPED_TRACE(c.seconds);
        // The log is shared by all cases, so it is emptied before each; otherwise the stop of the
        // first case would be counted in the second.
        Probes() = {};
        auto* timed = Read<TimedAction>(TimedAction::kTemplatePath,
                                        [&](AttrBuilder& b)
                                        {
                                            b.Number("duration", c.seconds);
                                            ProbeList(b, "subactions", "held");
                                        });
        ASSERT_NE(timed, nullptr);
        EXPECT_EQ(timed->durationTicks, SecondsToTicks()(std::stof(c.seconds)));
        std::unique_ptr<Action> state =
            timed->Execute(ConstOwnerPointer(own), Of(*foe), DefaultActionExecuteContext());
        ASSERT_NE(state, nullptr);
        // The limit of 100 lies far above the nine updates expected, so it is the action that ends
        // the run and not the limit.
        EXPECT_EQ(Run(*state, 100), c.running);
        EXPECT_EQ(Probes().Times("held", "update").size(), c.subUpdates);
        // Stops are counted only after the state is destroyed. A state that stopped its
        // sub-actions when time ran out and once more on destruction would show two.
        state.reset();
        EXPECT_EQ(Probes().Times("held", "stop").size(), 1u);  // stopped, finished or not
    }
}

// The sub-action may run only if the checked target passes. `validation_on_self` changes who is
// checked, from the target to the owner.
TEST_F(CompositeActionTest, ValidationRunsOnlyWhenTheTargetPasses)
{
    // A null `validation` leaves the "targets" table present but empty, which is the form the
    // loader has to refuse.
    const auto read = [this](const char* validation, bool onSelf)
    {
        return Read<ValidationActionInfo>(
            ValidationActionInfo::kTemplatePath,
            [&](AttrBuilder& b)
            {
                b.Bool("validation_on_self", onSelf);
                b.BeginTable("targets");
                if (validation != nullptr)
                {
                    b.BeginTable().Reference(validation).EndTable();
                }
                b.EndTable();
                ProbeList(b, "subactions", "checked", {{"runs", "false"}});
            });
    };
    EXPECT_EQ(read(nullptr, false), nullptr);  // no validation: refused at load
    auto* enemy = read("types\\targets\\enemy", false);
    // The same enemy check, but applied to the owner. A squad is not its own enemy, so this one
    // must refuse even when it is given a real enemy as its target.
    auto* self = read("types\\targets\\enemy", true);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(self, nullptr);
    const ConstOwnerPointer owner(own);
    EXPECT_NE(enemy->Execute(owner, Of(*foe), DefaultActionExecuteContext()), nullptr);
    EXPECT_EQ(enemy->Execute(owner, Of(*own), DefaultActionExecuteContext()), nullptr);
    EXPECT_EQ(self->Execute(owner, Of(*foe), DefaultActionExecuteContext()), nullptr);
    // Three calls to Execute were made and only the first passed validation, so the sub-action was
    // reached once.
    EXPECT_EQ(Probes().Times("checked", "execute").size(), 1u);
}

// A charge gives every member the straight path to the target and runs its start actions on
// the owner; after its ten start-up updates it ends at the first update that finds a member off
// its path, stopping the others and running the end actions. The running state reads back
// from its saved form.
TEST_F(CompositeActionTest, ChargeRunsUntilAMemberLeavesItsPath)
{
    // This switch is static and outlives the test, so it is on only while the chargers spawn and
    // is turned off right after, before any check could end the test early.
    EntityDynamicsFactory::SetGroundDynamicsEnabled(true);
    sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
    const PropertyBagGroup* runner =
        sim.blueprints.Make("ebps\\runner", {"health_ext", "moving_ext"});
    auto box = std::make_unique<EntityExtInfo>();
    box->simBoxX = 0.4f;
    box->simBoxZ = 0.4f;
    // The blueprint is handed out as const, so the cast is needed to give it a bag. This has to
    // happen before the squad is spawned from it.
    const_cast<PropertyBagGroup&>(*runner).AddBag(EntityExtInfo::kKey, std::move(box));
    sim.blueprints.SetValue(runner, "moving_ext", "speed_max", 2.0f);
    sim.blueprints.SetValue(runner, "moving_ext", "rotation_rate", 6.0f);
    // Two runners start at x -20 and will charge towards x 20. The charge needs both: one that
    // later leaves its path and one that has to be stopped because of it.
    Squad* chargers = sim.SpawnSquad(sim.SquadBlueprint("sbps\\chargers"), runner,
                                     simtest::kPlayerA, 2, -20.0f, 0.0f, 2.0f);
    EntityDynamicsFactory::SetGroundDynamicsEnabled(false);
    Entity* leader = sim.world.GetEntityFromID(chargers->GetMemberIDs()[0]);
    Entity* follower = sim.world.GetEntityFromID(chargers->GetMemberIDs()[1]);
    auto* charge = Read<ChargeAction>(ChargeAction::kTemplatePath,
                                      [](AttrBuilder& b)
                                      {
                                          b.BeginTable("action_list");
                                          ProbeList(b, "start_actions", "start");
                                          ProbeList(b, "end_actions", "end", {{"runs", "false"}});
                                          b.EndTable();
                                      });
    ASSERT_NE(charge, nullptr);
    ASSERT_EQ(charge->startActions.size(), 1u);
    ASSERT_EQ(charge->endActions.size(), 1u);
    const ConstOwnerPointer owner(leader);
    Target player;
    player.SetPlayer(*sim.world.GetPlayerFromID(simtest::kEnemy));
    // A player target has no position to run to, so it is already refused by the target check.
    EXPECT_FALSE(charge->CheckTarget(owner, player));
    Target near;
    // About 0.0007 away from the leader, which is too short for a path, so Execute gives no state
    // at all.
    near.SetPosition(leader->GetPosition() + Math::Vector3f{0.0005f, 0.0f, 0.0005f});
    EXPECT_EQ(charge->Execute(owner, near, DefaultActionExecuteContext()), nullptr);

    Target goal;
    goal.SetPosition({20.0f, 0.0f, 0.0f});
    std::unique_ptr<Action> state = charge->Execute(owner, goal, DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    auto& running = dynamic_cast<ChargeActionState&>(*state);
    EXPECT_EQ(running.GetEffectState(), Action::ES_Taken);
    EXPECT_EQ(running.GetPath()[0].flags, 1u);
    EXPECT_EQ(running.GetPath()[1].flags, 3u);
    // From x -20 to x 20 the way runs straight along the x axis, so the x part of the unit
    // direction is 1.
    EXPECT_FLOAT_EQ(running.GetPath()[0].direction.x, 1.0f);
    // The start actions have already run when Execute returns, before the first update.
    EXPECT_EQ(Probes().Times("start", "execute").size(), 1u);
    for (int tick = 0; tick < ChargeActionState::kStartUpTicks; ++tick)
    {
        // The world steps before each update, so the state looks at members whose movement has
        // been simulated since its last look. All the start-up updates must answer true.
        sim.world.Simulate();
        EXPECT_TRUE(state->Update());
    }
    EXPECT_EQ(running.GetCountdown(), 0);
    // Both references are used again after the follower has been reset, to see which of the two is
    // still on its path.
    const auto& leaderGround = *GroundDynamics::Of(*leader->GetController());
    const auto& followerGround = *GroundDynamics::Of(*follower->GetController());
    EXPECT_TRUE(leaderGround.IsFollowingPath());
    EXPECT_TRUE(followerGround.IsFollowingPath());
    EXPECT_GT(leader->GetPosition().x, -20.0f);

    // SaveState writes its values into a chunk that the caller has opened, so the test wraps them
    // in one of its own. Reading has to open the same chunk with the same version first.
    const worldchunktest::Bytes bytes = worldchunktest::Write(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk("TEST", 1);
            state->SaveState(chunky);
            chunky.PopChunk();
        });
    const auto restore = [&](fs::Chunky& chunky)
    {
        chunky.ReadDataChunk("TEST", 1);
        charge->RestoreRunning(state->GetOwner(), Target(), chunky);
    };
    // Replays the restore on pieces of the saved bytes cut short; each must be refused. What the
    // lambda restores is dropped, since only the refusal matters here.
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(bytes, restore));
    std::unique_ptr<Action> restored;
    worldchunktest::Read(bytes,
                         [&](fs::Chunky& chunky)
                         {
                             chunky.ReadDataChunk("TEST", 1);
                             // The target passed in is empty, yet the copy's path ends at x 20
                             // below, so the path comes from the saved bytes and not from the
                             // arguments.
                             restored = charge->RestoreRunning(state->GetOwner(), Target(), chunky);
                         });
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->GetName(), "ChargeActionState");
    auto& copy = dynamic_cast<ChargeActionState&>(*restored);
    EXPECT_EQ(copy.GetCountdown(), 0);
    EXPECT_FLOAT_EQ(copy.GetPath()[1].position.x, 20.0f);
    // The copy is destroyed before the original goes on. The single "end" entry counted later also
    // shows that dropping a running copy does not run the end actions.
    restored.reset();

    // The follower leaves its path: the leader is stopped and the end actions run.
    GroundDynamics::Of(*follower->GetController())->ResetMovement();
    sim.world.Simulate();
    EXPECT_FALSE(followerGround.IsFollowingPath());
    // The start-up countdown is at 0 by now, so this first update after the follower lost its path
    // ends the charge straight away.
    EXPECT_FALSE(state->Update());
    EXPECT_EQ(Probes().Times("end", "execute").size(), 1u);
    // The leader was told to stop during the update above; the world takes one more step before
    // its path is checked.
    sim.world.Simulate();
    EXPECT_FALSE(leaderGround.IsFollowingPath());
    EXPECT_LT(leader->GetPosition().x, 0.0f);
}

// Covers two wrappers. The first starts its sub-actions without checking them when `validate` is
// off; the second ignores the target it is given and uses the owner in its place.
TEST_F(CompositeActionTest, FireAndForgetAndOnSelf)
{
    auto* unchecked = Read<FireAndForgetActionInfo>(
        FireAndForgetActionInfo::kTemplatePath,
        [](AttrBuilder& b)
        {
            b.Bool("validate", false);
            // This probe refuses the target. With validation off the action must still return a
            // state, so a refusing sub-action does not hold it back.
            ProbeList(b, "sub_actions", "refusing", {{"accept", "false"}});
        });
    ASSERT_NE(unchecked, nullptr);
    EXPECT_TRUE(unchecked->IsTargetAction());
    EXPECT_NE(unchecked->Execute(ConstOwnerPointer(own), Of(*foe), DefaultActionExecuteContext()),
              nullptr);
    // Without an owner the sub-actions run on the target alone.
    std::unique_ptr<Action> alone =
        unchecked->Execute(ConstOwnerPointer(), Of(*foe), DefaultActionExecuteContext());
    ASSERT_NE(alone, nullptr);
    // Only the run without an owner leaves this entry; the earlier run with an owner took the
    // ordinary path, or there would be two.
    EXPECT_EQ(Probes().Times("refusing", "execute-on-target").size(), 1u);

    EXPECT_EQ(Read<OnSelfActionInfo>(OnSelfActionInfo::kTemplatePath), nullptr);  // empty list
    auto* onSelf = Read<OnSelfActionInfo>(OnSelfActionInfo::kTemplatePath, [](AttrBuilder& b)
                                          { ProbeList(b, "subactions", "self"); });
    ASSERT_NE(onSelf, nullptr);
    std::unique_ptr<Action> state =
        onSelf->Execute(ConstOwnerPointer(own), Of(*foe), DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    // The enemy was passed in, but the state carries the owner's own squad as its target.
    EXPECT_EQ(state->GetTarget(), Of(*own));
    // With no owner there is nobody to act on, so no state is made, unlike the fire-and-forget
    // action above, which can do without one.
    EXPECT_EQ(onSelf->Execute(ConstOwnerPointer(), Of(*foe), DefaultActionExecuteContext()),
              nullptr);
}
}  // namespace
