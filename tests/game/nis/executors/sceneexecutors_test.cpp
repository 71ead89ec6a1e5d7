/*
 * Checks the executors that turn animation, effect and simulation-trigger streams into calls on
 * visual and effect services, using fakes that record those calls. The fixture builds the
 * cinematic first; a test adds its events, calls Start to make the player with its executors,
 * mostly hands an executor a time window made by Step, and reads the result from the fakes or the
 * stream's instance. A window leaves out its start and includes its end, so consecutive windows
 * fire an event once. The explosion tests add a locator, a trigger stream and actors to the same
 * cinematic; the last test uses the visual list alone.
 */
#include "game/nis/executors/sceneexecutors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../fakeeffectservices.h"
#include "../fakevisualservices.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/cinematicvisuallist.h"
#include "game/nis/controller.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/streams/streaminfos.h"
#include "support/tracecapture.h"

namespace
{
using NIS::EffectHandle;
using NIS::StreamKind;
using NIS::UpdateInfo;
using NIS::test::FakeEffectServices;
using NIS::test::FakeVisualServices;

constexpr uint32_t kAnimationId = 1;
constexpr uint32_t kEffectId = 2;
constexpr uint32_t kLocatorId = 3;
constexpr uint32_t kTriggersId = 4;
constexpr uint32_t kFirstActorId = 10;
constexpr float kRate = 10.0f;

Math::Matrix43f At(float x, float y, float z)
{
    Math::Matrix43f m;
    m.SetRow(3, {x, y, z});
    return m;
}

void Place(NIS::StreamInfo& info, float time, const Math::Matrix43f& where)
{
    // Controller 0 holds the transform in the effect, locator and actor infos passed here. The
    // cast is to a reference, so an info with another type of controller there throws
    // std::bad_cast.
    dynamic_cast<NIS::TransformController&>(*info.GetController(0)).SetValueAtTime(time, where);
}

NIS::EventTrigger& AddTrigger(NIS::StreamInfo& info, float time, uint32_t slot)
{
    auto trigger = std::make_unique<NIS::EventTrigger>(NIS::EventIdCounter::Next(), time);
    trigger->triggerValue = slot;
    // The reference is taken before the move, which leaves `trigger` empty. The event keeps its
    // address when its ownership passes to the channel, so callers can still set its parameters
    // through the result; they do so before Start.
    NIS::EventTrigger& kept = *trigger;
    info.GetController(1)->GetChannel()->AddKey(std::move(trigger));
    return kept;
}

void AddVisibility(NIS::StreamInfo& info, float time, bool visible)
{
    auto event = std::make_unique<NIS::EventBool>(NIS::EventIdCounter::Next(), time);
    event->value = visible;
    info.GetController(2)->GetChannel()->AddKey(std::move(event));
}

void AddCommand(NIS::StreamInfo& info, float time, const char* event)
{
    NIS::AnimationCommand command;
    command.kind = NIS::kAnimSetEvent;
    command.name = dca::GetKey(event);
    auto key = std::make_unique<NIS::EventAnimCmd>(NIS::EventIdCounter::Next(), time);
    key->SetCommand(command);
    // Controller 1 means commands here but triggers in an effect info, so an index has a meaning
    // only together with the kind of info.
    info.GetController(1)->GetChannel()->AddKey(std::move(key));
}

UpdateInfo Step(float from, float to)
{
    UpdateInfo info;
    // Render time and frame time are set alike, so an executor sees the same window whichever pair
    // it reads.
    info.previousTime = info.previousFrameTime = from;
    info.time = info.frameTime = to;
    info.frameRate = kRate;
    info.newFrame = true;
    return info;
}

// A 4 s cinematic at 10 frames per second: an animation stream "Crate" (blueprint
// "props/crate", at (1, 2, 3)) and an effect stream "Smoke" (type "fx/smoke", moving from
// (0, 0, 0) at 0 s to (10, 0, 0) at 2 s, passing (5, 0, 0) at 1 s), played by a player with
// the animation, effect, simulation-trigger and locator executors.
class SceneExecutorsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NIS::StreamFactoryServices services;
        services.effects = &effects_;
        services.visuals = &visuals_;
        NIS::RegisterStreamFactories(registry_, services);
        cinematic_ = std::make_unique<NIS::Cinematic>(&registry_);
        NIS::CinematicHeader header;
        header.frameRate = static_cast<uint32_t>(kRate);
        header.length = header.endTime = 4.0f;
        cinematic_->SetHeader(header);
        auto animation =
            NIS::AnimationStreamInfo::CreateDefault("Crate", "props/crate", At(1, 2, 3));
        // A plain pointer to what the cinematic is about to own, taken before the move so that
        // tests can still add events. It is valid only as long as the stream keeps the info.
        animationInfo_ = animation.get();
        cinematic_->AddStream(
            std::make_unique<NIS::AnimationStream>(kAnimationId, std::move(animation)));
        auto effect = NIS::EffectStreamInfo::CreateDefault("fx/smoke", "Smoke");
        Place(*effect, 0.0f, At(0, 0, 0));
        Place(*effect, 2.0f, At(10, 0, 0));
        effectInfo_ = effect.get();
        cinematic_->AddStream(std::make_unique<NIS::EffectStream>(kEffectId, std::move(effect)));
    }

    // The player, made once the streams hold their events.
    NIS::Player& Start(bool keepEffectsAtEnd = true)
    {
        // Replaces the player together with its executors, so tests that loop over cases call
        // Start once per case on the same cinematic. What the fakes have recorded is not reset
        // here; the tests clear it where it would disturb the next case.
        player_ = std::make_unique<NIS::Player>(&registry_);
        // With no services the list would keep its visuals but not advance them.
        player_->GetVisualList().SetVisualServices(&visuals_);
        player_->RegisterExecutor(NIS::StreamKindKey(StreamKind::Animation),
                                  std::make_unique<NIS::AnimationExecutor>(*player_, &visuals_));
        player_->RegisterExecutor(
            NIS::StreamKindKey(StreamKind::Effect),
            std::make_unique<NIS::EffectExecutor>(*player_, keepEffectsAtEnd));
        player_->RegisterExecutor(NIS::StreamKindKey(StreamKind::SimTrigger),
                                  std::make_unique<NIS::SimTriggerExecutor>(*player_, &visuals_));
        player_->RegisterExecutor(NIS::StreamKindKey(StreamKind::Locator),
                                  std::make_unique<NIS::LocatorExecutor>());
        player_->SetCinematic(cinematic_.get());
        player_->Play();
        return *player_;
    }
    NIS::StreamExecutor& Executor(StreamKind kind)
    {
        return *player_->GetExecutor(NIS::StreamKindKey(kind));
    }
    NIS::EffectInstance& Effect()
    {
        return dynamic_cast<NIS::EffectInstance&>(
            *player_->GetInstance(NIS::StreamKindKey(StreamKind::Effect), kEffectId));
    }
    NIS::AnimationInstance& Animation()
    {
        return dynamic_cast<NIS::AnimationInstance&>(
            *player_->GetInstance(NIS::StreamKindKey(StreamKind::Animation), kAnimationId));
    }
    // Every effect the fake made, in creation order.
    std::vector<EffectHandle> Made() const
    {
        std::vector<EffectHandle> out;
        for (const auto& entry : effects_.effects)
        {
            out.push_back(entry.first);
        }
        return out;
    }
    // Hands the window straight to the effect executor instead of going through the player's
    // Update, so its ends are exactly the two times given.
    void Fire(float from, float to)
    {
        Executor(StreamKind::Effect).Update(Step(from, to), Effect());
    }

    FakeEffectServices effects_;
    FakeVisualServices visuals_;
    NIS::StreamFactoryRegistry registry_;
    std::unique_ptr<NIS::Cinematic> cinematic_;
    NIS::AnimationStreamInfo* animationInfo_ = nullptr;
    NIS::EffectStreamInfo* effectInfo_ = nullptr;
    // Declared last and so destroyed first, while the cinematic, the registry and the fakes it was
    // given pointers to still exist.
    std::unique_ptr<NIS::Player> player_;
};

