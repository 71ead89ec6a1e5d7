// The game session's network side: its listener list delivering network events to the
// strategy (through the simulation controller) and the load arbitrator, the lobby listener of
// a match, and a divergence ending the match with its end code and the program with it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/kickvotesessionimpl.h"
#include "game/game/src/gameobj/network/gameobjhudsession.h"
#include "game/game/src/gameobj/network/gameobjlobbylistener.h"
#include "game/game/src/gameobj/network/loadarbitrator.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "game/game/src/gameobj/sync/syncerrorhandler.h"
#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "game/gameobj/gameobjtestsupport.h"
#include "game/gameobj/hubstations.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/match/matchevents.h"

namespace
{
using gameobjtest::TestHost;

constexpr uint32_t kOtherChannel = 0x43484154;  // "CHAT"
constexpr uint64_t kPeerStation = 7;
constexpr uint64_t kUserOffset = 1000;

// Echoes, keeps the network events it hears and reports a divergence once armed.
class ListeningEcho : public EchoSynchronization
{
public:
    struct Heard
    {
        std::vector<uint32_t> messageChannels;
        int matchEvents = 0;
        bool divergenceDue = false;
    };

    explicit ListeningEcho(Heard& heard) : m_heard(heard) {}
    void OnMessageEvent(const Net::MessageEvent& event) override
    {
        m_heard.messageChannels.push_back(event.channel);
    }
    void OnMatchEvent(const Net::MatchEvent&) override { ++m_heard.matchEvents; }
    bool GetSyncErrors(std::vector<SyncErrorRecord>& errors) const override
    {
        if (!m_heard.divergenceDue)
        {
            return false;
        }
        SyncErrorRecord record;
        record.station = kPeerStation;
        record.frame = 1;
        errors.push_back(record);
        return true;
    }
    bool ClearSyncErrors() override
    {
        m_heard.divergenceDue = false;
        return true;
    }

private:
    Heard& m_heard;
};

class TwoMemberNetwork : public LoadArbitrator::Network
{
public:
    uint64_t GetLocalUser() override { return kUserOffset; }
    bool IsMember(uint64_t) override { return true; }
    size_t GetMemberCount() override { return 2; }
    uint64_t GetUserOfStation(uint64_t station) override { return station + kUserOffset; }
    std::u16string GetMemberName(uint64_t) override { return u"peer"; }
    void SendToAll(const std::vector<uint8_t>&) override {}
    uint32_t GetTimeMilliseconds() override { return 0; }
    int64_t GetTimeSeconds() override { return 0; }
};

Net::MessageEvent Message(uint32_t channel, std::vector<uint8_t> body)
{
    Net::MessageEvent event;
    event.channel = channel;
    event.sender = kPeerStation;
    event.body = std::move(body);
    return event;
}

Net::MessageEvent LoadReport(float progress)
{
    LoadArbitrator::LoadProgressEntry entry;
    entry.userId = kPeerStation + kUserOffset;
    entry.progress = progress;
    return Message(LoadArbitrator::kChannel, LoadArbitrator::WriteMessage(entry));
}

struct Counter
{
    void On(const Net::Event&) { ++calls; }
    int calls = 0;
};

class GameObjNetworkTest : public ::testing::Test
{
protected:
    GameObjNetworkTest() { host.info.SetGameType(GT_MULTIPLAYER_SKIRMISH); }

    void Start(std::shared_ptr<LoadArbitrator> arbitrator = nullptr)
    {
        ASSERT_TRUE(session.StartGameObj(std::make_unique<ListeningEcho>(heard),
                                         std::move(arbitrator), nullptr, nullptr, nullptr));
    }
    bool LoadUntilPlaying()
    {
        session.SetStatReaderState(2);
        for (int i = 0; i < 1000 && session.GetLoadState() != GameObj::LOAD_None; ++i)
        {
            session.Update(true, false, 0.0f);
        }
        return session.GetLoadState() == GameObj::LOAD_None;
    }

