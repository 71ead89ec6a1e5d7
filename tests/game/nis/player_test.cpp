// The cinematic player: the steps of `Update` on the frame grid, the start, seek, pause, skip
// and end calls its executors receive, the bound on one long `Update`, the frame-sync block
// and the master sound.
#include "game/nis/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/executors/streamexecutor.h"
#include "game/nis/nisevents.h"
#include "game/nis/soundsync.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/streams/streaminfos.h"

namespace
{
using NIS::PlaybackState;
using NIS::StreamKind;
using NIS::UpdateInfo;

struct Call
{
    Call(std::string name, uint32_t id = 0, float first = 0.0f, float second = 0.0f,
         UpdateInfo step = {})
        : op(std::move(name)), stream(id), a(first), b(second), info(step)
    {
    }

    std::string op;
    uint32_t stream = 0;  // 0 for calls without an instance
    float a = 0.0f;
    float b = 0.0f;
    UpdateInfo info;
};

uint32_t IdOf(const NIS::StreamInstance& instance)
{
    return instance.GetStream()->GetId();
}

// Records every call, in order, into a list the test keeps.
class RecordingExecutor : public NIS::StreamExecutor, public NIS::MasterSoundSource
{
public:
    explicit RecordingExecutor(std::vector<Call>& calls) : calls_(calls) {}

    void InitInstance(NIS::StreamInstance& instance) override
    {
        calls_.push_back({"InitInstance", IdOf(instance)});
    }
    void Reset() override { calls_.push_back({"Reset"}); }
    void UpdateTransform(float time, NIS::StreamInstance& instance, bool flag) override
    {
        calls_.push_back({"UpdateTransform", IdOf(instance), time, flag ? 1.0f : 0.0f});
    }
    void SetTime(float time, NIS::StreamInstance& instance) override
    {
        calls_.push_back({"SetTime", IdOf(instance), time});
    }
    void Update(const UpdateInfo& info, NIS::StreamInstance& instance) override
    {
        calls_.push_back({"Update", IdOf(instance), 0.0f, 0.0f, info});
    }
    void StartAtEndProcess() override { calls_.push_back({"StartAtEndProcess"}); }
    void DoAtEnd(float time, NIS::StreamInstance& instance) override
    {
        calls_.push_back({"DoAtEnd", IdOf(instance), time});
    }
    void SkipToEnd(float from, float to, NIS::StreamInstance& instance) override
    {
        calls_.push_back({"SkipToEnd", IdOf(instance), from, to});
    }

    void StartMasterSound(uint32_t streamId, int32_t eventId) override
    {
        calls_.push_back({"StartMasterSound", streamId, static_cast<float>(eventId)});
    }
    bool GetPlayCursor(const NIS::StreamInstance& instance, int32_t /*eventId*/,
                       float& seconds) const override
    {
        seconds = cursor;
        return IdOf(instance) != 0 && cursor >= 0.0f;
    }

    float cursor = -1.0f;

private:
    std::vector<Call>& calls_;
};

class RecordingServices : public NIS::PlayerServices
{
public:
    void UpdateCamera(NIS::Player&, float time, bool applyShadows) override
    {
        cameras.push_back({"Camera", 0, time, applyShadows ? 1.0f : 0.0f});
    }
    void EndSound() override { ++endSounds; }