TEST_F(SceneExecutorsTest, ATriggerStartsAnEffectAtItsTimeWithItsParameters)
{
    NIS::EventTrigger& trigger = AddTrigger(*effectInfo_, 1.0f, 2);
    // triggerParam1 and triggerParam2 arrive as the effect's first and second value, triggerParam3
    // as its pre-simulation amount. With triggerFlag at 0 the effect does not follow the stream.
    trigger.triggerParam1 = 0.75f;
    trigger.triggerParam2 = -4.0f;  // raised to 0 by the effect
    trigger.triggerParam3 = 2.5f;
    trigger.triggerFlag = 0;
    Start();
    Fire(0.5f, 1.0f);
    ASSERT_EQ(Made().size(), 1u);
    const EffectHandle made = Made()[0];
    const FakeEffectServices::Effect& effect = *effects_.Find(made);
    EXPECT_EQ(effect.type, "fx/smoke");
    EXPECT_FLOAT_EQ(effect.transform.m[3][0], 5.0f);  // the transform at the event's time
    EXPECT_EQ(effect.first, 0.75f);
    EXPECT_EQ(effect.second, 0.0f);
    EXPECT_TRUE(effect.perFrameUpdate);
    EXPECT_TRUE(effect.started);
    EXPECT_EQ(effect.preSimulated, 2.5f);
    EXPECT_EQ(Effect().slots[2].handle, made);
    EXPECT_FALSE(Effect().slots[2].flag);

    // An effect that does not follow the stream stays where it started.
    Fire(1.0f, 1.5f);
    EXPECT_FLOAT_EQ(effects_.Find(made)->transform.m[3][0], 5.0f);
}