    TestHost host;
    GameObj session{&host};
    ListeningEcho::Heard heard;
};

TEST_F(GameObjNetworkTest, EventsReachTheStrategyAndTheLoadArbitratorUntilTheMatchEnds)
{
    // No listener interface takes this kind: it counts the listeners of every kind.
    constexpr int32_t kEveryKindOnly = Net::kListenerRelationship;
    const size_t listenersBefore =
        Net::ListenerRegistry::Instance().GetListenerCount(kEveryKindOnly);
    auto arbitrator = std::make_shared<LoadArbitrator>(std::make_unique<TwoMemberNetwork>());
    Start(arbitrator);
    ASSERT_NE(session.GetNetworkListener(), nullptr);
    EXPECT_EQ(Net::ListenerRegistry::Instance().GetListenerCount(kEveryKindOnly),
              listenersBefore + 1);

    Net::ListenerRegistry::Dispatch(Message(kSyncChannel, {1, 2, 3}));
    Net::ListenerRegistry::Dispatch(Message(kOtherChannel, {1}));
    Net::ListenerRegistry::Dispatch(LoadReport(0.5f));
    Net::ListenerRegistry::Dispatch(Net::RemovePlayerEvent(Net::DepartedPlayerInfo()));
    EXPECT_EQ(heard.messageChannels, std::vector<uint32_t>{kSyncChannel});
    EXPECT_EQ(heard.matchEvents, 1);
    float progress = 0.0f;
    EXPECT_TRUE(arbitrator->GetProgress(kPeerStation + kUserOffset, progress));
    EXPECT_FLOAT_EQ(progress, 0.5f);

    session.ShutdownGameObj();
    EXPECT_EQ(session.GetNetworkListener(), nullptr);
    EXPECT_EQ(Net::ListenerRegistry::Instance().GetListenerCount(kEveryKindOnly), listenersBefore);
    Net::ListenerRegistry::Dispatch(LoadReport(1.0f));
    ASSERT_TRUE(arbitrator->GetProgress(kPeerStation + kUserOffset, progress));
    EXPECT_FLOAT_EQ(progress, 0.5f);  // the ended match's arbitrator hears nothing more

    // The next match makes a list of its own.
    heard = {};
    Start();
    Net::ListenerRegistry::Dispatch(Message(kSyncChannel, {1}));
    EXPECT_EQ(heard.messageChannels, std::vector<uint32_t>{kSyncChannel});
}

TEST_F(GameObjNetworkTest, DelegatesAreHeldOnceInOrderAndDroppedAtTheMatchEnd)
{
    Counter early;
    Counter later;
    session.RemoveNetworkListener(NetworkEventDelegate(&early, &Counter::On));  // no list yet
    EXPECT_EQ(session.GetNetworkListener(), nullptr);
    // A part made before the match start (the load arbitrator of a network start) adds first.
    session.AddNetworkListener(NetworkEventDelegate(&early, &Counter::On));
    session.AddNetworkListener(NetworkEventDelegate(&early, &Counter::On));
    Start();
    session.AddNetworkListener(NetworkEventDelegate(&later, &Counter::On));
    session.RemoveNetworkListener(NetworkEventDelegate(&later, &Counter::On));
    session.RemoveNetworkListener(NetworkEventDelegate(&later, &Counter::On));
    session.AddNetworkListener(NetworkEventDelegate(&later, &Counter::On));
    // early, the controller, the chat, the mod messages, later
    EXPECT_EQ(session.GetNetworkListener()->GetDelegateCount(), 5u);
    Net::ListenerRegistry::Dispatch(Net::AddPlayerEvent(Net::MatchPlayerInfo()));
    EXPECT_EQ(early.calls, 1);
    EXPECT_EQ(later.calls, 1);
    EXPECT_EQ(heard.matchEvents, 1);

    session.ShutdownGameObj();
    Net::ListenerRegistry::Dispatch(Net::AddPlayerEvent(Net::MatchPlayerInfo()));
    EXPECT_EQ(early.calls, 1);
    EXPECT_EQ(later.calls, 1);
}

TEST_F(GameObjNetworkTest, TheLobbyListenerLivesWithTheMatchAndSetsItsEndReason)
{
    EXPECT_EQ(session.GetLobbyListener(), nullptr);
    Start();
    ASSERT_TRUE(LoadUntilPlaying());
    ASSERT_NE(session.GetLobbyListener(), nullptr);
    const Net::SystemUpdateEvent signedOut(true);
    Net::ListenerRegistry::Dispatch(signedOut);
    EXPECT_EQ(session.GetLobbyListener()->GetEndReason(),
              GameObjLobbyListener::kEndReasonSignedOutFlagged);
    EXPECT_EQ(session.GetLobbyEndReason(), GameObjLobbyListener::kEndReasonSignedOutFlagged);
    EXPECT_EQ(session.GetEndReason(), GameObjLobbyListener::kEndReasonSignedOutFlagged);

    session.ShutdownGameObj();
    EXPECT_EQ(session.GetLobbyListener(), nullptr);
    Net::ListenerRegistry::Dispatch(signedOut);  // nobody listens any more
}

// A divergence ends the match with 7 once it plays and 10 while it loads; the program then
// quits with that code, never 0, when the match is torn down.
TEST_F(GameObjNetworkTest, ASyncErrorEndsTheMatchAndTheProgramWithItsEndCode)
{
    struct Case
    {
        bool playing;
        int32_t endCode;
    };
    for (const Case& c : {Case{true, SyncErrorHandler::kExitSyncError},
                          Case{false, SyncErrorHandler::kExitSyncErrorWhileLoading}})
    {
        SCOPED_TRACE(c.playing ? "playing" : "loading");
        host.quitCodes.clear();
        host.loaded.clear();
        heard = {};
        Start();
        if (c.playing)
        {
            ASSERT_TRUE(LoadUntilPlaying());
            session.Update(true, false, 0.1f);
            session.Update(true, false, 0.1f);
            EXPECT_FALSE(session.IsQuitting());
            heard.divergenceDue = true;
            for (int i = 0; i < 20 && !session.IsQuitting(); ++i)
            {
                session.Update(true, false, 0.1f);
            }
            EXPECT_FALSE(heard.divergenceDue);  // handed to the session and cleared
        }
        else
        {
            // Loading, past the first step ("Sync Checking").
            session.SetStatReaderState(2);
            for (int i = 0; i < 10 && host.loaded.empty(); ++i)
            {
                session.Update(true, false, 0.0f);
            }
            ASSERT_FALSE(host.loaded.empty());
            ASSERT_NE(session.GetLoadState(), GameObj::LOAD_None);
            SyncErrorRecord record;
            record.station = kPeerStation;
            record.frame = 0;
            session.GetSyncErrorHandler()->OnSyncErrors({record});
        }
        // No network session: the station cannot be looked up and no player is killed, yet
        // the match ends.
        EXPECT_TRUE(session.IsQuitting());
        EXPECT_TRUE(session.IsSyncErrorSeen());
        EXPECT_EQ(host.endCode, c.endCode);
        EXPECT_TRUE(host.quitCodes.empty());
        session.ShutdownGameObj();
        EXPECT_EQ(host.quitCodes, std::vector<int32_t>{c.endCode});
        EXPECT_FALSE(session.IsSyncErrorSeen());
    }
}

TEST_F(GameObjNetworkTest, AMatchWithoutDivergenceDoesNotQuitTheProgram)
{
    Start();
    ASSERT_TRUE(LoadUntilPlaying());
    session.Update(true, false, 0.1f);
    session.ShutdownGameObj();
    EXPECT_TRUE(host.quitCodes.empty());
    EXPECT_EQ(host.endCode, 1);
}
// What the HUD's player list reads of the session: its members, the observers of the match
// description who are members, and the pings its transport measures (the in-memory hub none).
TEST(GameObjHUDSessionTest, MembersObserversAndPingsComeFromTheSession)
{
    TestHost host;
    host.info.SetGameType(GT_MULTIPLAYER_SKIRMISH);
    host.info.SetPlayerCount(4);
    const struct
    {
        GameInfo::PlayerKind kind;
        uint64_t userId;
        const char16_t* name;
    } slots[] = {
        {GameInfo::LocalHuman, 501, u"Ana"},
        {GameInfo::RemoteHuman, 502, u"Bo"},
        {GameInfo::RemoteObserver, 503, u"Watcher"},
        {GameInfo::RemoteObserver, 504, u"Gone"},
    };
    for (size_t i = 0; i < std::size(slots); ++i)
    {
        host.info.GetPlayer(i).kind = slots[i].kind;
        host.info.GetPlayer(i).userId = slots[i].userId;
        host.info.GetPlayer(i).name = slots[i].name;
    }
    GameObj session{&host};
    const GameObjHUDSession members(session);
    {
        ProgramMatch::Scope none{ProgramMatch()};
        EXPECT_FALSE(members.IsMember(502));  // no network match
        EXPECT_TRUE(members.GetObservers().empty());
    }

    hubstations::Stations stations;
    for (const uint64_t user : {501u, 502u, 503u})
    {
        stations.Add(user);
    }
    ASSERT_TRUE(stations.Connect());
    ProgramMatch::Scope own(hubstations::Stations::Program(*stations.machines[0]));
    for (const uint64_t user : {501u, 502u, 503u})
    {
        EXPECT_TRUE(members.IsMember(user)) << user;
    }
    EXPECT_EQ(members.GetPingMs(501), 0u);  // this machine
    EXPECT_FALSE(members.IsMember(504));
    EXPECT_FALSE(members.IsMember(0));
    const std::vector<HUDMatchObserver> observers = members.GetObservers();
    ASSERT_EQ(observers.size(), 1u);
    EXPECT_EQ(observers[0].userId, 503u);
    EXPECT_EQ(observers[0].name, u"Watcher");
    EXPECT_FALSE(members.IsPushToTalkHeld());
}

// The player list and the kick-vote boxes show the round trip the session measures to a
// member's station; this machine and stations that run no member show none.
TEST(GameObjHUDSessionTest, ThePlayerListAndTheKickVotesShowTheMeasuredRoundTrips)
{
    TestHost host;
    GameObj session{&host};
    const GameObjHUDSession members(session);
    const KickVoteSessionImpl votes(session);

    hubstations::Stations stations(20);
    for (const uint64_t user : {501u, 502u, 503u})
    {
        stations.Add(user);
    }
    ASSERT_TRUE(stations.Connect());
    stations.RunUntil([] { return false; }, 6000);  // the session measures a few round trips
    const ProgramMatch own = hubstations::Stations::Program(*stations.machines[0]);
    ProgramMatch::Scope scope(own);
    const uint64_t far = stations.machines[2]->Station();
    const struct
    {
        uint64_t userId;
        uint64_t station;
        bool member;
        bool measured;
    } cases[] = {
        {501, stations.machines[0]->Station(), true, false},  // this machine
        {502, stations.machines[1]->Station(), true, true},   // a peer
        {503, far, true, true},                               // another peer
        {509, far + 7, false, false},                         // no station of the match
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.userId);
        const uint32_t trip = own.GetRoundTripMs(c.station);
        EXPECT_EQ(trip > 0, c.measured);
        EXPECT_EQ(members.GetPingMs(c.userId), trip);
        KickVoteStationInfo info;
        EXPECT_EQ(votes.GetStationInfo(c.station, info), c.member);
        EXPECT_EQ(info.pingMilliseconds, trip);
    }
}

}  // namespace

