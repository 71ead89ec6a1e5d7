// A network match's life in the game session over stations on the datagram hub: drops killed or
// handed to computer players at their frame, per game type; the ranked match left to one human
// team; pause modes; the end code set once; and hostile peers whose forged notices, votes, chat
// senders and bodies change nobody else's state.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/debug/tracehandlers.h"
#include "engine/platform/input.h"
#include "game/game/src/gameobj/ai/gameai.h"
#include "game/game/src/gameobj/ai/nullaiplayer.h"
#include "game/game/src/gameobj/arbitrators/concessionarbitrator.h"
#include "game/game/src/gameobj/arbitrators/lagarbitrator.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/messages/gamemsgchat.h"
#include "game/game/src/gameobj/messages/modmessage.h"
#include "game/game/src/gameobj/network/gameobjchat.h"
#include "game/game/src/gameobj/network/gameobjcontroller.h"
#include "game/game/src/gameobj/network/gameobjlobbylistener.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gameobj/gameobjtestsupport.h"
#include "game/gameobj/p2ptestsupport.h"
#include "shared/network/core/listener.h"
#include "support/tracecapture.h"

namespace
{
using gameobjtest::TestHost;

// Station 3 is this machine; 1 (the host) and 2 are the others. Station 1 is the lowest
// station.
constexpr uint64_t kLocal = 3;
constexpr uint64_t kLow = 1;
constexpr uint64_t kOther = 2;

// Another station of the match as the test plays it: what reached it is kept.
struct PeerStation
{
    uint64_t station = 0;
    std::vector<Net::MessageEvent> inbox;
};

// Echoes and hands out the removals the test schedules.
class DropEcho : public EchoSynchronization
{
public:
    explicit DropEcho(std::vector<RemovedPeer>& removed) : m_removed(removed) {}
    bool GetRemovedPeers(std::vector<RemovedPeer>& peers) const override
    {
        if (m_removed.empty())
        {
            return false;
        }
        peers = m_removed;
        return true;
    }
    void ClearRemovedPeers() override { m_removed.clear(); }

private:
    std::vector<RemovedPeer>& m_removed;
};

struct Slot
{
    GameInfo::PlayerKind kind;
    uint64_t station;
    uint32_t team;
};

class MatchLifeTest : public ::testing::Test
{
protected:
    ~MatchLifeTest() override { Stop(); }

    void Stop()
    {
        session.ShutdownGameObj();
        ProgramMatch::Set(ProgramMatch());
        if (hub != nullptr)
        {
            hub->SetSink(kLocal, {});
            hub->SetSink(kLow, {});
            hub->SetSink(kOther, {});
        }
        hub.reset();
        low.reset();
        other.reset();
        removed.clear();
    }

    // A match of `type` with the slots given; the world has one player per army slot.
    // With `arbitrators`, the lag and concession arbitrators of the network start.
    void Start(uint32_t type, const std::vector<Slot>& slots, bool ranked = false,
               bool arbitrators = false)
    {
        host.info.SetGameType(type);
        host.info.SetRanked(ranked);
        host.info.SetOnlineId(kLocal);
        host.info.SetPlayerCount(static_cast<uint32_t>(slots.size()));
        int armies = 0;
        for (size_t i = 0; i < slots.size(); ++i)
        {
            GameInfo::PlayerInfo& slot = host.info.GetPlayer(i);
            slot.kind = slots[i].kind;
            slot.stationAddress = slots[i].station;
            slot.team = slots[i].team;
            slot.name = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            armies += GameInfo::FieldsArmy(slot.kind) ? 1 : 0;
        }
        host.worldPlayers = armies;
        hub = std::make_unique<p2ptest::StationHub>();
        ASSERT_TRUE(hub->Ensure({kLow, kOther, kLocal}));
        low = std::make_unique<PeerStation>(PeerStation{kLow, {}});
        other = std::make_unique<PeerStation>(PeerStation{kOther, {}});
        for (PeerStation* peer : {low.get(), other.get()})
        {
            hub->SetSink(peer->station,
                         [peer](const Net::Event& event)
                         {
                             if (const auto* message = Net::EventAs<Net::MessageEvent>(event))
                             {
                                 peer->inbox.push_back(*message);
                             }
                         });
            for (const uint32_t channel : {kSyncChannel, kModChannel, kChatChannel})
            {
                hub->MachineOf(peer->station).messages.CreateChannel(channel, true, true);
            }
        }
        // This machine's events go to the program's listeners.
        hub->SetSink(kLocal,
                     [](const Net::Event& event) { Net::ListenerRegistry::Dispatch(event); });
        ProgramMatch::Set(hub->Program(kLocal));
        // The strategy of a real match registers the synchronisation channel.
        hub->Program(kLocal).GetMessages()->CreateChannel(kSyncChannel, true, true);
        controller = std::make_shared<GameObjController>(session);
        ASSERT_TRUE(
            session.StartGameObj(std::make_unique<DropEcho>(removed), nullptr, controller,
                                 arbitrators ? session.MakeLagArbitrator(false) : nullptr,
                                 arbitrators ? session.MakeConcessionArbitrator() : nullptr));
        session.SetStatReaderState(2);
        for (int i = 0; i < 1000 && session.GetLoadState() != GameObj::LOAD_None; ++i)
        {
            Frame();
        }
        ASSERT_EQ(session.GetLoadState(), GameObj::LOAD_None);
        Pump();  // the connection events of the hub
    }
    void Frame() { session.Update(true, false, 1.0f / 8.0f); }
    // Frames until the next simulated one.
    void Step() { FramesUntil(session.GetTick() + 1); }
    void Pump() { hub->Pump(); }
    void FramesUntil(uint32_t tick)
    {
        for (int i = 0; i < 2000 && session.GetTick() < tick; ++i)
        {
            Frame();
        }
    }
    const Player* WorldPlayer(size_t slot) const
    {
        return session.GetWorld()->GetPlayerFromID(
            static_cast<uint32_t>(host.info.GetPlayer(slot).playerId));
    }
    const GameInfo::PlayerInfo& SlotAt(size_t slot) const { return host.info.GetPlayer(slot); }
    void Send(PeerStation& from, uint32_t channel, const std::vector<uint8_t>& body)
    {
        hub->Inject(from.station, kLocal, channel, body);
        Pump();
    }