TEST_F(SceneExecutorsTest, TwoTriggersOnOneSlotRespawnOnlyOnceTheFirstHasEnded)
{
    AddTrigger(*effectInfo_, 1.0f, 3).triggerParam1 = 0.25f;
    AddTrigger(*effectInfo_, 2.0f, 3).triggerParam1 = 0.5f;
    struct Case
    {
        const char* name;
        bool firstEnds;
        size_t made;
        float firstParameter;  // of the first effect after the second trigger
    };
    // While the first effect is alive, the second trigger only hands it the new parameter: 0.25
    // becomes 0.5 and nothing is made. Once it has ended, a second effect takes the slot and the
    // ended one keeps its 0.25.
    const Case cases[] = {
        {"first alive", false, 1, 0.5f},
        {"first ended", true, 2, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        effects_.effects.clear();
        Start();
        Fire(0.5f, 1.0f);
        ASSERT_EQ(Made().size(), 1u);
        const EffectHandle first = Made()[0];
        if (c.firstEnds)
        {
            effects_.End(first);
        }
        const testsupport::TraceCapture trace("duplicate trigger");
        Fire(1.0f, 2.0f);
        EXPECT_EQ(Made().size(), c.made);
        EXPECT_EQ(effects_.Find(first)->first, c.firstParameter);
        EXPECT_EQ(Effect().slots[3].handle, Made().back());
        // Replacing a handle that is still in the slot logs the message even when its effect has
        // ended; reusing the live effect logs nothing.
        EXPECT_EQ(trace.Count(), c.firstEnds ? 1u : 0u);
        EXPECT_TRUE(effects_.stops.empty());  // an ended effect needs no stop
    }
}

TEST_F(SceneExecutorsTest, SlotEightSpawnsUntrackedEffectsThatNoEndStops)
{
    // Only slot 0 is one the instance stores. Slots 8 and 200 lie beyond its range, so their
    // effects are started but no handle is kept, and neither an end nor a skip stops them.
    AddTrigger(*effectInfo_, 0.5f, 0);
    AddTrigger(*effectInfo_, 1.0f, 8);
    AddTrigger(*effectInfo_, 1.5f, 8);
    AddTrigger(*effectInfo_, 2.0f, 200);
    struct Case
    {
        const char* name;
        bool keepEffectsAtEnd;
        bool skip;
        bool trackedStopped;
    };
    // keepEffectsAtEnd counts only in DoAtEnd. A skip stops the tracked effect whatever its value,
    // so just one of the four combinations leaves it running.
    const Case cases[] = {
        {"end, kept", true, false, false},
        {"end, not kept", false, false, true},
        {"skip, kept", true, true, true},
        {"skip, not kept", false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        effects_.effects.clear();
        effects_.stops.clear();
        Start(c.keepEffectsAtEnd);
        Fire(0.0f, 2.0f);
        ASSERT_EQ(Made().size(), 4u);
        for (const EffectHandle handle : Made())
        {
            EXPECT_TRUE(effects_.Find(handle)->started);
        }
        const EffectHandle tracked = Made()[0];
        EXPECT_EQ(Effect().slots[0].handle, tracked);
        for (size_t slot = 1; slot < NIS::EffectInstance::kSlotCount; ++slot)
        {
            EXPECT_EQ(Effect().slots[slot].handle, NIS::kNoEffect);
        }
        if (c.skip)
        {
            Executor(StreamKind::Effect).SkipToEnd(2.0f, 4.0f, Effect());
        }
        else
        {
            Executor(StreamKind::Effect).DoAtEnd(4.0f, Effect());
        }
        EXPECT_EQ(effects_.stops, c.trackedStopped ? std::vector<EffectHandle>{tracked}
                                                   : std::vector<EffectHandle>{});
        EXPECT_EQ(Effect().slots[0].handle, tracked);  // kept until the instance is released
    }
}

TEST_F(SceneExecutorsTest, AnEffectThatCannotBeMadeLeavesTheSlotForTheNextTrigger)
{
    AddTrigger(*effectInfo_, 1.0f, 1);
    AddTrigger(*effectInfo_, 2.0f, 1);
    Start();
    effects_.failingTypes.insert("fx/smoke");
    Fire(0.5f, 1.0f);
    // The slot must stay empty after the failure, so that the trigger at 2 s creates an effect
    // instead of meeting an occupied slot.
    EXPECT_EQ(Effect().slots[1].handle, NIS::kNoEffect);
    effects_.failingTypes.clear();
    Fire(1.0f, 2.0f);
    ASSERT_EQ(Made().size(), 1u);
    EXPECT_EQ(Effect().slots[1].handle, Made()[0]);
}

TEST_F(SceneExecutorsTest, FollowingEffectsMoveAndTheLastVisibilityHoldsEveryLiveOne)
{
    AddTrigger(*effectInfo_, 0.0f, 0);
    AddTrigger(*effectInfo_, 0.0f, 1).triggerFlag = 0;
    AddVisibility(*effectInfo_, 1.0f, false);
    AddVisibility(*effectInfo_, 2.0f, true);
    Start();
    // The window begins below 0 because both triggers are at 0 s, and an event on the window's
    // start would be left out.
    Fire(-1.0f, 0.0f);
    ASSERT_EQ(Made().size(), 2u);
    const EffectHandle follows = Effect().slots[0].handle;
    const EffectHandle stays = Effect().slots[1].handle;
    // Reads the stream's own controller, so the comparisons below hold whatever interpolation it
    // uses between its keys.
    const auto xAt = [this](float t)
    {
        Math::Matrix43f m;
        dynamic_cast<const NIS::TransformController&>(*effectInfo_->GetController(0))
            .Evaluate(t, m);
        return m.m[3][0];
    };
    // With a curve that stood at 0, a following effect could not be told from one that stays.
    ASSERT_GT(xAt(1.0f), 0.0f);
    struct Case
    {
        float to;
        bool visible;
    };
    // Visibility is the value of the last event reached: none yet at 0.5, so visible; false at
    // 1.0, and still false at 1.9 although that window holds no event; true again at 2.0.
    const Case cases[] = {{0.5f, true}, {1.0f, false}, {1.9f, false}, {2.0f, true}};
    float from = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to);
        Fire(from, c.to);
        from = c.to;
        EXPECT_EQ(effects_.Find(follows)->transform.m[3][0], xAt(c.to));
        EXPECT_FLOAT_EQ(effects_.Find(stays)->transform.m[3][0], 0.0f);
        EXPECT_EQ(effects_.Find(follows)->visible, c.visible);
        EXPECT_EQ(effects_.Find(stays)->visible, c.visible);
    }
    // A seek moves the following effects and fires nothing.
    Executor(StreamKind::Effect).SetTime(0.4f, Effect());
    EXPECT_EQ(effects_.Find(follows)->transform.m[3][0], xAt(0.4f));
    EXPECT_EQ(Made().size(), 2u);
}

