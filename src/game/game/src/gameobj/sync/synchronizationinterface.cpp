#include "game/game/src/gameobj/sync/synchronizationinterface.h"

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

void SynchronizationInterface::OnMessageEvent(const Net::Event& /*event*/) {}

void SynchronizationInterface::OnMatchEvent(const Net::Event& /*event*/) {}

bool SynchronizationInterface::IsStationLagging(uint64_t /*station*/)
{
    return false;
}
