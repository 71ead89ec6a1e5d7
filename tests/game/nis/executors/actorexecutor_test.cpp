/*
 * Checks the exact calls an actor executor makes on a visual, using fakes that record them as
 * lines of text. The fixture holds a cinematic with one walker; a test adds keys to the walker's
 * channels, calls Start to build the player and register the executor, then either moves the
 * player or calls the executor directly with a hand-made time window. The fakes are fixture
 * members shared by the executor and the test, so the log is cleared before a step whose calls are
 * compared. At the end of a cinematic the path goes from DoAtEnd, which collects records, to
 * HandleRemain, which offers them to the game.
 */
#include "game/nis/executors/actorexecutor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../fakevisualservices.h"
#include "game/nis/actorworld.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/controller.h"
#include "game/nis/nisdictionary.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/streams/streaminfos.h"

namespace
{
using NIS::StreamKind;
using NIS::test::FakeVisualServices;

constexpr uint32_t kWalker = 1;
constexpr uint32_t kGuard = 2;  // designated: no blueprint

// The match the actors see: flat terrain at height 7 and one entity (id 40) showing visual
// 900, the leader of an ordovar squad.
class FakeWorld final : public NIS::ActorWorld
{
public:
    // Appends to the list without clearing it, and has an entity for player 0 alone. Its two
    // blueprint names are what the guard's and the walker's designations refer to, so they have to
    // stay in step with the fixture.
    void GetPlayerEntities(int32_t player, std::vector<Entity>& out) const override
    {
        if (player == 0 && hasEntity)
        {
            out.push_back({40, 3, 40, 0, "ebps/ordovar/sergeant", "sbps/ordovar/quarry_line"});
        }
    }
    NIS::VisualHandle GetEntityVisual(uint32_t id) const override { return id == 40 ? 900 : 0; }
    // The position is ignored and the query succeeds everywhere, so a snapped actor ends up at
    // height 7 wherever its path takes it.
    bool QueryTerrainHeight(float, float, float& height) const override
    {
        height = 7.0f;
        return true;
    }
    // Cleared by a test to make the next search for a designated actor come up empty.
    bool hasEntity = true;
};

// Stands in for the game at the end of a cinematic. It copies both lists, because the executor's
// own list is empty again by the time a test looks. With takeOver set it claims the visual of
// every record, and a claimed visual must outlive the player's End.
class RecordingRemain final : public NIS::RemainInterface
{
public:
    void RemainAtEnd(const std::vector<NIS::ActorRemainRecord>& actors,
                     const std::vector<NIS::RemainSquadEntry>& squads,
                     std::vector<uint32_t>& taken) override
    {
        // Counted apart from the lists, so that a test can tell "not called" from "called with
        // nothing".
        ++calls;
        records = actors;
        extras = squads;
        for (const NIS::ActorRemainRecord& r : actors)
        {
            if (takeOver)
            {
                taken.push_back(r.visual);
            }
        }
    }
    bool takeOver = false;
    int calls = 0;
    std::vector<NIS::ActorRemainRecord> records;
    std::vector<NIS::RemainSquadEntry> extras;
};

// The slot is the controller's index: 1 for animation commands, 2 for visibility, 3 for extras and
// 4 for custom animations. Nothing is checked for null, so the slot must exist and its controller
// must have a channel.
NIS::Channel& ChannelOf(NIS::StreamInfo& info, uint32_t slot)
{
    return *info.GetController(slot)->GetChannel();
}

void AddCommand(NIS::StreamInfo& info, float time, const NIS::AnimationCommand& command)
{
    auto event = std::make_unique<NIS::EventAnimCmd>(NIS::EventIdCounter::Next(), time);
    event->SetCommand(command);
    ChannelOf(info, 1).AddKey(std::move(event));
}

NIS::AnimationCommand Variable(const char* name, float value)
{
    NIS::AnimationCommand c;
    c.kind = NIS::kAnimSetVariable;
    c.name = dca::GetKey(name);
    c.value = value;
    c.flag = 1;
    return c;
}

NIS::AnimationCommand Event(const char* name)
{
    NIS::AnimationCommand c;
    c.kind = NIS::kAnimSetEvent;
    c.name = dca::GetKey(name);
    return c;
}

void AddVisibility(NIS::StreamInfo& info, float time, bool visible)
{
    auto event = std::make_unique<NIS::EventBool>(NIS::EventIdCounter::Next(), time);
    event->value = visible;
    ChannelOf(info, 2).AddKey(std::move(event));
}

// Both strings become keys of the NIS dictionary, unlike the names in animation commands, which
// get theirs from dca::GetKey. Mixing the two up would give keys from the wrong source.
void AddExtra(NIS::StreamInfo& info, float time, const char* key, const char* value)
{
    auto event = std::make_unique<NIS::EventKeyValue>(NIS::EventIdCounter::Next(), time);
    event->key = NIS::NISDictionary().GetKey(key);
    event->value = NIS::NISDictionary().GetKey(value);
    ChannelOf(info, 3).AddKey(std::move(event));
}

// The event is left without any animation data; the tests need just its presence at a time to
// switch the custom-animation mode on.
void AddCustomAnimation(NIS::StreamInfo& info, float time)
{
    ChannelOf(info, 4).AddKey(
        std::make_unique<NIS::EventAnimation>(NIS::EventIdCounter::Next(), time));
}

// Builds a window that leaves out `from` and takes in `to`: a key at 2.5 s is sent by the step
// from 2.4 to 2.5 and not by the one from 2.5 to 2.6. Frame times equal the plain times, so no
// rounding to frames comes into it, and the rate matches the cinematic's 10.
NIS::UpdateInfo Step(float from, float to)
{
    NIS::UpdateInfo info;
    info.previousTime = info.previousFrameTime = from;
    info.time = info.frameTime = to;
    info.frameRate = 10.0f;
    info.newFrame = true;
    return info;
}

// A cinematic of 4 s at 10 frames per second with a walker, created from "abp_walker", that
// walks from the origin to (10, 0, 0), and a designated guard (no blueprint, the sergeant
// of the ordovar line).
class ActorExecutorTest : public ::testing::Test
{
protected:
    ActorExecutorTest()
    {
        NIS::RegisterStreamFactories(registry_, nullptr);
        cinematic_ = std::make_unique<NIS::Cinematic>(&registry_);
        NIS::CinematicHeader header;
        header.frameRate = 10;
        header.length = header.endTime = 4.0f;
        cinematic_->SetHeader(header);

        auto walker = NIS::ActorStreamInfo::CreateDefault("walker", "abp_walker");
        auto& path = dynamic_cast<NIS::TransformController&>(*walker->GetController(0));
        // Two keys make the whole path. Halfway, at 2 s, the walker is at x = 5, and from 4 s on
        // at x = 10; several tests compare against these two positions.
        path.SetPositionAtTime(0.0f, {0.0f, 0.0f, 0.0f});
        path.SetPositionAtTime(4.0f, {10.0f, 0.0f, 0.0f});
        walker->designation.squadName = "sbps/ordovar/quarry_line";
        cinematic_->AddStream(std::make_unique<NIS::ActorStream>(kWalker, std::move(walker)));
    }