    std::vector<Call> cameras;
    int endSounds = 0;
};

class RecordingRemain : public NIS::RemainHandler
{
public:
    void HandleRemain(const std::vector<NIS::RemainSquadEntry>& squads,
                      NIS::RemainInterface* remain) override
    {
        squadCounts.push_back(squads.size());
        interfaces.push_back(remain);
    }
    std::vector<size_t> squadCounts;
    std::vector<NIS::RemainInterface*> interfaces;
};

// A 4 s cinematic at 8 frames per second: camera cuts 7 and 3 (recorded) and a locator 5,
// whose kind has no executor.
class PlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NIS::RegisterStreamFactories(registry_, nullptr);
        cinematic_ = std::make_unique<NIS::Cinematic>(&registry_);
        NIS::CinematicHeader header;
        header.frameRate = 8;
        header.length = header.endTime = 4.0f;
        cinematic_->SetHeader(header);
        cinematic_->GetRemainSquads().push_back({"squad", "sbps/squad", "", 1});
        for (const uint32_t id : {7u, 3u})
        {
            cinematic_->AddStream(std::make_unique<NIS::CameraCutStream>(
                id, NIS::CameraCutStreamInfo::CreateDefault()));
        }
        cinematic_->AddStream(
            std::make_unique<NIS::LocatorStream>(5, NIS::LocatorStreamInfo::CreateDefault("mark")));
        MakePlayer();
    }

    void MakePlayer()
    {
        player_ = std::make_unique<NIS::Player>(&registry_);
        player_->SetServices(&services_);
        player_->SetRemainHandler(&remain_);
        auto executor = std::make_unique<RecordingExecutor>(calls_);
        executor_ = executor.get();
        player_->RegisterExecutor(NIS::StreamKindKey(StreamKind::CameraCut), std::move(executor));
        player_->SetCinematic(cinematic_.get());
    }

    void TearDown() override { player_.reset(); }

    // The calls made for stream 3, or without an instance, since the last look.
    std::vector<Call> TakeCalls()
    {
        std::vector<Call> out;
        for (const Call& call : calls_)
        {
            if (call.stream == 3 || call.stream == 0)
            {
                out.push_back(call);
            }
        }
        calls_.clear();
        return out;
    }

    std::vector<std::string> TakeOps()
    {
        std::vector<std::string> ops;
        for (const Call& call : calls_)
        {
            ops.push_back(call.op + (call.stream ? " " + std::to_string(call.stream) : ""));
        }
        calls_.clear();
        return ops;
    }

    NIS::StreamFactoryRegistry registry_;
    std::unique_ptr<NIS::Cinematic> cinematic_;
    std::vector<Call> calls_;
    RecordingExecutor* executor_ = nullptr;
    RecordingServices services_;
    RecordingRemain remain_;
    std::unique_ptr<NIS::Player> player_;
};

void ExpectInfo(const UpdateInfo& got, const UpdateInfo& want)
{
    EXPECT_NEAR(got.previousTime, want.previousTime, 1e-6f);
    EXPECT_NEAR(got.time, want.time, 1e-6f);
    EXPECT_NEAR(got.previousFrameTime, want.previousFrameTime, 1e-6f);
    EXPECT_NEAR(got.frameTime, want.frameTime, 1e-6f);
    EXPECT_EQ(got.frameRate, 8.0f);
    EXPECT_NEAR(got.frameFraction, want.frameFraction, 1e-5f);
    EXPECT_EQ(got.newFrame, want.newFrame);
}

struct GridCase
{
    const char* what;
    std::vector<float> before;  // updates made first
    float dt;
    std::vector<UpdateInfo> steps;  // what the last update hands the executor
    PlaybackState after;
};

std::vector<UpdateInfo> EightSteps()
{
    std::vector<UpdateInfo> steps;
    for (int k = 1; k <= 8; ++k)
    {
        const float t = static_cast<float>(k) / 8.0f;
        steps.push_back({t - 0.125f, t, t, t + 0.125f, 8.0f, 0.0f, true});
    }
    return steps;
}

