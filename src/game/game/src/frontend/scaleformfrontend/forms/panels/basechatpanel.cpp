/*
 * Carries chat between the screen movie and the network for a panel that serves either the party
 * or the match, depending on its mode. Typed text is trimmed, checked for flooding and sent to
 * each recipient separately, then echoed locally, because the send loops leave out the user's own
 * id. Received lines pass the mode, activity and mute tests first. Both directions end in
 * AddMessage, which formats and escapes the text before handing it to the movie.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/basechatpanel.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/chattext.h"
#include "game/gamemodui/panels/chatfloodguard.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
Net::NetworkManager* Network()
{
    return Net::NetworkManager::Get();
}

// Reads the profile of local user 0. Returns false when there is no network manager or account
// interface, and out is then left as the caller built it.
bool GetOwnProfile(Net::ProfileInfo& out)
{
    Net::NetworkManager* network = Network();
    const Net::AccountInterface* account =
        network != nullptr ? network->GetAccountInterface() : nullptr;
    return account != nullptr && account->GetProfileInfo(0, out);
}

std::u16string Formatted(uint32_t formatId, const std::u16string& argument)
{
    LocString out;
    Localizer::FormatText(out, formatId, LocString(std::u16string_view(argument)));
    return out.GetText();
}

// The wide text a movie call answered; empty for any other answer.
std::u16string WideAnswer(const GFxValue& answer)
{
    // The pointer is tested as well as the type because building a u16string from a null pointer
    // is undefined behaviour.
    return answer.IsStringW() && answer.stringW != nullptr ? std::u16string(answer.stringW)
                                                           : std::u16string();
}
}  // namespace

BaseChatPanel::BaseChatPanel() = default;
BaseChatPanel::~BaseChatPanel() = default;

// This body is empty, so where it is the one that runs, the Clear(true) calls made on membership
// changes leave the shown text alone.
void BaseChatPanel::Clear(bool /*flag*/) {}

// Shows a received match line. Party mode ignores these events, so a line of the match cannot
// appear among party chat.
void BaseChatPanel::OnChatEvent(const Net::ChatEvent& event)
{
    if (IsPartyMode() || !IsActive() || event.type != Net::kChatEventSessionMessage)
    {
        return;
    }
    const auto* line = Net::EventAs<Net::SessionChatMessageEvent>(event);
    if (line == nullptr)
    {
        return;
    }
    const bool team = line->chat.kind == kSendToTeam || line->chat.kind == 2;
    if (ShouldHideChatMessage(line->chat.senderUserID, team))
    {
        return;
    }
    // The name stays empty when the sender has no match record; the line is still shown.
    std::u16string sender;
    Net::NetworkManager* network = Network();
    const Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    Net::MatchPlayerInfo player;
    if (match != nullptr && match->GetPlayer(line->chat.senderUserID, player))
    {
        sender = player.name;
    }
    AddMessage(sender, line->chat.text, team ? kKindTeam : kKindPlayer);
}

void BaseChatPanel::OnMatchEvent(const Net::MatchEvent& event)
{
    if (m_partyMode == 0 && m_enabled &&
        (event.type == Net::kMatchEventAddPlayer || event.type == Net::kMatchEventRemovePlayer))
    {
        Clear(true);
    }
}

void BaseChatPanel::OnPartyEvent(const Net::PartyEvent& event)
{
    // From here on the panel is in party mode. Membership changes below need only m_enabled, while
    // showing text also needs IsActive().
    if (!IsPartyMode())
    {
        return;
    }
    if (m_enabled &&
        (event.type == Net::PET_PartyMemberAdded || event.type == Net::PET_PartyMemberRemoved))
    {
        Clear(true);
    }
    if (event.type != Net::PET_ReceivedPartyText || !IsActive())
    {
        return;
    }
    const auto* line = Net::EventAs<Net::ReceivedPartyTextEvent>(event);
    Net::ProfileInfo own;
    // A line from the user himself is dropped because SendChatMessageInternal has already echoed
    // it; showing it here would double it.
    if (line == nullptr || (GetOwnProfile(own) && own.userID == line->senderID) ||
        IsPartyChatMuted(line->senderID))
    {
        return;
    }
    AddMessage(line->senderName, line->text, kKindPlayer);
}