TEST_F(SceneExecutorsTest, SettingAnOccupiedSlotStopsItsEffectOnceAndReleaseStopsTheRest)
{
    Start();
    NIS::EffectInstance& instance = Effect();
    const EffectHandle first = effects_.CreateEffect("fx/smoke", {});
    const EffectHandle second = effects_.CreateEffect("fx/smoke", {});
    const EffectHandle other = effects_.CreateEffect("fx/smoke", {});
    {
        const testsupport::TraceCapture trace(
            "NISEffectInstance duplicate trigger for 'fx/smoke', stopping original.");
        instance.SetEffect(3, first, true);
        instance.SetEffect(3, second, false);
        instance.SetEffect(8, other, true);  // no such slot
        // One message for three calls, because only the second met an occupied slot. The call for
        // slot 8 stores nothing and does not stop `other`, which can therefore go into slot 5
        // below.
        EXPECT_EQ(trace.Count(), 1u);
    }
    EXPECT_EQ(effects_.stops, std::vector<EffectHandle>{first});
    EXPECT_EQ(instance.slots[3].handle, second);
    EXPECT_FALSE(instance.slots[3].flag);
    instance.SetEffect(5, other, false);
    instance.Release();
    // Release goes through the slots in order, 3 then 5, and puts them back to no handle with the
    // flag true. `first` is not stopped again, because slot 3 had already passed to `second`.
    EXPECT_EQ(effects_.stops, (std::vector<EffectHandle>{first, second, other}));
    for (const NIS::EffectInstance::Slot& slot : instance.slots)
    {
        EXPECT_EQ(slot.handle, NIS::kNoEffect);
        EXPECT_TRUE(slot.flag);
    }
}

