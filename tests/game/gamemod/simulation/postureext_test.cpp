/*
 * Checks how a soldier's posture extension picks posture and pace, holds back decisions for a
 * number of ticks, and drives the animator and the speed cap. The tests spawn soldiers in a small
 * world, act on them by events, move requests or direct calls, and then step either the one
 * extension with Update or the world with Simulate. The animator's records are read after Take.
 * Delays are expected in ticks of a tenth of a second. The second fixture builds on the first with
 * a locomotion table, a top speed and move delays, which its expected figures depend on. The save
 * tests compare whole byte strings, and the loading flag decides whether a spawn or placement
 * counts as new.
 */
#include "game/gamemod/simulation/extensions/postureext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/elementext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using simtest::RecordingAnimator;

class PostureExtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        soldier = sim.blueprints.Make("soldier", {"posture_ext", "moving_ext"});
        // This setting is in ticks, not seconds: it is the "+ 3" in the pivot delays expected
        // below.
        sim.blueprints.SetTuning("pathfinding", "time_to_delay_after_pivot", 3.0f);
        // Spawning a soldier draws a random number for its alternate flag, and the tests spawn
        // outside a simulation step.
        sim.world.UnLockRandom();
    }
    static PostureExt& Posture(const Entity& entity)
    {
        // The result is dereferenced unchecked, so the entity must come from a blueprint that
        // lists "posture_ext".
        return *static_cast<PostureExt*>(entity.GetController()->QI(EXTID_Posture));
    }
    simtest::SimWorld sim;
    RecordingAnimator animator;
    const PropertyBagGroup* soldier = nullptr;
};

TEST_F(PostureExtTest, PivotsHoldDecisions)
{
    // The speed is the size of the angle over the duration, without its sign: 90 degrees in 0.5 s
    // give 180 and 5 ticks, -45 in 1 s give 45 and 10 ticks. With no duration the turn is spread
    // over one step of 0.1 s, so 30 degrees give 300.
    struct Case
    {
        float angle;
        float duration;
        float speed;
        uint32_t delay;
    };
    // A pivot without duration turns in one step and adds only the pivot delay.
    for (const Case& c : {Case{90.0f, 0.5f, 180.0f, 5 + 3}, Case{-45.0f, 1.0f, 45.0f, 10 + 3},
                          Case{30.0f, 0.0f, 300.0f, 0 + 3}})
    {
        // Each case takes a new soldier, so no delay is left over from the case before.
        Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
        entity->GetController()->SendModEvent(EntityPivotStartEvent(c.angle, c.duration));
        animator.Take();
        EXPECT_FLOAT_EQ(animator.variables["Pivot_Speed"], c.speed) << c.angle;
        EXPECT_EQ(Posture(*entity).GetDecisionDelay(), c.delay) << c.angle;
        EXPECT_TRUE(Posture(*entity).IsPivoting());
        EXPECT_EQ(animator.texts["pivoting"], "on");
        // Standing still, the pivot ends at the next update.
        Posture(*entity).Update();
        animator.Take();
        EXPECT_FALSE(Posture(*entity).IsPivoting());
        EXPECT_EQ(animator.texts["pivoting"], "off");
    }
}

// A soldier's dynamics are stepped every tick while it stands, as a ground unit's are, so a
// delay raised at a stop or a swing runs out; it used to stay for good once the walker stood
// (the fighters of a melee squad then never took another order).
TEST_F(PostureExtTest, ADecisionDelayRunsOutWhileTheSoldierStands)
{
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    ASSERT_TRUE(entity->GetController()->NeedsSimulate());
    Posture(*entity).RaiseDecisionDelay(4);
    // The second zero shows that the unsigned count stops at 0 instead of wrapping round.
    for (uint32_t left : {3u, 2u, 1u, 0u, 0u})
    {
        sim.world.Simulate();
        EXPECT_EQ(Posture(*entity).GetDecisionDelay(), left);
    }
}

