// A quick match of a party over real sessions on the datagram hub: each player has a party
// machine (its party session) and a match machine (its match session), and a quick match wired
// to both. The leader hosts, the member follows the leader's 'QCKM' decisions over the party's
// session into the same match, and the full match starts on both.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/messageevent.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/interfaces/matchmachine.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/internal/interfaces/quickmatchbodies.h"
#include "shared/network/internal/interfaces/quickmatchevents.h"
#include "shared/network/internal/interfaces/quickmatchinternal.h"
#include "shared/network/party/partymachine.h"
#include "support/tracecapture.h"

namespace
{
constexpr uint64_t kParty = partytest::kParty;
constexpr uint32_t kType = 6;

struct Player;

// What one player's quick match works with: its own party and match machines.
class PlayerNeighbours final : public Net::QuickMatchNeighbours
{
public:
    // Only references are kept, because this runs inside Player's own constructor while Player is
    // still an incomplete type; the methods that reach into it are therefore defined after the
    // struct. `everyone` is the fixture's live list, so players added after this one are seen as
    // well.
    PlayerNeighbours(Player& player, std::vector<Player*>& everyone)
        : m_player(player), m_everyone(everyone)
    {
    }

    uint64_t FirstPartyID() const override { return kParty; }
    bool IsPartyHost() const override;
    void GetPartyMemberIDs(std::vector<uint64_t>& out) const override;
    void SetPartyJoinable(bool joinable) override;
    void SendToParty(const std::vector<uint8_t>& message) override;
    void SendToPartyHost(const std::vector<uint8_t>& message) override;
    bool IsPartyHostStation(uint64_t sender, const void* origin,
                            std::string& hostText) const override;
    bool IsPartyStation(uint64_t sender, const void* origin) const override;
    Net::MatchInterface* GetMatch() const override;
    void SendToMatch(const std::vector<uint8_t>& message) override;
    bool IsMatchHostStation(uint64_t sender, const void* origin) const override;
    void HostQuickMatch(const std::u16string& mapName, uint32_t matchTypeID,
                        const std::u16string& joinKey,
                        const std::vector<uint64_t>& memberIDs) override;
    void JoinQuickMatch(const Net::AdvertisementInfo& advertisement, const std::u16string& joinKey,
                        const std::vector<uint64_t>& memberIDs) override;
    // No search is ever in flight here: RefreshSearch does nothing, and GetSearchResult works its
    // list out from the other players at the moment it is asked.
    bool IsSearchRunning() const override { return false; }
    void RefreshSearch(uint32_t) override {}
    bool GetSearchResult(uint32_t, std::vector<Net::AdvertisementInfo>& out) const override;
    bool IsJobRunning(const char* name) const override;
    void AddJob(Net::AsyncJob* job) override;
    // A frozen time: the clock that the fixture's Step advances does not reach this value, so two
    // readings differ by 0 however long a test runs.
    uint64_t Now() const override { return 1000; }
    Net::StatsInterface* GetStats() const override { return nullptr; }

private:
    Player& m_player;
    std::vector<Player*>& m_everyone;
};

// One player of the test. The party and match machines come before the quick match, which keeps
// pointers into them, and Step drives all three in a fixed order.
struct Player
{
    Player(SteamKit::DatagramHub& hub, uint64_t user, std::vector<Player*>& everyone)
        : party(hub, user, [](const Net::Event&) {}),
          match(hub, user, [](const Net::Event&) {}),
          neighbours(*this, everyone)
    {
        quickMatch = std::make_unique<Net::QuickMatchInternal>(&party.messages, &neighbours);
        // The quick match is handed the party's message object only, so the match's message object
        // gets the channel here; SendToMatch sends on it.
        match.messages.CreateChannel(Net::kQuickMatchChannel, true, true);
        // The sink only counts completions; other events of the quick match are dropped, and the
        // tests read the rest from its state and its traces.
        quickMatch->SetEventSink(
            [this](const Net::Event& event)
            {
                if (event.kindType == Net::QuickMatchCompleteEvent::kType)
                {
                    ++completeEvents;
                }
            });
        // Each message object hands this player's 'QCKM' messages to this player's quick match
        // alone; everything else goes to the listeners as usual.
        const auto route = [this](const Net::Event& event)
        {
            const auto* message = Net::EventAs<Net::MessageEvent>(event);
            if (message != nullptr && message->channel == Net::kQuickMatchChannel)
            {
                quickMatch->OnMessageEvent(*message);
                // Stops here because Dispatch is a static call that carries no player: a 'QCKM'
                // message passed on to it would no longer be tied to the player whose session
                // received it.
                return;
            }
            Net::ListenerRegistry::Dispatch(event);
        };
        // Both message objects share one route, which does not say which session a message came
        // over. The neighbours tell that apart from the origin and sender they are given, as
        // IsPartyHostStation does.
        party.messages.SetSink(route);
        match.messages.SetSink(route);
    }
    // Resetting first lets the quick match go while every other member is alive. Left to member
    // order, joined and hostedMaps, declared after it, would be destroyed before it.
    ~Player() { quickMatch.reset(); }