TEST_F(SceneExecutorsTest, AnAnimationCommandAtTheWindowStartIsNotApplied)
{
    AddCommand(*animationInfo_, 0.0f, "open");
    AddCommand(*animationInfo_, 0.5f, "shake");
    // At 10 frames per second 0.52 s is frame 5.2 and lands on frame 5, so this command belongs to
    // the window ending at 0.5 and runs after "shake", not in the next window.
    AddCommand(*animationInfo_, 0.52f, "rattle");  // snaps to 0.5
    AddCommand(*animationInfo_, 1.0f, "close");
    struct Case
    {
        float from;
        float to;
        std::vector<std::string> events;
    };
    // The windows 0 to 0.5 and 0.5 to 1 meet at 0.5, and only the first applies the commands
    // there; with both ends included they would run twice. The last case goes back in time, which
    // works because the window alone decides what is applied.
    const std::vector<Case> cases = {
        {-1.0f, 0.0f, {"open"}},
        {0.0f, 0.5f, {"shake", "rattle"}},
        {0.5f, 1.0f, {"close"}},
        {1.0f, 4.0f, {}},
        {-1.0f, 4.0f, {"open", "shake", "rattle", "close"}},
    };
    Start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.to));
        visuals_.log.clear();
        Executor(StreamKind::Animation).Update(Step(c.from, c.to), Animation());
        std::vector<std::string> expected;
        for (const std::string& event : c.events)
        {
            // The handle is read after Update, because the first Update is what makes the visual.
            expected.push_back("SetEvent " + std::to_string(Animation().visual) + " " + event);
        }
        EXPECT_EQ(visuals_.Calls("SetEvent"), expected);
    }
}