TEST_F(PostureExtTest, ADeadOrUnconsciousSoldierSendsNothingButStillHoldsDecisions)
{
    for (bool dead : {true, false})
    {
        Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
        if (dead)
        {
            entity->ClearEntityFlag(Entity::EF_Alive);
        }
        else
        {
            // The alive flag stays set here; the installed health is what makes this soldier the
            // unconscious one.
            simtest::Install<simtest::FakeHealth>(*entity->GetController());
        }
        // Both passes share one animator, so its records are emptied before the calls under test.
        animator.events.clear();
        animator.texts.clear();
        PostureExt& posture = Posture(*entity);
        posture.SuggestPosture(PostureExt::Prone, 5.0f);
        posture.OnPivotStart(90.0f, 0.5f);
        posture.Update();
        animator.Take();
        EXPECT_TRUE(animator.events.empty()) << dead;
        EXPECT_TRUE(animator.texts.empty()) << dead;
        EXPECT_TRUE(posture.IsPivoting()) << dead;
        // 5 ticks of pivot plus 3 after it are still there although Update has run. For a living
        // soldier the same Update would have ended the pivot, as in PivotsHoldDecisions.
        EXPECT_EQ(posture.GetDecisionDelay(), 8u) << dead;
        EXPECT_EQ(posture.GetPosture(), PostureExt::Stand) << dead;  // kept, not resolved
    }
}

TEST_F(PostureExtTest, SuggestionsExpire)
{
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    PostureExt& posture = Posture(*entity);
    // 0.25 s is two and a half ticks. The suggestion still counts in the third update, and the
    // fourth falls back to Stand; in the list below 0 is Prone and 2 is Stand.
    posture.SuggestPosture(PostureExt::Prone, 0.25f);
    std::vector<uint32_t> postures;
    for (int i = 0; i < 5; ++i)
    {
        posture.Update();
        postures.push_back(posture.GetPosture());
    }
    EXPECT_EQ(postures, (std::vector<uint32_t>{0, 0, 0, 2, 2}));
}

// Clearing a group's suggestion writes "no suggestion" and leaves the duration as it was.
TEST_F(PostureExtTest, ClearingAGroupsSuggestionKeepsItsDuration)
{
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    PostureExt& posture = Posture(*entity);
    posture.SuggestPosture(PostureExt::Prone, 5.0f);
    ClearGroupPostureSuggestion({entity});
    // Only the posture tells whether a suggestion is in force; a duration above zero does not.
    EXPECT_EQ(posture.GetSuggestedPosture(), PostureExt::NoPosture);
    EXPECT_EQ(posture.GetSuggestedDuration(), 5.0f);
}

TEST_F(PostureExtTest, NewSoldiersDrawTheirAlternateFlagAndLoadedOnesDoNot)
{
    const uint32_t before = sim.world.GetRandomDrawCount();
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    EXPECT_EQ(sim.world.GetRandomDrawCount(), before + 1);
    // A running pivot gives the save something other than a fresh soldier's state to carry.
    Posture(*entity).OnPivotStart(10.0f, 0.5f);
    const std::vector<uint8_t> saved = simtest::SaveBytes(*entity->GetController());
    ASSERT_FALSE(saved.empty());

    // The flag must be set before the spawn, since the draw happens while spawning. The draw count
    // therefore stays at one for both soldiers.
    sim.world.SetLoading(true);
    Entity* loaded = sim.Spawn(soldier, simtest::kPlayerA, 1.0f, 0.0f);
    EXPECT_EQ(sim.world.GetRandomDrawCount(), before + 1);
    ASSERT_TRUE(simtest::LoadBytes(*loaded->GetController(), saved));
    sim.world.SetLoading(false);
    // The loaded soldier drew nothing, so its flag can only match reliably by coming from the
    // saved bytes.
    EXPECT_EQ(Posture(*loaded).IsAlternate(), Posture(*entity).IsAlternate());
    EXPECT_EQ(simtest::SaveBytes(*loaded->GetController()), saved);
}
TEST_F(PostureExtTest, ASuppressedSquadsSoldierCrouchesWhateverItWasSuggested)
{
    struct Case
    {
        bool inSquad;
        bool suppressed;
        uint32_t suggested;
        bool overridden;
        uint32_t posture;
    };
    // Read the rows as an order of precedence: override first, then suppression, then the
    // suggestion, and Stand when none of them applies. The second row shows that suppression needs
    // no suggestion to act on.
    const std::vector<Case> cases = {
        {true, true, PostureExt::Prone, false, PostureExt::Crouch},
        {true, true, PostureExt::NoPosture, false, PostureExt::Crouch},
        {true, false, PostureExt::Prone, false, PostureExt::Prone},
        {false, false, PostureExt::Prone, false, PostureExt::Prone},
        {false, false, PostureExt::NoPosture, false, PostureExt::Stand},
        // The movement code's override wins over suppression.
        {true, true, PostureExt::Prone, true, PostureExt::Stand},
    };
    for (const Case& c : cases)
    {
        Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
        if (c.inSquad)
        {
            Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("squad"), simtest::kPlayerA);
            squad->AddEntity(*entity);
            simtest::Install<simtest::FakeSquadCombat>(*squad->GetController()).values.suppressed =
                c.suppressed;
        }
        PostureExt& posture = Posture(*entity);
        posture.SuggestPosture(c.suggested, 5.0f);
        if (c.overridden)
        {
            // The arguments are pace, posture, blend delay in seconds and the pace that sets the
            // speed; NoPace leaves the speed to the first one.
            posture.SetOverride(PostureExt::Stopped, PostureExt::Stand, 0.0f, PostureExt::NoPace);
        }
        posture.Update();
        EXPECT_EQ(posture.GetPosture(), c.posture)
            << c.inSquad << c.suppressed << c.suggested << c.overridden;
    }
}