    // Call it before Start, so that the guard is already in the cinematic when the player receives
    // it.
    void AddGuard()
    {
        // The empty blueprint is what makes this actor a designated one. The entity blueprint set
        // below equals the one FakeWorld reports for entity 40, which is how the search arrives at
        // visual 900.
        auto guard = NIS::ActorStreamInfo::CreateDefault("guard", "");
        guard->designation.ebpName = "ebps/ordovar/sergeant";
        cinematic_->AddStream(std::make_unique<NIS::ActorStream>(kGuard, std::move(guard)));
    }

    NIS::ActorStreamInfo& Info(uint32_t id = kWalker)
    {
        return dynamic_cast<NIS::ActorStreamInfo&>(*cinematic_->FindStream(id)->GetInfo());
    }

    // The player with the actor executor, the cinematic current and playing.
    void Start()
    {
        // Calling Start again replaces the player, and with it the executor and the instances, so
        // references taken earlier must not be used afterwards. The executor and the remain
        // interface are set before the cinematic and before Play, so that they are in place when
        // the actors come to life.
        player_ = std::make_unique<NIS::Player>(&registry_);
        executor_ = &NIS::RegisterActorExecutor(*player_, &visuals_, &world_);
        player_->SetRemainInterface(&remain_);
        player_->SetCinematic(cinematic_.get());
        player_->Play();
    }
    // A null instance is not caught here, and an instance of another kind makes the reference cast
    // throw std::bad_cast.
    NIS::ActorInstance& Instance(uint32_t id = kWalker)
    {
        return dynamic_cast<NIS::ActorInstance&>(
            *player_->GetInstance(NIS::StreamKindKey(StreamKind::Actor), id));
    }
    FakeVisualServices::Visual& Visual(uint32_t id = kWalker)
    {
        FakeVisualServices::Visual* visual = visuals_.Find(Instance(id).visual);
        EXPECT_NE(visual, nullptr);
        static FakeVisualServices::Visual none;
        return visual != nullptr ? *visual : none;
    }

