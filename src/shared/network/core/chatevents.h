#pragma once

// The chat records and the chat events (listener kind 1). The event codes:
//   0 SendTextEvent            a channel line was sent, or not
//   1 ChatReceivedEvent        a channel line arrived
//   2 SessionChatMessageEvent  a line over the match's session (the match code raises it)
//   5 GetChatChannelsEvent     the platform's channel list arrived
//   6 JoinChannelEvent         a join ended, with its result code
//   7 UserJoinedChannelEvent   another user entered a joined channel
//   8 LeaveChannelEvent        the local user left a channel, or could not
//   9 UserLeftChannelEvent     a member left a joined channel
//  10 UpdateNumberOfPlayersEvent  the number of players online changed
//  11 BanStateChangedEvent     the local user's chat ban state changed

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shared/network/core/event.h"

namespace Net
{
// One channel as the platform lists it; `joined` tells whether the local user is in it.
struct ChatChannelEntry
{
    bool operator==(const ChatChannelEntry&) const = default;

    uint64_t channelID = 0;
    int32_t channelType = 0;  // the platform's channel kind
    std::u16string name;
    bool joined = false;
    int32_t memberCount = 0;
};

// A member of a channel.
struct ChatMember
{
    bool operator==(const ChatMember&) const = default;

    uint64_t userID = 0;
    std::u16string name;
};

// A line of a channel's history, as the platform delivered it.
struct ChatMessage
{
    bool operator==(const ChatMessage&) const = default;

    uint64_t senderID = 0;
    std::u16string senderName;
    std::u16string text;
    uint64_t channelID = 0;
    int32_t kind = 0;  // the platform's message kind
};

// A line as the platform received it, the payload of ChatReceivedEvent.
struct ChatReceivedMessage
{
    bool operator==(const ChatReceivedMessage&) const = default;

    uint64_t senderID = 0;
    std::u16string senderName;  // the display name
    std::u16string text;
    uint64_t channelID = ~uint64_t{0};
    uint8_t flag = 255;
};

// One ban record of the chat ban list; an expiry of 0 is a permanent ban.
struct ChatBanListEntry
{
    bool operator==(const ChatBanListEntry&) const = default;

    uint64_t bannedID = 0;
    uint64_t ownerID = 0;
    uint32_t expiry = 0;  // the platform's server time, seconds
};

// What a caller of TrackUser hands over to hear about the user; the platform service decides
// what it reports.
class ChatTrackObserver
{
public:
    virtual ~ChatTrackObserver() = default;
};

inline constexpr int32_t kChatEventSendText = 0;
inline constexpr int32_t kChatEventReceived = 1;
inline constexpr int32_t kChatEventGetChannels = 5;
inline constexpr int32_t kChatEventJoinChannel = 6;
inline constexpr int32_t kChatEventUserJoinedChannel = 7;
inline constexpr int32_t kChatEventLeaveChannel = 8;
inline constexpr int32_t kChatEventUserLeftChannel = 9;
inline constexpr int32_t kChatEventUpdateNumberOfPlayers = 10;
inline constexpr int32_t kChatEventBanStateChanged = 11;

// The join result codes JoinChannelEvent carries; only kJoinResultJoined succeeds.
inline constexpr int32_t kJoinResultJoined = 0;
inline constexpr int32_t kJoinResultBusy = 1;  // another join of the channel runs
inline constexpr int32_t kJoinResultAlreadyJoined = 2;
inline constexpr int32_t kJoinResultBadName = 3;
inline constexpr int32_t kJoinResultNotInGroup = 4;
inline constexpr int32_t kJoinResultFailed = 5;

// Type 0.
class SendTextEvent : public ChatEvent
{
public:
    SendTextEvent(bool sent, uint64_t channel, uint8_t lineFlag, std::u16string line)
        : ChatEvent(kChatEventSendText, sent ? 1 : 0),
          channelID(channel),
          flag(lineFlag),
          text(std::move(line))
    {
    }

    uint64_t channelID;
    uint8_t flag;
    std::u16string text;
};

// Type 1.
class ChatReceivedEvent : public ChatEvent
{
public:
    explicit ChatReceivedEvent(ChatReceivedMessage line)
        : ChatEvent(kChatEventReceived, 1), message(std::move(line))
    {
    }

    ChatReceivedMessage message;
};

// Type 5.
class GetChatChannelsEvent : public ChatEvent
{
public:
    explicit GetChatChannelsEvent(std::vector<ChatChannelEntry> list)
        : ChatEvent(kChatEventGetChannels, 1), channels(std::move(list))
    {
    }

    std::vector<ChatChannelEntry> channels;
};

// Type 6: succeeded when the result code is kJoinResultJoined. The requested id is all ones for
// a join by name, the channel id all ones when the join failed.
class JoinChannelEvent : public ChatEvent
{
public:
    JoinChannelEvent(uint64_t requested, uint64_t channel, uint8_t rejoinFlag, int32_t result)
        : ChatEvent(kChatEventJoinChannel, result == kJoinResultJoined ? 1 : 0),
          requestedID(requested),
          channelID(channel),
          rejoin(rejoinFlag),
          resultCode(result)
    {
    }

    uint64_t requestedID;
    uint64_t channelID;
    uint8_t rejoin;
    int32_t resultCode;
};

// Type 7.
class UserJoinedChannelEvent : public ChatEvent
{
public:
    UserJoinedChannelEvent(uint64_t channel, uint64_t user, std::u16string name)
        : ChatEvent(kChatEventUserJoinedChannel, 1),
          channelID(channel),
          userID(user),
          userName(std::move(name))
    {
    }

    uint64_t channelID;
    uint64_t userID;
    std::u16string userName;
};

// Type 8.
class LeaveChannelEvent : public ChatEvent
{
public:
    LeaveChannelEvent(bool left, uint64_t channel)
        : ChatEvent(kChatEventLeaveChannel, left ? 1 : 0), channelID(channel)
    {
    }

    uint64_t channelID;
};

// Type 9: `reason` is passed through from the platform.
class UserLeftChannelEvent : public ChatEvent
{
public:
    UserLeftChannelEvent(uint64_t user, std::u16string name, uint64_t channel, int32_t why)
        : ChatEvent(kChatEventUserLeftChannel, 1),
          userID(user),
          userName(std::move(name)),
          channelID(channel),
          reason(why)
    {
    }

    uint64_t userID;
    std::u16string userName;
    uint64_t channelID;
    int32_t reason;
};

// Type 10.
class UpdateNumberOfPlayersEvent : public ChatEvent
{
public:
    UpdateNumberOfPlayersEvent(bool known, int64_t players)
        : ChatEvent(kChatEventUpdateNumberOfPlayers, known ? 1 : 0), count(players)
    {
    }

    int64_t count;
};

// Type 11: restricted while the local user is banned or the ban state is not known yet.
class BanStateChangedEvent : public ChatEvent
{
public:
    explicit BanStateChangedEvent(bool isRestricted)
        : ChatEvent(kChatEventBanStateChanged, 1), restricted(isRestricted)
    {
    }

    bool restricted;
};
}  // namespace Net