// Adds what the plain fixture leaves out: a locomotion key for each posture and pace, transition
// times, a top speed and the delays for starting and stopping.
class PostureTableTest : public PostureExtTest
{
protected:
    void SetUp() override
    {
        // Must come first: it makes the soldier blueprint that the lines below change.
        PostureExtTest::SetUp();
        sim.blueprints.SetValue(soldier, "moving_ext", "speed_max", 4.0f);
        // Both move delays are in ticks, like the pivot's: 2 for starting and 4 for stopping.
        sim.blueprints.SetTuning("pathfinding", "time_to_delay_after_move_start", 2.0f);
        sim.blueprints.SetTuning("pathfinding", "time_to_delay_after_move_stop", 4.0f);
        bag.stateMachine = dca::GetKey("locomotion");
        for (uint32_t posture = 0; posture < PostureLocomotionTable::kPostures; ++posture)
        {
            for (uint32_t pace = 0; pace < PostureLocomotionTable::kPaces; ++pace)
            {
                // The name is the posture digit followed by the pace digit, so "loco23" is Stand
                // at Medium and "alt01" the alternate of Prone at VerySlow. Expected builds its
                // text from the same pairs.
                const std::string name = std::to_string(posture) + std::to_string(pace);
                bag.locomotion[posture][pace][0] = dca::GetKey("loco" + name);
                bag.locomotion[posture][pace][1] = dca::GetKey("alt" + name);
            }
        }
        // Only the normal key of this pair is cleared; its alternate key stays set.
        bag.locomotion[PostureExt::Stand][PostureExt::Fast][0] = dca::Key::INVALID;
        for (float& seconds : bag.transitionSeconds)
        {
            // 0.3 s is the 3-tick transition in the expected delays.
            seconds = 0.3f;
        }
        sim.blueprints.SetPostureLocomotion(soldier, bag);
    }
    // The soldier's locomotion state as the animator saw it, without the alternate prefix.
    std::string Expected(const Entity& entity, const char* pair, float blend = 0.0f) const
    {
        return std::string("locomotion:") + (Posture(entity).IsAlternate() ? "alt" : "loco") +
               pair + "@" + std::to_string(blend);
    }
    static StraightLineDynamics& Dynamics(const Entity& entity)
    {
        return *StraightLineDynamics::OfMover(*entity.GetController());
    }
    PostureLocomotionTable bag;
};

