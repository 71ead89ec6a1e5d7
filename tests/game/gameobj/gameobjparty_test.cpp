// The session and the party: leaving everything online in its order, and the countdown after
// a game over that takes a party back (its chat lines and the leave at 0).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "gameobjtestsupport.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/internal/interfaces/party/partystationinfo.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
using Log = std::vector<std::string>;

// Parties in fixed states; records the leaves.
class StatedParties : public Net::PartyInterface
{
public:
    // A party keeps the state it was built with for its whole life, so for a given ID exactly one
    // of the four state queries below answers true.
    enum State
    {
        kIdle,
        kJoining,
        kConnected,
        kLeaving
    };
    // The position in the list decides the ID: the first state belongs to party 100, the next to
    // 101. The log is held by reference and has to outlive this object.
    StatedParties(Log& log, std::vector<State> states) : m_log(log), m_states(std::move(states)) {}

    // The old content of the output list is dropped first. Four states give 100, 101, 102 and 103
    // in that order, which is the order the leave test expects.
    void GetPartyIDs(std::vector<uint64_t>& out) const override
    {
        out.clear();
        for (size_t i = 0; i < m_states.size(); ++i)
        {
            out.push_back(100 + i);
        }
    }
    bool IsIdle(uint64_t id) const override { return StateOf(id) == kIdle; }
    bool IsHostingOrJoining(uint64_t id) const override { return StateOf(id) == kJoining; }
    bool IsConnected(uint64_t id) const override { return StateOf(id) == kConnected; }
    bool IsLeaving(uint64_t id) const override { return StateOf(id) == kLeaving; }
    // The leave is written down and nothing else happens: the party's state does not change, so a
    // caller that asked twice would show up as two lines in the log.
    void LeaveParty(uint64_t id) override { m_log.push_back("leave " + std::to_string(id)); }

    // From here on the interface is inert. The void calls do nothing, and the queries with an
    // output parameter return false without touching it, so a caller that ignored the result would
    // read its own old data.
    void CreateParty(uint64_t) override {}
    void JoinParty(const Net::PartyAdvertisement&) override {}
    void DestroyParty(uint64_t) override {}
    bool HostParty(uint64_t, uint32_t, bool) override { return false; }
    void SendPartyText(uint64_t, const std::u16string&) override {}
    void SendPartyData(uint64_t, const std::vector<uint8_t>&) override {}
    void KickStation(uint64_t, uint64_t, uint32_t, const std::string&) override {}
    uint64_t GetReservedID(uint64_t) const override { return kInvalidID; }
    bool GetPartyInfo(uint64_t, Net::PartyInfo&) override { return false; }
    bool GetMembers(uint64_t, std::vector<Net::PartyMemberInfo>&) override { return false; }
    bool GetMember(uint64_t, uint64_t, Net::PartyMemberInfo&) override { return false; }
    bool GetStation(uint64_t, uint64_t, Net::PartyStationInfo&) override { return false; }
    bool GetStationOfUser(uint64_t, uint64_t, Net::PartyStationInfo&) override { return false; }
    bool GetLocalStation(uint64_t, Net::PartyStationInfo&) override { return false; }
    void SetMaxPlayers(uint64_t, uint32_t) override {}
    int32_t SetSlotStatus(uint64_t, int32_t, int32_t, uint8_t, const std::string*) override
    {
        return 1;
    }
    void RequestSlot(uint64_t, uint64_t, int32_t, uint8_t, const std::string&) override {}
    void ReplySwapSlot(uint64_t, uint32_t, uint8_t) override {}
    bool IsHost(uint64_t) const override { return false; }
    void SetJoinable(uint64_t, bool) override {}
    void SetCustomText(uint64_t, const std::string&) override {}

private:
    // Undoes the numbering of GetPartyIDs, so 102 becomes index 2. An ID outside the list throws
    // from at(); one below 100 wraps to a huge unsigned index and throws as well, which makes a
    // wrong ID fail loudly.
    State StateOf(uint64_t id) const { return m_states.at(static_cast<size_t>(id - 100)); }

    Log& m_log;
    std::vector<State> m_states;
};