    // Members are destroyed in reverse order, so the player goes before the fakes, the cinematic
    // and the registry it holds pointers to. Keep player_ declared after all of them.
    NIS::StreamFactoryRegistry registry_;
    std::unique_ptr<NIS::Cinematic> cinematic_;
    FakeVisualServices visuals_;
    FakeWorld world_;
    RecordingRemain remain_;
    std::unique_ptr<NIS::Player> player_;
    NIS::ActorExecutor* executor_ = nullptr;
};

TEST_F(ActorExecutorTest, ACreatedActorHasFiveTracksAndItsVisualRunsOnTheCinematicClock)
{
    const NIS::ActorStreamInfo& info = Info();
    ASSERT_EQ(info.GetControllerCount(), 5);
    EXPECT_NE(dynamic_cast<const NIS::TransformController*>(info.GetController(0)), nullptr);
    // Slot 0 is the transform controller, checked above, so slot n finds its name and key kind at
    // index n - 1.
    const char* names[] = {"Animation", "Visibility", "Extra", "Custom Animation"};
    const uint32_t kinds[] = {NIS::kEventAnimCmd, NIS::kEventBool, NIS::kEventKeyValue,
                              NIS::kEventAnimation};
    for (uint32_t slot = 1; slot < 5; ++slot)
    {
        EXPECT_STREQ(info.GetController(slot)->GetName(), names[slot - 1]);
        EXPECT_EQ(info.GetController(slot)->GetChannel()->GetKeyKind(), kinds[slot - 1]);
    }

    Start();
    // The order matters: the visual is created first, then tied to its updater, shown and placed,
    // and only then prepared for its first simulation. In a SetTransform line the figure after the
    // handle is 0 for placing at once and 1 for an interpolated move.
    const std::vector<std::string> made = {"VisualCreate abp_walker 0", "SetUpdater 1",
                                           "SetVisible 1 1", "SetTransform 1 0 1 (0 0 0)",
                                           "PreFirstSimulate 1 10"};
    EXPECT_EQ(visuals_.log, made);
    // Compares addresses: the visual must run on the player's own frame sync, not on a copy of it.
    EXPECT_EQ(Visual().clock, &player_->GetFrameSync());

    player_->Update(4.0f);  // to the end: the actor does not remain
    EXPECT_EQ(player_->GetState(), NIS::PlaybackState::Ended);
    EXPECT_EQ(visuals_.destroyed, std::vector<NIS::VisualHandle>{1});
    // Still the one creation from the start: reaching the end must not build a second visual.
    EXPECT_EQ(visuals_.Calls("VisualCreate").size(), 1u);
    const auto moves = visuals_.Calls("SetTransform");
    EXPECT_EQ(moves.back(), "SetTransform 1 1 1 (10 0 0)");  // interpolated along the path
}

// Calls the executor's Update directly, so each window is exact and the player's clock plays no
// part. Every step must begin with a transform, followed by just the calls listed for it.
TEST_F(ActorExecutorTest, TracksDriveTheVisualFrameByFrame)
{
    NIS::ActorStreamInfo& info = Info();
    AddCommand(info, 1.0f, Event("wave"));
    AddCommand(info, 1.0f, Variable("speed", 0.0f));
    AddCommand(info, 3.0f, Variable("speed", 10.0f));
    AddVisibility(info, 2.0f, false);
    AddExtra(info, 2.5f, "vehiclephysics", "false");
    AddExtra(info, 2.5f, "animatedbv", "true");
    AddExtra(info, 2.6f, "unknown", "true");
    AddCustomAnimation(info, 3.0f);
    AddCustomAnimation(info, 3.2f);
    Start();
    visuals_.log.clear();
    NIS::ActorInstance& actor = Instance();

    struct Expect
    {
        float from;
        float to;
        std::vector<std::string> sent;  // besides the transform
    };
    // The variable runs from 0 at 1 s to 10 at 3 s, which is 5 per second: 5 at 2 s, 7.5 at 2.5 s
    // and 8 at 2.6 s. The key "unknown" at 2.6 s adds no call, and the second custom animation at
    // 3.2 s does not switch the mode on again.
    const Expect steps[] = {
        {0.8f, 0.9f, {}},
        // The window's commands, then the variable glides towards its next key at 3 s.
        // (a key goes in front of those already at its time)
        {0.9f, 1.0f, {"SetVariable 1 speed 0 1", "SetEvent 1 wave", "SetVariable 1 speed 0 1"}},
        {1.9f, 2.0f, {"SetVariable 1 speed 5 1", "SetVisible 1 0"}},
        {2.4f,
         2.5f,
         {"SetVariable 1 speed 7.5 1", "SetAnimatedBoundingVolume 1 1",
          "SetVehiclePhysicsRate 1 -5"}},
        {2.5f, 2.6f, {"SetVariable 1 speed 8 1"}},
        // The last key has nothing to glide to; custom animation mode goes on once.
        {2.9f,
         3.0f,
         {"SetVariable 1 speed 10 1", "SetAnimatedBoundingVolume 1 1", "AddFrameUpdate 1",
          "SetCustomAnimationValue 1 1"}},
        {3.1f, 3.2f, {}},
    };
    for (const Expect& s : steps)
    {
        SCOPED_TRACE(s.to);
        visuals_.log.clear();
        executor_->Update(Step(s.from, s.to), actor);
        // An assertion rather than an expectation, because front() on an empty vector below would
        // be undefined.
        ASSERT_FALSE(visuals_.log.empty());
        // rfind with position 0 tests for a prefix. The coordinates are left out because they
        // differ from step to step.
        EXPECT_EQ(visuals_.log.front().rfind("SetTransform 1 1 1 (", 0), 0u);
        const std::vector<std::string> rest(visuals_.log.begin() + 1, visuals_.log.end());
        EXPECT_EQ(rest, s.sent);
    }

    // A step that reached no new frame does nothing.
    visuals_.log.clear();
    // The times move on, but the cleared flag alone has to stop the step, the transform included.
    NIS::UpdateInfo same = Step(3.2f, 3.3f);
    same.newFrame = false;
    executor_->Update(same, actor);
    EXPECT_TRUE(visuals_.log.empty());

    // The end leaves the custom-animation mode.
    executor_->DoAtEnd(4.0f, actor);
    // These three undo what the step to 3 s switched on: the bounding volume, the frame update and
    // the custom animation value, which goes back to -1.
    EXPECT_FALSE(Visual().boundingVolume);
    EXPECT_FALSE(Visual().frameUpdate);
    EXPECT_EQ(Visual().customAnimation, -1.0f);
}

// Each seek releases the visual and makes a new one, then replays the keys up to the target time
// on it. "late" at 3 s lies beyond all the seeks and must not be sent.
TEST_F(ActorExecutorTest, SeeksReplayTheWindowWithOneShotsMuted)
{
    NIS::ActorStreamInfo& info = Info();
    AddCommand(info, 1.0f, Event("wave"));
    AddCommand(info, 2.0f, Event("bow"));
    AddCommand(info, 3.0f, Event("late"));
    AddVisibility(info, 1.0f, false);
    AddVisibility(info, 2.0f, true);
    AddExtra(info, 1.0f, "vehiclephysics", "false");
    Start();

    struct SeekCase
    {
        float time;
        std::vector<const char*> events;
        bool visible;
        float vehicleWeight;
    };
    // The times go backwards, so state left over from the seek before would show. Visibility goes
    // off at 1 s and on at 2 s: a seek to 2.5 s ends visible, one to 1.5 s hidden.
    const SeekCase cases[] = {
        {2.5f, {"wave", "bow"}, true, 0.0f},
        {1.5f, {"wave"}, false, 0.0f},
        // Before any event: the player's release made a new visual, shown, untouched.
        {0.5f, {}, true, 1.0f},
    };
    for (const SeekCase& c : cases)
    {
        SCOPED_TRACE(c.time);
        visuals_.log.clear();
        visuals_.byteOptionLog.clear();
        player_->SetTime(c.time);
        std::vector<std::string> events;
        for (const char* name : c.events)
        {
            // The handle is read after the seek, since the event has to reach the new visual.
            events.push_back("SetEvent " + std::to_string(Instance().visual) + " " + name);
        }
        EXPECT_EQ(visuals_.Calls("SetEvent"), events);
        EXPECT_EQ(Visual().visible, c.visible);
        EXPECT_EQ(Visual().vehicleWeight, c.vehicleWeight);  // at once, no ramp
        EXPECT_EQ(Visual().vehicleRate, 0.0f);
        // The commands are replayed between the switch to 1 and the switch back to 0.
        const auto at = [&](const std::string& line) {
            // Gives the index of the first matching line, or the log's length if there is none. A
            // missing event or a missing opening switch therefore fails the comparisons below
            // instead of passing unnoticed.
            return std::find(visuals_.log.begin(), visuals_.log.end(), line) - visuals_.log.begin();
        };
        for (const std::string& event : events)
        {
            EXPECT_GT(at(event), at("ByteOption sound_orphan 1"));
            EXPECT_LT(at(event), at("ByteOption fx_attach 0"));
        }
        // Six functions are switched to 1 and the same six, in the same order, back to 0. This
        // holds even for the seek that replays no event, and the loop below indexes all twelve.
        ASSERT_EQ(visuals_.byteOptionLog.size(), 12u);
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(visuals_.byteOptionLog[i].first,
                      NIS::VisualServices::kReplayCommandFunctions[i]);
            EXPECT_EQ(visuals_.byteOptionLog[i].second, 1);
            EXPECT_EQ(visuals_.byteOptionLog[i + 6].second, 0);
        }
    }
    EXPECT_EQ(visuals_.destroyed.size(), 3u);  // one per seek's release
}

