#pragma once

// The game session's handling of divergences: the checksum logs of the frame and the one
// before are written out, the diverged station's player is killed, and the match ends with a
// sync error. The session implements the host. After a sync error the program ends with the
// match's end code (7 while playing, 10 while loading), never 0.

#include <cstdint>
#include <string>
#include <vector>

#include "game/game/src/gameobj/sync/synchronizationinterface.h"

class GameInfo;

class SyncErrorHandler
{
public:
    static constexpr int32_t kExitSyncError = 7;
    static constexpr int32_t kExitSyncErrorWhileLoading = 10;
    static constexpr int32_t kKillOutOfSync = 3;

    class Host
    {
    public:
        virtual ~Host() = default;
        // The user id of the station's player in the match interface; false when the station
        // can no longer be looked up.
        virtual bool FindStationUser(uint64_t station, uint64_t& userId) const = 0;
        virtual const GameInfo& GetGameInfo() const = 0;
        virtual void SimKillPlayer(int32_t playerId, int32_t reason) = 0;
        virtual int32_t GetCurrentFrame() const = 0;
        // True once the match has begun (load state LOAD_None).
        virtual bool IsMatchRunning() const = 0;
        // Sets quitting, shows text 1755, sets the game-exit code and reports the statistics.
        virtual void EndMatchOnSyncError(int32_t exitCode) = 0;
    };

    explicit SyncErrorHandler(Host& host) : m_host(host) {}

    // The records of one step, in the order found.
    void OnSyncErrors(const std::vector<SyncErrorRecord>& errors);
    // Writes "SyncError_PreviousFrame_<F-1>" and "SyncError_<F>"; frame 0 (the initial state)
    // has no frame before it. Returns the names written.
    static std::vector<std::string> DumpFrames(int32_t frame);

    // The "Sync Checking" load step: the checksum blocks start and the flag is cleared.
    void Load();
    // Its unload step: after a sync error a bug report is run; returns the exit code the
    // program must quit with then (0 when there was none).
    int32_t Unload(const char* sessionIdentity);

    bool IsSyncErrorSeen() const { return m_syncErrorSeen; }
    int32_t GetExitCode() const { return m_exitCode; }

private:
    void OnOutOfSync(const SyncErrorRecord& record);

    Host& m_host;
    bool m_syncErrorSeen = false;
    int32_t m_exitCode = 0;
};