// A quick-match search that the test switches on or off through the public flag. Stopping it is
// logged but leaves the flag as it was, so the log is what shows that the stop was asked for, and
// how often.
class PollingQuickMatch : public Net::QuickMatchInterface
{
public:
    explicit PollingQuickMatch(Log& log) : m_log(log) {}
    void StartPolling(uint32_t, uint32_t, const std::vector<Net::QuickMatchMap>&,
                      const std::vector<std::u16string>&) override
    {
    }
    bool IsPolling() const override { return polling; }
    void StopPolling() override { m_log.push_back("stop quick match"); }
    bool IsPartyLeader() const override { return true; }
    bool IsHosting() const override { return false; }
    void SetMatchTypeTuning(uint32_t, const Net::AutomatchTuning&, int32_t) override {}
    bool GetMatchTypeTuning(Net::AutomatchTuning&, int32_t&) const override { return false; }
    uint32_t GetMatchTypeID() const override { return kNoMatchType; }

    bool polling = true;

private:
    Log& m_log;
};

// Overrides just the connection queries, the match description and the leave, and takes the rest
// from NoMatch. Idle and connected are opposites of one flag here.
class LeavableMatch : public Net::NoMatch
{
public:
    explicit LeavableMatch(Log& log) : m_log(log) {}
    bool IsIdle() const override { return !connected; }
    bool IsConnected() const override { return connected; }
    // The description is reset and given its service type even when not connected; the return
    // value alone tells the caller whether to believe it.
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        out.Reset();
        out.serviceType = serviceType;
        return connected;
    }
    // The flag stays true after the call, so the match still counts as connected once the leave
    // has been asked for.
    void DisconnectAsync() override { m_log.push_back("leave match"); }

    bool connected = true;
    uint32_t serviceType = Net::AdvertisementInfo::kServiceLobby;

private:
    Log& m_log;
};

// Puts the three fakes behind one network manager and makes that manager the installed one for its
// own lifetime. Two of these must not overlap, because the destructor of either one clears the
// installed pointer.
class PartyNetwork : public Net::NetworkManager
{
public:
    PartyNetwork(std::vector<StatedParties::State> states)
        : parties(log, std::move(states)), quick(log), match(log)
    {
        // Installing comes last, in the body, when the members that the getters hand out have been
        // built.
        InstallForTests(this);
    }
    ~PartyNetwork() override { InstallForTests(nullptr); }
    Net::PartyInterface* GetPartyInterface() override { return &parties; }
    Net::QuickMatchInterface* GetQuickMatchInterface() override { return &quick; }
    Net::MatchInterface* GetMatchInterface() override { return &match; }

    // Must stay declared ahead of the fakes: members are built in declaration order, and the three
    // below bind a reference to this log in their constructors.
    Log log;
    StatedParties parties;
    PollingQuickMatch quick;
    LeavableMatch match;
};

