// Whole matches on the hub in which stations leave at seeded random moments: by a quit
// notification, by the transport's drop event, both, behind a partition, with late frames,
// during another departure's agreement, or by going silent. The survivors must agree on every
// removal and keep running the same match.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "game/gameobj/p2pdepartures.h"

namespace
{
using p2ptest::Departure;
using p2ptest::Dice;
using p2ptest::HubMatch;
using p2ptest::MatchStation;
using p2ptest::Way;

constexpr uint64_t kStepMicros = 20000;

std::vector<uint8_t> VoteBody(uint64_t usi, uint32_t frame)
{
    SynchronizationStrategyMessage message;
    message.WriteConsolidationVote(usi, frame);
    return message.GetBody();
}

void RunPlans(HubMatch& match, std::vector<std::function<void(int)>>& actions)
{
    match.onStep = [&actions](int step)
    {
        for (const auto& action : actions)
        {
            action(step);
        }
    };
}

class P2PDepartureWayTest : public ::testing::TestWithParam<Way>
{
};

TEST_P(P2PDepartureWayTest, EndsInTheSameRemovalEverywhere)
{
    const Way way = GetParam();
    for (uint64_t seed = 1; seed <= 3; ++seed)
    {
        SCOPED_TRACE(testing::Message() << p2ptest::WayName(way) << ", seed " << seed);
        Dice dice(seed * 7919 + static_cast<uint64_t>(way));
        const size_t count = 3 + dice.Pick(3);
        HubMatch match({count, static_cast<uint64_t>(dice.Between(0, 30)) * 1000,
                        static_cast<uint64_t>(dice.Between(0, 40)) * 1000, seed, kStepMicros});
        const size_t index = dice.Pick(static_cast<uint32_t>(count));
        std::vector<std::function<void(int)>> actions;
        p2ptest::PlanDeparture(match, index, way, dice.Between(30, 200), dice, actions);
        RunPlans(match, actions);
        ASSERT_TRUE(match.RunUntil(
            [&] { return match.stations[index]->departed && match.PresentReached(60); }));
        // Going on after the removal: the survivors still run the same frames.
        const uint32_t frames = match.Present()[0]->GetTick() + 15;
        ASSERT_TRUE(match.RunUntil([&] { return match.PresentReached(frames); }));
        p2ptest::ExpectSurvivorsAgree(match, {match.stations[index]->station}, frames);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, P2PDepartureWayTest,
                         ::testing::Values(Way::kQuitNotice, Way::kDropEvent,
                                           Way::kQuitNoticeAndDrop, Way::kPartitionThenDrop,
                                           Way::kPartitionThenQuit, Way::kStallThenQuit,
                                           Way::kQuitThenForgedFrames),
                         [](const ::testing::TestParamInfo<Way>& info)
                         {
                             std::string name = p2ptest::WayName(info.param);
                             std::erase_if(name, [](char c) { return c == ' ' || c == ','; });
                             return name;
                         });

// A second station drops while the survivors still settle the first departure: its vote slot
// goes, and both removals come out the same everywhere.
TEST(P2PDepartureTest, AVoterDroppingMidAgreement)
{
    for (uint64_t seed = 1; seed <= 6; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Dice dice(seed);
        const size_t count = 4 + dice.Pick(2);
        HubMatch match(
            {count, 20000, static_cast<uint64_t>(dice.Between(0, 30)) * 1000, seed, 10000});
        const size_t first = dice.Pick(static_cast<uint32_t>(count));
        const size_t second = (first + 1 + dice.Pick(static_cast<uint32_t>(count - 1))) % count;
        const int at = dice.Between(80, 300);
        const int gap = dice.Between(1, 2);  // under the latency: the votes are still travelling
        bool sawAgreementRunning = false;
        int agreementAt = -1;  // the step a survivor first settles the first departure
        match.onStep = [&](int step)
        {
            if (step == at)
            {
                match.stations[first]->Leave(Departure::kDropEvent, match.hub);
            }
            if (step > at && agreementAt < 0)
            {
                // The drop shows once its links time out.
                for (const MatchStation* survivor : match.Present())
                {
                    if (!survivor->sync->GetConsolidations().empty())
                    {
                        agreementAt = step;
                    }
                }
            }
            if (agreementAt >= 0 && step == agreementAt + gap)
            {
                for (const MatchStation* survivor : match.Present())
                {
                    sawAgreementRunning =
                        sawAgreementRunning || !survivor->sync->GetConsolidations().empty();
                }
                match.stations[second]->Leave(
                    seed % 2 == 0 ? Departure::kDropEvent : Departure::kQuitNoticeAndDrop,
                    match.hub);
            }
        };
        ASSERT_TRUE(match.RunUntil(
            [&] {
                return agreementAt >= 0 && match.step > agreementAt + gap &&
                       match.PresentReached(60);
            }));
        const uint32_t frames = match.Present()[0]->GetTick() + 20;
        ASSERT_TRUE(match.RunUntil([&] { return match.PresentReached(frames); }));
        EXPECT_TRUE(sawAgreementRunning);
        p2ptest::ExpectSurvivorsAgree(
            match, {match.stations[first]->station, match.stations[second]->station}, frames);
    }
}

// Votes from a station of the match naming an innocent station or the receiver itself start
// no agreement and stop nothing; when the innocent station leaves later, the survivors still
// agree.
TEST(P2PDepartureTest, HostileVotesStartNothingInAWholeMatch)
{
    for (uint64_t seed = 1; seed <= 4; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Dice dice(seed + 100);
        HubMatch match({4, 10000, 20000, seed, kStepMicros});
        const size_t liar = dice.Pick(4);
        const size_t innocent = (liar + 1 + dice.Pick(3)) % 4;
        const uint64_t liarStation = match.stations[liar]->station;
        const uint64_t innocentStation = match.stations[innocent]->station;
        const int from = dice.Between(50, 150);
        bool agreementSeen = false;
        match.onStep = [&](int step)
        {
            if (step >= from && step < from + 100 && step % 5 == 0)
            {
                for (const auto& target : match.stations)
                {
                    if (target->station == liarStation)
                    {
                        continue;
                    }
                    const uint64_t named =
                        step % 10 == 0 ? innocentStation : target->station;  // or the receiver
                    match.hub.Inject(liarStation, target->station, kSyncChannel,
                                     VoteBody(named, dice.Pick(2) == 0 ? 0 : 100000));
                }
            }
            for (const auto& station : match.stations)
            {
                agreementSeen = agreementSeen || !station->sync->GetConsolidations().empty();
            }
        };
        ASSERT_TRUE(
            match.RunUntil([&] { return match.step > from + 100 && match.PresentReached(60); }));
        EXPECT_FALSE(agreementSeen);
        // Held only where the named station is another one: a vote naming the receiver is void.
        for (const auto& station : match.stations)
        {
            const size_t held =
                station->station == liarStation || station->station == innocentStation ? 0 : 1;
            EXPECT_EQ(station->sync->GetHeldVoteCount(), held) << std::hex << station->station;
        }
        const uint32_t frames = match.Present()[0]->GetTick();
        p2ptest::ExpectSurvivorsAgree(match, {}, frames);

        // The innocent station now really leaves.
        match.stations[innocent]->Leave(Departure::kDropEvent, match.hub);
        const uint32_t later = frames + 30;
        ASSERT_TRUE(match.RunUntil([&] { return match.PresentReached(later); }));
        p2ptest::ExpectSurvivorsAgree(match, {innocentStation}, later);
    }
}

// A survivor that neither votes nor leaves is taken as departed after the timeout, by every
// other survivor alike, and the match goes on.
TEST(P2PDepartureTest, ASilentVoterHitsTheTimeout)
{
    for (uint64_t seed = 1; seed <= 2; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Dice dice(seed + 200);
        HubMatch match({4, 10000, 10000, seed, kStepMicros});
        const size_t silent = dice.Pick(4);
        const size_t leaving = (silent + 1 + dice.Pick(3)) % 4;
        const int at = dice.Between(60, 200);
        match.onStep = [&](int step)
        {
            if (step == at)
            {
                match.hub.StopStation(match.stations[silent]->station);
            }
            if (step == at + 1)
            {
                match.stations[leaving]->Leave(Departure::kDropEvent, match.hub);
            }
        };
        ASSERT_TRUE(match.RunUntil([&] { return match.step > at + 1; }));
        match.stations[silent]->departed = true;  // it runs on alone; the others are checked
        const uint32_t stuckAt = match.Present()[0]->GetTick();
        const int timeoutSteps =
            static_cast<int>(P2PNetworkSynchronization::kConsolidationTimeoutMicros / kStepMicros);
        ASSERT_TRUE(match.RunUntil([&] { return match.PresentReached(stuckAt + 30); },
                                   timeoutSteps + 2000));
        EXPECT_GE(match.step, at + timeoutSteps);
        p2ptest::ExpectSurvivorsAgree(
            match, {match.stations[silent]->station, match.stations[leaving]->station},
            stuckAt + 30);
    }
}
}  // namespace