    TestHost host;
    GameObj session{&host};
    std::unique_ptr<p2ptest::StationHub> hub;
    std::unique_ptr<PeerStation> low;
    std::unique_ptr<PeerStation> other;
    std::shared_ptr<GameObjController> controller;
    std::vector<RemovedPeer> removed;
};

TEST_F(MatchLifeTest, DropsPerGameTypeAreKilledOrHandedOverAtTheirFrame)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        GameInfo::PlayerKind droppedKind;
        bool killed;
        GameInfo::PlayerKind kindAfter;
        uint64_t stationAfter;
    };
    const Case cases[] = {
        {"skirmish human", GT_MULTIPLAYER_SKIRMISH, GameInfo::RemoteHuman, false,
         GameInfo::RemoteComputer, kOther},
        {"free-for-all human", GT_MULTIPLAYER_FFA_SOLO, GameInfo::RemoteHuman, false,
         GameInfo::RemoteComputer, kOther},
        {"skirmish computer", GT_MULTIPLAYER_SKIRMISH, GameInfo::RemoteComputer, false,
         GameInfo::RemoteComputer, kOther},
        {"campaign human", GT_MULTIPLAYER_CAMPAIGN, GameInfo::RemoteHuman, true,
         GameInfo::RemoteHuman, kLow},
        {"survival human", GT_MULTIPLAYER_BASTION, GameInfo::RemoteHuman, true,
         GameInfo::RemoteHuman, kLow},
        {"survival computer", GT_MULTIPLAYER_BASTION, GameInfo::RemoteComputer, false,
         GameInfo::RemoteComputer, kLow},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestHost fresh;
        host.info = fresh.info;
        host.hudNotices.clear();
        Start(c.type, {{GameInfo::LocalHuman, kLocal, 0},
                       {c.droppedKind, kLow, 1},
                       {GameInfo::RemoteHuman, kOther, 1}});
        FramesUntil(3);
        removed.push_back({kLow, 6});
        FramesUntil(5);
        EXPECT_FALSE(WorldPlayer(1)->IsKilled());  // not before its frame
        EXPECT_EQ(session.GetDropSchedule().size(), 1u);
        FramesUntil(7);
        EXPECT_TRUE(session.GetDropSchedule().empty());
        EXPECT_EQ(WorldPlayer(1)->IsKilled(), c.killed);
        EXPECT_EQ(SlotAt(1).kind, c.kindAfter);
        EXPECT_EQ(SlotAt(1).stationAddress, c.stationAfter);
        EXPECT_TRUE(session.GetAIPlayers().empty());  // the target is another machine
        EXPECT_FALSE(WorldPlayer(2)->IsKilled());
        // The in-game UI was told once which player dropped (a computer player's station is
        // named without a player: the slots are searched for people only).
        const int32_t playerId = c.droppedKind == GameInfo::RemoteHuman ? SlotAt(1).playerId : 0;
        const auto dropped =
            std::count_if(host.hudNotices.begin(), host.hudNotices.end(),
                          [playerId](const GameObjHost::HudNotice& notice)
                          {
                              return notice.kind == GameObjHost::HudNotice::kPlayerDropped &&
                                     notice.station == kLow && notice.playerId == playerId;
                          });
        EXPECT_EQ(dropped, 1);
        Stop();
    }
}
}  // namespace

namespace
{
const std::vector<Slot> kSkirmish = {{GameInfo::LocalHuman, kLocal, 0},
                                     {GameInfo::RemoteHuman, kLow, 1},
                                     {GameInfo::RemoteHuman, kOther, 1}};

std::vector<uint8_t> KickNotice()
{
    SynchronizationStrategyMessage message;
    message.WriteKick(0);
    return message.GetBody();
}

std::vector<uint8_t> PauseFlag(bool paused)
{
    SynchronizationStrategyMessage message;
    message.WritePause(paused);
    return message.GetBody();
}

std::vector<uint8_t> Leaving(uint64_t station, uint8_t reason)
{
    ModMessage message;
    message.WritePlayerLeaving({station, 100 + station, reason});
    return message.GetBody();
}

// What a station received on a channel since it was last asked (all of it is taken).
std::vector<std::vector<uint8_t>> Received(PeerStation& peer, uint32_t channel)
{
    std::vector<std::vector<uint8_t>> bodies;
    for (const Net::MessageEvent& event : peer.inbox)
    {
        if (event.channel == channel)
        {
            bodies.push_back(event.body);
        }
    }
    peer.inbox.clear();
    return bodies;
}
}  // namespace

TEST_F(MatchLifeTest, AHumanHandedToThisMachineGetsAComputerPlayer)
{
    // This machine (5) is the lowest station left once station 2 and 9 are gone.
    Start(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, kLocal, 0},
                                    {GameInfo::RemoteHuman, kLow, 1},
                                    {GameInfo::RemoteHuman, 9, 1}});
    removed.push_back({kLow, 4});
    removed.push_back({9, 4});
    FramesUntil(5);
    for (size_t slot : {1u, 2u})
    {
        EXPECT_EQ(SlotAt(slot).kind, GameInfo::LocalComputer) << slot;
        EXPECT_EQ(SlotAt(slot).stationAddress, kLocal) << slot;
    }
    ASSERT_EQ(session.GetAIPlayers().size(), 2u);
    const auto* ai = dynamic_cast<const NullAIPlayer*>(session.GetAIPlayers()[0].get());
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->GetPlayerID(), SlotAt(1).playerId);
    EXPECT_EQ(ai->GetScript(), GameAI::kDefaultScript);
    FramesUntil(7);
    EXPECT_GT(ai->GetGameTime(), 0.0f);  // driven every frame
}