// The four parties cover the four states. The idle party 100 must not be left, while 103 is asked
// again although it is already leaving. The log is compared as a whole, so a wrong order fails
// just like a lost or an extra call.
TEST(LeaveNetworkMatchTest, QuickMatchThenPartiesInOrderThenTheMatch)
{
    using S = StatedParties;
    struct Case
    {
        const char* what;
        bool polling;
        bool connected;
        uint32_t serviceType;
        Log expected;
    };
    const Case cases[] = {
        {"everything",
         true,
         true,
         Net::AdvertisementInfo::kServiceLobby,
         {"stop quick match", "leave 101", "leave 102", "leave 103", "leave match"}},
        {"not searching, match already left",
         false,
         false,
         Net::AdvertisementInfo::kServiceLobby,
         {"leave 101", "leave 102", "leave 103"}},
        {"a local-network match stays",
         false,
         true,
         Net::AdvertisementInfo::kServiceLocalNetwork,
         {"leave 101", "leave 102", "leave 103"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so the log starts empty and the previous manager has been
        // uninstalled by the end of its loop pass.
        PartyNetwork network({S::kIdle, S::kJoining, S::kConnected, S::kLeaving});
        network.quick.polling = c.polling;
        network.match.connected = c.connected;
        network.match.serviceType = c.serviceType;
        LeaveNetworkMatch();
        EXPECT_EQ(network.log, c.expected);
    }
}

class PartyCountdownTest : public ::testing::Test
{
protected:
    // Brings a session from its start through loading to the game over, from where the countdown
    // can run. The asserts leave just this helper when they fail; the calling test carries on.
    void StartAndEnd(uint32_t gameType)
    {
        host.info.SetGameType(gameType);
        ASSERT_TRUE(session.StartGameObj(std::make_unique<EchoSynchronization>(), nullptr, nullptr,
                                         nullptr, nullptr));
        session.SetStatReaderState(2);
        // The cap of 200 updates turns a load that does not finish into a failed assert below
        // instead of a test that hangs.
        for (int i = 0; i < 200 && session.GetLoadState() != GameObj::LOAD_None; ++i)
        {
            session.Update(true, false, 0.0f);
        }
        ASSERT_EQ(session.GetLoadState(), GameObj::LOAD_None);
        session.OnGameOver();
    }
    // The system lines shown after each second of the countdown; the first entry is the
    // start's.
    std::vector<size_t> LinesPerSecond()
    {
        // The first entry is a running total and the later ones are differences, so a line that
        // was on screen before the game over would be counted in the first entry too.
        std::vector<size_t> lines{SystemLines()};
        // Twelve steps run two seconds past a countdown of ten, which leaves room to see that
        // nothing follows the line at 0.
        for (int second = 0; second < 12; ++second)
        {
            const size_t before = SystemLines();
            session.Update(true, false, 1.0f);
            lines.push_back(SystemLines() - before);
        }
        return lines;
    }
    // Lines of other kinds are passed over, so player chat would not disturb the countdown's
    // counts.
    size_t SystemLines() const
    {
        size_t count = 0;
        for (const ChatLine& line : host.chatLines)
        {
            count += line.kind == ChatLine::kSystem ? 1 : 0;
        }
        return count;
    }

    // Declared before the session, which is given its address: the host is built first and
    // destroyed last.
    gameobjtest::TestHost host;
    GameObj session{&host};
};

// Entry n of the result is taken n seconds after the game over, when 10 - n seconds are left.
// Entry 5 is therefore the line for 5, and entry 10 the last line, which comes with the single
// stop request.
TEST_F(PartyCountdownTest, LinesAtTenAndFiveToOneThenTheLeave)
{
    PartyNetwork network({StatedParties::kConnected});
    StartAndEnd(GT_SINGLEPLAYER_SKIRMISH);
    EXPECT_EQ(host.stopRequests, 0);
    // 10 at once; nothing at 9 to 6; 5, 4, 3, 2, 1; the last line at 0; then nothing.
    EXPECT_EQ(LinesPerSecond(), (std::vector<size_t>{1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(host.stopRequests, 1);
    EXPECT_EQ(host.endCode, GameObj::kEndCodeGameOver);  // the leave keeps the game over
    // Guards the call to back() below, which is undefined on an empty vector.
    ASSERT_FALSE(host.chatLines.empty());
    EXPECT_NE(host.chatLines.back().text.find(u"555030"), std::u16string::npos);
    ASSERT_EQ(host.partyResults.size(), 1u);  // the progression had the result once
    EXPECT_EQ(host.partyResults[0], GameObj::kEndCodeGameOver);
    // The session belongs to the fixture and outlives the local network, so the match is ended
    // while the network is still installed.
    session.EndGameObj();
}

// Each pass removes one condition: first a skirmish whose party is idle, then a connected party in
// a game type that has no countdown.
TEST_F(PartyCountdownTest, NoCountdownWithoutAPartyOrInSurvival)
{
    for (const bool survival : {false, true})
    {
        SCOPED_TRACE(survival);
        PartyNetwork network({survival ? StatedParties::kConnected : StatedParties::kIdle});
        StartAndEnd(survival ? GT_SINGLEPLAYER_BASTION : GT_SINGLEPLAYER_SKIRMISH);
        const std::vector<size_t> lines = LinesPerSecond();
        // Thirteen zeros are the start's entry plus twelve seconds. Host and session are reused,
        // and the first entry is a total, so the second pass also shows that the first one left no
        // system line behind.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), size_t{0}), 13);
        EXPECT_EQ(host.stopRequests, 0);
        session.EndGameObj();
    }
}
}  // namespace