TEST_F(PlayerTest, UpdatesStepOnTheFrameGrid)
{
    const GridCase cases[] = {
        {"0.05 from the start",
         {},
         0.05f,
         {{-1.0f, 0.0f, -1.0f, 0.0f, 8.0f, 0.0f, true},
          {0.0f, 0.0f, 0.0f, 0.125f, 8.0f, 0.0f, true},
          {0.0f, 0.05f, 0.0f, 0.125f, 8.0f, 0.4f, false}},
         PlaybackState::Playing},
        {"the render time trails into the next frame",
         {0.05f, 0.05f},
         0.05f,
         {{0.1f, 0.15f, 0.125f, 0.25f, 8.0f, 0.2f, true}},
         PlaybackState::Playing},
        {"1.0 gives eight steps", {0.0f}, 1.0f, EightSteps(), PlaybackState::Playing},
        {"the end step",
         {0.0f, 3.75f},
         0.2f,
         {{3.75f, 3.875f, 3.875f, 4.0f, 8.0f, 0.0f, true}},
         PlaybackState::Ended},
    };
    for (const GridCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakePlayer();
        player_->Play();
        for (const float dt : c.before)
        {
            player_->Update(dt);
        }
        calls_.clear();
        EXPECT_EQ(player_->Update(c.dt), c.after);
        std::vector<UpdateInfo> got;
        for (const Call& call : TakeCalls())
        {
            if (call.op == "Update")
            {
                got.push_back(call.info);
            }
        }
        ASSERT_EQ(got.size(), c.steps.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            SCOPED_TRACE(i);
            ExpectInfo(got[i], c.steps[i]);
        }
    }
}

TEST_F(PlayerTest, TheEndStepEndsEveryInstanceOnce)
{
    player_->Play();
    player_->Update(0.0f);
    player_->Update(3.75f);
    EXPECT_EQ(player_->GetCinematicModeCount(), 1);
    calls_.clear();
    services_.cameras.clear();
    EXPECT_EQ(player_->Update(0.125f), PlaybackState::Ended);
    EXPECT_EQ(player_->GetCinematicModeCount(), 0);
    const std::vector<std::string> ops = TakeOps();
    EXPECT_EQ(ops, (std::vector<std::string>{"Update 3", "Update 7", "StartAtEndProcess",
                                             "StartAtEndProcess", "DoAtEnd 3", "DoAtEnd 7"}));
    EXPECT_TRUE(services_.cameras.empty());  // an update that ends moves no camera
    EXPECT_EQ(remain_.squadCounts, std::vector<size_t>{1});
    EXPECT_EQ(services_.endSounds, 1);
    EXPECT_FLOAT_EQ(player_->GetCurrentTime(), 4.0f);
    EXPECT_EQ(player_->GetFrameIndex(), 32u);
    // Ended: further updates and a second End do nothing.
    EXPECT_EQ(player_->Update(1.0f), PlaybackState::Ended);
    player_->End();
    EXPECT_TRUE(TakeOps().empty());
    EXPECT_EQ(remain_.squadCounts.size(), 1u);
}

TEST_F(PlayerTest, AStartResetsOnceAndInitialisesInStreamIdOrder)
{
    player_->Play();
    EXPECT_EQ(TakeOps(), (std::vector<std::string>{"Reset", "InitInstance 3", "InitInstance 7"}));
    // The locator has an instance but no executor: it is never called.
    EXPECT_NE(player_->GetInstance(NIS::StreamKindKey(StreamKind::Locator), 5), nullptr);
    EXPECT_EQ(player_->FindInstance(5),
              player_->GetInstance(NIS::StreamKindKey(StreamKind::Locator), 5));
    player_->Update(1.0f);
    for (const std::string& op : TakeOps())
    {
        EXPECT_EQ(op.find(" 5"), std::string::npos) << op;
    }
    std::vector<NIS::StreamInstance*> cuts;
    player_->GetInstances(NIS::StreamKindKey(StreamKind::CameraCut), cuts);
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(IdOf(*cuts[0]), 3u);
    EXPECT_EQ(IdOf(*cuts[1]), 7u);
}

struct LongUpdateCase
{
    const char* what;
    float end;
    float seek;  // < 0: none
    float dt;
    PlaybackState after;
    size_t maxUpdates;  // executor updates for stream 3
};