TEST_F(MatchLifeTest, ARankedMatchLeftToOneHumanTeamEnds)
{
    struct Case
    {
        const char* what;
        std::vector<Slot> slots;
        bool ends;
    };
    const Case cases[] = {
        {"one human team left", kSkirmish, false},
        {"the last enemy human leaves",
         {{GameInfo::LocalHuman, kLocal, 0},
          {GameInfo::RemoteHuman, kLow, 1},
          {GameInfo::RemoteHuman, kOther, 0},
          {GameInfo::RemoteComputer, kOther, 2}},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(GT_MULTIPLAYER_SKIRMISH, c.slots, true);
        struct Outcomes : GameEventSys::Listener
        {
            void OnGameEvent(const GameEventSys::Event& event) override
            {
                if (event.code == GameEventSys::GE_PlayerWin ||
                    event.code == GameEventSys::GE_PlayerLose)
                {
                    seen.push_back({event.code, event.player->GetID()});
                }
            }
            std::vector<std::pair<int32_t, uint32_t>> seen;
        } outcomes;
        ASSERT_NE(GameEventSys::Instance(), nullptr);
        GameEventSys::Instance()->AddListener(&outcomes);
        removed.push_back({kLow, 3});
        FramesUntil(5);
        GameEventSys::Instance()->RemoveListener(&outcomes);
        EXPECT_EQ(host.endCode, c.ends ? GameObj::kEndCodeGameOver : GameObj::kEndCodeRunning);
        EXPECT_EQ(WorldPlayer(1)->IsKilled(), c.ends);
        EXPECT_EQ(WorldPlayer(0)->HasPlayerWon(), c.ends);
        if (c.ends)
        {
            // The dropped player's team is killed (type 0: reason 5); the human team wins with
            // game event 106; the computer of a third team loses with 107 and kill reason 2.
            EXPECT_EQ(WorldPlayer(1)->GetKillType(), 5);
            EXPECT_EQ(WorldPlayer(3)->GetKillType(), 2);
            EXPECT_EQ(outcomes.seen, (std::vector<std::pair<int32_t, uint32_t>>{
                                         {GameEventSys::GE_PlayerWin, WorldPlayer(0)->GetID()},
                                         {GameEventSys::GE_PlayerWin, WorldPlayer(2)->GetID()},
                                         {GameEventSys::GE_PlayerLose, WorldPlayer(3)->GetID()}}));
        }
        else
        {
            EXPECT_TRUE(outcomes.seen.empty());
        }
        Stop();
    }
}

TEST_F(MatchLifeTest, DoubleAndLateDisconnectReportsDropOnce)
{
    Start(GT_MULTIPLAYER_SKIRMISH, kSkirmish);
    // The network reports station 2 twice; the strategy schedules it once.
    hub->DropStation(kLow);
    ASSERT_TRUE(hub->PumpUntil([&] { return session.GetDroppedPeerCount() == 1; }));
    session.OnRemoteStationDisconnected(kLow, 0, kOther);
    EXPECT_EQ(session.GetDroppedPeerCount(), 1u);
    removed.push_back({kLow, session.GetTick() + 3});
    Step();
    EXPECT_EQ(session.GetDroppedPeerCount(), 0u);
    // A report after the schedule is ignored.
    session.OnRemoteStationDisconnected(kLow, 0, kOther);
    EXPECT_EQ(session.GetDroppedPeerCount(), 0u);
    // Station 3 is scheduled before the network tells.
    removed.push_back({kOther, session.GetTick() + 2});
    Step();
    session.OnRemoteStationDisconnected(kOther, 0, kLow);
    EXPECT_EQ(session.GetDroppedPeerCount(), 0u);
    EXPECT_EQ(session.GetDropSchedule().size(), 2u);
    FramesUntil(session.GetTick() + 4);
    // Both handed to this machine once, the last one alive.
    EXPECT_EQ(session.GetAIPlayers().size(), 2u);
    EXPECT_EQ(SlotAt(1).kind, GameInfo::LocalComputer);
    EXPECT_EQ(SlotAt(2).kind, GameInfo::LocalComputer);
}

// This machine joined the match (station 1 hosts it). When the host and the other joiner go
// first, it is alone in the session, which makes it the host or ends; it is still the joiner
// of the match it played, and so leaves the match's report to the host.
TEST_F(MatchLifeTest, AJoinerStaysTheJoinerWhenTheOthersLeaveFirst)
{
    Start(GT_MULTIPLAYER_SKIRMISH, kSkirmish);
    EXPECT_TRUE(ProgramMatch::Get().IsConnected());
    EXPECT_FALSE(ProgramMatch::Get().IsHost());
    EXPECT_TRUE(session.IsMatchJoiner());
    hub->DropStation(kLow);
    hub->DropStation(kOther);
    ASSERT_TRUE(hub->PumpUntil(
        [&]
        {
            Frame();
            return !ProgramMatch::Get().IsConnected() || ProgramMatch::Get().IsHost();
        }));
    EXPECT_TRUE(session.IsMatchJoiner());
}

TEST_F(MatchLifeTest, PauseModesAreLiftedOnlyByTheirOwnResume)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        int32_t mode;
        int32_t resumeMode;
        bool stops;
        bool pausedAfterResume;
    };
    const Case cases[] = {
        {"campaign, user pause, menu-less resume", GT_MULTIPLAYER_CAMPAIGN, 0, 1, true, true},
        {"campaign, user pause, user resume", GT_MULTIPLAYER_CAMPAIGN, 0, 0, true, false},
        {"campaign, join request, user resume", GT_MULTIPLAYER_CAMPAIGN, 5, 0, true, true},
        {"campaign, join request, its resume", GT_MULTIPLAYER_CAMPAIGN, 5, 5, true, false},
        {"campaign, peer pause, user resume", GT_MULTIPLAYER_CAMPAIGN, 4, 0, true, true},
        {"campaign, script error, user resume", GT_MULTIPLAYER_CAMPAIGN, 3, 0, true, false},
        {"skirmish, user pause shows the menu only", GT_MULTIPLAYER_SKIRMISH, 0, 0, false, false},
        {"survival, user pause shows the menu only", GT_MULTIPLAYER_BASTION, 0, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(c.type, kSkirmish);
        session.Pause(c.mode, true, 0);
        EXPECT_TRUE(session.IsPauseMenuShown() || c.mode == 5 || c.mode == 3);
        Frame();
        const uint32_t tick = session.GetTick();
        FramesUntil(tick + 3);
        EXPECT_EQ(session.GetTick() == tick, c.stops);
        EXPECT_EQ(session.IsPaused(), c.stops);
        session.UnPause(c.resumeMode, 0);
        EXPECT_EQ(session.IsPaused(), c.pausedAfterResume);
        Stop();
    }
}

