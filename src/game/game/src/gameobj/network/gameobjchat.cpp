/*
 * Turns typed, received, recorded and system lines into ChatLine values and passes them to the
 * observers through Notify. IsVisibleTo holds the reading rule and is used on both sides: Send
 * asks it for each remote viewer before sending, and the receiving machine asks it again for its
 * own player. Observers may register or leave while a line is being delivered; such changes wait
 * in two pending lists until the outermost Notify ends.
 */
#include "game/game/src/gameobj/network/gameobjchat.h"

#include <algorithm>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/gamemodui/panels/chatfloodguard.h"
#include "shared/network/core/messageevent.h"

namespace
{
// Strips only the space character; tabs and other blanks stay. For "  gg " first is 2 and last is
// 3, so substr(2, 2) gives "gg"; a text of spaces gives an empty string.
std::u16string Trim(const std::u16string& text)
{
    const size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos)
    {
        return {};
    }
    const size_t last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

// Tests only the first two characters, so "GGwp" counts as well as "gg".
bool StartsWithGG(const std::u16string& text)
{
    return text.size() >= 2 && (text[0] == u'g' || text[0] == u'G') &&
           (text[1] == u'g' || text[1] == u'G');
}

bool Contains(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
}  // namespace

GameObjChat::GameObjChat(Match& match, std::u16string localName, uint32_t localPlayerId)
    : m_match(match), m_localName(std::move(localName)), m_localPlayerId(localPlayerId)
{
}

GameObjChat::~GameObjChat() = default;

void GameObjChat::AddObserver(Observer* observer)
{
    if (observer == nullptr)
    {
        return;
    }
    // The list must not change while Notify walks it by index. Taking the observer off the
    // opposite pending list makes the last call win: removed and then added again, it keeps its
    // place, as the replayed add finds it still registered.
    if (m_notifying > 0)
    {
        m_pendingRemove.erase(std::remove(m_pendingRemove.begin(), m_pendingRemove.end(), observer),
                              m_pendingRemove.end());
        m_pendingAdd.push_back(observer);
        return;
    }
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
    {
        m_observers.push_back(observer);
    }
}

void GameObjChat::RemoveObserver(Observer* observer)
{
    if (m_notifying > 0)
    {
        m_pendingAdd.erase(std::remove(m_pendingAdd.begin(), m_pendingAdd.end(), observer),
                           m_pendingAdd.end());
        // The observer stays in m_observers for now, but Notify skips whoever is on this list, so
        // it gets no further call.
        m_pendingRemove.push_back(observer);
        return;
    }
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

void GameObjChat::Send(bool teamOnly, const std::u16string& text,
                       const std::vector<uint32_t>& excluded)
{
    std::u16string trimmed = Trim(text);
    // The cut comes after the trim, so leading spaces do not use up the limit.
    if (trimmed.size() > kMaxSentUnits)
    {
        trimmed.resize(kMaxSentUnits);
    }
    if (trimmed.empty())
    {
        return;
    }
    if (m_match.IsConnected())
    {
        GameMsgChat message;
        if (message.WriteLine({m_localPlayerId, teamOnly, trimmed, m_localName, excluded}))
        {
            // The line goes only to the machines whose player may read it.
            ChatLine probe;
            // The probe carries no text, because IsVisibleTo judges by sender, kind and channel
            // alone.
            probe.senderId = static_cast<int32_t>(m_localPlayerId);
            probe.kind = m_localPlayerId != 0 ? ChatLine::kPlayer : ChatLine::kAnonymous;
            probe.channel = teamOnly ? 1 : 0;
            for (const Match::Viewer& viewer : m_match.GetRemoteViewers())
            {
                if (IsVisibleTo(probe, excluded, viewer.playerId, m_match))
                {
                    m_match.SendToStation(viewer.station, message);
                }
            }
        }
    }
    // Runs without a connection too, so the local player sees his line even when it went to
    // nobody.
    Show(m_localName, m_localPlayerId, teamOnly, trimmed, excluded);
    if (!teamOnly && StartsWithGG(text))
    {
        m_match.SendGameEvent(kGameEventGG);
    }
}

bool GameObjChat::SendFromHud(bool teamOnly, const std::u16string& text)
{
    if (IsChatFlooding(text))
    {
        dbTracef("OnlineChatHandler::SendChatMessageInternal - Spam prevention kicked in");
        AddSystemLine(Localizer::GetString(kChatFloodRefusedTextID).GetText());
        return false;
    }
    SendInGameChat(teamOnly, text);
    return true;
}

void GameObjChat::SendInGameChat(bool teamOnly, const std::u16string& text)
{
    std::vector<uint32_t> excluded;
    for (const Match::Viewer& viewer : m_match.GetRemoteViewers())
    {
        // Id 0 stands for no player and cannot be excluded. The Contains test keeps an id that two
        // stations report from being listed twice.
        if (viewer.playerId != 0 && m_match.IsMuted(viewer.playerId) &&
            !Contains(excluded, viewer.playerId))
        {
            excluded.push_back(viewer.playerId);
        }
    }
    Send(teamOnly, text, excluded);
}

void GameObjChat::AddSystemLine(const std::u16string& text)
{
    ChatLine line;
    line.senderId = 0;
    line.kind = ChatLine::kSystem;
    line.channel = 2;
    line.text = text.substr(0, kShownChars);
    Notify(line, IsVisibleTo(line, {}, m_localPlayerId, m_match));
}

void GameObjChat::AddJoinLeaveLine(const std::u16string& userName, const std::u16string& text,
                                   bool joined)
{
    ChatLine line;
    line.senderName = userName;
    line.senderId = 0;
    line.kind = ChatLine::kJoinLeave;
    line.channel = joined ? 4 : 3;
    line.text = text.substr(0, kShownChars);
    // Visible without asking, which is also what IsVisibleTo answers for this kind.
    Notify(line, true);
}

void GameObjChat::AddRecordedLine(const ChatLine& line)
{
    ChatLine shown = line;
    shown.text = shown.text.substr(0, kShownChars);
    // A recorded line brings no exclusion list, and its visibility is judged by the present state
    // of the match, not by that of the recording.
    Notify(shown, IsVisibleTo(shown, {}, m_localPlayerId, m_match));
}

void GameObjChat::OnNetworkEvent(const Net::Event& event)
{
    const Net::MessageEvent* message = Net::EventAs<Net::MessageEvent>(event);
    if (message == nullptr || message->channel != kChatChannel)
    {
        return;
    }
    // Send has already shown the local player's line, so an echo would show it twice.
    if (message->sender == m_match.GetLocalStation())
    {
        dbTracef("GameObjChat::OnMessageEvent - rejecting packet from myself");
        return;
    }
    GameMsgChat::Line line;
    uint32_t senderId = 0;
    std::u16string senderName;
    if (!GameMsgChat(message->body).ReadLine(line) ||
        !m_match.FindStationPerson(message->sender, senderId, senderName))
    {
        return;
    }
    // The sender's exclusion list is applied here once more, so an excluded player's machine marks
    // the line as hidden even if it arrives.
    Show(senderName, senderId, line.teamOnly, line.text, line.excluded);
}

bool GameObjChat::IsVisibleTo(const ChatLine& line, const std::vector<uint32_t>& excluded,
                              uint32_t viewerId, const Match& match)
{
    if (line.kind == ChatLine::kSystem || line.kind == ChatLine::kJoinLeave)
    {
        return true;
    }
    // Stands before the exclusion test, so a line to everyone from a sender without a player id
    // reaches excluded players too.
    if (line.kind == ChatLine::kAnonymous && line.channel == 0)
    {
        return true;
    }
    const bool viewerExists = viewerId != 0 && match.PlayerExists(viewerId);
    if (viewerExists && Contains(excluded, viewerId))
    {
        return false;
    }
    // A viewer without a player, such as an observer, counts the same as an eliminated one. The
    // order of the test keeps IsEliminated from being asked about a missing player.
    const bool viewerOut = !viewerExists || match.IsEliminated(viewerId);
    const uint32_t senderId = static_cast<uint32_t>(line.senderId);
    // The channel decides only for a sender still in the match. If player 3 is alive and writes to
    // his team, his allies and those who are out see it and his opponents do not. Once he is
    // eliminated, the last return applies and even his lines to everyone reach only those who are
    // out.
    if (line.kind == ChatLine::kPlayer && senderId != 0 && match.PlayerExists(senderId) &&
        !match.IsEliminated(senderId))
    {
        switch (line.channel)
        {
            case 0:
                return true;
            case 1:
                return viewerOut || match.AreAllies(viewerId, senderId);
            case 2:
            case 3:
            case 4:
                return true;
            default:
                return false;
        }
    }
    return viewerOut;
}

void GameObjChat::Show(const std::u16string& senderName, uint32_t senderId, bool teamOnly,
                       const std::u16string& text, const std::vector<uint32_t>& excluded)
{
    ChatLine line;
    line.senderName = senderName;
    line.text = text.substr(0, kShownChars);
    line.senderId = static_cast<int32_t>(senderId);
    line.kind = senderId != 0 ? ChatLine::kPlayer : ChatLine::kAnonymous;
    line.channel = teamOnly ? 1 : 0;
    Notify(line, IsVisibleTo(line, excluded, m_localPlayerId, m_match));
}

// Hidden lines are delivered as well, with visible false, so an observer has to check the flag.
// The counter allows nesting: an observer may cause another line from inside OnChatLine.
void GameObjChat::Notify(const ChatLine& line, bool visible)
{
    ++m_notifying;
    for (size_t i = 0; i < m_observers.size(); ++i)
    {
        Observer* observer = m_observers[i];
        if (std::find(m_pendingRemove.begin(), m_pendingRemove.end(), observer) ==
            m_pendingRemove.end())
        {
            observer->OnChatLine(line, visible);
        }
    }
    if (--m_notifying == 0)
    {
        // The lists are taken over first and the counter is already 0, so the calls below change
        // m_observers directly instead of queueing again.
        std::vector<Observer*> removed = std::move(m_pendingRemove);
        std::vector<Observer*> added = std::move(m_pendingAdd);
        m_pendingRemove.clear();
        m_pendingAdd.clear();
        for (Observer* observer : removed)
        {
            RemoveObserver(observer);
        }
        for (Observer* observer : added)
        {
            AddObserver(observer);
        }
    }
}