// A failed creation is not final: each later Update tries again until the instance has a visual.
TEST_F(ActorExecutorTest, AVisualThatCannotBeMadeIsTriedAgain)
{
    visuals_.failingBlueprints.insert("abp_walker");
    AddVisibility(Info(), 1.0f, false);
    Start();
    EXPECT_EQ(Instance().visual, NIS::kNoVisual);
    executor_->Update(Step(0.9f, 1.0f), Instance());
    EXPECT_EQ(visuals_.Calls("VisualCreate").size(), 2u);
    // The visibility key lies in this window, but with no visual to receive it nothing is sent.
    EXPECT_TRUE(visuals_.Calls("SetVisible").empty());

    visuals_.failingBlueprints.clear();
    executor_->Update(Step(1.0f, 1.1f), Instance());
    EXPECT_NE(Instance().visual, NIS::kNoVisual);
}

// The guard shows a visual that belongs to an entity of the match. The executor may use it while
// the cinematic plays but must hand it back, not destroy it.
TEST_F(ActorExecutorTest, DesignatedActorsBorrowTheEntityVisualAndGiveItBack)
{
    AddGuard();
    Info(kGuard).snap = true;
    Start();
    EXPECT_EQ(Instance(kGuard).visual, 900u);
    EXPECT_TRUE(Instance(kGuard).designated);
    EXPECT_EQ(visuals_.Calls("VisualCreate").size(), 1u);  // the walker's only
    visuals_.log.clear();
    player_->End();
    EXPECT_EQ(Instance(kGuard).visual, NIS::kNoVisual);
    const auto destroyed = visuals_.Calls("VisualDestroy");
    EXPECT_EQ(destroyed, std::vector<std::string>{"VisualDestroy 1"});
    // Visual 900 gets its updater set again where the walker's visual is destroyed.
    EXPECT_EQ(visuals_.Calls("SetUpdater"), std::vector<std::string>{"SetUpdater 900"});

    // One that finds nothing has no visual and sends nothing.
    world_.hasEntity = false;
    visuals_.log.clear();
    player_->Play();
    executor_->Update(Step(0.0f, 0.1f), Instance(kGuard));
    EXPECT_EQ(Instance(kGuard).visual, NIS::kNoVisual);
    EXPECT_TRUE(Instance(kGuard).nothingFound);
    // The walker still fills the log, so the lines are searched for the handle. The leading space
    // keeps 900 from matching inside a longer number.
    for (const std::string& line : visuals_.log)
    {
        EXPECT_EQ(line.find(" 900"), std::string::npos) << line;
    }
}

