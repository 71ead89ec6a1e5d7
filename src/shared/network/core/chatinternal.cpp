#include "shared/network/core/chatinternal.h"

#include "shared/network/core/asyncjobdriver.h"

namespace Net
{
void ChatInternal::UpdateChannels(const std::vector<ChatChannelEntry>& channels)
{
    std::vector<ChatChannelEntry> work = channels;
    std::vector<ChatChannelEntry> kept;
    for (ChatChannelEntry& record : m_channels)
    {
        for (auto it = work.begin(); it != work.end(); ++it)
        {
            if (it->channelID == record.channelID)
            {
                record.channelType = it->channelType;
                record.name = it->name;
                record.memberCount = it->memberCount;
                kept.push_back(record);
                work.erase(it);
                break;
            }
        }
    }
    for (ChatChannelEntry& entry : work)
    {
        entry.joined = false;
        kept.push_back(std::move(entry));
    }
    m_channels = std::move(kept);
}

void ChatInternal::RegisterCaches(AsyncJobDriver* cacheDriver)
{
    if (cacheDriver != nullptr)
    {
        cacheDriver->RegisterJob(&m_channelCache);
    }
}
}  // namespace Net