TEST_F(MatchLifeTest, PeersPauseOnlyTheCampaignAndAtALimitedRate)
{
    Start(GT_MULTIPLAYER_SKIRMISH, kSkirmish);
    Send(*low, kSyncChannel, PauseFlag(true));
    Frame();
    EXPECT_FALSE(session.IsPaused());
    EXPECT_FALSE(session.IsPauseMenuShown());  // it would toggle everyone's menu
    EXPECT_EQ(session.GetRefusedPauseRequests(), 1);
    Stop();

    Start(GT_MULTIPLAYER_CAMPAIGN, kSkirmish);
    Send(*low, kSyncChannel, PauseFlag(true));
    Frame();
    EXPECT_TRUE(session.IsPaused());
    EXPECT_EQ(session.GetPauseMode(), 4);
    session.UnPause(0, 0);
    EXPECT_TRUE(session.IsPaused());  // only a peer's resume lifts it
    Send(*low, kSyncChannel, PauseFlag(false));
    EXPECT_FALSE(session.IsPaused());
    // A flood from one station is cut at the rate; another station still gets through.
    for (int i = 0; i < 2 * GameObj::kPauseRequestsPerMinute; ++i)
    {
        Send(*low, kSyncChannel, PauseFlag(i % 2 == 0));
        Frame();
    }
    EXPECT_EQ(session.GetRefusedPauseRequests(), GameObj::kPauseRequestsPerMinute + 2);
    Send(*other, kSyncChannel, PauseFlag(true));
    Frame();
    EXPECT_TRUE(session.IsPaused());
}

TEST_F(MatchLifeTest, AKickNoticeIsObeyedOnlyAfterADecidedVoteFromAMember)
{
    Start(GT_MULTIPLAYER_SKIRMISH, kSkirmish);
    // Forged: no vote decided here; a short body; a station outside the match.
    Send(*low, kSyncChannel, KickNotice());
    std::vector<uint8_t> cut = KickNotice();
    cut.pop_back();
    controller->SetVotedOutDecided(true);
    Send(*low, kSyncChannel, cut);
    hub->Inject(77, kLocal, kSyncChannel, KickNotice());  // no station: the session carries none
    Pump();
    EXPECT_EQ(controller->GetRefusedKickNotices(), 2);
    EXPECT_EQ(host.endCode, GameObj::kEndCodeRunning);
    EXPECT_FALSE(session.IsQuitting());
    // The real one.
    Received(*other, kModChannel);
    Send(*low, kSyncChannel, KickNotice());
    EXPECT_EQ(host.endCode, GameObj::kEndCodeKickedOut);
    EXPECT_TRUE(session.IsQuitting());
    EXPECT_EQ(host.stopRequests, 1);
    EXPECT_EQ(host.matchReports, 1);
    Pump();
    const auto notices = Received(*other, kModChannel);
    ASSERT_EQ(notices.size(), 1u);
    ModMessage::PlayerLeaving leaving;
    ASSERT_TRUE(ModMessage(notices[0]).ReadPlayerLeaving(leaving));
    EXPECT_EQ(leaving.station, kLocal);
    EXPECT_EQ(leaving.reason, GameObj::kLeaveVotedOut);
}

TEST_F(MatchLifeTest, LeaveReasonsAndChatSendersAreTheTransportsSender)
{
    Start(GT_MULTIPLAYER_SKIRMISH, kSkirmish);
    // Station 3 claims that station 2 was voted out.
    Send(*other, kModChannel, Leaving(kLow, 2));
    EXPECT_EQ(session.GetAnnouncedLeaveReason(kLow), 0u);
    EXPECT_EQ(session.GetAnnouncedLeaveReason(kOther), 2u);
    std::vector<uint8_t> cut = Leaving(kLow, 1);
    cut.resize(cut.size() - 3);
    Send(*low, kModChannel, cut);
    EXPECT_EQ(session.GetAnnouncedLeaveReason(kLow), 0u);

    // Station 3 (player of slot 2) sends a line in the name of the local player's slot.
    GameMsgChat chat;
    ASSERT_TRUE(chat.WriteLine(
        {static_cast<uint32_t>(SlotAt(0).playerId), false, u"I give up", u"P0", {}}));
    Send(*other, kChatChannel, chat.GetBody());
    ASSERT_EQ(host.chatLines.size(), 1u);
    EXPECT_EQ(host.chatLines[0].senderId, SlotAt(2).playerId);
    EXPECT_EQ(host.chatLines[0].senderName, u"P2");
    // An oversized body does not read.
    std::vector<uint8_t> big = chat.GetBody();
    big[11] = 0xFF;
    big[12] = 0xFF;
    Send(*other, kChatChannel, big);
    EXPECT_EQ(host.chatLines.size(), 1u);

    // The local player's team line reaches only its ally's machine.
    ASSERT_NE(session.GetChat(), nullptr);
    Received(*low, kChatChannel);
    session.GetChat()->Send(true, u"hold");
    Pump();
    EXPECT_TRUE(Received(*low, kChatChannel).empty());
    EXPECT_TRUE(Received(*other, kChatChannel).empty());
    session.GetChat()->Send(false, u"gl hf");
    Pump();
    EXPECT_EQ(Received(*low, kChatChannel).size(), 1u);
}

TEST_F(MatchLifeTest, TheAllyReadsTheTeamLineAndEveryoneTheAllLine)
{
    Start(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, kLocal, 0},
                                    {GameInfo::RemoteHuman, kLow, 0},
                                    {GameInfo::RemoteHuman, kOther, 1}});
    GameObjChat* chat = session.GetChat();
    ASSERT_NE(chat, nullptr);
    // The chat began before the load gave the slots their players; it speaks as the local one.
    ASSERT_NE(SlotAt(0).playerId, 0);
    EXPECT_EQ(chat->GetLocalPlayerId(), static_cast<uint32_t>(SlotAt(0).playerId));
    Received(*low, kChatChannel);
    Received(*other, kChatChannel);

    chat->SendInGameChat(true, u"hold the ford");
    Pump();
    const auto allyLines = Received(*low, kChatChannel);
    ASSERT_EQ(allyLines.size(), 1u);
    GameMsgChat::Line line;
    ASSERT_TRUE(GameMsgChat(allyLines[0]).ReadLine(line));
    EXPECT_TRUE(line.teamOnly);
    EXPECT_EQ(line.text, u"hold the ford");
    EXPECT_EQ(line.senderId, static_cast<uint32_t>(SlotAt(0).playerId));
    EXPECT_TRUE(Received(*other, kChatChannel).empty());
    ASSERT_FALSE(host.chatLines.empty());
    EXPECT_EQ(host.chatLines.back().kind, ChatLine::kPlayer);

    chat->SendInGameChat(false, u"gl hf");
    Pump();
    EXPECT_EQ(Received(*low, kChatChannel).size(), 1u);
    EXPECT_EQ(Received(*other, kChatChannel).size(), 1u);

    // The ally's team line is read here, named by its slot; a station outside the match is
    // not heard.
    const size_t shown = host.chatLines.size();
    GameMsgChat reply;
    ASSERT_TRUE(reply.WriteLine({0, true, u"on my way", u"forged", {}}));
    Send(*low, kChatChannel, reply.GetBody());
    ASSERT_EQ(host.chatLines.size(), shown + 1);
    EXPECT_EQ(host.chatLines.back().senderName, u"P1");
    EXPECT_EQ(host.chatLines.back().channel, 1);
    hub->Inject(9, kLocal, kChatChannel, reply.GetBody());  // no station of the match
    Pump();
    EXPECT_EQ(host.chatLines.size(), shown + 1);
}

