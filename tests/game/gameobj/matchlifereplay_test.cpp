// A recorded network match with a dropped player and chat lines, played back through the
// session: the kill happens at its recorded frame, the lines appear, no checksum differs.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/player.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjhost.h"
#include "game/game/src/gameobj/messages/gamemsgchat.h"
#include "game/game/src/gameobj/network/gameobjchat.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "game/game/src/gameobj/sync/playbacksynchronization.h"
#include "game/gameobj/gameobjtestsupport.h"
#include "game/gameobj/replaytestsupport.h"
#include "shared/network/core/messageevent.h"

namespace
{
using namespace replaytest;

// Each test plays one match twice through the same GameObj session: live, with DropOnce feeding it
// commands and a recorder writing the replay, then from that recording with
// PlaybackSynchronization. Load drives the session until loading ends and Run steps it to a tick,
// while the host's onStep hook notes the first tick at which a kill or a win shows in the world.
// The live session is shut down before the recorder is opened for reading, and the recorded
// GameInfo replaces the host's own. The hook stays installed for both runs, so what it noted is
// saved and reset in between.
constexpr uint64_t kDropped = 22;

// Echoes with the checksum lag of a network match (the frame lag + 1 before) and hands out
// the removals the test schedules.
class DropOnce : public EchoSynchronization
{
public:
    // Only a reference is kept, so the test can add a removal after it has handed the object to
    // the session; the vector has to live as long as the session uses it.
    explicit DropOnce(std::vector<RemovedPeer>& removed) : m_removed(removed) {}
    void PushChecksum(uint32_t checksum) override { m_pushed.push_back(checksum); }
    bool GetSyncCommand(SyncCommand& command) override
    {
        if (!EchoSynchronization::GetSyncCommand(command))
        {
            return false;
        }
        const uint32_t back = GameRecorder::kMultiplayerChecksumLag + 1;
        // Frame f carries the checksum pushed at index f - back, so the first frame with a real
        // one is f = back, which takes m_pushed[0]. The first comparison keeps the unsigned
        // subtraction from wrapping on earlier frames; those, and frames whose checksum has not
        // been pushed, carry 0.
        command.checksum = command.frame >= back && command.frame - back < m_pushed.size()
                               ? m_pushed[command.frame - back]
                               : 0;
        return true;
    }
    bool GetRemovedPeers(std::vector<RemovedPeer>& peers) const override
    {
        // Reading does not consume the list: the same removals are reported until
        // ClearRemovedPeers empties it.
        peers = m_removed;
        return !peers.empty();
    }
    void ClearRemovedPeers() override { m_removed.clear(); }

private:
    std::vector<RemovedPeer>& m_removed;
    std::vector<uint32_t> m_pushed;
};

class MatchLifeReplayTest : public ReplayTest
{
protected:
    void Run(uint32_t untilTick)
    {
        // The update limit keeps a session that stops advancing from hanging the test, so a return
        // does not prove that the tick was reached. An eighth of a second is exact in binary
        // floating point, so the step itself has no rounding error.
        for (int i = 0; i < 4000 && session.GetTick() < untilTick && !session.IsQuitting(); ++i)
        {
            session.Update(true, false, 1.0f / 8.0f);
        }
    }
    bool Load()
    {
        session.SetStatReaderState(2);
        for (int i = 0; i < 1000 && session.GetLoadState() != GameObj::LOAD_None; ++i)
        {
            // A delta of zero drives the loading without feeding in game time.
            session.Update(true, false, 0.0f);
        }
        return session.GetLoadState() == GameObj::LOAD_None;
    }

    gameobjtest::TestHost host;
    // Declared after host, so that it is destroyed first and its pointer stays valid throughout.
    GameObj session{&host};
};
}  // namespace