TEST_F(SceneExecutorsTest, AnAnimationStreamMakesItsVisualOnceAndReleaseDestroysIt)
{
    Start();
    visuals_.failingBlueprints.insert("props/crate");
    NIS::StreamExecutor& executor = Executor(StreamKind::Animation);
    executor.Update(Step(-1.0f, 0.0f), Animation());
    // A failed creation leaves neither a handle nor a list entry, and the next Update tries again.
    EXPECT_EQ(Animation().visual, NIS::kNoVisual);
    EXPECT_EQ(player_->GetVisualList().GetSize(), 0u);

    visuals_.failingBlueprints.clear();
    // The whole log is compared below, so the entries of the failed attempt have to go first.
    visuals_.log.clear();
    executor.Update(Step(0.0f, 0.1f), Animation());
    const NIS::VisualHandle visual = Animation().visual;
    ASSERT_NE(visual, NIS::kNoVisual);
    const std::string v = std::to_string(visual);
    // The order matters: the visual is set up and placed at the stream's (1, 2, 3) before it
    // becomes cinematic driven and gets frame updates. The advance by 0 is what the visual list
    // does when a visual is added.
    const std::vector<std::string> expected = {
        "VisualCreate props/crate 0",
        "SetUpdater " + v,
        "SetVisible " + v + " 1",
        "PreFirstSimulate " + v + " 10",
        "SetAnimatorOptionBits " + v + " 16 0",
        "AdvanceVisual " + v + " 0",
        "SetTransform " + v + " 0 0 (1 2 3)",
        "SetCinematicDriven " + v,
        "AddFrameUpdate " + v,
    };
    EXPECT_EQ(visuals_.log, expected);
    EXPECT_EQ(visuals_.Find(visual)->clock, &player_->GetFrameSync());
    EXPECT_TRUE(player_->GetVisualList().Contains(visual));

    // A step without a new frame keeps it driven and makes nothing new.
    UpdateInfo between = Step(0.1f, 0.1f);
    between.newFrame = false;
    executor.Update(between, Animation());
    EXPECT_EQ(visuals_.Calls("VisualCreate").size(), 1u);

    visuals_.log.clear();
    // The last argument decides the first number logged after the handle: false gives 1, true
    // gives 0.
    executor.UpdateTransform(2.0f, Animation(), false);
    executor.UpdateTransform(2.0f, Animation(), true);
    EXPECT_EQ(visuals_.Calls("SetTransform"),
              (std::vector<std::string>{"SetTransform " + v + " 1 1 (1 2 3)",
                                        "SetTransform " + v + " 0 1 (1 2 3)"}));

    executor.DoAtEnd(4.0f, Animation());
    // The end only switches frame updates off. The visual lives on until Release destroys it,
    // clears the handle and takes it off the player's list, so this look-up has to come before
    // Release.
    EXPECT_FALSE(visuals_.Find(visual)->frameUpdate);
    Animation().Release();
    EXPECT_EQ(visuals_.destroyed, std::vector<NIS::VisualHandle>{visual});
    EXPECT_EQ(Animation().visual, NIS::kNoVisual);
    EXPECT_FALSE(player_->GetVisualList().Contains(visual));
}