TEST_F(MatchLifeTest, TheEndCodeIsSetOnceAndStatisticsReportedOnce)
{
    Start(GT_MULTIPLAYER_SKIRMISH, kSkirmish);
    EXPECT_TRUE(session.SetEndCode(GameObj::kEndCodeSyncError));
    EXPECT_FALSE(session.SetEndCode(GameObj::kEndCodeGameOver));  // a game over stays a sync error
    session.OnLocalStationDisconnected(kLocal, 0);
    EXPECT_EQ(host.endCode, GameObj::kEndCodeSyncError);
    EXPECT_TRUE(session.IsSessionLost());
    session.ResumeEndCode();
    EXPECT_EQ(host.endCode, GameObj::kEndCodeRunning);

    host.failMatchReport = true;
    EXPECT_FALSE(session.ReportStats());
    EXPECT_FALSE(session.IsStatsReported());
    host.failMatchReport = false;
    EXPECT_TRUE(session.ReportStats());   // retried
    EXPECT_FALSE(session.ReportStats());  // once per match
    EXPECT_EQ(host.matchReports, 2);
    EXPECT_EQ(host.simulationReports, 1);
}

TEST_F(MatchLifeTest, LeavePathsSetTheirEndCodeOnceAndReportOnce)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        bool confirm;
        int32_t answer;
        int32_t earlierCode;  // 1: none
        int32_t endCode;
        bool localKilled;
        bool announced;
        int stops;
    };
    const Case cases[] = {
        {"skirmish leave", GT_MULTIPLAYER_SKIRMISH, false, 1, 1, 3, true, false, 1},
        {"free-for-all leave, confirmed", GT_MULTIPLAYER_FFA_TEAM, true, 1, 1, 3, true, false, 1},
        {"skirmish leave, declined", GT_MULTIPLAYER_SKIRMISH, true, 2, 1, 1, false, false, 0},
        {"campaign leave", GT_MULTIPLAYER_CAMPAIGN, false, 1, 1, 3, false, true, 1},
        {"survival leave", GT_MULTIPLAYER_BASTION, false, 1, 1, 3, false, true, 1},
        {"leave after a sync error", GT_MULTIPLAYER_SKIRMISH, false, 1, 7, 7, false, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(c.type, kSkirmish);
        host.messageAnswer = c.answer;
        if (c.earlierCode != 1)
        {
            session.SetEndCode(c.earlierCode);
        }
        Received(*low, kModChannel);
        session.LeaveMatch(c.confirm);
        Frame();
        Pump();
        EXPECT_EQ(host.endCode, c.endCode);
        EXPECT_EQ(WorldPlayer(0)->IsKilled(), c.localKilled);
        if (c.localKilled)
        {
            EXPECT_EQ(WorldPlayer(0)->GetKillType(), GameObj::MapKillType(1));
        }
        EXPECT_EQ(Received(*low, kModChannel).size(), c.announced ? 1u : 0u);
        EXPECT_EQ(host.stopRequests, c.stops);
        EXPECT_EQ(host.matchReports, c.stops);
        EXPECT_EQ(host.askedTexts.size(), c.confirm ? 1u : 0u);
        session.LeaveMatch(false);  // a second leave: statistics once, the end code kept
        Frame();
        EXPECT_EQ(host.matchReports, 1);
        if (c.endCode != 1)
        {
            EXPECT_EQ(host.endCode, c.endCode);
        }
        Stop();
        host.stopRequests = 0;
        host.matchReports = 0;
        host.askedTexts.clear();
    }
}

TEST_F(MatchLifeTest, LeavingToTheCampaignHubAsksFirstAndLeavesOnce)
{
    for (const int32_t answer : {2, 1})
    {
        SCOPED_TRACE(answer);
        Start(GT_MULTIPLAYER_CAMPAIGN, kSkirmish);
        host.messageAnswer = answer;
        host.askedTexts.clear();
        host.hubStops = 0;
        session.LeaveToHub(true);
        Frame();
        EXPECT_EQ(host.askedTexts, std::vector<uint32_t>{9106326});  // the match holds
        EXPECT_EQ(host.endCode, answer == 1 ? GameObj::kEndCodeAbort : GameObj::kEndCodeRunning);
        EXPECT_EQ(host.hubStops, answer == 1 ? 1 : 0);
        EXPECT_EQ(host.matchReports, answer == 1 ? 1 : 0);
        EXPECT_EQ(session.IsQuitting(), answer == 1);
        Stop();
        host.matchReports = 0;
    }
    // Once the match broke, the question warns of leaving the match.
    Start(GT_MULTIPLAYER_CAMPAIGN, kSkirmish);
    host.askedTexts.clear();
    host.messageAnswer = 2;
    hub->MachineOf(kLocal).match->PeerRemoveAll();
    session.LeaveToHub(true);
    Frame();
    EXPECT_EQ(host.askedTexts, std::vector<uint32_t>{550027});
}