TEST_F(PlayerTest, OneLongUpdateStepsAtMostToTheEnd)
{
    const float inf = std::numeric_limits<float>::infinity();
    const LongUpdateCase cases[] = {
        {"a huge dt", 4.0f, -1.0f, 1.0e9f, PlaybackState::Ended, 33},
        {"an infinite dt", 4.0f, -1.0f, inf, PlaybackState::Ended, 33},
        {"a NaN dt", 4.0f, -1.0f, std::nanf(""), PlaybackState::Playing, 2},
        {"a seek past the end", 4.0f, 9.0f, 1.0e9f, PlaybackState::Ended, 1},
        // At 2e7 s a frame's eighth of a second no longer moves a float clock: the update
        // returns instead of stepping forever.
        {"a clock too large to move", 3.0e7f, 2.0e7f, 1.0e9f, PlaybackState::Playing, 1},
    };
    for (const LongUpdateCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        NIS::CinematicHeader header = cinematic_->GetHeader();
        header.length = header.endTime = c.end;
        cinematic_->SetHeader(header);
        MakePlayer();
        if (c.seek >= 0.0f)
        {
            player_->SetTime(c.seek);
        }
        player_->Play();
        calls_.clear();
        EXPECT_EQ(player_->Update(c.dt), c.after);
        size_t updates = 0;
        for (const Call& call : TakeCalls())
        {
            updates += call.op == "Update" ? 1 : 0;
        }
        EXPECT_EQ(updates, c.maxUpdates);
    }
}

struct SeekCase
{
    const char* what;
    bool playFirst;
    float time;
    UpdateInfo next;  // the first step of Update (0.05) after Play
};

TEST_F(PlayerTest, SeeksLeaveEveryInstanceAtTheTimeAndPlayOnFromIt)
{
    const SeekCase cases[] = {
        {"to 1.0 while playing", true, 1.0f, {1.0f, 1.05f, 1.0f, 1.125f, 8.0f, 0.4f, true}},
        {"to 1.0 before anything played",
         false,
         1.0f,
         {1.0f, 1.05f, 1.0f, 1.125f, 8.0f, 0.4f, true}},
        {"to 0 starts over with the first step",
         true,
         0.0f,
         {-1.0f, 0.0f, -1.0f, 0.0f, 8.0f, 0.0f, true}},
        {"to 2.5", true, 2.5f, {2.5f, 2.55f, 2.5f, 2.625f, 8.0f, 0.4f, true}},
    };
    for (const SeekCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakePlayer();
        if (c.playFirst)
        {
            player_->Play();
            player_->Update(0.6f);
        }
        calls_.clear();
        services_.cameras.clear();
        player_->GetFrameSync().TakeNewFrame();
        player_->SetTime(c.time);
        std::vector<std::string> ops = TakeOps();
        if (!c.playFirst)
        {
            // The seek gives the streams their instances first.
            ASSERT_GE(ops.size(), 3u);
            EXPECT_EQ(ops[0], "Reset");
            ops.erase(ops.begin(), ops.begin() + 3);
        }
        EXPECT_EQ(ops, (std::vector<std::string>{"UpdateTransform 3", "UpdateTransform 7",
                                                 "SetTime 3", "SetTime 7"}));
        EXPECT_EQ(player_->GetState(), PlaybackState::Positioned);
        EXPECT_FLOAT_EQ(player_->GetCurrentTime(), c.time);
        EXPECT_EQ(player_->GetFrameIndex(), static_cast<uint32_t>(c.time * 8.0f));
        ASSERT_EQ(services_.cameras.size(), 1u);
        EXPECT_FLOAT_EQ(services_.cameras[0].a, c.time);
        EXPECT_EQ(services_.cameras[0].b, 1.0f);
        EXPECT_TRUE(player_->GetFrameSync().TakeNewFrame());
        EXPECT_EQ(player_->GetFrameSync().GetFraction(), 0.0f);

        player_->Play();
        player_->Update(0.05f);
        const std::vector<Call> calls = TakeCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].op, "Update");  // Play after a seek makes no new start
        ExpectInfo(calls[0].info, c.next);
    }
}

