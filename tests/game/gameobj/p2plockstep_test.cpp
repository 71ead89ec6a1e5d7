// Whole matches of 2 to 8 stations in one process: every station runs its own world,
// controller and peer-to-peer strategy over the datagram hub.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "game/gameobj/p2ptestsupport.h"

namespace
{
using p2ptest::MatchStation;

// Tests fill this by position, so the order of the fields matters: {3, 20000, 80000, 400, 11}
// means three stations, 20 ms latency, 80 ms jitter, 400 frames and seed 11.
struct MatchSettings
{
    size_t stations = 2;
    uint64_t latencyMicros = 0;
    uint64_t jitterMicros = 0;
    uint32_t frames = 120;
    uint64_t seed = 1;
};

constexpr uint64_t kStepMicros = 10000;  // 10 ms application frames on the virtual clock

class Match
{
    MatchSettings m_settings;
    p2ptest::StationHub m_hub;  // outlives the stations

public:
    explicit Match(const MatchSettings& settings)
        : m_settings(settings),
          m_hub(p2ptest::StationHub::Settings{settings.seed, settings.latencyMicros,
                                              settings.jitterMicros})
    {
        std::vector<uint64_t> ids;
        for (size_t i = 0; i < settings.stations; ++i)
        {
            // With four stations the ids are 4, 3, 2, 1, so index order is the reverse of id
            // order.
            ids.push_back(settings.stations - i);  // not in index order
        }
        for (size_t i = 0; i < settings.stations; ++i)
        {
            // Each station gets the whole id list, which therefore has to be complete before the
            // first one is built.
            stations.push_back(std::make_unique<MatchStation>(m_hub, i, ids));
        }
    }

    // Steps every station until each has run `frames` frames; false when that takes too long.
    bool Run()
    {
        // 100000 steps of 10 ms are 1000 s of virtual time. The bound turns a match that hangs
        // into a false result instead of an endless loop.
        for (int step = 0; step < 100000; ++step)
        {
            bool done = true;
            for (size_t i = 0; i < stations.size(); ++i)
            {
                MatchStation& station = *stations[i];
                // Each station commands on a rhythm of its own.
                const bool command = step % static_cast<int>(3 + i) == 0;
                station.Step(static_cast<float>(kStepMicros) / 1e6f, command);
                // A station that has reached its frames is still stepped until the slowest one
                // gets there, because the others wait for its commands. Its log can therefore be
                // longer than `frames`.
                done = done && station.GetTick() >= m_settings.frames;
            }
            if (done)
            {
                return true;
            }
            // The hook runs after the stations have stepped and before the clock moves, and not on
            // the step that ends the match.
            if (onStep)
            {
                onStep(step, m_hub);
            }
            m_hub.Advance(kStepMicros);
        }
        return false;
    }

    std::vector<std::unique_ptr<MatchStation>> stations;
    std::function<void(int, p2ptest::StationHub&)> onStep;
};

// Compares the first `frames` entries with those of station 0 and ignores what faster stations
// logged beyond them. A failed ASSERT leaves just this function; the calling test goes on.
void ExpectIdenticalLogs(const Match& match, uint32_t frames)
{
    const std::vector<p2ptest::FrameLogEntry>& reference = match.stations[0]->log.entries;
    ASSERT_GE(reference.size(), frames);
    size_t commandItems = 0;
    for (const p2ptest::FrameLogEntry& entry : reference)
    {
        commandItems += static_cast<size_t>(std::count_if(entry.items.begin(), entry.items.end(),
                                                          [](const StationCommands& item)
                                                          { return !item.bytes.empty(); }));
    }
    // Logs without commands would agree trivially. Items are counted per station, so a frame in
    // which two stations command adds two; 100 frames need at least 51.
    EXPECT_GT(commandItems, frames / 2) << "the match carried hardly any commands";
    for (size_t i = 1; i < match.stations.size(); ++i)
    {
        const std::vector<p2ptest::FrameLogEntry>& log = match.stations[i]->log.entries;
        ASSERT_GE(log.size(), frames);
        for (uint32_t f = 0; f < frames; ++f)
        {
            ASSERT_EQ(log[f], reference[f]) << "station " << i << " frame " << f + 1;
        }
    }
}

TEST(P2PLockstepTest, TwoFourAndEightStationsRunTheSameMatch)
{
    struct Case
    {
        size_t stations;
        uint64_t latency;
        uint64_t jitter;
    };
    for (const Case& c :
         {Case{2, 0, 0}, Case{2, 30000, 40000}, Case{4, 20000, 60000}, Case{8, 15000, 50000}})
    {
        SCOPED_TRACE(testing::Message() << c.stations << " stations, latency " << c.latency
                                        << " us, jitter " << c.jitter << " us");
        Match match({c.stations, c.latency, c.jitter, 100, 3 + c.stations});
        ASSERT_TRUE(match.Run());
        ExpectIdenticalLogs(match, 100);
        // Every station's commands reached every world.
        for (const auto& station : match.stations)
        {
            EXPECT_EQ(station->log.entries[0].items.size(), c.stations);
        }
    }
}

TEST(P2PLockstepTest, UnderJitterTheLocalQueueStaysNearItsTarget)
{
    Match match({3, 20000, 80000, 400, 11});
    ASSERT_TRUE(match.Run());
    ExpectIdenticalLogs(match, 400);
    for (const auto& station : match.stations)
    {
        ASSERT_GE(station->periods.size(), 400u);
        // Unlike the queue check below, these bounds apply from the first period on, start-up
        // included.
        for (const float period : station->periods)
        {
            EXPECT_GE(period, 0.08f);
            EXPECT_LE(period, 0.125f);
        }
        // After the first seconds: the target within its bounds and the local queue close to
        // it on average.
        double queueSum = 0.0;
        double targetSum = 0.0;
        size_t samples = 0;
        for (size_t f = 100; f < station->localQueues.size(); ++f)
        {
            EXPECT_GE(station->targets[f], 2);
            EXPECT_LE(station->targets[f], 5);
            queueSum += station->localQueues[f];
            targetSum += station->targets[f];
            ++samples;
        }
        // Averages are compared because jitter makes single samples swing. Without samples past
        // index 100 both quotients would be NaN and the check would fail.
        EXPECT_NEAR(queueSum / static_cast<double>(samples),
                    targetSum / static_cast<double>(samples), 2.0);
    }
}

TEST(P2PLockstepTest, AStallAndAPartitionOnlyDelayTheMatch)
{
    MatchSettings settings{4, 10000, 20000, 150, 5};
    Match match(settings);
    const uint64_t a = match.stations[0]->station;
    const uint64_t b = match.stations[1]->station;
    const uint64_t c = match.stations[2]->station;
    uint32_t tickAtHeal = 0;
    match.onStep = [&](int step, p2ptest::StationHub& hub)
    {
        // At 10 ms a step, the partition lasts from 2 s to 4 s and the stall from 5 s to 6.5 s, so
        // the two disturbances do not overlap.
        if (step == 200)
        {
            hub.SetPartition(a, b, true);
        }
        if (step == 400)
        {
            // Station 3 is on neither side of the partition, so its tick shows that the cut
            // between two others holds it back too. It is read before the link is restored.
            tickAtHeal = match.stations[3]->GetTick();
            hub.SetPartition(a, b, false);
        }
        if (step == 500)
        {
            hub.Stall(c, hub.GetNow() + 1500000);
        }
    };
    ASSERT_TRUE(match.Run());
    // While a and b could not hear each other nobody could go on for long.
    EXPECT_LT(tickAtHeal, 40u);
    ExpectIdenticalLogs(match, 150);
}
}  // namespace