// Remain handling: what the game is handed and which visuals outlive the cinematic.
struct RemainCase
{
    const char* what;
    bool remain;
    bool snap;
    bool walking;  // ends mid-walk, animator in its walk state
    bool takeOver;
    // How many records the game must receive; with 0 it must not be called at all.
    size_t records;
};

TEST_F(ActorExecutorTest, RemainingActorsAreHandedToTheGame)
{
    const RemainCase cases[] = {
        {"not remaining", false, false, false, true, 0},
        {"remaining, not taken", true, false, false, false, 1},
        {"remaining, taken", true, false, false, true, 1},
        {"snapped: the end transform keeps the track's height", true, true, false, true, 1},
        {"walking on", true, false, true, true, 1},
    };
    for (const RemainCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // All cases run in one test and share the fixture, so the fakes and the walker's flags are
        // set afresh here before Start builds the next player.
        visuals_.visuals.clear();
        visuals_.destroyed.clear();
        remain_ = RecordingRemain();
        remain_.takeOver = c.takeOver;
        Info().remain = c.remain;
        Info().snap = c.snap;
        // 2 s is halfway along the path, so the walking case must be recorded at x = 5, the others
        // at x = 10.
        const float end = c.walking ? 2.0f : 4.0f;
        Start();
        player_->SetTime(end);
        if (c.walking)
        {
            // Planted directly in the fake visual, so the record can match them only if the
            // executor reads the animator's states and variables back from it.
            Visual().states = {{"legs", "walk"}};
            Visual().variables["speed"] = 1.5f;
        }
        if (c.snap)
        {
            EXPECT_EQ(Visual().transform.m[3][1], 7.0f);  // on the terrain while playing
        }
        // Kept before the end, when the instance lets go of its handle, so that the visual can
        // still be looked up afterwards.
        const NIS::VisualHandle visual = Instance().visual;
        // Two rounds of StartAtEndProcess and DoAtEnd at the same end must still leave one record.
        // HandleRemain has to come before End, so that the game can claim a visual while it still
        // exists.
        executor_->StartAtEndProcess();
        executor_->DoAtEnd(end, Instance());
        executor_->StartAtEndProcess();  // again at the same end: idempotent before DoAtEnd
        executor_->DoAtEnd(end, Instance());
        executor_->HandleRemain(cinematic_->GetRemainSquads(), &remain_);
        player_->End();

        ASSERT_EQ(remain_.records.size(), c.records);
        // Only a visual the game took over outlives the cinematic.
        EXPECT_EQ(visuals_.Find(visual) != nullptr, c.remain && c.takeOver);
        EXPECT_TRUE(executor_->GetRemainList().empty());
        if (c.records == 0)
        {
            EXPECT_EQ(remain_.calls, 0);
            continue;
        }
        const NIS::ActorRemainRecord& r = remain_.records[0];
        EXPECT_EQ(r.name, "walker");
        EXPECT_EQ(r.visual, visual);
        EXPECT_EQ(r.blueprint, "abp_walker");
        EXPECT_EQ(r.squadName, "sbps/ordovar/quarry_line");
        EXPECT_EQ(r.element, -1);
        // m[3] is the translation, with the height at index 1. The snapped walker stood at 7 while
        // playing, yet its record carries the track's own 0.
        EXPECT_EQ(r.transform.m[3][1], 0.0f);
        EXPECT_FLOAT_EQ(r.transform.m[3][0], c.walking ? 5.0f : 10.0f);
        if (c.walking)
        {
            EXPECT_EQ(r.states, (NIS::AnimatorStateList{{"legs", "walk"}}));
            EXPECT_EQ(r.variables, (NIS::AnimatorVariableList{{"speed", 1.5f}}));
        }
    }
}

