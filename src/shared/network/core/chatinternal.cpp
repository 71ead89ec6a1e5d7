/*
 * Answers channel queries from the records in m_channels and turns the user's requests into jobs
 * for the platform's chat service or into calls on the match and party interfaces. UpdateChannels
 * fills the records; the entry points after it look a record up by id and change nothing when
 * there is none, so a channel has to be listed before its members and lines are kept. A join or
 * leave request does not change the record here: that happens when the service reports back
 * through OnChannelJoined or OnChannelLeft. Outgoing lines are trimmed first, and a whisper also
 * passes the word filter while that is enabled.
 */
#include "shared/network/core/chatinternal.h"

#include <algorithm>
#include <cwctype>
#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/sendwhispersasyncjob.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace Net
{
namespace
{
// Folds one UTF-16 unit by itself and follows the C locale, so the halves of a surrogate pair are
// folded separately.
char16_t FoldCase(char16_t c)
{
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    // Folding works unit for unit and never changes a length, so texts of different sizes cannot
    // match. The check also keeps b[i] in range below.
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (FoldCase(a[i]) != FoldCase(b[i]))
        {
            return false;
        }
    }
    return true;
}

// The text without its leading and trailing spaces (U+0020 only).
std::u16string Trim(const std::u16string& text)
{
    // For "  hi " first is 2 and last is 3, so two characters are taken from index 2. A text of
    // spaces alone has no first and gives an empty string, which the senders treat as nothing to
    // send.
    const size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos)
    {
        return std::u16string();
    }
    const size_t last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}
}  // namespace

// m_channelCache is declared before m_links and is therefore built first: it has to take the
// service from the parameter, as m_links is not set yet. The cache also receives this object while
// it is still under construction.
ChatInternal::ChatInternal(ChatLinks links) : m_channelCache(links.service, this), m_links(links) {}

ChatInternal::~ChatInternal() = default;

// ---- Channels --------------------------------------------------------------------------------

ChatChannelInternal* ChatInternal::FindChannel(uint64_t channelID)
{
    for (ChatChannelInternal& record : m_channels)
    {
        if (record.channelID == channelID)
        {
            // Points into m_channels. UpdateChannels replaces that vector, so the pointer must not
            // be kept across a call that may lead there.
            return &record;
        }
    }
    return nullptr;
}

const ChatChannelInternal* ChatInternal::FindChannel(uint64_t channelID) const
{
    // The cast lets both overloads share one loop; the other overload changes nothing itself.
    return const_cast<ChatInternal*>(this)->FindChannel(channelID);
}

// Appends to the caller's list without clearing it: first the records, then whatever the service
// adds. It returns true even when there is nothing to list.
bool ChatInternal::GetChannels(std::vector<ChatChannelEntry>& out)
{
    m_channelCache.Find();
    for (const ChatChannelInternal& record : m_channels)
    {
        out.push_back(record.ToEntry());
    }
    if (m_links.service != nullptr)
    {
        m_links.service->AppendChannels(out);
    }
    return true;
}

bool ChatInternal::GetChannelName(uint64_t channelID, std::u16string& out)
{
    // An unknown id leaves the caller's string as it was.
    const ChatChannelInternal* record = FindChannel(channelID);
    if (record == nullptr)
    {
        return false;
    }
    out = record->name;
    return true;
}

void ChatInternal::JoinChannelByName(const std::u16string& name)
{
    if (m_links.service != nullptr)
    {
        StartChatJob(m_links.jobs, m_links.service->JoinChannelByName(name));
    }
}

// A listed channel is joined through its record; an id without a record goes straight to the
// service. In both cases the joined flag stays as it is until OnChannelJoined.
void ChatInternal::JoinChannel(uint64_t channelID)
{
    if (const ChatChannelInternal* record = FindChannel(channelID))
    {
        record->JoinChannel(m_links.service, m_links.jobs);
    }
    else if (m_links.service != nullptr)
    {
        StartChatJob(m_links.jobs, m_links.service->JoinChannelByID(channelID, 0));
    }
}