TEST_F(PostureTableTest, MovingChangesPaceCapsTheSpeedAndHoldsDecisions)
{
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    PostureExt& posture = Posture(*entity);
    ASSERT_EQ(posture.GetPace(), PostureExt::Stopped);
    // The formation role is set once, first, so the states below are the posture's alone.
    ElementExt::Of(*entity)->UpdateRoleAnimation();
    animator.Take();
    // Drops what spawning and the role have sent, so that the list holds only states caused by the
    // move.
    animator.states.clear();
    Target target;
    target.SetPosition({10.0f, 0.0f, 0.0f});
    Dynamics(*entity).RequestMove(target);
    std::vector<ModEvent> changes;
    sim.world.Simulate();
    // Stand, stopped -> medium: the 3-tick transition and the 2-tick move start, less the tick
    // the update counts down first.
    EXPECT_EQ(posture.GetPace(), PostureExt::Medium);
    EXPECT_EQ(posture.GetDecisionDelay(), 5u);
    animator.Take();
    EXPECT_EQ(animator.states, std::vector<std::string>{Expected(*entity, "23")});
    // Medium runs at the blueprint's full speed_max of 4.
    EXPECT_FLOAT_EQ(Dynamics(*entity).GetSpeedCap(), 4.0f);

    // A forced change between two moving paces adds only the transition; the normal key of
    // (stand, fast) is invalid, so the animator keeps its state.
    posture.SetOverride(PostureExt::Fast, PostureExt::Stand, 0.25f, PostureExt::NoPace);
    EXPECT_EQ(posture.GetDecisionDelay(), 5u);
    // Fast is one and a half times speed_max, and the cap changes at once, before the next step.
    EXPECT_FLOAT_EQ(Dynamics(*entity).GetSpeedCap(), 6.0f);
    sim.world.Simulate();
    animator.Take();
    EXPECT_EQ(animator.states.size(), 1u);
    // The tick takes the delay from 5 to 4, and the 3-tick transition is not put on top: a shorter
    // delay does not lengthen a longer one that is still running.
    EXPECT_EQ(posture.GetDecisionDelay(), 4u);

    // Crouched at medium: the new state blends over the override delay, which is then spent.
    posture.SetOverride(PostureExt::Medium, PostureExt::Crouch, 0.25f, PostureExt::Slow);
    // The last argument sets the speed apart from the pace: the soldier is animated at Medium but
    // capped at Slow, half of speed_max.
    EXPECT_FLOAT_EQ(Dynamics(*entity).GetSpeedCap(), 2.0f);
    sim.world.Simulate();
    animator.Take();
    ASSERT_EQ(animator.states.size(), 2u);
    EXPECT_EQ(animator.states.back(), Expected(*entity, "13", 0.25f));
    sim.world.Simulate();
    animator.Take();
    // A further step with nothing changed sends no state again.
    EXPECT_EQ(animator.states.size(), 2u);

    // Linked movement slows to a tenth.
    Dynamics(*entity).SetLinkedMovement(1, 2);
    sim.world.Simulate();
    // A tenth of the 2.0 that the Slow speed pace still gives.
    EXPECT_FLOAT_EQ(Dynamics(*entity).GetSpeedCap(), 0.2f);
    // Ends the link again, or the crawl speed checked below would be reduced too.
    Dynamics(*entity).SetLinkedMovement(1, 0);

    // Prone crawls and lies along the slope.
    posture.ClearOverride();
    posture.SuggestPosture(PostureExt::Prone, 10.0f);
    sim.world.Simulate();
    EXPECT_EQ(posture.GetPosture(), PostureExt::Prone);
    EXPECT_EQ(posture.GetPace(), PostureExt::VerySlow);
    EXPECT_FLOAT_EQ(Dynamics(*entity).GetSpeedCap(), 4.0f * 0.37f);
    EXPECT_TRUE(Dynamics(*entity).IsAlignedToTerrain());
    animator.Take();
    EXPECT_EQ(animator.states.back(), Expected(*entity, "01"));
}

TEST_F(PostureTableTest, StoppingAddsTheMoveStopDelayAndTellsTheObservers)
{
    class LocomotionLog : public ModEventObserver
    {
    public:
        void OnModEvent(const ModEvent& event) override
        {
            // The cast is unchecked, which holds only because this observer is attached for the
            // locomotion change event alone.
            const auto& change = static_cast<const EntityLocomotionChangeEvent&>(event);
            log.push_back(
                {change.transitionA, change.transitionB, change.transitionC, change.transitionD});
        }
        std::vector<std::vector<uint32_t>> log;
    } observer;
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    entity->GetController()->AttachModObserver(&observer, ModEvent_EntityLocomotionChange);
    Target target;
    // At a cap of 4 a tick covers at most 0.4, so 0.6 takes two steps: the first starts the walk,
    // the second arrives and stops.
    target.SetPosition({0.6f, 0.0f, 0.0f});
    Dynamics(*entity).RequestMove(target);
    sim.world.Simulate();
    sim.world.Simulate();
    // An exact comparison: the last step lands on the target itself instead of passing it.
    EXPECT_EQ(entity->GetPosition().x, 0.6f);
    EXPECT_EQ(Posture(*entity).GetPace(), PostureExt::Stopped);
    // Medium -> stopped: the 3-tick transition and the 4-tick move stop.
    EXPECT_EQ(Posture(*entity).GetDecisionDelay(), 7u);
    // Each row is old posture, old pace, new posture, new pace: Stand stopped to Stand at Medium,
    // then back.
    EXPECT_EQ(observer.log, (std::vector<std::vector<uint32_t>>{{2, 0, 2, 3}, {2, 3, 2, 0}}));
    // The observer is a local of this test while the soldier lives on in the fixture's world, so
    // it must be detached before it goes out of scope.
    entity->GetController()->DetachModObserver(&observer);
}

