#pragma once

// The chat object's cache of the platform's channel list (one answer, key 0). Stepped by the
// network manager's cache driver; an answer is merged into the chat object's channel records.

#include <cstdint>
#include <vector>

#include "shared/network/core/cache.h"
#include "shared/network/core/chatevents.h"

namespace Net
{
class ChatInternal;
class ChatService;

class ChatChannelCache : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        std::vector<ChatChannelEntry> channels;
    };

    // Either may be null.
    ChatChannelCache(ChatService* service, ChatInternal* chat);
    Entry* Find() { return static_cast<Entry*>(Cache::Find(0)); }
    // Hands the list to the chat object, then raises GetChatChannelsEvent with it.
    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetChatChannelsAsync"; }

private:
    ChatService* m_service;
    ChatInternal* m_chat;
};
}  // namespace Net