void ChatInternal::JoinDefaultChannel()
{
    if (m_links.service != nullptr)
    {
        StartChatJob(m_links.jobs, m_links.service->JoinDefaultChannel());
    }
}

bool ChatInternal::GetChannelMessages(uint64_t channelID, std::vector<ChatMessage>& out)
{
    const ChatChannelInternal* record = FindChannel(channelID);
    // History is given out for joined channels only. On false the caller's list keeps its old
    // content, while on success it is replaced.
    if (record == nullptr || !record->joined)
    {
        return false;
    }
    out.assign(record->messages.begin(), record->messages.end());
    return true;
}

void ChatInternal::LeaveChannel(uint64_t channelID)
{
    if (const ChatChannelInternal* record = FindChannel(channelID))
    {
        record->LeaveChannel(m_links.service, m_links.jobs);
    }
    else if (m_links.service != nullptr)
    {
        StartChatJob(m_links.jobs, m_links.service->LeaveChannel(channelID));
    }
}

bool ChatInternal::GetChannelUsers(uint64_t channelID, std::vector<ProfileInfo>& out)
{
    // Cleared before the lookup, so an unknown channel gives an empty list and not the caller's
    // earlier entries.
    out.clear();
    const ChatChannelInternal* record = FindChannel(channelID);
    return record != nullptr && record->GetUsers(m_links.account, out);
}

bool ChatInternal::IsChannelJoined(uint64_t channelID) const
{
    const ChatChannelInternal* record = FindChannel(channelID);
    return record != nullptr && record->joined;
}

bool ChatInternal::IsUserInChannel(uint64_t channelID, uint64_t userID) const
{
    const ChatChannelInternal* record = FindChannel(channelID);
    return record != nullptr && record->HasMember(userID);
}

// ---- Lines -----------------------------------------------------------------------------------

MatchInterface* ChatInternal::GetMatch() const
{
    return m_links.manager != nullptr ? m_links.manager->GetMatchInterface() : nullptr;
}

PartyInterface* ChatInternal::GetParty() const
{
    return m_links.manager != nullptr ? m_links.manager->GetPartyInterface() : nullptr;
}

void ChatInternal::SendChannelText(uint64_t channelID, uint8_t type, const std::u16string& text)
{
    // The line is trimmed but not passed through FilterText here. A line of spaces becomes empty
    // and starts no job.
    const std::u16string line = Trim(text);
    if (!line.empty() && m_links.service != nullptr)
    {
        StartChatJob(m_links.jobs,
                     m_links.service->SendText(channelID, type, line, std::u16string()));
    }
}

void ChatInternal::SendMatchChatToPlayer(uint64_t userID, uint8_t flag, const std::u16string& text)
{
    const std::u16string line = Trim(text);
    // The interface is fetched anew for each line and not stored, since it may be null or another
    // one by the next call. The line goes directly to it, without a chat job.
    MatchInterface* match = GetMatch();
    if (!line.empty() && match != nullptr)
    {
        match->SendChatToPlayer(userID, flag, line);
    }
}

void ChatInternal::SendMatchChatToAll(uint8_t flag, const std::u16string& text)
{
    const std::u16string line = Trim(text);
    MatchInterface* match = GetMatch();
    if (!line.empty() && match != nullptr)
    {
        match->SendChatToAll(flag, line);
    }
}

void ChatInternal::SendPartyChatToPlayer(uint64_t partyID, uint64_t userID,
                                         const std::u16string& text)
{
    const std::u16string line = Trim(text);
    PartyInterface* party = GetParty();
    if (!line.empty() && party != nullptr)
    {
        party->SendChatToPlayer(partyID, userID, line);
    }
}

