#pragma once

// A test match run through the simulation controller: recorded through the echo strategy
// (into a replay when given a recorder), or played back from a replay. The match gives its
// orders through the controller's CommandInterface before each frame is simulated, and looks at
// the world after it; `between` runs before a frame in both, for what the match starts outside
// the command stream. Each returns the number of sync errors the session was told of; a
// recording also hands out the checksums the strategy was given when asked (`pushed`).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/game/src/gameobj/sync/playbacksynchronization.h"
#include "game/gameobj/simulationtestsupport.h"

namespace replaytest
{
using IssueOrdersFn = std::function<void(CommandInterface&, int frame)>;
using FrameFn = std::function<void(int frame)>;

inline size_t RecordThroughController(GameRecorder* recorder, const GameInfo& info, int frames,
                                      const IssueOrdersFn& issue, const FrameFn& observe,
                                      const FrameFn& between = nullptr,
                                      std::vector<uint32_t>* pushed = nullptr)
{
    simtest::TestSession session;
    session.gameInfo = info;
    {
        auto spy = std::make_unique<simtest::SpyEcho>();
        const simtest::SpyEcho& echo = *spy;
        SimulationController controller(std::move(spy), recorder, session);
        for (int frame = 1; frame <= frames; ++frame)
        {
            issue(controller, frame);
            if (between)
            {
                between(frame);
            }
            EXPECT_EQ(controller.Simulate(true), 1) << frame;
            observe(frame);
        }
        if (pushed != nullptr)
        {
            *pushed = echo.pushed;
        }
    }
    return session.syncErrors.size();
}

// Plays until the replay ends (at most twice `frames` passes).
inline size_t PlayThroughController(GameRecorder& recorder, const GameInfo& info, int frames,
                                    const FrameFn& observe, const FrameFn& between = nullptr)
{
    simtest::TestSession session;
    session.gameInfo = info;
    session.gameInfo.SetGameType(GT_PLAYBACK);
    {
        SimulationController controller(std::make_unique<PlaybackSynchronization>(recorder),
                                        nullptr, session);
        int simulated = 0;
        int startedFrame = 0;
        for (int i = 0; i < 2 * frames && session.replayEnded == 0; ++i)
        {
            const int frame = simulated + 1;
            if (between && frame != startedFrame)
            {
                between(frame);
                startedFrame = frame;
            }
            if (controller.Simulate(true) == 1)
            {
                ++simulated;
                observe(frame);
            }
        }
    }
    return session.syncErrors.size();
}

// The three runs a replay test compares: the one recorded into the replay, the same match
// recorded again (into nothing), and the replay played back.
template <class Run>
struct RecordedRuns
{
    Run recorded;
    Run again;
    Run played;
};

template <class Run>
RecordedRuns<Run> RecordTwiceAndPlayBack(GameRecorder& recorder, const GameInfo& info, int frames,
                                         Run (*record)(GameRecorder*, const GameInfo&),
                                         Run (*play)(GameRecorder&, const GameInfo&))
{
    RecordedRuns<Run> runs;
    EXPECT_TRUE(recorder.OpenForWrite(GameRecorder::kTempReplayPath, info));
    runs.recorded = record(&recorder, info);
    EXPECT_TRUE(recorder.Close());
    runs.again = record(nullptr, info);
    GameInfo read;
    EXPECT_EQ(recorder.OpenForRead(GameRecorder::kTempReplayPath, read),
              static_cast<uint32_t>(frames));
    runs.played = play(recorder, read);
    return runs;
}

// What every replay test asks of its runs: no sync error in the recording or the playback, and
// the checksums of the recording in the run again and in the playback.
template <class Run>
void ExpectSameChecksumsAndNoSyncErrors(const RecordedRuns<Run>& runs)
{
    EXPECT_EQ(runs.recorded.syncErrors, 0u);
    EXPECT_EQ(runs.again.checksums, runs.recorded.checksums);
    EXPECT_EQ(runs.played.syncErrors, 0u);
    EXPECT_EQ(runs.played.checksums, runs.recorded.checksums);
}
}  // namespace replaytest