namespace
{
// The machines of a match make their channels at slightly different times: what a station
// sent on a channel the other has not made yet reaches it, in order, once it makes it; what
// is still held when the match ends reaches no later channel.
TEST(GameObjMatchMessagesTest, MessagesBeforeTheChannelExistsArriveOnceItDoes)
{
    constexpr uint32_t kLate = 0x4C415445;  // 'LATE'
    std::vector<std::vector<uint8_t>> heard;
    hubstations::Stations stations;
    hubstations::Machine& sender = stations.Add(301);
    stations.Add(302,
                 [&heard](const Net::Event& event)
                 {
                     if (const auto* message = Net::EventAs<Net::MessageEvent>(event);
                         message != nullptr && message->channel == kLate)
                     {
                         heard.push_back(message->body);
                     }
                 });
    hubstations::Machine& receiver = *stations.machines[1];
    ASSERT_TRUE(stations.Connect());
    stations.RunUntil([] { return false; }, 1000);
    sender.messages.CreateChannel(kLate, true, true);
    for (uint8_t i = 1; i <= 3; ++i)
    {
        ASSERT_TRUE(sender.messages.SendDataToAll(sender.messages.GetMatchSession(), kLate, {i}));
    }
    stations.RunUntil([] { return false; }, 500);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(receiver.messages.GetHeldCount(), 3u);
    receiver.messages.CreateChannel(kLate, true, true);
    stations.RunUntil([] { return false; }, 100);
    EXPECT_EQ(heard, (std::vector<std::vector<uint8_t>>{{1}, {2}, {3}}));
    EXPECT_EQ(receiver.messages.GetHeldCount(), 0u);

    // Held when the match ends: dropped with it.
    receiver.messages.DestroyChannel(kLate);
    ASSERT_TRUE(sender.messages.SendDataToAll(sender.messages.GetMatchSession(), kLate, {4}));
    stations.RunUntil([] { return false; }, 500);
    EXPECT_EQ(receiver.messages.GetHeldCount(), 1u);
    receiver.match->PeerRemoveAll();
    EXPECT_EQ(receiver.messages.GetHeldCount(), 0u);
    receiver.messages.CreateChannel(kLate, true, true);
    stations.RunUntil([] { return false; }, 100);
    EXPECT_EQ(heard.size(), 3u);
}
}  // namespace