// Decides from the mute state whether a match line stays hidden. Whenever a needed interface,
// profile or player record is missing the answer is false, so the line is shown. The user's own
// lines are not hidden either.
bool BaseChatPanel::ShouldHideChatMessage(uint64_t senderID, bool teamOnly) const
{
    Net::NetworkManager* network = Network();
    const Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    const Net::AccountInterface* account =
        network != nullptr ? network->GetAccountInterface() : nullptr;
    if (match == nullptr || account == nullptr)
    {
        return false;
    }
    Net::MatchPlayerInfo sender;
    std::vector<Net::ProfileInfo> locals;
    Net::MatchPlayerInfo own;
    if (!match->GetPlayer(senderID, sender) || !account->GetLocalProfiles(locals) ||
        locals.empty() || !match->GetPlayer(locals.front().userID, own))
    {
        return false;
    }
    if (sender.userID == own.userID)
    {
        return false;
    }
    // The network pointer needs no new test: a non-null match interface above proves it is set.
    Net::VoiceInterface* voice = network->GetVoiceInterface();
    const int32_t state = voice != nullptr ? voice->GetMuteState(senderID) : 0;
    static_cast<void>(teamOnly);  // every call of this panel passes the same-team test
    switch (state)
    {
        case 0:
            return false;
        case 1:
            return true;
        case 2:
        case 3:
            // In states 2 and 3 an observing reader still sees everything. A playing reader sees
            // only senders who observe and have slotFlag set: a player's line is hidden, and so is
            // that of an observer without the flag.
            return own.slot.status != kObserverStatus &&
                   (sender.slot.status != kObserverStatus || !sender.slot.slotFlag);
        default:
            return false;
    }
}

// Sends a typed line and echoes it. Text that is blank after trimming is ignored before the flood
// check, and a refused line is replaced by a system message that only this panel shows.
void BaseChatPanel::SendChatMessageInternal(const std::u16string& text, int32_t sendTarget)
{
    const std::u16string line = ast::TrimW(text);
    if (line.empty())
    {
        return;
    }
    if (IsChatFlooding(line))
    {
        dbTracef(" OnlineChatHandler::SendChatMessageInternal - Spam prevention kicked in");
        AddSystemText(Localizer::GetString(kChatFloodRefusedTextID).GetText());
        return;
    }
    Net::ProfileInfo own;
    GetOwnProfile(own);
    if (IsPartyMode())
    {
        SendPartyChat(line);
        // The local copy must be added here, since SendPartyChat skips the user's own id and
        // OnPartyEvent drops lines that carry it.
        AddMessage(own.name, line, kKindPlayer);
        return;
    }
    SendMatchChat(sendTarget, line, 0, m_observersRestricted);
    AddMessage(own.name, line, sendTarget == kSendToTeam ? kKindTeam : kKindPlayer);
}

// Sends the line to each other party member in turn. Nothing goes out unless the local user is
// himself a member of the party.
void BaseChatPanel::SendPartyChat(const std::u16string& text)
{
    Net::NetworkManager* network = Network();
    Net::PartyInterface* party = network != nullptr ? network->GetPartyInterface() : nullptr;
    Net::ChatInterface* chat = network != nullptr ? network->GetChatInterface() : nullptr;
    Net::ProfileInfo own;
    Net::PartyMemberInfo ownRecord;
    std::vector<Net::PartyMemberInfo> members;
    if (party == nullptr || chat == nullptr || !GetOwnProfile(own) ||
        !party->GetMember(Net::PartyInterface::kPartyID, own.userID, ownRecord) ||
        !party->GetMembers(Net::PartyInterface::kPartyID, members))
    {
        return;
    }
    for (const Net::PartyMemberInfo& member : members)
    {
        // Muting works both ways: a member whose lines are hidden here is not sent the user's
        // lines either.
        if (member.userID == 0 || member.userID == own.userID || IsPartyChatMuted(member.userID))
        {
            continue;
        }
        chat->SendPartyChatToPlayer(Net::PartyInterface::kPartyID, member.userID, text);
    }
}

// True when the member's mute state is one of the three mutes listed at the end. Both he and the
// local user must be in the party; otherwise, and for the user himself, the answer is false.
bool BaseChatPanel::IsPartyChatMuted(uint64_t memberID)
{
    Net::NetworkManager* network = Network();
    Net::PartyInterface* party = network != nullptr ? network->GetPartyInterface() : nullptr;
    const Net::AccountInterface* account =
        network != nullptr ? network->GetAccountInterface() : nullptr;
    Net::PartyMemberInfo record;
    uint64_t ownID = 0;
    if (party == nullptr || account == nullptr ||
        !party->GetMember(Net::PartyInterface::kPartyID, memberID, record) ||
        !account->GetLocalUserID(0, ownID) ||
        !party->GetMember(Net::PartyInterface::kPartyID, ownID, record) || memberID == ownID)
    {
        return false;
    }
    const Net::VoiceInterface* voice = network->GetVoiceInterface();
    const int32_t state = voice != nullptr ? voice->GetMuteState(memberID) : 0;
    return state == Net::VoiceInterface::kSystemMute || state == Net::VoiceInterface::kTeamMute ||
           state == Net::VoiceInterface::kPlayerMute;
}

