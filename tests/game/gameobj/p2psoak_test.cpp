// Many seeded random whole matches of 2 to 6 stations on the hub, with departures in every way,
// duplicated messages and divergences injected: each ends with the same frame log on every honest
// survivor, or with the divergence found five frames after it happened, everywhere alike. Run in
// shards so that they go in parallel; every failure names its seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "game/gameobj/p2pdepartures.h"

namespace
{
using p2ptest::Dice;
using p2ptest::HubMatch;
using p2ptest::MatchStation;
using p2ptest::Way;

constexpr uint64_t kStepMicros = 20000;
constexpr uint64_t kShards = 8;
constexpr uint64_t kMatchesPerShard = 25;

const Way kWays[] = {Way::kQuitNotice,          Way::kDropEvent,         Way::kQuitNoticeAndDrop,
                     Way::kPartitionThenDrop,   Way::kPartitionThenQuit, Way::kStallThenQuit,
                     Way::kQuitThenForgedFrames};

struct Divergence
{
    MatchStation* station = nullptr;
    uint32_t frame = 0;  // the first frame whose state differs
};

// Makes `station` diverge at the frame `ahead` frames after the furthest station.
Divergence Inject(HubMatch& match, MatchStation& station, Dice& dice)
{
    uint32_t furthest = 0;
    for (const MatchStation* present : match.Present())
    {
        furthest = std::max(furthest, present->GetTick());
    }
    Divergence divergence{&station, furthest + static_cast<uint32_t>(dice.Between(3, 12))};
    if (dice.Pick(2) == 0)
    {
        station.world.extraDrawAtTick = divergence.frame - 1;
    }
    else
    {
        station.changeValueAtFrame = divergence.frame;
    }
    return divergence;
}

void ExpectDetected(const HubMatch& match, const Divergence& divergence)
{
    const std::vector<MatchStation*> present = match.Present();
    for (const MatchStation* station : present)
    {
        SCOPED_TRACE(testing::Message() << "station " << std::hex << station->station);
        EXPECT_EQ(station->session.detectedAtFrame, static_cast<int32_t>(divergence.frame + 5));
        ASSERT_EQ(station->session.syncErrors.size(), 1u);
        const SyncErrorRecord& record = station->session.syncErrors[0];
        EXPECT_EQ(record.frame, static_cast<int32_t>(divergence.frame));
        if (present.size() >= 3)
        {
            EXPECT_EQ(record.station, divergence.station->station);
        }
        else
        {
            EXPECT_NE(record.station, station->station);  // two: each names the other
        }
        EXPECT_EQ(station->session.endCodes,
                  std::vector<int32_t>{SyncErrorHandler::kExitSyncError});
        // The same frames up to the divergence, the same commands up to its detection.
        const MatchStation& other = *present[present[0] == station ? 1 : 0];
        for (uint32_t f = 1; f < divergence.frame + 5; ++f)
        {
            const p2ptest::FrameLogEntry& mine = station->log.entries.at(f - 1);
            const p2ptest::FrameLogEntry& theirs = other.log.entries.at(f - 1);
            ASSERT_EQ(mine.items, theirs.items) << "frame " << f;
            if (f < divergence.frame)
            {
                ASSERT_EQ(mine.checksum, theirs.checksum) << "frame " << f;
            }
        }
    }
}

// One match: departures, a divergence, or departures and then a divergence among the rest.
void RunSoakMatch(uint64_t seed)
{
    SCOPED_TRACE(testing::Message() << "soak seed " << seed);
    Dice dice(seed);
    const size_t count = 2 + dice.Pick(5);
    HubMatch match({count, static_cast<uint64_t>(dice.Between(0, 30)) * 1000,
                    static_cast<uint64_t>(dice.Between(0, 40)) * 1000, seed, kStepMicros});
    const uint32_t mode = dice.Pick(3);  // 0 departures, 1 divergence, 2 both
    const size_t departures = mode == 1 ? 0 : std::min<size_t>(1 + dice.Pick(2), count - 1);
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
    {
        order[i] = i;
    }
    for (size_t i = count - 1; i > 0; --i)
    {
        std::swap(order[i], order[dice.Pick(static_cast<uint32_t>(i + 1))]);
    }
    std::set<uint64_t> departed;
    std::vector<std::function<void(int)>> actions;
    int latest = 0;
    for (size_t d = 0; d < departures; ++d)
    {
        const int at = dice.Between(10, 120);
        latest = std::max(latest, at);
        p2ptest::PlanDeparture(match, order[d], kWays[dice.Pick(7)], at, dice, actions);
        departed.insert(match.stations[order[d]]->station);
    }
    // Some station's next messages arrive twice, votes and resent frames included.
    const int duplicateAt = dice.Between(5, 150);
    const uint64_t duplicator = match.ids[dice.Pick(static_cast<uint32_t>(count))];
    actions.push_back(
        [&match, duplicateAt, duplicator](int step)
        {
            if (step == duplicateAt)
            {
                match.hub.DuplicateNext(duplicator, 40);
            }
        });
    match.onStep = [&actions](int step)
    {
        for (const auto& action : actions)
        {
            action(step);
        }
    };
    const auto allGone = [&]
    {
        for (size_t d = 0; d < departures; ++d)
        {
            if (!match.stations[order[d]]->departed)
            {
                return false;
            }
        }
        for (const MatchStation* survivor : match.Present())
        {
            if (survivor->session.removed.size() < departures)
            {
                return false;
            }
        }
        return true;
    };
    if (mode != 1)
    {
        ASSERT_TRUE(match.RunUntil([&] { return match.step > latest + 100 && allGone(); }, 8000));
    }
    if (mode == 0)
    {
        const uint32_t frames = match.Present()[0]->GetTick() + 10;
        ASSERT_TRUE(match.RunUntil([&] { return match.PresentReached(frames); }, 4000));
        p2ptest::ExpectSurvivorsAgree(match, departed, frames);
        return;
    }
    if (mode == 1)
    {
        const uint32_t start = static_cast<uint32_t>(dice.Between(5, 30));
        ASSERT_TRUE(match.RunUntil([&] { return match.PresentReached(start); }));
    }
    const std::vector<MatchStation*> present = match.Present();
    if (present.size() < 2)
    {
        return;  // nobody left to compare with
    }
    const Divergence divergence =
        Inject(match, *present[dice.Pick(static_cast<uint32_t>(present.size()))], dice);
    ASSERT_TRUE(match.RunUntil(
        [&]
        {
            for (const MatchStation* station : match.Present())
            {
                if (station->session.detectedAtFrame == 0 &&
                    station->GetTick() < divergence.frame + 10)
                {
                    return false;
                }
            }
            return true;
        },
        4000));
    ExpectDetected(match, divergence);
    if (mode == 2)
    {
        p2ptest::ExpectSurvivorsAgree(match, departed, divergence.frame - 1, false);
    }
}

class P2PSoakTest : public ::testing::TestWithParam<uint64_t>
{
};

TEST_P(P2PSoakTest, MatchesEndAgreedOrWithTheDivergenceFound)
{
    const uint64_t shard = GetParam();
    for (uint64_t i = 0; i < kMatchesPerShard; ++i)
    {
        RunSoakMatch(1 + shard * kMatchesPerShard + i);
        if (HasFatalFailure() || HasNonfatalFailure())
        {
            return;  // the first failing seed is the one to look at
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, P2PSoakTest, ::testing::Range<uint64_t>(0, kShards));
}  // namespace