namespace
{
// The program match a station's scope sets is the one the game reads until the scope ends,
// then the one before it; without a match every question has its empty answer.
TEST(ProgramMatchTest, ScopesNestAndNoMatchAnswersNothing)
{
    hubstations::Stations stations;
    stations.Add(401);
    stations.Add(402);
    ASSERT_TRUE(stations.Connect());
    const ProgramMatch host = hubstations::Stations::Program(*stations.machines[0]);
    const ProgramMatch guest = hubstations::Stations::Program(*stations.machines[1]);
    {
        ProgramMatch::Scope outer(host);
        {
            ProgramMatch::Scope inner(guest);
            EXPECT_FALSE(ProgramMatch::Get().IsHost());
            EXPECT_EQ(ProgramMatch::Get().GetLocalStation(), stations.machines[1]->Station());
        }
        EXPECT_TRUE(ProgramMatch::Get().IsHost());
        EXPECT_EQ(ProgramMatch::Get().GetRemoteStations(),
                  std::vector<uint64_t>{stations.machines[1]->Station()});
        EXPECT_FALSE(guest.KickStation(host.GetLocalStation(), 0, "a guest kicks nobody"));
        EXPECT_FALSE(host.KickStation(host.GetLocalStation(), 0, "nor the host itself"));
    }
    ProgramMatch::Scope none{ProgramMatch()};
    const ProgramMatch empty = ProgramMatch::Get();
    Net::MatchPlayerInfo player;
    EXPECT_FALSE(empty.HasMatch());
    EXPECT_FALSE(empty.IsConnected());
    EXPECT_FALSE(empty.IsHost());
    EXPECT_EQ(empty.GetLocalStation(), 0u);
    EXPECT_TRUE(empty.GetRemoteStations().empty());
    EXPECT_FALSE(empty.GetStationPlayer(1, player));
    EXPECT_EQ(empty.GetRoundTripMs(1), 0u);
    EXPECT_FALSE(empty.KickStation(1, 0, "no match"));
    empty.Leave();  // nothing to leave
}
}  // namespace
