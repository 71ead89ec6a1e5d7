// The lag arbitrator: kick votes with 2 to 6 players, forged and expired ballots, the grace
// countdown lines and the vote box, low frame-rate notices and lag reports bound to their
// sender.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/game/src/gameobj/arbitrators/lagarbitrator.h"
#include "game/game/src/gameobj/messages/modmessage.h"
#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "shared/network/core/messageevent.h"

namespace
{
constexpr uint64_t kLocal = 1;

class FakeHost : public LagArbitrator::Host
{
public:
    int64_t Now() const override { return now; }
    uint64_t GetLocalStation() const override { return kLocal; }
    bool IsMember(uint64_t station) const override { return members.count(station) != 0; }
    int32_t GetNumPlayers() const override { return static_cast<int32_t>(members.size()); }
    void SendToAll(const ModMessage& message) override { sent.push_back(message.GetBody()); }
    void SendKickNotice(uint64_t station, uint32_t) override { kicked.push_back(station); }
    uint32_t GetTurn() const override { return turn; }
    void OnVotedOut() override { ++votedOut; }
    void OpenVoteBox(uint64_t station, uint64_t asker) override
    {
        voteBoxes.push_back({station, asker});
    }
    void AddSystemLine(const std::u16string& text) override { lines.push_back(text); }
    void ShowLowFrameRate(uint64_t station) override { lowRate.push_back(station); }
    float GetFrameRate() const override { return frameRate; }
    std::vector<RemoteSlot> GetRemoteHumanSlots() const override { return slots; }
    bool IsStationLagging(uint64_t station) const override { return lagging.count(station) != 0; }
    void OnPlayerLagging(uint64_t station) override { laggingCalls.push_back(station); }

    int64_t now = 1000;
    std::set<uint64_t> members{1, 2, 3};
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint64_t> kicked;
    uint32_t turn = 500;
    int votedOut = 0;
    std::vector<std::pair<uint64_t, uint64_t>> voteBoxes;
    std::vector<std::u16string> lines;
    std::vector<uint64_t> lowRate;
    float frameRate = 30.0f;
    std::vector<RemoteSlot> slots{{1, 2, u"Two"}, {2, 3, u"Three"}};
    std::set<uint64_t> lagging;
    std::vector<uint64_t> laggingCalls;
};

Net::MessageEvent Ballot(uint64_t voter, uint64_t target, bool kick, bool opens)
{
    ModMessage message;
    message.WriteKickVote({target, 0, kick ? 1u : 0u, opens});
    Net::MessageEvent event;
    event.channel = kModChannel;
    event.sender = voter;
    event.body = message.GetBody();
    return event;
}
}  // namespace

TEST(LagArbitratorTest, KickVotesPassWithAMajorityOfMoreThanTwoPlayers)
{
    struct Case
    {
        int players;
        int kickBallots;  // the local ballot first, then others
        bool passes;
    };
    const Case cases[] = {{2, 1, false}, {3, 1, false}, {3, 2, true},  {4, 1, false}, {4, 2, true},
                          {5, 2, false}, {5, 3, true},  {6, 2, false}, {6, 3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.players) + " players, " + std::to_string(c.kickBallots));
        FakeHost host;
        host.members.clear();
        for (int s = 1; s <= c.players; ++s)
        {
            host.members.insert(static_cast<uint64_t>(s));
        }
        const uint64_t target = static_cast<uint64_t>(c.players);  // the last station
        LagArbitrator arbitrator(host, false);
        arbitrator.VoteToKickPlayer(target, true, true);  // the local ballot counts
        for (int b = 1; b < c.kickBallots; ++b)
        {
            arbitrator.OnEvent(Ballot(static_cast<uint64_t>(b) + 1, target, true, false));
        }
        EXPECT_EQ(arbitrator.CountKickBallots(target), c.kickBallots);
        EXPECT_EQ(host.kicked.size(), c.passes ? 1u : 0u);
        EXPECT_EQ(host.sent.size(), 1u);  // the local ballot went to everyone
    }
}

TEST(LagArbitratorTest, ThisMachineVotedOutLeavesOnTheBallotsItSaw)
{
    FakeHost host;
    host.members = {1, 2, 3};
    LagArbitrator arbitrator(host, false);
    arbitrator.OnEvent(Ballot(2, kLocal, true, true));
    EXPECT_EQ(host.votedOut, 0);
    arbitrator.OnEvent(Ballot(3, kLocal, true, false));
    EXPECT_EQ(host.votedOut, 1);
    arbitrator.OnEvent(Ballot(3, kLocal, true, false));
    EXPECT_EQ(host.votedOut, 1);  // decided once
}

