#include "game/nis/executors/streamexecutor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/streams/streaminfos.h"

namespace
{
struct SnapCase
{
    float time;
    float rate;
    uint32_t index;
    float snapped;
};

TEST(StreamExecutorTest, TimesSnapToTheirFrameRoundingHalfUp)
{
    const SnapCase cases[] = {
        {0.0f, 8.0f, 0, 0.0f},    {0.125f, 8.0f, 1, 0.125f},  {0.0625f, 8.0f, 1, 0.125f},
        {0.0624f, 8.0f, 0, 0.0f}, {0.3125f, 8.0f, 3, 0.375f}, {4.0f, 8.0f, 32, 4.0f},
        {-0.5f, 8.0f, 0, -0.5f},  {0.1f, 30.0f, 3, 0.1f},     {2.5f, 8.0f, 20, 2.5f},
        {0.7f, 0.0f, 0, 0.7f},
    };
    for (const SnapCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.time << " at " << c.rate);
        EXPECT_EQ(NIS::FrameIndexAt(c.time, c.rate), c.index);
        EXPECT_FLOAT_EQ(NIS::SnapToFrame(c.time, c.rate), c.snapped);
    }
}

// Events at 0, at exact frames 0.125 and 0.25, at 0.3125 (half a frame: it belongs to 0.375)
// and at the last frame 1.0.
std::unique_ptr<NIS::Channel> MakeEvents()
{
    auto channel = std::make_unique<NIS::Channel>(NIS::kEventBool);
    int32_t id = 1;
    for (const float t : {0.0f, 0.125f, 0.25f, 0.3125f, 1.0f})
    {
        channel->AddKey(std::make_unique<NIS::EventBool>(id++, t));
    }
    return channel;
}

struct StepCase
{
    float previousFrameTime;
    float frameTime;
    bool newFrame;
    int32_t first;
    int32_t last;
};

TEST(StreamExecutorTest, StepsFireTheirFrameWindowOnceAtExactFrameTimes)
{
    // The steps a playback at 8 frames per second makes, one cursor kept across them.
    const auto channel = MakeEvents();
    const StepCase steps[] = {
        {-1.0f, 0.0f, true, 0, 0},      // the first step: (-1, 0] holds the event at 0
        {0.0f, 0.125f, true, 1, 1},     // 0.125 is in (0, 0.125]
        {0.0f, 0.125f, false, -1, -1},  // inside a frame nothing fires
        {0.125f, 0.25f, true, 2, 2},    // 0.125 is not in (0.125, 0.25] again
        {0.25f, 0.375f, true, 3, 3},    // 0.3125 snaps to 0.375
        {0.375f, 0.5f, true, -1, -1},  {0.5f, 0.875f, true, -1, -1},
        {0.875f, 1.0f, true, 4, 4},  // the end frame
        {1.0f, 1.0f, true, -1, -1},  // an empty window at the end
    };
    int32_t cursor = -1;
    for (const StepCase& c : steps)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.previousFrameTime << ", " << c.frameTime
                                        << "] new " << c.newFrame);
        NIS::UpdateInfo info;
        info.previousFrameTime = c.previousFrameTime;
        info.frameTime = c.frameTime;
        info.frameRate = 8.0f;
        info.newFrame = c.newFrame;
        int32_t first = 0;
        int32_t last = 0;
        EXPECT_EQ(NIS::FindStepEvents(*channel, info, cursor, first, last), c.first >= 0);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
    EXPECT_EQ(cursor, 5);
}

struct RestartCase
{
    const char* what;
    float from;
    float to;
    int32_t first;
    int32_t last;
};

TEST(StreamExecutorTest, SeeksAndSkipsRestartTheCursor)
{
    const auto channel = MakeEvents();
    const RestartCase cases[] = {
        {"seek to 0", -1.0f, 0.0f, 0, 0},          {"seek to 0.3125", -1.0f, 0.3125f, 0, 2},
        {"seek to 0.375", -1.0f, 0.375f, 0, 3},    {"skip from the middle", 0.25f, 1.0f, 3, 4},
        {"skip from the end", 1.0f, 1.0f, -1, -1},
    };
    for (const RestartCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Twice from a cursor left past every event: the same events both times.
        for (int pass = 0; pass < 2; ++pass)
        {
            int32_t cursor = 5;
            int32_t first = 0;
            int32_t last = 0;
            EXPECT_EQ(NIS::FindRestartedEvents(*channel, 8.0f, c.from, c.to, cursor, first, last),
                      c.first >= 0);
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
            EXPECT_EQ(cursor, c.first >= 0 ? c.last + 1 : -1);
        }
    }
}
}  // namespace

