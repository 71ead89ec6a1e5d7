#pragma once

// The network manager's chat object: the channel cache (the platform's channel list), one
// record per channel of that list (chatchannelinternal.h), the word filter and the lines the
// local user sends: channel lines and whispers through the platform's chat service, match and
// party lines over their sessions. The platform's chat service calls the entry points below
// when channels, members or lines change. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/chatchannelcache.h"
#include "shared/network/core/chatchannelinternal.h"
#include "shared/network/core/event.h"
#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AccountInternal;
class AsyncJobDriver;
class MatchInterface;
class NetworkManager;

// What the chat object talks to; any may be null (nothing is sent that way). The manager gives
// the match and party interfaces at the time of a line.
struct ChatLinks
{
    ChatService* service = nullptr;
    AsyncJobDriver* jobs = nullptr;
    AccountInternal* account = nullptr;
    NetworkManager* manager = nullptr;
};

class ChatInternal : public ChatInterface, public NetworkMemoryPool
{
public:
    ChatInternal() : ChatInternal(ChatLinks()) {}
    explicit ChatInternal(ChatLinks links);
    ~ChatInternal() override;
    ChatInternal(const ChatInternal&) = delete;
    ChatInternal& operator=(const ChatInternal&) = delete;

    // ChatInterface
    bool GetChannels(std::vector<ChatChannelEntry>& out) override;
    bool GetChannelName(uint64_t channelID, std::u16string& out) override;
    void JoinChannelByName(const std::u16string& name) override;
    void JoinChannel(uint64_t channelID) override;
    void JoinDefaultChannel() override;
    bool GetChannelMessages(uint64_t channelID, std::vector<ChatMessage>& out) override;
    void LeaveChannel(uint64_t channelID) override;
    bool GetChannelUsers(uint64_t channelID, std::vector<ProfileInfo>& out) override;
    void SendChannelText(uint64_t channelID, uint8_t type, const std::u16string& text) override;
    void SendMatchChatToPlayer(uint64_t userID, uint8_t flag, const std::u16string& text) override;
    void SendMatchChatToAll(uint8_t flag, const std::u16string& text) override;
    void SendPartyChatToPlayer(uint64_t partyID, uint64_t userID,
                               const std::u16string& text) override;
    void SendWhisperByName(const std::u16string& name, const std::u16string& message) override;
    void SendWhisperByID(uint64_t userID, const std::u16string& message) override;
    void SetFilterEnabled(bool enabled) override { m_filterEnabled = enabled; }
    bool IsFilterEnabled() const override { return m_filterEnabled; }
    // Words are the runs of letters and digits (iswalnum), the rest are the gaps between them;
    // a word masked keeps its length, the gaps stay as they were.
    bool FilterText(const std::u16string& in, std::u16string& out) const override;
    bool SetFilteredWords(const std::vector<std::u16string>& words) override;
    void SetDefaultChannelNames(const std::vector<std::u16string>& names) override;
    void TrackUser(uint64_t userID, ChatTrackObserver* observer) override;
    bool QueryTrackedUser(uint64_t userID) override;
    void GetTrackedUsers(std::vector<uint64_t>& out) override;
    bool GetNumberOfCurrentPlayers(uint64_t& count) override;
    void BanUser(uint64_t userID, uint32_t durationSeconds) override;
    void UnbanUser(uint64_t userID) override;
    void GetBanList(std::vector<ChatBanListEntry>& out) override;

    virtual bool IsChannelJoined(uint64_t channelID) const;
    virtual bool IsUserInChannel(uint64_t channelID, uint64_t userID) const;
    // A whisper to a user by id or by name (the other is looked up in the account's user
    // directory): trimmed, filtered while the filter is enabled, and not sent when empty.
    virtual void SendWhisper(uint64_t userID, const std::u16string& name,
                             const std::u16string& message);

    // ---- Entry points of the platform's chat service --------------------------------------
    // Merges the platform's channel list into the records: a record keeps its place, joined
    // flag, members and history and takes the type, name and member count of its channel's
    // entry; a record whose channel is gone is removed; new channels are appended, not joined.
    void UpdateChannels(const std::vector<ChatChannelEntry>& channels);
    void OnChannelJoined(uint64_t channelID, const std::vector<ChatMember>& members);
    void OnChannelLeft(uint64_t channelID);
    void OnUserJoinedChannel(uint64_t channelID, const ChatMember& member);
    // Raises UserLeftChannelEvent when the user was a member; `reason` comes from the platform.
    void OnUserLeftChannel(const ChatMember& member, uint64_t channelID, int32_t reason);
    void OnChannelMessage(const ChatMessage& message);
    // Renames the user in every channel.
    void RenameUser(uint64_t userID, const std::u16string& name);
    // After the account reconnected: the channel list is fetched again and every joined
    // channel joined again.
    void OnReconnected();
    void LeaveAllChannels();
    // Whispers the message with `tag` to every recipient, then raises `completion` (may be null)
    // once their jobs are done.
    void SendWhispers(const std::vector<uint64_t>& recipients, const std::u16string& tag,
                      const std::u16string& message, std::unique_ptr<Event> completion);

    // The records, in list order; the first record of the id or null.
    const std::vector<ChatChannelInternal>& GetChannelRecords() const { return m_channels; }
    ChatChannelInternal* FindChannel(uint64_t channelID);
    const ChatChannelInternal* FindChannel(uint64_t channelID) const;

    ChatChannelCache& GetChannelCache() { return m_channelCache; }
    // Hands the cache to the driver that steps it (not owned); null does nothing.
    void RegisterCaches(AsyncJobDriver* cacheDriver);

private:
    MatchInterface* GetMatch() const;
    PartyInterface* GetParty() const;

    ChatChannelCache m_channelCache;
    std::vector<ChatChannelInternal> m_channels;
    bool m_filterEnabled = false;
    std::vector<std::u16string> m_filteredWords;
    ChatLinks m_links;
};
}  // namespace Net