    // One pass of this player: party machine, match machine, then the outcome of a pending host or
    // join, then the quick match itself. With Process last, a completion reported in this pass is
    // already known to it.
    void Step()
    {
        // The party machine's pass, as its fixture runs it.
        party.transport.Process();
        party.sessions.UpdateAll();
        party.transport.Update();
        party.jobs.Step(false);
        party.party->Process();
        party.transport.Update();
        matchtest::StepMachine(match);
        // Hosting is asynchronous: HostQuickMatch only starts it, and success is reported once the
        // match is connected. A host that never connects is not reported at all, so the waiting
        // test runs into its RunUntil limit.
        if (hostPending && match.match->IsConnected())
        {
            // Cleared before the call, so that a new HostQuickMatch made from inside
            // OnHostComplete can set the flag again without losing it.
            hostPending = false;
            quickMatch->OnHostComplete(true);
        }
        if (joinPending && match.match->IsConnected())
        {
            joinPending = false;
            quickMatch->OnJoinComplete(joined, true);
        }
        quickMatch->Process();
    }

    partytest::Machine party;
    matchtest::Machine match;
    PlayerNeighbours neighbours;
    std::unique_ptr<Net::QuickMatchInternal> quickMatch;
    // Set by HostQuickMatch and JoinQuickMatch after a successful start, cleared by Step when the
    // match is connected.
    bool hostPending = false;
    bool joinPending = false;
    // The advertisement of the join under way, kept because OnJoinComplete wants it back when the
    // match connects.
    Net::AdvertisementInfo joined;
    // One entry per HostQuickMatch call, added before the host is started, so a failed start is
    // listed too. An empty list proves that this player was never told to host.
    std::vector<std::u16string> hostedMaps;
    // The tests wait for exactly 1. A player that completed twice before the others completed once
    // would keep the condition false and fail the wait.
    int completeEvents = 0;
};

bool PlayerNeighbours::IsPartyHost() const
{
    return m_player.party.party->IsHost(kParty);
}

// Replaces whatever `out` held. The result of GetMembers is not looked at, so a party that gives
// no members simply yields an empty list.
void PlayerNeighbours::GetPartyMemberIDs(std::vector<uint64_t>& out) const
{
    out.clear();
    std::vector<Net::PartyMemberInfo> members;
    m_player.party.party->GetMembers(kParty, members);
    for (const Net::PartyMemberInfo& member : members)
    {
        out.push_back(member.userID);
    }
}

void PlayerNeighbours::SetPartyJoinable(bool joinable)
{
    m_player.party.party->SetJoinable(kParty, joinable);
}

void PlayerNeighbours::SendToParty(const std::vector<uint8_t>& message)
{
    m_player.party.messages.SendDataToAll(m_player.party.Context().link.get(),
                                          Net::kQuickMatchChannel, message);
}

void PlayerNeighbours::SendToPartyHost(const std::vector<uint8_t>& message)
{
    // The host's peer id is looked up at each send rather than stored, so the message goes to
    // whoever hosts the party session at that moment.
    Net::MessageSession* link = m_player.party.Context().link.get();
    m_player.party.messages.SendDataToPeer(link, Net::kQuickMatchChannel, message,
                                           link->GetHostPeerId());
}

// Both the session and the sender must fit: the host's id arriving over the match session is
// refused, as its origin is another object. hostText is filled before the check, so a caller that
// gets false still learns who the host is.
bool PlayerNeighbours::IsPartyHostStation(uint64_t sender, const void* origin,
                                          std::string& hostText) const
{
    Net::Session& session = m_player.party.Session();
    hostText = std::to_string(session.GetHostPeerId());
    return origin == &session && sender == session.GetHostPeerId();
}

bool PlayerNeighbours::IsPartyStation(uint64_t sender, const void* origin) const
{
    return sender != 0 && origin == &m_player.party.Session();
}

Net::MatchInterface* PlayerNeighbours::GetMatch() const
{
    return m_player.match.match.get();
}

void PlayerNeighbours::SendToMatch(const std::vector<uint8_t>& message)
{
    m_player.match.messages.SendDataToAll(m_player.match.messages.GetMatchSession(),
                                          Net::kQuickMatchChannel, message);
}

// Compares the sender alone with the match session's current host; unlike the party checks, it
// ignores the origin.
bool PlayerNeighbours::IsMatchHostStation(uint64_t sender, const void*) const
{
    return sender == m_player.match.Session().GetHostPeerId();
}

// Records the map name and starts the match machine with fixed arguments; match type, join key and
// member list are ignored. A failed ASSERT_TRUE leaves only this function, so hostPending stays
// false and the quick match gets no completion.
void PlayerNeighbours::HostQuickMatch(const std::u16string& mapName, uint32_t,
                                      const std::u16string&, const std::vector<uint64_t>&)
{
    m_player.hostedMaps.push_back(mapName);
    ASSERT_TRUE(m_player.match.StartHost(4, 1));
    m_player.hostPending = true;
}

// Finds the player whose match address equals the advertised url and joins that machine directly.
// The leader's own join and a member's following one both come through here, so the key is checked
// for both.
void PlayerNeighbours::JoinQuickMatch(const Net::AdvertisementInfo& advertisement,
                                      const std::u16string& joinKey, const std::vector<uint64_t>&)
{
    EXPECT_EQ(joinKey, Net::QuickMatchInternal::kJoinKey);
    for (Player* other : m_everyone)
    {
        if (other != &m_player && other->match.Address() == advertisement.url)
        {
            ASSERT_TRUE(m_player.match.StartJoin(other->match));
            m_player.joined = advertisement;
            m_player.joinPending = true;
            return;
        }
    }
    ADD_FAILURE() << "no player hosts " << advertisement.url;
}

bool PlayerNeighbours::GetSearchResult(uint32_t, std::vector<Net::AdvertisementInfo>& out) const
{
    // The matches the other players host, as the lobby search would list them.
    out.clear();
    for (Player* other : m_everyone)
    {
        Net::MatchInfo hosted;
        // The requested match type is ignored, so a hosted match is listed whatever its type. A
        // host whose match info cannot be copied is left out.
        if (other != &m_player && other->match.match->IsHost() &&
            other->match.match->CopyMatchInfo(hosted))
        {
            // Only the AdvertisementInfo part of the MatchInfo goes into the list.
            out.push_back(hosted);
        }
    }
    // Finding nothing is still a valid answer: true with an empty list.
    return true;
}

bool PlayerNeighbours::IsJobRunning(const char* name) const
{
    // Asks the same job list that AddJob fills, so a job the quick match added can be found by its
    // name.
    return m_player.match.jobs.IsJobRunning(name, nullptr);
}

void PlayerNeighbours::AddJob(Net::AsyncJob* job)
{
    m_player.match.jobs.AddJob(job);
}

// Owns the virtual clock, the datagram hub and the players, and moves them on in steps of 20 ms,
// so no test waits in real time.
class QuickMatchPartyTest : public ::testing::Test
{
protected:
    QuickMatchPartyTest() : hub(clock, 31), netClock(clock)
    {
        // The network clock is a process-wide setting; it is installed before the first player
        // exists and removed after the last one is gone, since it points at a member of this
        // fixture.
        Net::NetworkClock::Install(&netClock);
    }
    ~QuickMatchPartyTest() override
    {
        // Emptied before the players are destroyed, so a player being torn down cannot reach an
        // already destroyed one through `everyone`.
        players.clear();
        owned.clear();
        Net::NetworkClock::Install(nullptr);
    }