namespace
{
// Fires the cut events of its instances through the shared windows, one cursor per stream,
// and notes the index of every event fired.
class FiringExecutor final : public NIS::StreamExecutor
{
public:
    void SetTime(float time, NIS::StreamInstance& instance) override
    {
        Fire(NIS::FindRestartedEvents(Events(instance), 8.0f, -1.0f, time, cursor, first, last));
    }
    void Update(const NIS::UpdateInfo& info, NIS::StreamInstance& instance) override
    {
        Fire(NIS::FindStepEvents(Events(instance), info, cursor, first, last));
    }
    void SkipToEnd(float from, float to, NIS::StreamInstance& instance) override
    {
        Fire(NIS::FindRestartedEvents(Events(instance), 8.0f, from, to, cursor, first, last));
    }
    void Reset() override { cursor = -1; }

    std::vector<int32_t> fired;

private:
    static const NIS::Channel& Events(NIS::StreamInstance& instance)
    {
        return *instance.GetStream()->GetInfo()->GetController(0)->GetChannel();
    }
    void Fire(bool found)
    {
        for (int32_t i = first; found && i <= last; ++i)
        {
            fired.push_back(i);
        }
    }

    int32_t cursor = -1;
    int32_t first = -1;
    int32_t last = -1;
};

struct PlaybackCase
{
    const char* what;
    float playFor;    // in updates of 0.05 s, then...
    bool skip;        // ...skip to the end, or play on to the end
    float seekFirst;  // < 0: no seek before playing
    std::vector<int32_t> fired;
};

TEST(StreamExecutorTest, EveryEventFiresOnceOverAPlaybackOrASkip)
{
    // Cuts at 0, 0.125, 1.0, 2.5, 3.9375 (half a frame before the end: it belongs to 4.0)
    // and 4.0, in a 4 s cinematic at 8 frames per second.
    NIS::StreamFactoryRegistry registry;
    NIS::RegisterStreamFactories(registry, nullptr);
    NIS::Cinematic cinematic(&registry);
    NIS::CinematicHeader header;
    header.length = header.endTime = 4.0f;
    cinematic.SetHeader(header);
    auto info = NIS::CameraCutStreamInfo::CreateDefault();
    int32_t id = 1;
    for (const float t : {0.0f, 0.125f, 1.0f, 2.5f, 3.9375f, 4.0f})
    {
        info->GetController(0)->GetChannel()->AddKey(
            std::make_unique<NIS::EventCameraCut>(id++, t));
    }
    cinematic.AddStream(std::make_unique<NIS::CameraCutStream>(1, std::move(info)));

    const PlaybackCase cases[] = {
        {"played through", 100.0f, false, -1.0f, {0, 1, 2, 3, 4, 5}},
        {"skipped from the middle", 21.0f, true, -1.0f, {0, 1, 2, 3, 4, 5}},
        {"skipped right after the start", 0.0f, true, -1.0f, {0, 1, 2, 3, 4, 5}},
        // The seek fires the cut at 0; the cursor keeps the first step from firing it again.
        {"seeked to 0 first", 100.0f, false, 0.0f, {0, 1, 2, 3, 4, 5}},
        {"seeked to 2.5, then played", 100.0f, false, 2.5f, {0, 1, 2, 3, 4, 5}},
    };
    for (const PlaybackCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        NIS::Player player(&registry);
        auto executor = std::make_unique<FiringExecutor>();
        FiringExecutor* firing = executor.get();
        player.RegisterExecutor(NIS::StreamKindKey(NIS::StreamKind::CameraCut),
                                std::move(executor));
        player.SetCinematic(&cinematic);
        if (c.seekFirst >= 0.0f)
        {
            player.SetTime(c.seekFirst);
        }
        player.Play();
        for (int i = 0; i < c.playFor && player.GetState() == NIS::PlaybackState::Playing; ++i)
        {
            player.Update(0.05f);
        }
        if (c.skip)
        {
            player.SkipToEnd();
        }
        EXPECT_EQ(player.GetState(), NIS::PlaybackState::Ended);
        EXPECT_EQ(firing->fired, c.fired);
    }
}
}  // namespace
