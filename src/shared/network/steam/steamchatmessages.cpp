/*
 * Turns chat lines and ban refreshes into lobby message bytes and back, and moves them between
 * Steam and the local chat. An outgoing line becomes a job that sends it over the match session or
 * a Steam lobby, reports the outcome and, on success, hands the line to the delivery path that
 * received lines take too. Incoming lobby entries are checked, decoded and either passed on as a
 * ban refresh or matched to a channel, while session lines arrive as events. That shared delivery
 * path resolves the sender's name, applies the filter and tells the chat object before the
 * listeners.
 */
#include "shared/network/steam/steamchatmessages.h"

#include <algorithm>
#include <utility>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/debug/trace.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steammatchmaking.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/steam/steamchatneighbours.h"
#include "shared/network/steam/steamchatservice.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace ChatLobbyMessage
{
namespace
{
// The count is in UTF-16 units, not bytes. For example, flag 3 with "Hi" gives 03, 02 00 00 00, 48
// 00 69 00: nine bytes.
void WriteTextPayload(base::ByteWriter& writer, uint8_t flag, std::u16string_view text)
{
    writer.WriteU8(flag);
    writer.WriteU32(static_cast<uint32_t>(text.size()));
    writer.WriteUtf16Units(text);
}

// Checks no limit itself: WriteBanRefresh has already compared both list sizes with kMaxCount. The
// constant true lets that caller chain the two lists in one expression.
bool WriteIDs(base::ByteWriter& writer, const std::vector<uint32_t>& ids)
{
    writer.WriteU32(static_cast<uint32_t>(ids.size()));
    for (const uint32_t id : ids)
    {
        writer.WriteU32(id);
    }
    return true;
}

bool ReadIDs(base::ByteReader& reader, std::vector<uint32_t>& ids)
{
    uint32_t count = 0;
    // The last argument is the size of one id, so the count is checked against the bytes left as
    // well as kMaxCount. This has to come before the resize, or a short message with a large count
    // could force a large allocation.
    if (!reader.ReadCount(count, kMaxCount, 4))
    {
        return false;
    }
    ids.resize(count);
    for (uint32_t& id : ids)
    {
        reader.ReadU32(id);
    }
    return !reader.HasFailed();
}
}  // namespace

void WriteText(std::vector<uint8_t>& out, uint8_t flag, const std::u16string& text)
{
    base::ByteWriter writer(out);
    std::u16string_view cut(text);
    // A payload starting with 0xFF would be read as a control message, so this flag needs the
    // prefix; the flag byte itself is still written again in the payload. The one character given
    // up pays for the two prefix bytes: 2 + 1 + 4 + 2 * 255 = 517, the same as 1 + 4 + 2 * 256
    // without the prefix.
    if (flag == kControl)
    {
        writer.WriteU8(kControl);
        writer.WriteU8(kTypeText);
        cut = cut.substr(0, kMaxTextCharacters - 1);
    }
    WriteTextPayload(writer, flag, cut.substr(0, kMaxTextCharacters));
}

bool WriteBanRefresh(std::vector<uint8_t>& out, const std::vector<uint32_t>& banned,
                     const std::vector<uint32_t>& unbanned)
{
    // Both sizes are tested before the first write, so a refused refresh leaves no half message in
    // the buffer. As an example of the layout, one banned id and no unbanned ones take 2 + 4 + 4 +
    // 4 = 14 bytes; an empty list still writes its count.
    if (banned.size() > kMaxCount || unbanned.size() > kMaxCount)
    {
        return false;
    }
    base::ByteWriter writer(out);
    writer.WriteU8(kControl);
    writer.WriteU8(kTypeBanRefresh);
    return WriteIDs(writer, banned) && WriteIDs(writer, unbanned);
}

// Clears the result first, so nothing of an earlier message stays in it. After a false return it
// may be partly filled and must not be used.
bool Read(std::span<const uint8_t> bytes, Message& out)
{
    out = Message();
    if (bytes.size() < kMinMessageBytes)
    {
        return false;
    }
    base::ByteReader reader(bytes);
    out.type = kTypeText;
    // Without the control byte nothing is consumed here, because the first byte is the flag that
    // the text branch reads. With it, two bytes are consumed and the text branch starts at the
    // payload, so one branch serves both forms.
    if (bytes[0] == kControl)
    {
        reader.Skip(1);
        reader.ReadU8(out.type);
    }
    if (out.type == kTypeText)
    {
        uint32_t count = 0;
        return reader.ReadU8(out.flag) && reader.ReadCount(count, kMaxCount, 2) &&
               reader.ReadUtf16Units(count, out.text);
    }
    if (out.type == kTypeBanRefresh)
    {
        return ReadIDs(reader, out.banned) && ReadIDs(reader, out.unbanned);
    }
    return true;
}
}  // namespace ChatLobbyMessage