// The path is optional. Without it the visual stays at the identity transform, and the remain flag
// has no effect because there is no end transform to record.
TEST_F(ActorExecutorTest, AnActorWithoutATransformTrackStandsStillAndLeavesNoRecord)
{
    Info().SetTransformSlot(nullptr);
    Info().remain = true;
    AddVisibility(Info(), 1.0f, false);
    Start();
    ASSERT_NE(Instance().visual, NIS::kNoVisual);
    EXPECT_EQ(Visual().transform, Math::Matrix43f::Identity());
    visuals_.log.clear();
    executor_->Update(Step(0.9f, 1.0f), Instance());
    executor_->UpdateTransform(1.0f, Instance(), false);
    player_->SetTime(2.0f);
    EXPECT_EQ(visuals_.Calls("SetTransform").size(), 1u);  // the new visual's placing only
    EXPECT_FALSE(Visual().visible);                        // the other tracks still play
    executor_->StartAtEndProcess();
    executor_->DoAtEnd(4.0f, Instance());
    EXPECT_TRUE(executor_->GetRemainList().empty());
}

// Squads that no remaining actor belongs to are handed to the game as extra entries, in their
// order in the cinematic.
TEST_F(ActorExecutorTest, RemainSquadsWithoutARemainingActorBecomeExtraItems)
{
    Info().remain = true;
    const std::string longName(200, 'q');
    // The first name differs from the walker's squad in case alone, so it counts as covered and is
    // left out; the other two become extras.
    cinematic_->GetRemainSquads() = {
        {"SBPS/Ordovar/QUARRY_LINE", "pbg_a", "group_a", 0},  // the walker's, in another case
        {"sbps/vesk/raiders", "pbg_b", "", 1},
        {longName, longName, longName, 2},
    };
    Start();
    executor_->DoAtEnd(4.0f, Instance());
    // Without an interface the call must keep the list, or the next call would have nothing left
    // to hand over.
    executor_->HandleRemain(cinematic_->GetRemainSquads(), nullptr);  // no game side: nothing
    EXPECT_EQ(executor_->GetRemainList().size(), 1u);
    executor_->HandleRemain(cinematic_->GetRemainSquads(), &remain_);
    ASSERT_EQ(remain_.extras.size(), 2u);
    EXPECT_EQ(remain_.extras[0], (NIS::RemainSquadEntry{"sbps/vesk/raiders", "pbg_b", "", 1}));
    // Each of the three strings is cut from 200 to 127 characters, while the number beside them
    // comes through unchanged.
    const std::string cut(127, 'q');
    EXPECT_EQ(remain_.extras[1], (NIS::RemainSquadEntry{cut, cut, cut, 2}));
}