void ChatInternal::SendWhisperByName(const std::u16string& name, const std::u16string& message)
{
    // An id of 0 stands for "not known" and makes SendWhisper look the user up by name.
    SendWhisper(0, name, message);
}

void ChatInternal::SendWhisperByID(uint64_t userID, const std::u16string& message)
{
    // The empty name makes SendWhisper look it up from the id.
    SendWhisper(userID, std::u16string(), message);
}

// Fills in whichever of id and name is missing, then trims, filters and sends. When the caller
// gives both, no lookup is made, and without an account object the pair goes to the service as it
// stands.
void ChatInternal::SendWhisper(uint64_t userID, const std::u16string& name,
                               const std::u16string& message)
{
    uint64_t recipient = userID;
    std::u16string recipientName = name;
    if (recipient == 0 && m_links.account != nullptr)
    {
        m_links.account->GetUserIDByName(recipientName, recipient);
    }
    if (recipientName.empty() && m_links.account != nullptr)
    {
        m_links.account->GetUserNameByID(recipient, recipientName);
    }
    const std::u16string line = Trim(message);
    if (line.empty())
    {
        return;
    }
    // Starts as the trimmed line, which is what gets sent while the filter is off.
    std::u16string text = line;
    if (m_filterEnabled)
    {
        // The result, whether something was masked, is not needed: for a line that is not empty,
        // FilterText writes the full text either way. Input and output have to be separate
        // strings, because the output is cleared first.
        FilterText(line, text);
    }
    if (text.empty() || m_links.service == nullptr)
    {
        return;
    }
    StartChatJob(m_links.jobs,
                 m_links.service->SendWhisper(recipient, recipientName, text, std::u16string()));
}

// The message is handed to the job as given: this method neither trims nor filters it, unlike
// SendWhisper.
void ChatInternal::SendWhispers(const std::vector<uint64_t>& recipients, const std::u16string& tag,
                                const std::u16string& message, std::unique_ptr<Event> completion)
{
    // Without a driver the job would never run: the event goes with it.
    if (m_links.jobs == nullptr)
    {
        return;
    }
    m_links.jobs->AddJob(new SendWhispersAsyncJob(m_links.service, m_links.jobs, recipients,
                                                  message, tag, std::move(completion)));
}

// ---- The word filter -------------------------------------------------------------------------

bool ChatInternal::FilterText(const std::u16string& in, std::u16string& out) const
{
    // Clearing comes before reading, so `in` and `out` must not be the same string. The return
    // value tells only whether a word was masked; on false `out` still holds the whole text.
    out.clear();
    if (in.empty())
    {
        return false;
    }
    if (m_filteredWords.empty())
    {
        out = in;
        return false;
    }
    // Cut the text into alternating runs of word and gap characters.
    std::vector<std::u16string> words;
    std::vector<std::u16string> gaps;
    // Judges one UTF-16 unit at a time by the C locale. An apostrophe is a gap character, so
    // "don't" becomes the words "don" and "t" with a gap between them.
    const auto isWordCharacter = [](char16_t c)
    { return std::iswalnum(static_cast<wint_t>(c)) != 0; };
    // Remembers which kind of run came first. The two lists alone do not tell, and the text could
    // not be put together again in the right order.
    const bool startsWithGap = !isWordCharacter(in.front());
    size_t start = 0;
    while (start < in.size())
    {
        const bool word = isWordCharacter(in[start]);
        // A run holds at least the character at start, so every pass moves forward and the loop
        // ends.
        size_t end = start + 1;
        while (end < in.size() && isWordCharacter(in[end]) == word)
        {
            ++end;
        }
        (word ? words : gaps).push_back(in.substr(start, end - start));
        start = end;
    }
    bool masked = false;
    for (std::u16string& word : words)
    {
        for (const std::u16string& filtered : m_filteredWords)
        {
            // The whole run is compared, not a part of it: the entry "cat" masks "Cat" but not
            // "cats". An entry containing a space or punctuation can never match, as runs of word
            // characters have none.
            if (EqualIgnoringCase(word, filtered))
            {
                word.assign(word.size(), u'*');
                masked = true;
                break;
            }
        }
    }
    // The runs alternate, so the two counts differ by one at most and the size checks below cover
    // the shorter list. With "cat" filtered, "Hi, cat!" gives the words "Hi" and "***" and the
    // gaps ", " and "!", which join to "Hi, ***!".
    const size_t runs = std::max(words.size(), gaps.size());
    for (size_t i = 0; i < runs; ++i)
    {
        const std::vector<std::u16string>& first = startsWithGap ? gaps : words;
        const std::vector<std::u16string>& second = startsWithGap ? words : gaps;
        if (i < first.size())
        {
            out += first[i];
        }
        if (i < second.size())
        {
            out += second[i];
        }
    }
    return masked;
}