// ---- Sending ------------------------------------------------------------------------------------

SendTextAsyncJob::SendTextAsyncJob(uint64_t channelID, uint8_t flag, std::u16string text,
                                   std::u16string secondText)
    : AsyncJob("SendTextAsyncJob"),
      m_text(std::move(text)),
      m_secondText(std::move(secondText)),
      m_channelID(channelID),
      m_flag(flag)
{
}

SteamSendTextAsyncJob::SteamSendTextAsyncJob(SteamChatService& service, uint64_t channelID,
                                             uint8_t flag, std::u16string text,
                                             std::u16string secondText)
    : SendTextAsyncJob(channelID, flag, std::move(text), std::move(secondText)), m_service(service)
{
}

// The job copies the texts but keeps a reference to this service, so the service must outlive it.
OwnedJob SteamChatService::SendText(uint64_t channelID, uint8_t flag, const std::u16string& text,
                                    const std::u16string& secondText)
{
    return OwnedJob(new SteamSendTextAsyncJob(*this, channelID, flag, text, secondText));
}

bool SteamSendTextAsyncJob::SendOverSession()
{
    SteamChatNeighbours& neighbours = m_service.GetNeighbours();
    switch (GetChannelID())
    {
        case SteamChatService::kMatchChannel:
            // 255 marks team lines on the session, so a match line cannot carry it.
            if (GetFlag() == ChatLobbyMessage::kControl)
            {
                return false;
            }
            neighbours.BroadcastMatchChat(GetFlag(), GetText());
            return true;
        case SteamChatService::kPartyChannel:
        {
            uint64_t party = PartyInterface::kInvalidID;
            neighbours.GetFirstPartyID(party);
            neighbours.SendPartyText(party, GetText());
            return true;
        }
        case SteamChatService::kTeamChannel:
        {
            const uint8_t team = m_service.GetLocalTeam();
            MatchInfo info;
            // Without a team or match info there is nobody to address, and the line is reported as
            // not sent.
            if (team == SteamChatService::kNoTeam || !neighbours.GetMatchInfo(info))
            {
                return false;
            }
            const uint64_t local = SteamService::GetLocalSteamID().ToUint64();
            // Team lines go to each teammate separately, skipping empty slots and the local user,
            // who gets the line from Process. The kind 255 replaces the line's own flag and is
            // what OnSessionChatMessage recognises as a team line. A team with no other member
            // still counts as sent.
            for (const MatchSlotInfo& slot : info.slots)
            {
                if (slot.teamID == team && slot.userID != 0 && slot.userID != local)
                {
                    neighbours.SendMatchChat(slot.userID, ChatLobbyMessage::kControl, GetText());
                }
            }
            return true;
        }
        default:
            return true;  // #Banned: shown to the sender alone
    }
}

JobState SteamSendTextAsyncJob::Process()
{
    bool sent = false;
    if (m_service.IsSessionRoutedChannel(GetChannelID()))
    {
        sent = SendOverSession();
    }
    else
    {
        CSteamID lobby;
        if (m_service.GetChannelLobby(GetChannelID(), lobby))
        {
            sent = m_service.SendLobbyText(lobby, GetChannelID(), GetFlag(), GetText());
        }
        else
        {
            dbTracef("SteamSendTextAsyncJob::Process: unknown channel %llx",
                     static_cast<unsigned long long>(GetChannelID()));
        }
    }
    // Dispatched on failure as well, so that listeners learn of a line that did not go. It
    // precedes the local delivery.
    ListenerRegistry::Instance().DispatchEvent(
        SendTextEvent(sent, GetChannelID(), GetFlag(), GetText()));
    if (sent)
    {
        // OnLobbyChatMessage drops the local user's own entries, so without this call the sender
        // would not see his lobby lines.
        m_service.DeliverChatText(nullptr, SteamService::GetLocalSteamID().ToUint64(),
                                  GetChannelID(), GetFlag(), GetText());
    }
    return kJobFinished;
}