TEST_F(PlayerTest, SeekingTwiceToOneTimeRepeatsTheSameCalls)
{
    player_->Play();
    player_->Update(0.5f);
    calls_.clear();
    player_->SetTime(1.5f);
    const std::vector<std::string> once = TakeOps();
    player_->SetTime(1.5f);
    EXPECT_EQ(TakeOps(), once);
}

TEST_F(PlayerTest, PauseHoldsTheClockAndPlayResumesIt)
{
    player_->Play();
    player_->Update(0.5f);
    player_->Pause();
    calls_.clear();
    EXPECT_EQ(player_->Update(1.0f), PlaybackState::Positioned);
    EXPECT_TRUE(TakeOps().empty());
    EXPECT_FLOAT_EQ(player_->GetElapsedTime(), 0.5f);
    player_->Play();
    player_->Update(0.125f);
    const std::vector<Call> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    ExpectInfo(calls[0].info, {0.5f, 0.625f, 0.625f, 0.75f, 8.0f, 0.0f, true});
}

struct SkipCase
{
    const char* what;
    float playFor;  // < 0: not played at all
    float from;
};

TEST_F(PlayerTest, SkipFiresFromTheCurrentFrameToTheEnd)
{
    const SkipCase cases[] = {
        {"before anything played", -1.0f, -1.0f},
        {"right after Play", 0.0f, -1.0f},  // nothing has fired, not even the start
        {"from the middle", 1.0f, 1.125f},
        {"after the end", 10.0f, 4.0f},
    };
    for (const SkipCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakePlayer();
        if (c.playFor >= 0.0f)
        {
            player_->Play();
            if (c.playFor > 0.0f)
            {
                player_->Update(c.playFor);
            }
        }
        calls_.clear();
        services_.cameras.clear();
        remain_.squadCounts.clear();
        player_->SkipToEnd();
        EXPECT_EQ(player_->GetState(), PlaybackState::Ended);
        const std::vector<Call> calls = TakeCalls();
        if (c.playFor < 0.0f)
        {
            EXPECT_TRUE(calls.empty());  // no instances yet
        }
        else
        {
            ASSERT_EQ(calls.size(), 4u);
            EXPECT_EQ(calls[0].op, "SkipToEnd");
            EXPECT_FLOAT_EQ(calls[0].a, c.from);
            EXPECT_FLOAT_EQ(calls[0].b, 4.0f);
            EXPECT_EQ(calls[1].op, "StartAtEndProcess");
            EXPECT_EQ(calls[3].op, "DoAtEnd");
            EXPECT_FLOAT_EQ(calls[3].a, 4.0f);
        }
        ASSERT_EQ(services_.cameras.size(), 1u);
        EXPECT_FLOAT_EQ(services_.cameras[0].a, 4.0f);
        EXPECT_EQ(services_.cameras[0].b, 0.0f);  // without shadow settings
        EXPECT_EQ(remain_.squadCounts, std::vector<size_t>{1});
        // A new Play starts over from the start.
        player_->Play();
        player_->Update(0.0f);
        const std::vector<Call> restart = TakeCalls();
        ASSERT_FALSE(restart.empty());
        EXPECT_EQ(restart[0].op, "Reset");
    }
}

TEST_F(PlayerTest, TheFrameSyncFlagRisesOnNewFramesOnly)
{
    NIS::FrameSyncBlock& sync = player_->GetFrameSync();
    player_->Play();
    player_->Update(0.05f);
    EXPECT_TRUE(sync.TakeNewFrame());
    EXPECT_FALSE(sync.HasNewFrame());
    EXPECT_FLOAT_EQ(sync.GetFraction(), 0.4f);
    player_->Update(0.05f);
    EXPECT_FALSE(sync.TakeNewFrame());
    EXPECT_FLOAT_EQ(sync.GetFraction(), 0.8f);
    player_->Update(0.05f);
    EXPECT_TRUE(sync.TakeNewFrame());
}