// Sends a match line slot by slot, choosing recipients by team, observer status and mute. Nothing
// is sent without a match, a chat interface, a local profile and the user's own player record.
void BaseChatPanel::SendMatchChat(int32_t target, const std::u16string& text, int32_t muteOption,
                                  bool observersRestricted)
{
    Net::NetworkManager* network = Network();
    const Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    Net::ChatInterface* chat = network != nullptr ? network->GetChatInterface() : nullptr;
    Net::ProfileInfo own;
    Net::MatchPlayerInfo sender;
    Net::MatchInfo info;
    if (match == nullptr || chat == nullptr || !GetOwnProfile(own) ||
        !match->GetPlayer(own.userID, sender) || !match->CopyMatchInfo(info))
    {
        return;
    }
    const Net::MatchSlotInfo& mine = sender.slot;
    const bool senderObserves = mine.status == kObserverStatus;
    const bool teamLine = target == kSendToTeam;
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        if (slot.userID == 0 || slot.userID == own.userID)
        {
            continue;
        }
        const bool recipientObserves = slot.status == kObserverStatus;
        const bool otherTeam = slot.teamID != mine.teamID;
        // A team line from a player of team 0 reaches the other players of team 0 and every
        // observer this test sees, but no player of team 1. From an observer it reaches no
        // players, not even those with his own teamID.
        if (teamLine && !recipientObserves && (senderObserves || otherTeam))
        {
            continue;
        }
        // Under the restriction, an observer without slotFlag reaches only other observers, even
        // with a line meant for all.
        if (observersRestricted && senderObserves && !mine.slotFlag && !recipientObserves)
        {
            continue;
        }
        // A slotFlag on either side, sender or recipient, overrides the hiding, so such a pair
        // still exchanges lines.
        if (FEHelper::ShouldHideChatFrom(slot.userID, muteOption != 0) && !mine.slotFlag &&
            !slot.slotFlag)
        {
            continue;
        }
        // The kind is chosen per recipient: for an observer's team line, an observer with the same
        // teamID gets the plain target, and one with a different teamID gets kKindObserverTeam.
        const int32_t kind = teamLine && senderObserves && otherTeam ? kKindObserverTeam : target;
        chat->SendMatchChatToPlayer(slot.userID, static_cast<uint8_t>(kind), text);
    }
}

// The text must be read before the box is emptied. The box is cleared even if the line is then
// refused as flooding.
void BaseChatPanel::OnClickSendText(const char* /*args*/)
{
    const std::u16string text = GetInputText();
    SetInputText(u"");
    SendChatMessageInternal(text, m_sendTarget);
}

void BaseChatPanel::OnSelectSendTo(const char* args)
{
    if (args == nullptr)
    {
        return;
    }
    // At most 32 characters are looked at, which bounds the scan of the movie's argument.
    const std::string_view text(args, strnlen(args, 32));
    int32_t target = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), target);
    // The whole text must be one number naming a known target. Empty text, trailing characters
    // such as "1x" and overflowing numbers are refused, and the previous target stays in force.
    if (error != std::errc() || end != text.data() + text.size() ||
        (target != kSendToAll && target != kSendToTeam))
    {
        return;
    }
    m_sendTarget = target;
}

void BaseChatPanel::SetInputText(const std::u16string& text)
{
    const GFxValue args[] = {GFxValue::MakeStringW(text.c_str())};
    Invoke("Receive_SetInputText", nullptr, args, 1);
}

// A failed call and an answer that is not wide text both give an empty string, which
// SendChatMessageInternal then ignores.
std::u16string BaseChatPanel::GetInputText()
{
    GFxValue answer;
    if (!Invoke("Receive_GetInputText", &answer, nullptr, 0))
    {
        return {};
    }
    return WideAnswer(answer);
}

// Moves only the movie's selection; m_sendTarget, which decides where lines go, is not changed
// here.
void BaseChatPanel::SetSendToSelection(int32_t target)
{
    const GFxValue args[] = {GFxValue::MakeNumber(target)};
    Invoke("Receive_SetSendToSelection", nullptr, args, 1);
}

void BaseChatPanel::SetFocus()
{
    Invoke("Receive_SetFocus", nullptr, nullptr, 0);
}

void BaseChatPanel::AddSystemText(const std::u16string& text)
{
    AddMessage(u"", text, kKindSystem);
}

void BaseChatPanel::AddMessage(const std::u16string& sender, const std::u16string& text,
                               int32_t kind)
{
    std::u16string header;
    std::u16string body = text;
    // The range test guards the index into kHeaderFormats. Kinds 0 to 3 put the sender into a
    // header and leave the body as it is; a system line has an empty header and a formatted body.
    if (kind >= 0 && kind < 4)
    {
        header = Formatted(kHeaderFormats[kind], sender);
    }
    else if (kind == kKindSystem)
    {
        body = Formatted(kSystemFormat, text);
    }
    // Escaping comes after formatting, so it covers the player's name and text once they are in
    // place. Both strings are named locals and therefore outlive the Invoke call that uses their
    // pointers.
    EscapeChatText(header);
    EscapeChatText(body);
    const GFxValue args[] = {GFxValue::MakeStringW(header.c_str()),
                             GFxValue::MakeStringW(body.c_str()), GFxValue::MakeNumber(kind)};
    Invoke("Receive_AddMessage", nullptr, args, 3);
}