bool ChatInternal::SetFilteredWords(const std::vector<std::u16string>& words)
{
    // Replaces the earlier list. With an empty list FilterText copies text unchanged, even while
    // the filter is enabled.
    m_filteredWords = words;
    return true;
}

// ---- Forwarded to the platform ---------------------------------------------------------------

void ChatInternal::SetDefaultChannelNames(const std::vector<std::u16string>& names)
{
    if (m_links.service != nullptr)
    {
        m_links.service->SetPublicChannels(names);
    }
}

void ChatInternal::TrackUser(uint64_t userID, ChatTrackObserver* observer)
{
    if (m_links.service != nullptr)
    {
        m_links.service->TrackUser(userID, observer);
    }
}

bool ChatInternal::QueryTrackedUser(uint64_t userID)
{
    return m_links.service != nullptr && m_links.service->QueryTrackedUser(userID);
}

void ChatInternal::GetTrackedUsers(std::vector<uint64_t>& out)
{
    // The list is not cleared here, unlike in GetBanList.
    if (m_links.service != nullptr)
    {
        m_links.service->GetTrackedUsers(out);
    }
}

bool ChatInternal::GetNumberOfCurrentPlayers(uint64_t& count)
{
    int64_t players = 0;
    if (m_links.service == nullptr || !m_links.service->GetNumberOfPlayers(players))
    {
        return false;
    }
    // A negative number becomes 0, since the cast would turn -1 into 18446744073709551615. On
    // false the caller's count is left untouched.
    count = players > 0 ? static_cast<uint64_t>(players) : 0;
    return true;
}

void ChatInternal::BanUser(uint64_t userID, uint32_t durationSeconds)
{
    if (m_links.service != nullptr)
    {
        m_links.service->BanUser(userID, durationSeconds);
    }
}

void ChatInternal::UnbanUser(uint64_t userID)
{
    if (m_links.service != nullptr)
    {
        m_links.service->UnbanUser(userID);
    }
}

void ChatInternal::GetBanList(std::vector<ChatBanListEntry>& out)
{
    out.clear();
    if (m_links.service != nullptr)
    {
        m_links.service->GetBanList(out);
    }
}

// ---- Entry points of the platform's chat service ---------------------------------------------

void ChatInternal::UpdateChannels(const std::vector<ChatChannelEntry>& channels)
{
    // A working copy, because matched entries are erased from it; what remains after the first
    // loop are the channels without a record. With records 1, 2, 3 and a list of 3, 4, 1, records
    // 1 and 3 are kept, 2 is dropped and 4 is appended, giving 1, 3, 4.
    std::vector<ChatChannelEntry> work = channels;
    std::vector<ChatChannelInternal> kept;
    kept.reserve(m_channels.size() + work.size());
    for (ChatChannelInternal& record : m_channels)
    {
        const auto it = std::find_if(work.begin(), work.end(),
                                     [&](const ChatChannelEntry& entry)
                                     { return entry.channelID == record.channelID; });
        if (it == work.end())
        {
            // Not moving the record to `kept` is what removes it, together with its members and
            // history. No event is raised here.
            continue;
        }
        // The entry's joined flag is deliberately absent from these copies: the record's own flag
        // follows the join and leave reports.
        record.channelType = it->channelType;
        record.name = it->name;
        record.memberCount = it->memberCount;
        kept.push_back(std::move(record));
        work.erase(it);
    }
    for (ChatChannelEntry& entry : work)
    {
        kept.emplace_back(std::move(entry.name), entry.channelID, entry.channelType,
                          entry.memberCount);
    }
    // From here on, pointers and references into the old list are invalid.
    m_channels = std::move(kept);
}

