/*
 * Returns sent commands from a queue and fills in the checksum when a command is taken,
 * overwriting the one it was sent with.
 */
#include "game/game/src/gameobj/sync/echosynchronization.h"

EchoSynchronization::EchoSynchronization() : SynchronizationInterface(kEcho) {}

EchoSynchronization::~EchoSynchronization() = default;

bool EchoSynchronization::GetSyncCommand(SyncCommand& command)
{
    if (m_pending.empty())
    {
        return false;
    }
    command = std::move(m_pending.front());
    m_pending.pop_front();
    command.checksum = m_nextChecksum;
    // A take without a new push in between carries 0.
    m_nextChecksum = 0;
    return true;
}

void EchoSynchronization::PushChecksum(uint32_t checksum)
{
    m_nextChecksum = checksum;
}

bool EchoSynchronization::SendSyncCommand(const SyncCommand& command)
{
    m_pending.push_back(command);
    return true;
}