TEST_F(MatchLifeReplayTest, ARecordedDropAndChatPlayBackAtTheirFrames)
{
    host.info = MakeGameInfo(GT_MULTIPLAYER_BASTION, {{GameInfo::LocalHuman, kStationA, 1000},
                                                      {GameInfo::RemoteHuman, kDropped, 1001},
                                                      {GameInfo::RemoteHuman, kStationB, 1002}});
    host.info.SetOnlineId(kStationA);
    host.info.SetRecordGame(true);
    host.info.GetPlayer(2).team = 0;
    host.worldPlayers = 3;
    host.recorder = &m_recorder;
    uint32_t killedAt = 0;
    host.onStep = [&]
    {
        const Player* dropped = host.world->GetPlayerFromID(1001);
        // The zero test latches the first tick at which the player is found killed; later steps
        // leave it alone.
        if (killedAt == 0 && dropped != nullptr && dropped->IsKilled())
        {
            killedAt = host.world->GetTick();
        }
    };
    std::vector<RemovedPeer> removed;
    ASSERT_TRUE(session.StartGameObj(std::make_unique<DropOnce>(removed), nullptr, nullptr, nullptr,
                                     nullptr));
    ASSERT_TRUE(Load());
    Run(4);
    ASSERT_NE(session.GetChat(), nullptr);
    session.GetChat()->Send(false, u"glhf");
    GameMsgChat line;
    ASSERT_TRUE(line.WriteLine({0, false, u"you too", u"", {}}));
    Net::MessageEvent received;
    received.channel = kChatChannel;
    received.sender = kStationB;
    received.body = line.GetBody();
    session.GetChat()->OnNetworkEvent(received);
    removed.push_back({kDropped, 8});
    Run(14);
    const uint32_t liveKill = killedAt;
    ASSERT_GT(liveKill, 0u);
    EXPECT_EQ(host.world->GetPlayerFromID(1001)->GetKillType(), GameObj::MapKillType(0));
    ASSERT_EQ(host.chatLines.size(), 2u);
    session.ShutdownGameObj();

    // The playback
    GameInfo read;
    ASSERT_GT(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, read), 10u);
    host.info = read;
    host.info.SetGameType(GT_PLAYBACK);
    host.chatLines.clear();
    // Without the reset the hook would keep the live tick, and the comparison below would pass
    // whatever the playback did.
    killedAt = 0;
    ASSERT_TRUE(session.StartGameObj(std::make_unique<PlaybackSynchronization>(m_recorder), nullptr,
                                     nullptr, nullptr, nullptr));
    ASSERT_TRUE(Load());
    Run(100);
    for (int i = 0; i < 10; ++i)
    {
        session.Update(true, false, 1.0f / 8.0f);  // the presentation of the last frames
    }
    EXPECT_EQ(killedAt, liveKill);
    ASSERT_EQ(host.chatLines.size(), 2u);
    EXPECT_EQ(host.chatLines[0].text, u"glhf");
    EXPECT_EQ(host.chatLines[1].text, u"you too");
    // 1002 is the player id given to kStationB, the event's sender; the line itself was written
    // with 0 as its first number.
    EXPECT_EQ(host.chatLines[1].senderId, 1002);
    session.ShutdownGameObj();
    EXPECT_EQ(session.GetLastMatchSummary().syncErrors, 0u);
    // Zero sync errors would mean nothing if no checksum had been compared.
    EXPECT_GT(session.GetLastMatchSummary().verifiedChecksums, 0u);
}

TEST_F(MatchLifeReplayTest, ARankedEndingWithOneHumanTeamPlaysBackAtItsFrame)
{
    // The dropped human's team loses, the last human team wins, a third team's computer player
    // loses: all recorded, so the replay applies them at the live frame.
    host.info =
        MakeGameInfo(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, kStationA, 1000},
                                               {GameInfo::RemoteHuman, kDropped, 1001},
                                               {GameInfo::RemoteComputer, kStationB, 1002}});
    host.info.SetOnlineId(kStationA);
    host.info.SetRanked(true);
    host.info.SetRecordGame(true);
    // Each slot gets a team of its own, 0 to 2, so the drop of slot 1 leaves one team with a human
    // in it.
    for (uint32_t i = 0; i < 3; ++i)
    {
        host.info.GetPlayer(i).team = i;
    }
    host.worldPlayers = 3;
    host.recorder = &m_recorder;
    struct Seen
    {
        uint32_t won = 0;
        uint32_t lost = 0;
        int32_t lostReason = 0;
    } seen;
    host.onStep = [&]
    {
        const Player* winner = host.world->GetPlayerFromID(1000);
        const Player* loser = host.world->GetPlayerFromID(1002);
        if (seen.won == 0 && winner != nullptr && winner->HasPlayerWon())
        {
            seen.won = host.world->GetTick();
            host.world->SetGameOver();  // as the rules declare it once a team is left
        }
        if (seen.lost == 0 && loser != nullptr && loser->IsKilled())
        {
            seen.lost = host.world->GetTick();
            seen.lostReason = loser->GetKillType();
        }
    };
    std::vector<RemovedPeer> removed;
    ASSERT_TRUE(session.StartGameObj(std::make_unique<DropOnce>(removed), nullptr, nullptr, nullptr,
                                     nullptr));
    ASSERT_TRUE(Load());
    Run(4);
    removed.push_back({kDropped, 8});
    Run(20);
    // Copied because seen is cleared and filled again by the playback.
    const Seen live = seen;
    ASSERT_GT(live.won, 0u);
    ASSERT_GT(live.lost, 0u);
    EXPECT_EQ(live.lostReason, 2);
    EXPECT_EQ(host.endCode, GameObj::kEndCodeGameOver);
    EXPECT_TRUE(host.won);  // the record of the game's end: the local player won
    session.ShutdownGameObj();

    GameInfo read;
    ASSERT_GT(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, read), 5u);
    host.info = read;
    host.info.SetGameType(GT_PLAYBACK);
    seen = {};
    ASSERT_TRUE(session.StartGameObj(std::make_unique<PlaybackSynchronization>(m_recorder), nullptr,
                                     nullptr, nullptr, nullptr));
    ASSERT_TRUE(Load());
    Run(100);
    EXPECT_EQ(seen.won, live.won);
    EXPECT_EQ(seen.lost, live.lost);
    EXPECT_EQ(seen.lostReason, 2);
    session.ShutdownGameObj();
    EXPECT_EQ(session.GetLastMatchSummary().syncErrors, 0u);
}