TEST_F(PostureTableTest, CheerAndFidgetHoldDecisions)
{
    sim.blueprints.SetTuning("sim_animator_info", "fidget_duration_stand", 1.2f);
    sim.blueprints.SetTuning("sim_animator_info", "fidget_speed_stand", 0.7f);
    sim.blueprints.SetTuning("pathfinding", "time_to_delay_after_fidget", 1.0f);
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    PostureExt& posture = Posture(*entity);
    // False means a fidget to the left, which the animator sees as -90 and the debug text as
    // "FidgetRight: 0".
    entity->GetController()->SendModEvent(EntityFidgetStartEvent(false));
    EXPECT_TRUE(posture.IsFidgeting());
    animator.Take();
    EXPECT_EQ(animator.variables["Fidget_Direction"], -90.0f);
    // 1.2 s of fidgeting are 12 ticks, plus the 1 tick set for afterwards.
    EXPECT_EQ(posture.GetDecisionDelay(), 13u);
    EXPECT_FLOAT_EQ(Dynamics(*entity).GetSpeedCap(), 0.7f);
    posture.Cheer();
    EXPECT_EQ(posture.GetDecisionDelay(), 20u);
    const std::string debug = posture.GetDebugString();
    EXPECT_EQ(debug.rfind("Posture: Stand\nPace: stopped\nSuggested Posture: Invalid_Posture\n", 0),
              0u)
        << debug;
    EXPECT_NE(debug.find("Override Pace: stopped\n"), std::string::npos) << debug;
    EXPECT_NE(debug.find("Override Speed Pace: Invalid_Pace\nPaceControlsSpeed?: true\n"),
              std::string::npos)
        << debug;
    EXPECT_NE(debug.find("Fidgeting: 1\nFidgetRight: 0\n"), std::string::npos) << debug;
    animator.Take();
    EXPECT_EQ(animator.events, (std::vector<std::string>{"Fidget", "Cheer"}));
    entity->ClearEntityFlag(Entity::EF_Alive);
    posture.Cheer();
    animator.Take();
    // Still the two events from before: a dead soldier's cheer is not sent.
    EXPECT_EQ(animator.events.size(), 2u);
}

TEST_F(PostureTableTest, SaveLoadSaveKeepsTheWholeStateAndTheNextStepsChecksum)
{
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    Target target;
    target.SetPosition({10.0f, 0.0f, 0.0f});
    Dynamics(*entity).RequestMove(target);
    sim.world.Simulate();
    // The save is taken in mid-walk with a suggestion and a pivot both running, so that more than
    // default values have to survive it.
    Posture(*entity).SuggestPosture(PostureExt::Crouch, 2.0f);
    Posture(*entity).OnPivotStart(45.0f, 0.5f);
    const std::vector<uint8_t> saved = simtest::SaveBytes(*entity->GetController());

    sim.world.SetLoading(true);
    Entity* loaded = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    ASSERT_TRUE(simtest::LoadBytes(*loaded->GetController(), saved));
    sim.world.SetLoading(false);
    EXPECT_EQ(simtest::SaveBytes(*loaded->GetController()), saved);
    // Reduces an extension's sync state to one checksum, so two soldiers can be compared without
    // naming the fields.
    auto token = [](const PostureExt& posture)
    {
        CRCBlock block;
        posture.GetSyncToken(block);
        return block.GetCRCValue();
    };
    EXPECT_EQ(token(Posture(*loaded)), token(Posture(*entity)));
    // The dynamics keep their own movement (not saved by the stand-in): give it back.
    Dynamics(*loaded).RequestMove(target);
    Posture(*entity).Update();
    Posture(*loaded).Update();
    // Comparing again after one step catches state that was lost in the save but shows only once
    // the extension acts on it.
    EXPECT_EQ(token(Posture(*loaded)), token(Posture(*entity)));
}

