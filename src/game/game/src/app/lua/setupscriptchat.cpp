// The set-up script's chat functions: the number of players online, the platform's channel
// list, joining a channel by the name the list shows ("#Match" by the built-in channel's id,
// listed or not), lines into a joined channel and the lines other users said in it. They work
// through the network manager's chat interface; without one each answers false (or -1, or 0).
// The chat events are heard and traced ("SFE -- Chat: ...") while the script lives.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/lua/setupscript.h"
#include "game/game/src/app/lua/setupscriptcheck.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/event.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

using SetupScriptCheck::Fail;
using SetupScriptCheck::Text;

namespace
{
// The platform's built-in channel of the match this machine is in.
constexpr uint64_t kMatchChannelID = (uint64_t{1} << 32) | 1;
constexpr const char* kMatchChannelName = "#Match";
constexpr uint8_t kPlainLine = 0;

Net::ChatInterface* Chat()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetChatInterface() : nullptr;
}

uint64_t LocalUser()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::AccountInterface* account =
        network != nullptr ? network->GetAccountInterface() : nullptr;
    uint64_t user = 0;
    return account != nullptr && account->GetLocalUserID(0, user) ? user : 0;
}

// The first entry of the channel list named `name` (ignoring letter case); with `joinedOnly`
// the first such entry that is joined. False when there is none.
bool FindListed(Net::ChatInterface& chat, const char* name, bool joinedOnly,
                Net::ChatChannelEntry& out)
{
    std::vector<Net::ChatChannelEntry> channels;
    chat.GetChannels(channels);
    for (const Net::ChatChannelEntry& channel : channels)
    {
        if ((!joinedOnly || channel.joined) &&
            base::EqualsNoCase(base::Utf16ToUtf8(channel.name), name))
        {
            out = channel;
            return true;
        }
    }
    return false;
}

// The id of the channel the name gives: the listed one, else the built-in match channel for
// "#Match"; false for an unknown name.
bool FindChannelID(Net::ChatInterface& chat, const char* name, uint64_t& out)
{
    Net::ChatChannelEntry entry;
    if (FindListed(chat, name, false, entry))
    {
        out = entry.channelID;
        return true;
    }
    if (base::EqualsNoCase(name, kMatchChannelName))
    {
        out = kMatchChannelID;
        return true;
    }
    return false;
}

std::string ChannelName(uint64_t channelID)
{
    std::u16string name;
    if (Net::ChatInterface* chat = Chat(); chat != nullptr && chat->GetChannelName(channelID, name))
    {
        return base::Utf16ToUtf8(name);
    }
    if (channelID == kMatchChannelID)
    {
        return kMatchChannelName;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "channel %llx", static_cast<unsigned long long>(channelID));
    return text;
}
}  // namespace

// Hears the chat events while the set-up script lives: the players online, the channel list's
// arrival, joins, members and lines.
class SetupScript::ChatWatch : public Net::ChatListener
{
public:
    void OnChatEvent(const Net::ChatEvent& event) override
    {
        if (const auto* players = dynamic_cast<const Net::UpdateNumberOfPlayersEvent*>(&event))
        {
            if (players->succeeded != 0)
            {
                dbTracef("SFE -- Chat: %lld players online",
                         static_cast<long long>(players->count));
            }
            else
            {
                dbTracef("SFE -- Chat: the number of players online is not known");
            }
        }
        else if (const auto* list = dynamic_cast<const Net::GetChatChannelsEvent*>(&event))
        {
            channelsRead = true;
            channelCount = list->channels.size();
            std::string names;
            for (const Net::ChatChannelEntry& channel : list->channels)
            {
                names += (names.empty() ? "" : ", ") + base::Utf16ToUtf8(channel.name);
            }
            dbTracef("SFE -- Chat: channel list read (%zu channels%s%s)", channelCount,
                     names.empty() ? "" : ": ", names.c_str());
        }
        else if (const auto* join = dynamic_cast<const Net::JoinChannelEvent*>(&event))
        {
            if (join->succeeded != 0)
            {
                dbTracef("SFE -- Chat: joined %s", ChannelName(join->channelID).c_str());
            }
            else
            {
                dbTracef("SFE -- Chat: joining %s failed (code %d)",
                         ChannelName(join->requestedID).c_str(), join->resultCode);
            }
        }
        else if (const auto* entered = dynamic_cast<const Net::UserJoinedChannelEvent*>(&event))
        {
            dbTracef("SFE -- Chat: %s entered %s", base::Utf16ToUtf8(entered->userName).c_str(),
                     ChannelName(entered->channelID).c_str());
        }
        else if (const auto* left = dynamic_cast<const Net::UserLeftChannelEvent*>(&event))
        {
            dbTracef("SFE -- Chat: %s left %s", base::Utf16ToUtf8(left->userName).c_str(),
                     ChannelName(left->channelID).c_str());
        }
        else if (const auto* gone = dynamic_cast<const Net::LeaveChannelEvent*>(&event))
        {
            dbTracef("SFE -- Chat: %s %s", gone->succeeded != 0 ? "left" : "could not leave",
                     ChannelName(gone->channelID).c_str());
        }
        else if (const auto* line = dynamic_cast<const Net::ChatReceivedEvent*>(&event))
        {
            const Net::ChatReceivedMessage& message = line->message;
            // The platform echoes the local user's own lines; only the others' count.
            if (message.senderID != LocalUser())
            {
                ++lines[message.channelID];
            }
            dbTracef("SFE -- Chat: line in %s from %s: %s", ChannelName(message.channelID).c_str(),
                     base::Utf16ToUtf8(message.senderName).c_str(),
                     base::Utf16ToUtf8(message.text).c_str());
        }
    }