// Explosions at the locator "Blast" (at the origin until 2 s, then at (100, 0, 0)) and actors
// placed around it, each with a visual unless asked otherwise.
class ExplosionTest : public SceneExecutorsTest
{
protected:
    void SetUp() override
    {
        SceneExecutorsTest::SetUp();
        auto locator = NIS::LocatorStreamInfo::CreateDefault("Blast");
        Place(*locator, 0.0f, At(0, 0, 0));
        // Without this key the locator would already be on its way at 1 s. With it, the whole move
        // of 100 falls between 1.9 and 2.0, which are neighbouring frames at 10 per second.
        Place(*locator, 1.9f, At(0, 0, 0));
        Place(*locator, 2.0f, At(100, 0, 0));
        cinematic_->AddStream(std::make_unique<NIS::LocatorStream>(kLocatorId, std::move(locator)));
        auto triggers = NIS::SimTriggerStreamInfo::CreateDefault();
        triggersInfo_ = triggers.get();
        cinematic_->AddStream(
            std::make_unique<NIS::SimTriggerStream>(kTriggersId, std::move(triggers)));
    }
    void AddExplosion(float time, const char* locator, float radius)
    {
        auto explosion = std::make_unique<NIS::EventExplosion>(NIS::EventIdCounter::Next(), time);
        // The event refers to its locator by name, and explosionValue serves as the radius.
        explosion->name = locator;
        explosion->explosionValue = radius;
        triggersInfo_->GetController(3)->GetChannel()->AddKey(std::move(explosion));
    }
    // An actor at `where`; its stream id is kFirstActorId + the number of actors before it.
    uint32_t AddActor(const Math::Vector3f& where)
    {
        // Ids follow the order of the calls, so a test can find its actor i, counted from 0, as
        // kFirstActorId + i. The tests add their actors before Start.
        const uint32_t id = kFirstActorId + actors_++;
        auto info = NIS::ActorStreamInfo::CreateDefault("actor" + std::to_string(id), "ord");
        Place(*info, 0.0f, At(where.x, where.y, where.z));
        cinematic_->AddStream(std::make_unique<NIS::ActorStream>(id, std::move(info)));
        return id;
    }
    // Gives the actor a visual (after Start); answers it.
    NIS::VisualHandle Show(uint32_t actor)
    {
        auto& instance = dynamic_cast<NIS::ActorInstance&>(
            *player_->GetInstance(NIS::StreamKindKey(StreamKind::Actor), actor));
        // Start registers no executor for actor streams, so the visual is put into the instance by
        // hand. An actor left without one is passed over by explosions.
        instance.visual = visuals_.VisualCreate("ord", 0, {});
        return instance.visual;
    }
    NIS::StreamInstance& Triggers()
    {
        return *player_->GetInstance(NIS::StreamKindKey(StreamKind::SimTrigger), kTriggersId);
    }
    // The visuals that played their death, in order.
    std::vector<std::string> Deaths() const { return visuals_.Calls("SetEvent"); }

    NIS::SimTriggerStreamInfo* triggersInfo_ = nullptr;
    uint32_t actors_ = 0;
};

TEST_F(ExplosionTest, ActorsWithinTheRadiusPlayTheirDeath)
{
    struct Case
    {
        const char* name;
        Math::Vector3f where;
        bool shown;
        bool dies;
    };
    // The distance is a straight line and the radius itself still counts. The slanted actor is at
    // sqrt(36 + 62.41), about 9.92, and so inside 10, although its offsets add up to 13.9.
    const std::vector<Case> cases = {
        {"at the radius", {10.0f, 0.0f, 0.0f}, true, true},
        {"just beyond it", {10.01f, 0.0f, 0.0f}, true, false},
        {"inside, on a slant", {6.0f, 0.0f, 7.9f}, true, true},
        {"inside, without a visual", {1.0f, 0.0f, 0.0f}, false, false},
        {"at the centre", {0.0f, 0.0f, 0.0f}, true, true},
    };
    // The locator is called "Blast", so this also relies on names matching regardless of case.
    AddExplosion(1.0f, "blast", 10.0f);
    for (const Case& c : cases)
    {
        AddActor(c.where);
    }
    Start();
    std::vector<NIS::VisualHandle> visuals;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        visuals.push_back(cases[i].shown ? Show(kFirstActorId + static_cast<uint32_t>(i))
                                         : NIS::kNoVisual);
    }
    Executor(StreamKind::SimTrigger).Update(Step(0.5f, 1.0f), Triggers());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const NIS::test::FakeVisualServices::Visual* visual = visuals_.Find(visuals[i]);
        const std::string v = std::to_string(visuals[i]);
        const bool died = visual != nullptr && visual->variables.count("Death_Intensity") != 0;
        EXPECT_EQ(died, cases[i].dies);
        if (died)
        {
            EXPECT_EQ(visual->variables.at("Death_Intensity"), 100.0f);
        }
    }
    // Deaths counts the SetEvent calls in the log, which works here because no animation commands
    // are added to the crate.
    EXPECT_EQ(Deaths().size(), 3u);
    EXPECT_EQ(visuals_.Calls("SetVariable").size(), 3u);
    EXPECT_EQ(visuals_.Calls("SetVariable")[0],
              "SetVariable " + std::to_string(visuals[0]) + " Death_Intensity 100 0");
    EXPECT_EQ(Deaths()[0], "SetEvent " + std::to_string(visuals[0]) + " Death");
}