bool SteamChatService::SendLobbyText(CSteamID lobby, uint64_t channelID, uint8_t flag,
                                     const std::u16string& text) const
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (matchmaking == nullptr)
    {
        return false;
    }
    std::vector<uint8_t> bytes;
    ChatLobbyMessage::WriteText(bytes, flag, text);
    if (!matchmaking->SendLobbyChatMsg(lobby, bytes.data(), static_cast<int>(bytes.size())))
    {
        dbTracef("SteamSendTextAsyncJob::Process: failed to send chat message to %s (channel %llx)",
                 SteamService::SteamIDToString(lobby).c_str(),
                 static_cast<unsigned long long>(channelID));
        return false;
    }
    return true;
}

void SteamChatService::SendBanRefresh(const std::vector<uint32_t>& banned,
                                      const std::vector<uint32_t>& unbanned)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    std::vector<uint8_t> bytes;
    const SteamService* steam = SteamService::Get();
    // The encoding stands last in the condition, so it is skipped when Steam is not available. The
    // bytes are built once and reused for every lobby.
    if (matchmaking == nullptr || steam == nullptr ||
        !ChatLobbyMessage::WriteBanRefresh(bytes, banned, unbanned))
    {
        return;
    }
    for (const SteamChatChannel& channel : m_channels)
    {
        CSteamID lobby;
        if (GetChatChannelKind(channel.id) != kChatChannelLobby ||
            !GetChannelLobby(channel.id, lobby) || !steam->IsKnownLobby(lobby))
        {
            continue;
        }
        // A failure is traced and the loop goes on, so one lobby's failure does not keep the
        // refresh from the others.
        if (!matchmaking->SendLobbyChatMsg(lobby, bytes.data(), static_cast<int>(bytes.size())))
        {
            dbTracef(
                "SteamSendTextAsyncJob::Process: failed to send leaderboard refresh message to %s "
                "(channel=%llx,accounts=%u)",
                SteamService::SteamIDToString(lobby).c_str(),
                static_cast<unsigned long long>(channel.id), static_cast<unsigned>(banned.size()));
        }
    }
}

// ---- Receiving ----------------------------------------------------------------------------------

void SteamChatService::DeliverChatText(const std::u16string* senderName, uint64_t senderID,
                                       uint64_t channelID, uint8_t flag, const std::u16string& text)
{
    std::u16string name;
    if (senderName != nullptr)
    {
        name = *senderName;
    }
    else if (SteamService* steam = SteamService::Get())
    {
        // Without the Steam service the name stays empty, and GetChatDisplayName is left to work
        // from the id.
        steam->UpdateUserName(CSteamID(senderID), name);
    }
    ChatReceivedMessage message;
    message.senderID = senderID;
    message.senderName = GetChatDisplayName(name, senderID);
    // The unfiltered text is the default, kept when there is no chat object or its filter is off.
    // Otherwise FilterText overwrites it, so the chat object and the event listeners get the same
    // text.
    message.text = text;
    message.channelID = channelID;
    message.flag = flag;
    ChatInternal* chat = GetChat();
    if (chat != nullptr)
    {
        if (chat->IsFilterEnabled())
        {
            chat->FilterText(text, message.text);
        }
        chat->OnChannelMessage(
            {message.senderID, message.senderName, message.text, channelID, flag});
    }
    ListenerRegistry::Instance().DispatchEvent(ChatReceivedEvent(message));
}