    bool channelsRead = false;
    size_t channelCount = 0;
    std::map<uint64_t, int> lines;  // the other users' lines by channel
};

void SetupScript::ChatWatchDeleter::operator()(ChatWatch* watch) const
{
    delete watch;
}

void SetupScript::WatchChat()
{
    if (m_chatWatch == nullptr)
    {
        m_chatWatch.reset(new ChatWatch());
    }
}

int SetupScript::ChatPlayersOnline()
{
    Net::ChatInterface* chat = Chat();
    uint64_t count = 0;
    return chat != nullptr && chat->GetNumberOfCurrentPlayers(count) ? static_cast<int>(count) : -1;
}

bool SetupScript::ChatChannelsRead()
{
    WatchChat();
    Net::ChatInterface* chat = Chat();
    if (chat == nullptr)
    {
        return false;
    }
    // Asks for the list again when the one at hand is stale.
    std::vector<Net::ChatChannelEntry> channels;
    chat->GetChannels(channels);
    return m_chatWatch->channelsRead;
}

bool SetupScript::ChatJoin(const char* channel)
{
    if (channel == nullptr || *channel == '\0')
    {
        Fail("a channel name is needed");
    }
    WatchChat();
    Net::ChatInterface* chat = Chat();
    if (chat == nullptr)
    {
        dbTracef("SFE -- Chat: no chat service, %s not joined", channel);
        return false;
    }
    uint64_t id = 0;
    if (FindChannelID(*chat, channel, id))
    {
        chat->JoinChannel(id);
    }
    else
    {
        chat->JoinChannelByName(base::Utf8ToUtf16(channel));
    }
    dbTracef("SFE -- Chat: joining %s", channel);
    return true;
}

bool SetupScript::ChatJoined(const char* channel)
{
    Net::ChatInterface* chat = Chat();
    Net::ChatChannelEntry entry;
    return chat != nullptr && FindListed(*chat, Text(channel), true, entry);
}

bool SetupScript::ChatSay(const char* channel, const char* text)
{
    if (text == nullptr || *text == '\0')
    {
        Fail("chat text is needed");
    }
    Net::ChatInterface* chat = Chat();
    Net::ChatChannelEntry entry;
    if (chat == nullptr || !FindListed(*chat, Text(channel), true, entry))
    {
        dbTracef("SFE -- Chat: %s is not joined, the line is not sent", Text(channel));
        return false;
    }
    chat->SendChannelText(entry.channelID, kPlainLine, base::Utf8ToUtf16(text));
    dbTracef("SFE -- Chat: said a line in %s", Text(channel));
    return true;
}

int SetupScript::ChatLinesHeard(const char* channel)
{
    Net::ChatInterface* chat = Chat();
    uint64_t id = 0;
    if (m_chatWatch == nullptr || chat == nullptr || !FindChannelID(*chat, Text(channel), id))
    {
        return 0;
    }
    const auto heard = m_chatWatch->lines.find(id);
    return heard != m_chatWatch->lines.end() ? heard->second : 0;
}

void SetupScript::ChatReport(const char* channel)
{
    const int players = ChatPlayersOnline();
    const std::string count =
        players >= 0 ? std::to_string(players) + " players online" : "no count of players online";
    const std::string list =
        m_chatWatch != nullptr && m_chatWatch->channelsRead
            ? "the channel list (" + std::to_string(m_chatWatch->channelCount) + " channels)"
            : "no channel list";
    const int lines = ChatLinesHeard(channel);
    dbTracef("SFE -- Chat: saw %s, %s, %s %s, %d line%s heard in it", count.c_str(), list.c_str(),
             Text(channel), ChatJoined(channel) ? "joined" : "not joined", lines,
             lines == 1 ? "" : "s");
}

double SetupScript::ScriptSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_boundAt).count();
}