TEST_F(ExplosionTest, AnExplosionTakesItsLocatorAtItsOwnTimeAndNeedsOne)
{
    const uint32_t near = AddActor({100.0f, 0.0f, 0.0f});
    AddExplosion(1.0f, "BLAST", 5.0f);     // the locator is still at the origin
    AddExplosion(2.0f, "Blast", 5.0f);     // now beside the actor
    AddExplosion(2.5f, "nowhere", 50.0f);  // no such locator: nothing
    Start();
    const NIS::VisualHandle v = Show(near);
    NIS::StreamExecutor& executor = Executor(StreamKind::SimTrigger);
    executor.Update(Step(0.0f, 1.0f), Triggers());
    EXPECT_TRUE(Deaths().empty());
    // This window holds the explosions at 2.0 and 2.5, but gives one death. At 2.0 the locator
    // stands on the actor, a distance of 0; at 1.0 it was 100 away, beyond the radius of 5.
    executor.Update(Step(1.0f, 3.0f), Triggers());
    EXPECT_EQ(Deaths(), std::vector<std::string>{"SetEvent " + std::to_string(v) + " Death"});
}

TEST_F(ExplosionTest, ASkipFiresTheRestAndASeekFiresNothing)
{
    const uint32_t actor = AddActor({0.0f, 0.0f, 0.0f});
    AddExplosion(0.5f, "Blast", 1.0f);
    AddExplosion(1.5f, "Blast", 1.0f);
    struct Case
    {
        const char* name;
        bool skip;
        size_t deaths;
    };
    // Playback to 1 s fires the explosion at 0.5, which is 1 death. A skip then fires the one at
    // 1.5 as well, giving 2, while a seek to 3 s passes over it.
    const Case cases[] = {{"seek", false, 1}, {"skip", true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        visuals_.log.clear();
        NIS::Player& player = Start();
        // Needed in each case, since the new player starts with an actor instance that has no
        // visual.
        Show(actor);
        player.Update(1.0f);  // the first explosion, in playback
        ASSERT_EQ(Deaths().size(), 1u);
        if (c.skip)
        {
            player.SkipToEnd();
        }
        else
        {
            player.SetTime(3.0f);
            // The seek released the actor's visual: with a new one, a seek still fires nothing.
            Show(actor);
            Executor(StreamKind::SimTrigger).SetTime(3.0f, Triggers());
        }
        EXPECT_EQ(Deaths().size(), c.deaths);
    }
}

TEST(CinematicVisualListTest, ItAdvancesOnlyAnimatorVisualsAndOnlyWithServices)
{
    FakeVisualServices visuals;
    const NIS::VisualHandle a = visuals.VisualCreate("a", 0, {});
    const NIS::VisualHandle b = visuals.VisualCreate("b", 0, {});
    NIS::CinematicVisualList list;
    list.Add(a);  // no services: kept, not advanced
    list.SetVisualServices(&visuals);
    list.Add(NIS::kNoVisual);
    list.Add(b);
    list.Add(a);
    list.Add(99);  // not an animator visual
    EXPECT_EQ(list.visuals, (std::vector<NIS::VisualHandle>{a, b, a, 99}));
    list.Advance(0.25f);
    // Handles 1 and 2 are `a` and `b`. The first two entries come from Add, which advances a
    // visual by 0 once services are set; the first Add of `a` came too early for that. Advance
    // then goes through the list in order, skips 99, and advances `a` twice because it is listed
    // twice.
    EXPECT_EQ(
        visuals.Calls("AdvanceVisual"),
        (std::vector<std::string>{"AdvanceVisual 2 0", "AdvanceVisual 1 0", "AdvanceVisual 1 0.25",
                                  "AdvanceVisual 2 0.25", "AdvanceVisual 1 0.25"}));
    // Remove takes out only the first match, so the later `a` stays, and it answers false for a
    // handle that is not in the list.
    EXPECT_TRUE(list.Remove(a));
    EXPECT_EQ(list.visuals, (std::vector<NIS::VisualHandle>{b, a, 99}));
    EXPECT_FALSE(list.Remove(7));
}
}  // namespace
