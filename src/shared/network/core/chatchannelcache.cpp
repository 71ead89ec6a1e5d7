/*
 * Fits the base cache to the platform's channel list and passes each answer on, first to the chat
 * object and then to the listeners.
 */
#include "shared/network/core/chatchannelcache.h"

#include <utility>

#include "shared/network/core/chatinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
ChatChannelCache::ChatChannelCache(ChatService* service, ChatInternal* chat)
    : Cache("ChatChannelCache", 20, 60, 3), m_service(service), m_chat(chat)
{
}

void ChatChannelCache::OnFetchSucceeded(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    const std::vector<ChatChannelEntry>& channels = static_cast<Entry*>(entry)->channels;
    // Copied up front because `channels` refers into the entry; the event carries the list as it
    // was fetched, whatever UpdateChannels sets off.
    std::vector<ChatChannelEntry> copy = channels;
    if (m_chat != nullptr)
    {
        m_chat->UpdateChannels(channels);
    }
    // Follows the merge and precedes the event, so listeners find the entry valid.
    Cache::OnFetchSucceeded(entry);
    ListenerRegistry::Instance().DispatchEvent(GetChatChannelsEvent(std::move(copy)));
}

CacheEntry* ChatChannelCache::CreateEntry(uint64_t)
{
    return new Entry(0);
}

CacheAsync* ChatChannelCache::CreateFetchJob(CacheKeyMap keys)
{
    return RequestFetchJob(m_service, &ChatService::CreateChatChannelsAsync, *this,
                           std::move(keys));
}
}  // namespace Net