    // The returned reference stays valid when more players are added: the vector moves its
    // unique_ptrs, not the players. Players are stepped in the order they were added.
    Player& AddPlayer(uint64_t user)
    {
        owned.push_back(std::make_unique<Player>(hub, user, players));
        players.push_back(owned.back().get());
        return *owned.back();
    }
    void Step()
    {
        clock.Advance(20);
        for (Player* player : players)
        {
            player->Step();
        }
    }
    // The limit is virtual time: 30'000 ms at 20 ms a step is at most 1500 steps. The condition is
    // tested before each step and once more after the last, so one that already holds costs no
    // step.
    template <class Predicate>
    bool RunUntil(Predicate done, uint32_t limitMs = 30'000)
    {
        for (uint32_t spent = 0; spent < limitMs; spent += 20)
        {
            if (done())
            {
                return true;
            }
            Step();
        }
        return done();
    }

    // A party of `count` players led by the first, every member connected.
    void FormParty(const std::vector<Player*>& party)
    {
        // An ASSERT in this helper ends only the helper; the test goes on and fails at its own
        // later waits.
        ASSERT_TRUE(party[0]->party.StartHost(4));
        ASSERT_TRUE(RunUntil([&] { return party[0]->party.party->IsConnected(kParty); }));
        for (size_t i = 1; i < party.size(); ++i)
        {
            ASSERT_TRUE(party[i]->party.StartJoin(party[0]->party));
            // Members join one at a time, and both ends must agree before the next: the joiner is
            // connected and the leader counts it. For i = 1 the leader must list 2 members.
            ASSERT_TRUE(RunUntil(
                [&]
                {
                    std::vector<uint64_t> members;
                    party[0]->neighbours.GetPartyMemberIDs(members);
                    return party[i]->party.party->IsConnected(kParty) && members.size() == i + 1;
                }));
        }
    }

    // The clock is declared first because the hub and the network clock are built from it.
    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
    std::vector<Player*> players;
    std::vector<std::unique_ptr<Player>> owned;
};

TEST_F(QuickMatchPartyTest, MemberFollowsTheLeaderIntoTheMatchThatStarts)
{
    Player& leader = AddPlayer(11);
    Player& member = AddPlayer(22);
    FormParty({&leader, &member});

    testsupport::TraceCapture trace("QuickMatchInternal");
    Net::QuickMatchMap map;
    map.mapName = u"ash_fields";
    map.matchTypeID = kType;
    leader.quickMatch->SetMatchTypeTuning(kType, Net::AutomatchTuning(), -1);
    // Only the leader starts polling. It asks for 2 players, which the party already has, so it
    // goes straight to hosting; the member can complete only by following.
    leader.quickMatch->StartPolling(kType, 2, {map}, {u"user1", u"user2"});
    ASSERT_TRUE(RunUntil([&] { return leader.completeEvents == 1 && member.completeEvents == 1; }));
    EXPECT_EQ(trace.Count("Party is complete, trying to host."), 1u);
    EXPECT_EQ(leader.hostedMaps, (std::vector<std::u16string>{u"ash_fields"}));
    // Both sit in the leader's match, and both stop polling as the match starts.
    ASSERT_TRUE(RunUntil([&] { return !leader.quickMatch->IsPolling(); }));
    ASSERT_TRUE(RunUntil([&] { return !member.quickMatch->IsPolling(); }));
    EXPECT_TRUE(member.match.match->IsConnected());
    // Being connected is not enough: the member's session must have the leader's station as its
    // host, which shows that both are in the same match.
    EXPECT_EQ(member.match.Session().GetHostPeerId(), leader.match.Station());
    EXPECT_EQ(leader.match.match->GetPlayerCount(), 2u);
    EXPECT_EQ(trace.Count("Got a attempt join request"), 1u);
    EXPECT_EQ(trace.Count("Rejecting packet type"), 0u);
    // Another 20 steps, 400 ms of virtual time, to catch a member that drops out or resumes
    // polling after the start.
    for (int i = 0; i < 20; ++i)
    {
        Step();
    }
    EXPECT_TRUE(member.match.match->IsConnected());
    EXPECT_EQ(member.quickMatch->GetState(), Net::QuickMatchPollState::kIdle);
}

// A station of the party that is not its host cannot lead the others: its join request reaches
// every station over the party's session and is dropped with the bogus-host trace.
TEST_F(QuickMatchPartyTest, JoinRequestOfAnotherMemberIsDropped)
{
    Player& leader = AddPlayer(11);
    Player& member = AddPlayer(22);
    Player& forger = AddPlayer(33);
    FormParty({&leader, &member, &forger});
    // The forger really hosts a match, so its advertisement is genuine and the only thing wrong
    // with the request is who sends it.
    ASSERT_TRUE(forger.match.StartHost(4, 1));
    ASSERT_TRUE(RunUntil([&] { return forger.match.match->IsConnected(); }));

    testsupport::TraceCapture trace("Rejecting packet type 2 from bogus host");
    Net::MatchInfo forged;
    forger.match.match->CopyMatchInfo(forged);
    // Sent straight through the neighbours, past the forger's own quick match, which made no such
    // decision.
    forger.neighbours.SendToParty(Net::QuickMatchBodies::BuildAttemptJoinAdvertisement(
        static_cast<const Net::AdvertisementInfo&>(forged), kType));
    ASSERT_TRUE(RunUntil([&] { return trace.Count() == 2; }));
    for (int i = 0; i < 20; ++i)
    {
        Step();
    }
    EXPECT_EQ(trace.Count(), 2u);  // the leader's and the member's
    // Step clears joinPending once a join connects, so the flag alone could miss a finished join;
    // the next check rules that out.
    EXPECT_FALSE(member.joinPending);
    EXPECT_FALSE(member.match.match->IsConnecting() || member.match.match->IsConnected());
    EXPECT_EQ(member.quickMatch->GetState(), Net::QuickMatchPollState::kIdle);
}

// A party of two searches and finds the match a single player hosts; the leader joins it, the
// member follows, and the host starts the match once all three are in.
TEST_F(QuickMatchPartyTest, PartyJoinsTheMatchAnotherPlayerHosts)
{
    Player& leader = AddPlayer(11);
    Player& member = AddPlayer(22);
    Player& single = AddPlayer(33);
    FormParty({&leader, &member});
    // A party of one: the single player needs to host a party session too, because its quick match
    // asks IsPartyHost just like the others.
    FormParty({&single});
    Net::AutomatchTuning tuning;
    tuning.EmptySlotBaseFactor = 10;
    tuning.EmptySlotTimeFactor = 1;
    tuning.MatchQualityFactor = 100;
    Net::QuickMatchMap map;
    map.mapName = u"ash_fields";
    map.matchTypeID = kType;
    for (Player* player : players)
    {
        player->quickMatch->SetMatchTypeTuning(kType, tuning, -1);
    }

    // One name for 3 players leaves the match short, so the single player hosts and waits. The
    // party starts only after that, when there is a match for its search to list.
    single.quickMatch->StartPolling(kType, 3, {map}, {u"user3"});
    ASSERT_TRUE(RunUntil(
        [&] { return single.quickMatch->GetState() == Net::QuickMatchPollState::kWaiting; }));
    EXPECT_EQ(single.hostedMaps.size(), 1u);

    testsupport::TraceCapture trace("QuickMatchInternal - Found a match, trying to join.");
    testsupport::TraceCapture posts("PostPollEvent");
    // Two names and the waiting host make up the 3 players, so joining fills the match.
    leader.quickMatch->StartPolling(kType, 3, {map}, {u"user1", u"user2"});
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return leader.completeEvents == 1 && member.completeEvents == 1 &&
                   single.completeEvents == 1;
        }));
    EXPECT_EQ(trace.Count(), 1u);
    EXPECT_TRUE(leader.hostedMaps.empty());
    EXPECT_TRUE(member.hostedMaps.empty());
    EXPECT_EQ(single.match.match->GetPlayerCount(), 3u);
    EXPECT_EQ(member.match.Session().GetHostPeerId(), single.match.Station());
    EXPECT_EQ(leader.match.Session().GetHostPeerId(), single.match.Station());
    EXPECT_EQ(leader.quickMatch->GetStatistics().joinsSucceeded, 1u);
    // A ceiling, not an exact count: one such trace on every step would reach 40 after 800 ms of
    // virtual time.
    EXPECT_LT(posts.Count(), 40u);
}
}  // namespace