// A question shown in a box waits for its answer: nothing leaves before it, a refusal keeps
// the match, the first button leaves as an answer at once would.
TEST_F(MatchLifeTest, AQuestionAnsweredLaterActsOnlyOnItsAnswer)
{
    const struct
    {
        const char* what;
        uint32_t type;
        int32_t answer;
        int stops, hubStops;
    } cases[] = {
        {"leave, confirmed", GT_MULTIPLAYER_SKIRMISH, 1, 1, 0},
        {"leave, declined", GT_MULTIPLAYER_SKIRMISH, 2, 0, 0},
        {"to the hub, confirmed", GT_MULTIPLAYER_CAMPAIGN, 1, 0, 1},
        {"to the hub, declined", GT_MULTIPLAYER_CAMPAIGN, 2, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(c.type, kSkirmish);
        host.deferAnswers = true;
        host.pendingAnswers.clear();
        host.stopRequests = 0;
        host.hubStops = 0;
        if (c.type == GT_MULTIPLAYER_CAMPAIGN)
        {
            session.LeaveToHub(true);
        }
        else
        {
            session.LeaveMatch(true);
        }
        Frame();
        ASSERT_EQ(host.pendingAnswers.size(), 1u);
        EXPECT_EQ(host.stopRequests + host.hubStops, 0);
        EXPECT_FALSE(session.IsQuitting());
        host.pendingAnswers[0](c.answer);
        Frame();
        EXPECT_EQ(host.stopRequests, c.stops);
        EXPECT_EQ(host.hubStops, c.hubStops);
        EXPECT_EQ(session.IsQuitting(), c.answer == 1);
        host.deferAnswers = false;
        Stop();
        host.matchReports = 0;
    }
}

// A campaign mission's game over ends the mission in the campaign (its state no longer follows
// the match's events) and stops to the campaign hub; another match's game over stops nothing.
TEST_F(MatchLifeTest, ACampaignMissionsGameOverStopsToTheHub)
{
    struct Case
    {
        uint32_t type;
        int hubStops;
    };
    for (const Case c : {Case{GT_MULTIPLAYER_SKIRMISH, 0}, Case{GT_MULTIPLAYER_CAMPAIGN, 1}})
    {
        SCOPED_TRACE(c.type);
        CampaignManager::Create();
        CampaignManager::Instance()->SetCurrentState(
            std::make_unique<CampaignState>(nullptr, nullptr, true));
        CampaignManager::Instance()->SetSaveEnabled(false);
        const CampaignState* state = CampaignManager::Instance()->GetCurrentState();
        bool over = false;
        host.onStep = [this, &over]
        {
            if (over)
            {
                host.world->SetGameOver();
            }
        };
        Start(c.type, kSkirmish);
        CampaignManager::Instance()->OnDeploy(false);
        ASSERT_TRUE(GameEventSys::Instance()->HasListener(state));
        host.hubStops = 0;
        over = true;
        FramesUntil(session.GetTick() + 5);
        EXPECT_EQ(host.endCode, GameObj::kEndCodeGameOver);
        EXPECT_EQ(host.hubStops, c.hubStops);
        EXPECT_EQ(GameEventSys::Instance()->HasListener(state), c.hubStops == 0);
        Stop();
        host.onStep = nullptr;
        CampaignManager::Destroy();
    }
}

TEST_F(MatchLifeTest, AComputerPlayersErrorPausesTheCampaign)
{
    Start(GT_MULTIPLAYER_CAMPAIGN, {{GameInfo::LocalHuman, kLocal, 0},
                                    {GameInfo::RemoteHuman, kLow, 1},
                                    {GameInfo::RemoteHuman, 1, 1}});
    removed.push_back({kLow, session.GetTick() + 1});
    removed.push_back({1, session.GetTick() + 1});
    FramesUntil(session.GetTick() + 3);
    // A campaign kills dropped humans; the developer function gives the local player one.
    ASSERT_TRUE(session.GiveLocalPlayerAI());
    EXPECT_FALSE(session.GiveLocalPlayerAI());  // it has one already
    auto* ai = dynamic_cast<NullAIPlayer*>(session.GetAIPlayers().back().get());
    ASSERT_NE(ai, nullptr);
    ai->RaiseError();
    Frame();
    EXPECT_TRUE(session.IsPaused());
    EXPECT_EQ(session.GetPauseMode(), 2);
    EXPECT_EQ(session.GetAIFailureCount(), 1u);
    session.UnPause(0, 0);
    EXPECT_FALSE(session.IsPaused());

    // A factory that cannot make one: false, no stop.
    GameAI::SetFactory([](SimulationController&) { return std::shared_ptr<GameAI>(); });
    session.GetAIPlayers();
    Stop();
    Start(GT_MULTIPLAYER_CAMPAIGN, kSkirmish);
    EXPECT_FALSE(session.GiveLocalPlayerAI());
    GameAI::SetFactory({});
}

// Without a local human nobody could answer a pause: the failure is counted and the match of
// computer players goes on.
TEST_F(MatchLifeTest, AComputerPlayersFailureWithoutALocalHumanIsOnlyCounted)
{
    Start(GT_MULTIPLAYER_SKIRMISH,
          {{GameInfo::LocalComputer, kLocal, 0}, {GameInfo::LocalComputer, kLocal, 1}});
    ASSERT_EQ(session.GetAIPlayers().size(), 2u);
    for (const std::shared_ptr<GameAI>& ai : session.GetAIPlayers())
    {
        auto* stand = dynamic_cast<NullAIPlayer*>(ai.get());
        ASSERT_NE(stand, nullptr);
        stand->RaiseError();
    }
    Frame();
    EXPECT_FALSE(session.IsPaused());
    EXPECT_EQ(session.GetAIFailureCount(), 2u);
}

namespace
{
std::vector<uint8_t> KickBallot(uint64_t target, bool opensVote)
{
    ModMessage message;
    message.WriteKickVote({target, 0, 1, opensVote});
    return message.GetBody();
}

std::vector<uint8_t> Concession(uint32_t playerId, bool agree)
{
    ModMessage message;
    message.WriteConcede({playerId, agree});
    return message.GetBody();
}

size_t CountNotices(const TestHost& host, GameObjHost::HudNotice::Kind kind)
{
    size_t count = 0;
    for (const GameObjHost::HudNotice& notice : host.hudNotices)
    {
        count += notice.kind == kind ? 1 : 0;
    }
    return count;
}
}  // namespace

// The arbitrators the network start makes run over the session and the match session: a vote
// opened by a peer asks the local player, two kick ballots of three players send the kick
// notice to the laggard alone, and two ballots against this machine vote it out.
TEST_F(MatchLifeTest, TheSessionsLagArbitratorVotesOverTheMatch)
{
    Start(GT_MULTIPLAYER_SKIRMISH,
          {{GameInfo::LocalHuman, kLocal, 0},
           {GameInfo::RemoteHuman, kLow, 1},
           {GameInfo::RemoteHuman, kOther, 2}},
          false, true);
    ASSERT_NE(session.GetLagArbitrator(), nullptr);
    Send(*low, kModChannel, KickBallot(kOther, true));
    ASSERT_EQ(CountNotices(host, GameObjHost::HudNotice::kKickVote), 1u);
    EXPECT_EQ(host.hudNotices.back().station, kOther);
    EXPECT_EQ(host.hudNotices.back().asker, kLow);
    Received(*other, kSyncChannel);
    session.GetLagArbitrator()->VoteToKickPlayer(kOther, true, false);
    Pump();
    const auto toOther = Received(*other, kSyncChannel);
    ASSERT_EQ(toOther.size(), 1u);
    uint32_t frame = 0;
    EXPECT_TRUE(SynchronizationStrategyMessage(toOther[0]).ReadKick(frame));
    EXPECT_EQ(frame, session.GetTick());
    EXPECT_TRUE(Received(*low, kSyncChannel).empty());
    EXPECT_EQ(host.endCode, GameObj::kEndCodeRunning);

    Send(*low, kModChannel, KickBallot(kLocal, true));
    EXPECT_EQ(host.endCode, GameObj::kEndCodeRunning);
    Send(*other, kModChannel, KickBallot(kLocal, false));
    EXPECT_EQ(host.endCode, GameObj::kEndCodeKickedOut);
    EXPECT_TRUE(session.IsQuitting());
    EXPECT_TRUE(controller->IsVotedOutDecided());
}

// A lone human concedes at once; with a human teammate the concession waits for its answer,
// which a forged agreement from the other team cannot give.
TEST_F(MatchLifeTest, TheSessionsConcessionArbitratorConcedesForTheTeam)
{
    struct Case
    {
        const char* what;
        uint32_t lowTeam;
        uint32_t enemyIndex;
    };
    std::vector<std::string> lines;
    const auto trace =
        dbTrace::AddHandler([&lines](const char* line) { lines.emplace_back(line); });
    for (const Case& c : {Case{"alone", 1, 2}, Case{"with a teammate", 0, 3}})
    {
        SCOPED_TRACE(c.what);
        TestHost fresh;
        host.info = fresh.info;
        host.hudNotices.clear();
        Start(GT_MULTIPLAYER_SKIRMISH,
              {{GameInfo::LocalHuman, kLocal, 0},
               {GameInfo::RemoteHuman, kLow, c.lowTeam},
               {GameInfo::RemoteHuman, kOther, 1}},
              false, true);
        ConcessionArbitrator* concession = session.GetConcessionArbitrator();
        ASSERT_NE(concession, nullptr);
        const auto localId = static_cast<uint32_t>(SlotAt(0).playerId);
        const auto lowId = static_cast<uint32_t>(SlotAt(1).playerId);
        concession->Concede(localId, true);
        Frame();
        EXPECT_EQ(CountNotices(host, GameObjHost::HudNotice::kConcedePending), 1u);
        if (c.lowTeam == 0)
        {
            EXPECT_FALSE(concession->HasConceded());
            Send(*other, kModChannel, Concession(lowId, true));  // not the sender's player
            EXPECT_FALSE(concession->HasConceded());
            Send(*low, kModChannel, Concession(lowId, true));
            Frame();
            EXPECT_EQ(CountNotices(host, GameObjHost::HudNotice::kConcedeAnswer), 1u);
        }
        EXPECT_TRUE(concession->HasConceded());
        // The local player's command names the first enemy by its 1-based world index.
        const std::string issued = "GAME -- Player " + std::to_string(localId) +
                                   " concedes (enemy index " + std::to_string(c.enemyIndex) + ")";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line)
                                { return line.find(issued) != std::string::npos; }))
            << issued;
        Stop();
        lines.clear();
    }
    dbTrace::RemoveHandler(trace);
}

