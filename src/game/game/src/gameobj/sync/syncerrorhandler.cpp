/*
 * Turns detected divergences into checksum dumps, a killed player and the end of the match. Load
 * has to run first, since it starts the block manager that DumpFrames reads from and resets the
 * error state. OnSyncErrors passes each record to OnOutOfSync, which stores the flag and exit code
 * that Unload later turns into the program's result.
 */
#include "game/game/src/gameobj/sync/syncerrorhandler.h"

#include <set>

#include "engine/corvane/crcblockmanager.h"
#include "engine/debug/crash.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/gameinfo/gameinfo.h"

std::vector<std::string> SyncErrorHandler::DumpFrames(int32_t frame)
{
    dbTracef("Network - Requested CRC Block dump for frames [%d] and [%d]", static_cast<int>(frame),
             static_cast<int>(frame - 1));
    CRCBlockManager* blocks = CRCBlockManager::Instance();
    std::vector<std::string> written;
    // Without a block manager there is nothing to dump, and a negative frame would wrap to a huge
    // number in the unsigned casts below.
    if (blocks == nullptr || frame < 0)
    {
        return written;
    }
    char name[64];
    // Frame 12 gives the dumps for 11 and then 12; frame 0 gives just its own. A name is listed
    // only when its dump succeeded.
    if (frame > 0)
    {
        db::FormatTo(name, sizeof(name), "SyncError_PreviousFrame_%d", static_cast<int>(frame - 1));
        if (blocks->DumpCRCBlock(static_cast<uint32_t>(frame - 1), name))
        {
            written.push_back(name);
        }
    }
    db::FormatTo(name, sizeof(name), "SyncError_%d", static_cast<int>(frame));
    if (blocks->DumpCRCBlock(static_cast<uint32_t>(frame), name))
    {
        written.push_back(name);
    }
    return written;
}

void SyncErrorHandler::OnSyncErrors(const std::vector<SyncErrorRecord>& errors)
{
    std::set<int32_t> dumped;
    for (const SyncErrorRecord& record : errors)
    {
        if (dumped.insert(record.frame).second)
        {
            DumpFrames(record.frame);
        }
        OnOutOfSync(record);
    }
}

void SyncErrorHandler::OnOutOfSync(const SyncErrorRecord& record)
{
    const GameInfo& info = m_host.GetGameInfo();
    uint64_t userId = 0;
    // A failed lookup skips the kill but not the rest: the match still ends below.
    if (!m_host.FindStationUser(record.station, userId))
    {
        dbTracef("GAME -- Frame %d - station [%I64x] cannot be looked up; no player is killed",
                 static_cast<int>(record.frame), record.station);
    }
    else if (info.GetGameType() != GT_PLAYBACK)
    {
        // The station lookup yields a user id while the kill needs a player id, so the player list
        // translates one into the other.
        for (size_t slot = 0; slot < info.GetPlayerCount(); ++slot)
        {
            if (info.GetPlayer(slot).userId == userId)
            {
                m_host.SimKillPlayer(info.GetPlayer(slot).playerId, kKillOutOfSync);
                break;
            }
        }
    }
    dbTracef("GAME -- Frame %d (current %d) - We are out of sync", static_cast<int>(record.frame),
             static_cast<int>(m_host.GetCurrentFrame()));
    DumpFrames(record.frame);
    m_syncErrorSeen = true;
    m_exitCode = m_host.IsMatchRunning() ? kExitSyncError : kExitSyncErrorWhileLoading;
    m_host.EndMatchOnSyncError(m_exitCode);
}

void SyncErrorHandler::Load()
{
    CRCBlockManager::Initialize();
    m_syncErrorSeen = false;
    m_exitCode = 0;
}

int32_t SyncErrorHandler::Unload(const char* sessionIdentity)
{
    int32_t exitCode = 0;
    if (m_syncErrorSeen)
    {
        // The report runs while the checksum blocks still exist; they are shut down further down.
        db::CrashRunBugReport("Sync error", sessionIdentity, true);
        exitCode = m_exitCode != 0 ? m_exitCode : kExitSyncError;
    }
    // Clearing the flag makes a second Unload without a new error return 0, while m_exitCode keeps
    // its value until the next Load.
    m_syncErrorSeen = false;
    CRCBlockManager::Shutdown();
    return exitCode;
}
