#include "game/game/src/gameobj/sync/echosynchronization.h"

EchoSynchronization::EchoSynchronization() : SynchronizationInterface(kEcho) {}

EchoSynchronization::~EchoSynchronization() = default;

bool EchoSynchronization::GetSyncErrors(std::vector<SyncErrorRecord>& /*errors*/)
{
    return false;
}

bool EchoSynchronization::ClearSyncErrors()
{
    return false;
}

bool EchoSynchronization::GetSyncCommand(SyncCommand& command)
{
    if (m_pending.empty())
    {
        return false;
    }
    command = std::move(m_pending.front());
    m_pending.pop_front();
    command.checksum = m_nextChecksum;
    m_nextChecksum = 0;
    return true;
}

bool EchoSynchronization::GetRecordedCommands(std::vector<RecordedCommandEntry>& /*entries*/)
{
    return false;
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

bool EchoSynchronization::RegisterPeer(uint64_t /*station*/, bool /*isLocal*/)
{
    return false;
}

uint32_t EchoSynchronization::GetPeerCount()
{
    return 1;
}

int32_t EchoSynchronization::GetMaxRemoteQueueLength()
{
    return 1;
}

int32_t EchoSynchronization::GetMinRemoteQueueLength()
{
    return 1;
}

int32_t EchoSynchronization::GetLocalQueueLength()
{
    return 1;
}

void EchoSynchronization::SetPaused(bool /*paused*/, uint64_t /*station*/) {}

bool EchoSynchronization::GetRemovedPeers(std::vector<RemovedPeer>& /*peers*/)
{
    return false;
}

void EchoSynchronization::ClearRemovedPeers() {}

void EchoSynchronization::Stop() {}

float EchoSynchronization::AdjustFrameTime(float nominalPeriod, float /*ignored*/)
{
    return nominalPeriod;
}
