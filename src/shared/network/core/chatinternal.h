#pragma once

// The network manager's chat object: the words the chat filters out (the application hands
// over the table "Badwords" at start-up), the channel cache and the channel records it keeps
// from the platform's channel list. No chat channel exists without a platform chat service.

#include <string>
#include <vector>

#include "shared/network/core/chatchannelcache.h"
#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AsyncJobDriver;

class ChatInternal : public ChatInterface, public NetworkMemoryPool
{
public:
    // The service may be null.
    explicit ChatInternal(ChatService* service = nullptr) : m_channelCache(service, this) {}

    void SetFilterWords(std::vector<std::u16string> words) override
    {
        m_filterWords = std::move(words);
    }
    const std::vector<std::u16string>& GetFilterWords() const override { return m_filterWords; }
    // Words are the runs of letters and digits (iswalnum), the rest are the gaps between them;
    // a word masked keeps its length, the gaps stay as they were.
    bool FilterText(const std::u16string& in, std::u16string& out) const override;

    // Merges the platform's channel list into the records: a record keeps its place and joined
    // flag and takes the type, name and member count of its channel's entry; a record whose
    // channel is gone is removed; channels without a record are appended, not joined.
    void UpdateChannels(const std::vector<ChatChannelEntry>& channels);
    const std::vector<ChatChannelEntry>& GetChannelRecords() const { return m_channels; }

    ChatChannelCache& GetChannelCache() { return m_channelCache; }
    // Hands the cache to the driver that steps it (not owned); null does nothing.
    void RegisterCaches(AsyncJobDriver* cacheDriver);

private:
    std::vector<std::u16string> m_filterWords;
    std::vector<ChatChannelEntry> m_channels;  // the channel records, in list order
    ChatChannelCache m_channelCache;
};
}  // namespace Net