TEST_F(PostureTableTest, ALoadedWalkerKeepsItsPaceThroughThePlacementThatRestoresIt)
{
    // A load puts the entity back into the world after its state is read: that placement must
    // not start its locomotion afresh, or the step after a load would check differently.
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    Target target;
    target.SetPosition({10.0f, 0.0f, 0.0f});
    Dynamics(*entity).RequestMove(target);
    sim.world.Simulate();
    const std::vector<uint8_t> saved = simtest::SaveBytes(*entity->GetController());
    const SimEvent placed(SimEvent::SE_Placed);
    // This soldier is spawned before loading starts and so begins as an ordinary new one; its
    // state is then replaced by the load.
    Entity* loaded = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    sim.world.SetLoading(true);
    ASSERT_TRUE(simtest::LoadBytes(*loaded->GetController(), saved));
    sim.world.SetLoading(false);
    // Sent after the load but before the game-loaded event, so it must count as part of the load
    // and leave the bytes unchanged.
    loaded->GetController()->SendEvent(placed);
    EXPECT_EQ(simtest::SaveBytes(*loaded->GetController()), saved);
    // Once the load is over, a placement is a new one again.
    loaded->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    loaded->GetController()->SendEvent(placed);
    // The same event now starts the locomotion afresh, which changes the saved state.
    EXPECT_NE(simtest::SaveBytes(*loaded->GetController()), saved);
}

TEST_F(PostureTableTest, AnImpossibleOrTruncatedLoadIsRefusedAndChangesNothing)
{
    Entity* entity = sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f);
    std::vector<uint8_t> saved = simtest::SaveBytes(*entity->GetController());
    // Moves the soldier away from the saved state, so a refused load that had already written
    // something would show in the last comparison.
    Posture(*entity).SuggestPosture(PostureExt::Prone, 3.0f);
    Posture(*entity).Update();
    const std::vector<uint8_t> before = simtest::SaveBytes(*entity->GetController());
    // The posture follows the alternate flag in the chunk "PSTR".
    const std::vector<uint8_t> original = saved;
    const uint8_t tag[] = {'P', 'S', 'T', 'R'};
    auto at = std::search(saved.begin(), saved.end(), std::begin(tag), std::end(tag));
    ASSERT_NE(at, saved.end());
    bool patched = false;
    // Searches on from the tag byte by byte, so the size of the chunk's header need not be known.
    // The bound keeps all five bytes read inside the buffer.
    for (size_t i = static_cast<size_t>(at - saved.begin()); i + 5 <= saved.size(); ++i)
    {
        // The payload starts with the alternate byte and the posture 2 as 32 bits.
        if ((saved[i] == 0 || saved[i] == 1) && saved[i + 1] == 2 && saved[i + 2] == 0 &&
            saved[i + 3] == 0 && saved[i + 4] == 0)
        {
            // Overwrites the low byte of the posture, turning Stand (2) into 9, which is no
            // posture.
            saved[i + 1] = 9;
            patched = true;
            break;
        }
    }
    ASSERT_TRUE(patched);
    // The control: the unpatched bytes do load, so the refusal that follows is due to the one
    // changed byte.
    EXPECT_TRUE(simtest::LoadBytes(
        *sim.Spawn(soldier, simtest::kPlayerA, 1.0f, 0.0f)->GetController(), original));
    EXPECT_FALSE(simtest::LoadBytes(*entity->GetController(), saved));
    const std::vector<uint8_t> truncated(original.begin(), original.end() - 6);
    EXPECT_FALSE(simtest::LoadBytes(*entity->GetController(), truncated));
    // Checked after both refusals, so neither the bad value nor the cut-off data may leave a
    // trace.
    EXPECT_EQ(simtest::SaveBytes(*entity->GetController()), before);
}
}  // namespace
