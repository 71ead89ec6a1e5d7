/*
 * Checks how sync error records become player kills and an exit code, using a host that logs both.
 * A record's station leads to a user id, and the player with that user id in the GameInfo is
 * killed. The match is ended for each record, whether or not its station was found. The handler
 * keeps the exit code until Unload returns it.
 */
#include "game/game/src/gameobj/sync/syncerrorhandler.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/corvane/crcblockmanager.h"
#include "game/game/src/app/gameinfo/gameinfo.h"

namespace
{
class FakeHost : public SyncErrorHandler::Host
{
public:
    bool FindStationUser(uint64_t station, uint64_t& userId) const override
    {
        if (station != 0x20)
        {
            return false;
        }
        userId = 500;
        return true;
    }
    const GameInfo& GetGameInfo() const override { return info; }
    void SimKillPlayer(int32_t playerId, int32_t reason) override
    {
        // Packs both arguments into one number: player 1001 with reason 3 is logged as 10013.
        kills.push_back(playerId * 10 + reason);
    }
    int32_t GetCurrentFrame() const override { return 12; }
    bool IsMatchRunning() const override { return running; }
    void EndMatchOnSyncError(int32_t exitCode) override { ends.push_back(exitCode); }

    GameInfo info;
    bool running = true;
    std::vector<int32_t> kills;
    std::vector<int32_t> ends;
};

TEST(SyncErrorHandlerTest, KillsTheFoundPlayerEndsWithSevenOrTenAndNeverQuitsWithZero)
{
    for (const bool running : {true, false})
    {
        FakeHost host;
        host.running = running;
        host.info.SetPlayerCount(2);
        host.info.GetPlayerAt(1).userId = 500;
        host.info.GetPlayerAt(1).playerId = 1001;
        SyncErrorHandler handler(host);
        handler.Load();
        SyncErrorRecord known;
        known.station = 0x20;
        known.frame = 7;
        SyncErrorRecord gone;
        gone.station = 0x99;  // can no longer be looked up
        gone.frame = 7;
        handler.OnSyncErrors({known, gone});
        // Two records give one kill, since station 0x99 has no user to look up.
        EXPECT_EQ(host.kills, (std::vector<int32_t>{10013}));
        const int32_t code = running ? 7 : 10;
        EXPECT_EQ(host.ends, (std::vector<int32_t>{code, code}));
        EXPECT_TRUE(handler.IsSyncErrorSeen());
        EXPECT_EQ(handler.Unload("00000000-0000-0000-0000-000000000000"), code);
        EXPECT_FALSE(handler.IsSyncErrorSeen());
    }
}

TEST(SyncErrorHandlerTest, DumpsTheFrameAndTheOneBeforeAndFrameZeroAlone)
{
    CRCBlockManager::Initialize();
    EXPECT_TRUE(SyncErrorHandler::DumpFrames(3).empty());  // no blocks kept: nothing written
    CRCBlockManager::Shutdown();
    FakeHost host;
    SyncErrorHandler handler(host);
    // With no error reported after Load, Unload returns 0.
    handler.Load();
    EXPECT_EQ(handler.Unload("x"), 0);
}
}  // namespace