TEST_F(ActorExecutorTest, OtherKindsAndTargetsThroughThePlayer)
{
    AddGuard();
    NIS::AnimationCommand look;
    look.kind = NIS::kAnimSetTargetVisual;
    look.name = dca::GetKey("look");
    // A command names its target by stream id. When it is sent, the id is turned into that actor's
    // present visual, here 2 into 900.
    look.target = static_cast<int32_t>(kGuard);
    AddCommand(Info(), 1.0f, look);
    look.target = 77;  // no such stream: nothing sent
    AddCommand(Info(), 1.0f, look);
    Start();
    visuals_.log.clear();
    executor_->Update(Step(0.9f, 1.0f), Instance());
    EXPECT_EQ(visuals_.Calls("SetTargetVisual"),
              std::vector<std::string>{"SetTargetVisual 1 look 900"});

    // An instance of another kind is ignored by every operation.
    NIS::CameraCutInstance other(player_.get(), nullptr);
    visuals_.log.clear();
    executor_->InitInstance(other);
    executor_->SetTime(1.0f, other);
    executor_->Update(Step(0.0f, 1.0f), other);
    executor_->DoAtEnd(1.0f, other);
    executor_->SkipToEnd(0.0f, 1.0f, other);
    executor_->UpdateTransform(1.0f, other, false);
    EXPECT_TRUE(visuals_.log.empty());
}

// A skip stands between playing and seeking: it places the actor at once, as a seek does, but
// fades vehicle physics at a rate, as playing does.
TEST_F(ActorExecutorTest, ASkipPlacesAtOnceAndRampsVehiclePhysics)
{
    AddExtra(Info(), 3.0f, "vehiclephysics", "false");
    AddCommand(Info(), 1.0f, Event("early"));
    AddCommand(Info(), 3.0f, Event("late"));
    Start();
    // The seek passes "early" at 1 s, so the skip covers 2 s to 4 s and may send "late" alone. It
    // also replaces the visual, which is why the handle is read afterwards.
    player_->SetTime(2.0f);
    visuals_.log.clear();
    const std::string v = std::to_string(Instance().visual);
    player_->SkipToEnd();
    EXPECT_EQ(visuals_.Calls("SetEvent"), std::vector<std::string>{"SetEvent " + v + " late"});
    const auto moves = visuals_.Calls("SetTransform");
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.front(), "SetTransform " + v + " 0 1 (10 0 0)");
    EXPECT_EQ(visuals_.Calls("SetVehiclePhysicsRate"),
              std::vector<std::string>{"SetVehiclePhysicsRate " + v + " -5"});
}
}  // namespace
