#pragma once

// The strategy of a single machine: every frame's commands that the local controller sends
// come back unchanged, in the order sent, each carrying the checksum pushed last before it is
// taken. So the command executed at frame N carries the checksum of the state after frame
// N - 1 (the initial state for frame 1). It reports no divergences and no removed stations.

#include <deque>

#include "game/game/src/gameobj/sync/synchronizationinterface.h"

class EchoSynchronization : public SynchronizationInterface
{
public:
    EchoSynchronization();
    ~EchoSynchronization() override;

    bool GetSyncCommand(SyncCommand& command) override;
    void PushChecksum(uint32_t checksum) override;
    bool SendSyncCommand(const SyncCommand& command) override;

    size_t GetPendingCount() const { return m_pending.size(); }

private:
    std::deque<SyncCommand> m_pending;  // sent and not yet taken, oldest first
    uint32_t m_nextChecksum = 0;        // attached to the next command taken
};