// A lag past its grace opens the kick vote only outside co-operative games, with two remote
// humans or more.
TEST_F(MatchLifeTest, ALagPastItsGraceOpensTheKickVoteWhereVotesAreAllowed)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        GameInfo::PlayerKind otherKind;
        size_t votes;
    };
    const Case cases[] = {
        {"skirmish", GT_MULTIPLAYER_SKIRMISH, GameInfo::RemoteHuman, 1},
        {"campaign", GT_MULTIPLAYER_CAMPAIGN, GameInfo::RemoteHuman, 0},
        {"survival", GT_MULTIPLAYER_BASTION, GameInfo::RemoteHuman, 0},
        {"one remote human", GT_MULTIPLAYER_SKIRMISH, GameInfo::RemoteComputer, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestHost fresh;
        host.info = fresh.info;
        host.hudNotices.clear();
        Start(c.type,
              {{GameInfo::LocalHuman, kLocal, 0},
               {GameInfo::RemoteHuman, kLow, 1},
               {c.otherKind, kOther, 1}},
              false, true);
        session.OnPlayerLagging(kLow);
        EXPECT_EQ(CountNotices(host, GameObjHost::HudNotice::kKickVote), c.votes);
        Stop();
    }
}

// Matches between program instances are local-network matches: account events do not end them.
TEST_F(MatchLifeTest, AccountEventsDoNotEndALocalNetworkMatch)
{
    Start(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, kLocal, 0},
                                    {GameInfo::RemoteHuman, kLow, 1},
                                    {GameInfo::RemoteHuman, kOther, 1}});
    session.GetLobbyListener()->OnAccountEvent(
        Net::AccountEvent(GameObjLobbyListener::kAccountLost));
    Frame();
    Frame();
    EXPECT_EQ(host.endCode, GameObj::kEndCodeRunning);
    EXPECT_FALSE(session.IsQuitting());
    EXPECT_TRUE(host.askedTexts.empty());
    EXPECT_EQ(session.GetEndReason(), GameObj::kEndReasonNone);
    EXPECT_EQ(session.GetLobbyListener()->GetEndReason(), GameObjLobbyListener::kEndReasonNone);
}

// The kick box: asked for a member by its user id, its answer is taken at the frame boundary;
// "yes" asks the match service to kick the member's station (here the local machine is not
// the host, so the service refuses and says so), "no" asks nothing; either clears the
// candidate.
TEST_F(MatchLifeTest, AKickIsAskedFirstAndGoesToTheMatchService)
{
    Start(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, kLocal, 0},
                                    {GameInfo::RemoteHuman, kLow, 1},
                                    {GameInfo::RemoteHuman, kOther, 1}});
    testsupport::TraceCapture traces;
    EXPECT_FALSE(session.ConfirmKick(12345));  // no such member
    EXPECT_TRUE(host.askedTexts.empty());
    for (const int32_t answer : {2, 1})
    {
        host.messageAnswer = answer;
        ASSERT_TRUE(session.ConfirmKick(100 + kOther));
        Step();
        ASSERT_FALSE(host.askedTexts.empty());
        EXPECT_EQ(host.askedTexts.back(), 9104386u);
        EXPECT_EQ(traces.Count("did not kick station 2"), answer == 1 ? 1u : 0u) << answer;
    }
    EXPECT_EQ(traces.Count("no member with user id 12345"), 1u);
}