TEST(LagArbitratorTest, ForgedDuplicateAndExpiredBallotsDoNotCount)
{
    FakeHost host;
    host.members = {1, 2, 3, 4};
    LagArbitrator arbitrator(host, false);
    // A station outside the match, a station voting on itself, the same voter twice.
    arbitrator.OnEvent(Ballot(9, 4, true, true));
    arbitrator.OnEvent(Ballot(4, 4, true, true));
    arbitrator.OnEvent(Ballot(2, 4, true, true));
    arbitrator.OnEvent(Ballot(2, 4, true, false));
    EXPECT_EQ(arbitrator.CountKickBallots(4), 1);
    EXPECT_TRUE(host.kicked.empty());
    // The opener's vote asks the local player once; a later ballot outside the window
    // starts afresh.
    ASSERT_EQ(host.voteBoxes.size(), 2u);
    EXPECT_EQ(host.voteBoxes[0], (std::pair<uint64_t, uint64_t>{4, 2}));
    EXPECT_TRUE(arbitrator.IsVoteOpen(4));
    host.now += LagArbitrator::kVoteWindowSeconds;
    EXPECT_FALSE(arbitrator.IsVoteOpen(4));
    EXPECT_EQ(arbitrator.CountKickBallots(4), 0);  // expired with the window
    arbitrator.OnEvent(Ballot(3, 4, true, false));
    EXPECT_TRUE(host.kicked.empty());  // one ballot of the stale vote and one fresh: no
    // A broken body does nothing.
    Net::MessageEvent cut = Ballot(3, 4, true, false);
    cut.body.pop_back();
    arbitrator.OnEvent(cut);
    EXPECT_EQ(arbitrator.CountKickBallots(4), 1);
}

TEST(LagArbitratorTest, GraceCountsDownInTheChatThenOpensTheVote)
{
    FakeHost host;
    LagArbitrator arbitrator(host, false);
    EXPECT_FLOAT_EQ(arbitrator.GetLagThreshold(), 0.75f);
    EXPECT_EQ(arbitrator.GetGracePeriod(), 15u);
    host.lagging = {2};
    // One second a frame: past the threshold at once, then 15 seconds of grace.
    for (int second = 0; second < 15; ++second)
    {
        host.now += 1;
        arbitrator.Update(1.0f);
    }
    EXPECT_EQ(host.laggingCalls, std::vector<uint64_t>{2});
    // A countdown line once more than 5 seconds passed (the next after more than 10).
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0].rfind(u"559080 Two ", 0), 0u);
    EXPECT_EQ(arbitrator.GetLagSeconds(2), 0);  // a fresh allowance of 30
    host.now += 1;
    arbitrator.Update(1.0f);
    EXPECT_EQ(arbitrator.GetLagSeconds(2), 1);
    EXPECT_EQ(arbitrator.GetLagSeconds(3), 0);
    EXPECT_EQ(arbitrator.GetLagSeconds(99), 0);

    // Before turn 100, or with a single remote human, no grace is used.
    FakeHost early;
    early.turn = 50;
    early.lagging = {2};
    LagArbitrator waiting(early, true);
    early.now += 1;
    waiting.Update(5.0f);
    early.now += 1;
    waiting.Update(5.0f);
    EXPECT_EQ(waiting.GetLagSeconds(2), 0);
    EXPECT_EQ(waiting.GetGracePeriod(), 30u);
}

TEST(LagArbitratorTest, LowFrameRateAndLagReportsSpeakForTheirSender)
{
    FakeHost host;
    LagArbitrator arbitrator(host, false);
    host.frameRate = 5.0f;
    host.now += 31;
    arbitrator.Update(0.1f);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.lowRate, std::vector<uint64_t>{kLocal});
    // Station 3 claims station 2 is slow: the notice is shown for station 3.
    ModMessage slow;
    slow.WriteLowFrameRate(2);
    Net::MessageEvent event;
    event.channel = kModChannel;
    event.sender = 3;
    event.body = slow.GetBody();
    arbitrator.OnEvent(event);
    EXPECT_EQ(host.lowRate.back(), 3u);

    SynchronizationStrategyMessage report;
    report.WriteLagComplaint(2, 3, 10);  // the body names station 2 as reporter
    Net::MessageEvent lag;
    lag.channel = kSyncChannel;
    lag.sender = 3;
    lag.body = report.GetBody();
    arbitrator.OnEvent(lag);
    arbitrator.OnEvent(lag);
    EXPECT_EQ(arbitrator.GetLagReportCount(3), 1);  // one reporting station
    host.now += LagArbitrator::kLagReportSeconds;
    EXPECT_EQ(arbitrator.GetLagReportCount(3), 0);
}