void SteamChatService::OnLobbyChatMessage(LobbyChatMsg_t* record)
{
    const CSteamID lobby(record->m_ulSteamIDLobby);
    const SteamService* steam = SteamService::Get();
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (steam == nullptr || matchmaking == nullptr || !steam->IsKnownLobby(lobby) ||
        record->m_eChatEntryType != k_EChatEntryTypeChatMsg)
    {
        return;
    }
    CSteamID sender;
    EChatEntryType type = k_EChatEntryTypeInvalid;
    // The callback record only identifies the entry; the sender and bytes are fetched here and
    // must agree with the record.
    const int length = matchmaking->GetLobbyChatEntry(
        lobby, static_cast<int>(record->m_iChatID), &sender, m_receiveBuffer.data(),
        static_cast<int>(m_receiveBuffer.size()), &type);
    // The minimum is cast to int so that the comparison is signed: a zero or negative length is
    // refused here, which the later casts to size_t rely on.
    if (type != k_EChatEntryTypeChatMsg || sender != CSteamID(record->m_ulSteamIDUser) ||
        length < static_cast<int>(ChatLobbyMessage::kMinMessageBytes))
    {
        return;
    }
    // Steam copies no more than the buffer holds, so m_receiveBuffer must be larger than
    // kMaxMessageBytes for a longer entry to be noticed here.
    if (static_cast<size_t>(length) > ChatLobbyMessage::kMaxMessageBytes)
    {
        ++m_oversizeMessages;
        dbTracef(
            "SteamChatService::OnLobbyChatMessage: dropped an entry of more than %u bytes from %s",
            static_cast<unsigned>(ChatLobbyMessage::kMaxMessageBytes),
            SteamService::SteamIDToString(sender).c_str());
        return;
    }
    ChatLobbyMessage::Message message;
    if (!ChatLobbyMessage::Read(
            std::span<const uint8_t>(m_receiveBuffer.data(), static_cast<size_t>(length)), message))
    {
        return;
    }
    // A refresh concerns the ban list rather than a channel, so it is handed over before the
    // channel lookup.
    if (message.type == ChatLobbyMessage::kTypeBanRefresh)
    {
        OnBanRefreshMessage(sender, message.banned, message.unbanned);
        return;
    }
    uint64_t channelID = kNoChannel;
    // Control messages of unknown types end up with no channel and are dropped with the lines of
    // unmatched lobbies.
    const SteamChatChannel* channel =
        message.type == ChatLobbyMessage::kTypeText && FindLobbyChannel(lobby, channelID)
            ? FindChannel(channelID)
            : nullptr;
    if (channel == nullptr || SteamService::IsLocalSteamID(sender))
    {
        return;
    }
    // The ban list is consulted only for channels whose instance is neither 0 nor
    // kBuiltInInstance.
    if (channel->instance != 0 && channel->instance != kBuiltInInstance)
    {
        ISteamUtils* utils = SteamUtils();
        // Under IsActiveBan a time of 0 makes every record active: an expiry of 1000 has passed at
        // time 2000 but still counts at time 0. Without SteamUtils, expired bans therefore keep
        // silencing their users.
        const uint32_t now = utils != nullptr ? utils->GetServerRealTime() : 0;
        if (IsBannedAnywhere(sender.GetAccountID(), now))
        {
            return;
        }
    }
    DeliverChatText(nullptr, sender.ToUint64(), channelID, message.flag, message.text);
}

void SteamChatService::OnSessionChatMessage(const SessionChatMessageEvent& event)
{
    if (event.succeeded == 0)
    {
        return;
    }
    const MatchChatMessage& line = event.chat;
    // Reverses the marking done in SendOverSession: kind 255 becomes a team line with flag 2,
    // while kind 5, say, becomes a match line with flag 5.
    const bool team = line.kind == ChatLobbyMessage::kControl;
    const uint64_t channelID = team ? kTeamChannel : kMatchChannel;
    const uint8_t flag = team ? 2 : line.kind;
    if (!IsSessionRoutedChannel(channelID))
    {
        return;
    }
    MatchPlayerInfo player;
    const bool named =
        m_neighbours->GetMatchPlayer(line.senderUserID, player) && !player.name.empty();
    // A null name makes DeliverChatText ask Steam instead. The pointer refers to a local, so it is
    // valid only during the call.
    DeliverChatText(named ? &player.name : nullptr, line.senderUserID, channelID, flag, line.text);
}

void SteamChatService::OnPersonaStateChange(PersonaStateChange_t* record)
{
    SteamService* steam = SteamService::Get();
    ChatInternal* chat = GetChat();
    // Persona changes arrive for many reasons; only those with a name bit set go further.
    if (SteamFriends() == nullptr || steam == nullptr || chat == nullptr ||
        (record->m_nChangeFlags & (k_EPersonaChangeName | k_EPersonaChangeNameFirstSet)) == 0)
    {
        return;
    }
    const CSteamID user(record->m_ulSteamID);
    std::u16string name;
    steam->UpdateUserName(user, name);
    // The name passes through GetChatDisplayName, as in DeliverChatText, so that a renamed user
    // appears in the same form as on new lines.
    chat->RenameUser(user.ToUint64(), GetChatDisplayName(name, user.ToUint64()));
}
}  // namespace Net