void ChatInternal::OnChannelJoined(uint64_t channelID, const std::vector<ChatMember>& members)
{
    if (ChatChannelInternal* record = FindChannel(channelID))
    {
        record->OnJoined(members);
    }
}

void ChatInternal::OnChannelLeft(uint64_t channelID)
{
    if (ChatChannelInternal* record = FindChannel(channelID))
    {
        record->OnLeft();
    }
}

void ChatInternal::OnUserJoinedChannel(uint64_t channelID, const ChatMember& member)
{
    if (ChatChannelInternal* record = FindChannel(channelID))
    {
        record->AddMember(member);
    }
}

void ChatInternal::OnUserLeftChannel(const ChatMember& member, uint64_t channelID, int32_t reason)
{
    ChatChannelInternal* record = FindChannel(channelID);
    // An unknown channel and a user who is not a member both end in the trace below, without an
    // event. The member is already out of the record when the event goes out, so a listener that
    // asks IsUserInChannel sees the new state.
    if (record != nullptr && record->RemoveMember(member))
    {
        ListenerRegistry::Instance().DispatchEvent(
            UserLeftChannelEvent(member.userID, member.name, channelID, reason));
        return;
    }
    // The id is printed as two 32-bit halves in hex: 0x0000000100000002 appears as
    // 00000001:00000002.
    dbTracef("Asked to remove user %08x:%08x :%s that doesn't exist",
             static_cast<unsigned>(member.userID >> 32),
             static_cast<unsigned>(member.userID & 0xFFFFFFFFu),
             base::Utf16ToUtf8(member.name).c_str());
}

void ChatInternal::OnChannelMessage(const ChatMessage& message)
{
    // A line for a channel without a record is dropped.
    if (ChatChannelInternal* record = FindChannel(message.channelID))
    {
        record->AddMessage(message);
    }
}

void ChatInternal::RenameUser(uint64_t userID, const std::u16string& name)
{
    const ChatMember renamed{userID, name};
    for (ChatChannelInternal& record : m_channels)
    {
        record.RenameMember(renamed);
    }
}

void ChatInternal::OnReconnected()
{
    m_channelCache.ForceRefresh(0);
    for (ChatChannelInternal& record : m_channels)
    {
        // The flag still holds the state from before the reconnect, which is how the channels to
        // rejoin are known. The loop walks m_channels itself, so nothing called in it may replace
        // that list.
        if (record.joined)
        {
            record.Rejoin(m_links.service, m_links.jobs);
        }
    }
}

void ChatInternal::LeaveAllChannels()
{
    // Works on a copied list, so the records may change while channels are being left. The copy
    // also holds the entries the service appended, and LeaveChannel handles those without a
    // record.
    std::vector<ChatChannelEntry> channels;
    GetChannels(channels);
    for (const ChatChannelEntry& entry : channels)
    {
        if (entry.joined)
        {
            LeaveChannel(entry.channelID);
        }
    }
}

void ChatInternal::RegisterCaches(AsyncJobDriver* cacheDriver)
{
    if (cacheDriver != nullptr)
    {
        // The driver receives the address of a member, so it must not step the cache after this
        // object is gone.
        cacheDriver->RegisterJob(&m_channelCache);
    }
}
}  // namespace Net