TEST_F(PlayerTest, ACinematicWithoutAFrameGridDoesNotStep)
{
    NIS::CinematicHeader header = cinematic_->GetHeader();
    header.frameRate = 0;
    cinematic_->SetHeader(header);
    player_->Play();
    calls_.clear();
    EXPECT_EQ(player_->Update(1.0f), PlaybackState::Playing);
    EXPECT_TRUE(TakeOps().empty());
}

TEST_F(PlayerTest, NothingHappensWithoutACinematic)
{
    player_->SetCinematic(nullptr);
    calls_.clear();
    player_->Play();
    EXPECT_EQ(player_->Update(1.0f), PlaybackState::NothingPlayed);
    player_->SetTime(1.0f);
    player_->SkipToEnd();
    player_->End();
    EXPECT_TRUE(TakeOps().empty());
    EXPECT_EQ(player_->GetFrameRate(), 0.0f);
    EXPECT_EQ(player_->GetElapsedTime(), 0.0f);
}

// Sound streams by group and first sound event time (< 0: an empty channel).
struct SoundSpec
{
    uint32_t id;
    const char* group;
    float firstEvent;
};

struct MasterCase
{
    const char* what;
    std::vector<SoundSpec> sounds;
    uint32_t master;  // 0: none
};

TEST_F(PlayerTest, TheMasterSoundIsTheFirstNisSoundStartingAtZero)
{
    const MasterCase cases[] = {
        {"a sound of the NIS group at 0", {{20, "NIS", 0.0f}}, 20},
        {"one at 0.5 is passed over", {{20, "NIS", 0.5f}, {21, "NIS", 0.0f}}, 21},
        {"another group is passed over", {{20, "Music", 0.0f}, {21, "NIS", 0.0f}}, 21},
        {"an empty channel ends the search", {{20, "NIS", -1.0f}, {21, "NIS", 0.0f}}, 0},
        {"no sound streams", {}, 0},
    };
    for (const MasterCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        player_.reset();
        SetUp();
        int32_t eventId = 100;
        int32_t masterEvent = 0;
        for (const SoundSpec& spec : c.sounds)
        {
            auto info = NIS::SoundStreamInfo::CreateDefault(spec.group, "line", 0.0f, 0.0f);
            if (spec.firstEvent >= 0.0f)
            {
                if (spec.id == c.master)
                {
                    masterEvent = eventId;
                }
                info->GetController(0)->GetChannel()->AddKey(
                    std::make_unique<NIS::EventSound>(eventId++, spec.firstEvent));
            }
            cinematic_->AddStream(std::make_unique<NIS::SoundStream>(spec.id, std::move(info)));
        }
        std::vector<Call> soundCalls;
        auto sound = std::make_unique<RecordingExecutor>(soundCalls);
        RecordingExecutor* source = sound.get();
        player_->RegisterExecutor(NIS::StreamKindKey(StreamKind::Sound), std::move(sound));
        player_->SetCinematic(cinematic_.get());
        player_->Play();

        NIS::SoundSync& sync = player_->GetSoundSync();
        EXPECT_EQ(sync.HasMaster(), c.master != 0);
        EXPECT_EQ(sync.GetMasterStreamId(), c.master);
        EXPECT_EQ(sync.GetMasterEventId(), masterEvent);
        bool started = false;
        for (const Call& call : soundCalls)
        {
            if (call.op == "StartMasterSound")
            {
                started = true;
                EXPECT_EQ(call.stream, c.master);
            }
        }
        EXPECT_EQ(started, c.master != 0);

        EXPECT_FALSE(sync.Refresh());  // not playing yet
        source->cursor = 1.5f;
        EXPECT_EQ(sync.Refresh(), c.master != 0);
        EXPECT_EQ(sync.IsSoundTimeValid(), c.master != 0);
        EXPECT_FLOAT_EQ(sync.GetSoundTime(), c.master != 0 ? 1.5f : -1.0f);

        player_->End();
        EXPECT_FALSE(sync.HasMaster());
        EXPECT_FALSE(sync.Refresh());
    }
}
}  // namespace
