/*
 * Packs pending commands into one frame's item and supplies the default behaviour of a
 * synchronization strategy. The defaults describe a single machine with no divergences, no
 * recorded events and no departures, so a strategy overrides just what differs. Those that return
 * false leave their output arguments untouched.
 */
#include "game/game/src/gameobj/sync/synchronizationinterface.h"

// Commands are never split or reordered. Pending sizes of 400, 150 and 100 bytes give 400 + 150 =
// 550, then 650 would pass 600, so two are taken. The pending list itself is not changed; the
// returned count tells the caller which leading entries went in.
size_t PackSyncCommandItems(SyncCommand& command, const std::vector<std::vector<uint8_t>>& pending)
{
    if (pending.empty())
    {
        return 0;
    }
    StationCommands item;
    size_t taken = 0;
    for (const std::vector<uint8_t>& encoded : pending)
    {
        // The test on taken lets an oversized first command through alone; otherwise a 700-byte
        // command would block the queue forever.
        if (taken > 0 && item.bytes.size() + encoded.size() > kMaxSyncCommandBytes)
        {
            break;
        }
        item.bytes.insert(item.bytes.end(), encoded.begin(), encoded.end());
        ++taken;
    }
    command.items.push_back(std::move(item));
    return taken;
}

SynchronizationInterface::~SynchronizationInterface() = default;

bool SynchronizationInterface::GetSyncErrors(std::vector<SyncErrorRecord>& /*errors*/) const
{
    return false;
}

bool SynchronizationInterface::ClearSyncErrors()
{
    return false;
}

bool SynchronizationInterface::GetRecordedCommands(std::vector<RecordedCommandEntry>& /*entries*/)
{
    return false;
}

bool SynchronizationInterface::RegisterPeer(uint64_t /*station*/, bool /*isLocal*/)
{
    return false;
}

// The local machine counts as the one peer; playback overrides this with 0.
uint32_t SynchronizationInterface::GetPeerCount() const
{
    return 1;
}

int32_t SynchronizationInterface::GetMaxRemoteQueueLength() const
{
    return 1;
}

int32_t SynchronizationInterface::GetMinRemoteQueueLength() const
{
    return 1;
}

int32_t SynchronizationInterface::GetLocalQueueLength() const
{
    return 1;
}

bool SynchronizationInterface::IsStationLagging(uint64_t /*station*/) const
{
    return false;
}

bool SynchronizationInterface::GetRemovedPeers(std::vector<RemovedPeer>& /*peers*/) const
{
    return false;
}

void SynchronizationInterface::ClearRemovedPeers() {}

void SynchronizationInterface::SetPaused(bool /*paused*/, uint64_t /*station*/) {}

void SynchronizationInterface::OnMessageEvent(const Net::MessageEvent& /*event*/) {}

void SynchronizationInterface::OnMatchEvent(const Net::MatchEvent& /*event*/) {}

void SynchronizationInterface::Stop() {}

void SynchronizationInterface::ResumeAtTick(uint32_t /*tick*/) {}

float SynchronizationInterface::AdjustFrameTime(float nominalPeriod, float /*ignored*/)
{
    return nominalPeriod;
}