// A refused join asks the match service to remove the members not yet in the game (their
// station holds no slot), never one in the game; leaving for the hub removes nobody.
TEST_F(MatchLifeTest, ARefusedCoopJoinRemovesTheMembersNotYetInTheGame)
{
    for (const int32_t answer : {6, 5})
    {
        SCOPED_TRACE(answer);
        TestHost fresh;
        host.info = fresh.info;
        host.messageAnswer = answer;
        Start(GT_MULTIPLAYER_CAMPAIGN,
              {{GameInfo::LocalHuman, kLocal, 0}, {GameInfo::RemoteHuman, kLow, 0}});
        testsupport::TraceCapture traces;
        session.ShowCoopJoinRequest(u"Ana");
        Frame();
        Frame();
        // This machine does not host the match: the service refuses, and says so.
        EXPECT_EQ(traces.Count("did not remove the joining station 2"), answer == 6 ? 1u : 0u);
        EXPECT_EQ(traces.Count("did not remove the joining station"), answer == 6 ? 1u : 0u);
        Stop();
    }
}

// The developer switch of the local player: only to a local computer player, whose computer
// player then takes the old local player, at the frame boundary.
TEST_F(MatchLifeTest, TheLocalPlayerSwitchesToALocalComputerPlayer)
{
    Start(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, kLocal, 0},
                                    {GameInfo::LocalComputer, kLocal, 1},
                                    {GameInfo::RemoteHuman, kLow, 1}});
    ASSERT_EQ(session.GetAIPlayers().size(), 1u);
    const int32_t oldId = SlotAt(0).playerId;
    const int32_t computerId = SlotAt(1).playerId;
    EXPECT_FALSE(session.SwitchLocalPlayer(SlotAt(2).playerId));  // a remote human
    EXPECT_FALSE(session.SwitchLocalPlayer(9999));
    EXPECT_TRUE(session.SwitchLocalPlayer(oldId));  // already local: nothing changes
    EXPECT_EQ(SlotAt(0).kind, GameInfo::LocalHuman);
    host.scriptedEventsRunning = true;  // not while a scripted event runs
    EXPECT_FALSE(session.SwitchLocalPlayer(computerId));
    Step();
    EXPECT_EQ(SlotAt(1).kind, GameInfo::LocalComputer);
    host.scriptedEventsRunning = false;
    ASSERT_TRUE(session.SwitchLocalPlayer(computerId));
    Step();
    EXPECT_EQ(SlotAt(0).kind, GameInfo::LocalComputer);
    EXPECT_EQ(SlotAt(1).kind, GameInfo::LocalHuman);
    ASSERT_EQ(session.GetAIPlayers().size(), 1u);
    EXPECT_EQ(session.GetAIPlayers()[0]->GetPlayerID(), oldId);
    // And back.
    ASSERT_TRUE(session.SwitchLocalPlayer(oldId));
    Step();
    EXPECT_EQ(SlotAt(0).kind, GameInfo::LocalHuman);
    ASSERT_EQ(session.GetAIPlayers().size(), 1u);
    EXPECT_EQ(session.GetAIPlayers()[0]->GetPlayerID(), computerId);
}

// A campaign partner's join request pauses the match until the local player answers: keep
// playing resumes, the other answer leaves for the campaign hub.
TEST_F(MatchLifeTest, ACoopJoinRequestPausesUntilItIsAnswered)
{
    for (const int32_t answer : {6, 5})
    {
        SCOPED_TRACE(answer);
        TestHost fresh;
        host.info = fresh.info;
        host.askedTexts.clear();
        host.messageAnswer = answer;
        host.stopRequests = 0;
        host.hubStops = 0;
        Start(GT_MULTIPLAYER_CAMPAIGN, {{GameInfo::LocalHuman, kLocal, 0},
                                        {GameInfo::RemoteHuman, kLow, 0},
                                        {GameInfo::RemoteHuman, kOther, 0}});
        Plat::Input::ShowCursor(false);
        session.ShowCoopJoinRequest(u"Ana");
        EXPECT_TRUE(Plat::Input::IsCursorVisible());  // the box needs it
        EXPECT_TRUE(session.IsPausedOrPending());
        EXPECT_EQ(session.GetPauseMode(), 5);
        EXPECT_EQ(host.askedTexts, std::vector<uint32_t>{9150145});
        Frame();
        Frame();
        EXPECT_FALSE(Plat::Input::IsCursorVisible());  // hidden again once answered
        if (answer == 6)
        {
            EXPECT_FALSE(session.IsPausedOrPending());
            EXPECT_FALSE(session.IsQuitting());
            EXPECT_EQ(host.endCode, GameObj::kEndCodeRunning);
        }
        else
        {
            EXPECT_TRUE(session.IsQuitting());
            EXPECT_EQ(host.endCode, GameObj::kEndCodeAbort);
            EXPECT_EQ(host.hubStops, 1);  // the stop to the campaign hub
        }
        Stop();
    }
}

namespace
{
// The host's removal of a station carries its leave reason as the kick code: this machine
// sees the removed station leave as voted out, and a machine the host removes ends its match
// as a lost session.
TEST_F(MatchLifeTest, TheHostsKickCarriesItsLeaveReasonToEveryMachine)
{
    Start(GT_MULTIPLAYER_SKIRMISH, kSkirmish);
    const ProgramMatch hosts = hub->Program(kLow);
    EXPECT_FALSE(ProgramMatch::Get().KickStation(kOther, GameObj::kLeaveVotedOut, "not the host"));
    ASSERT_TRUE(hosts.KickStation(kOther, GameObj::kLeaveVotedOut, "voted out"));
    ASSERT_TRUE(hub->PumpUntil([&] { return session.GetDroppedPeerCount() == 1; }));
    const auto voted = std::count_if(
        host.hudNotices.begin(), host.hudNotices.end(),
        [](const GameObjHost::HudNotice& notice)
        {
            return notice.kind == GameObjHost::HudNotice::kPlayerDropped &&
                   notice.station == kOther && notice.reason == GameObj::kLeaveVotedOut;
        });
    EXPECT_EQ(voted, 1);
    EXPECT_FALSE(session.IsSessionLost());

    ASSERT_TRUE(hosts.KickStation(kLocal, 0, "removed by the host"));
    ASSERT_TRUE(hub->PumpUntil([&] { return session.IsSessionLost(); }));
    EXPECT_EQ(host.endCode, GameObj::kEndCodeGameOver);
}
}  // namespace
