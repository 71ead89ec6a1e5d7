#include "game/game/src/frontend/scaleformfrontend/forms/panels/basechatpanel.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/chattext.h"
#include "game/gamemodui/panels/chatfloodguard.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
Net::NetworkManager* Network()
{
    return Net::NetworkManager::Get();
}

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
    return answer.IsStringW() && answer.stringW != nullptr ? std::u16string(answer.stringW)
                                                           : std::u16string();
}
}  // namespace

BaseChatPanel::BaseChatPanel() = default;
BaseChatPanel::~BaseChatPanel() = default;

void BaseChatPanel::Clear(bool /*flag*/) {}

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

void BaseChatPanel::OnMatchEvent(const Net::MatchEvent& /*event*/) {}

void BaseChatPanel::OnPartyEvent(const Net::PartyEvent& event)
{
    if (!IsPartyMode())
    {
        return;
    }
    if (m_clearOnPartyChange &&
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
    if (line == nullptr || (GetOwnProfile(own) && own.userID == line->senderID))
    {
        return;
    }
    AddMessage(line->senderName, line->text, kKindPlayer);
}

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
            return own.slot.status != kObserverStatus &&
                   (sender.slot.status != kObserverStatus || !sender.slot.slotFlag);
        default:
            return false;
    }
}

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
    Net::NetworkManager* network = Network();
    if (IsPartyMode())
    {
        if (Net::PartyInterface* party =
                network != nullptr ? network->GetPartyInterface() : nullptr)
        {
            party->SendPartyText(Net::PartyInterface::kPartyID, line);
        }
        AddMessage(own.name, line, kKindPlayer);
        return;
    }
    if (Net::ChatInterface* chat = network != nullptr ? network->GetChatInterface() : nullptr)
    {
        chat->SendMatchChatToAll(static_cast<uint8_t>(sendTarget), line);
    }
    AddMessage(own.name, line, sendTarget == kSendToTeam ? kKindTeam : kKindPlayer);
}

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
    const std::string_view text(args, strnlen(args, 32));
    int32_t target = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), target);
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

std::u16string BaseChatPanel::GetInputText()
{
    GFxValue answer;
    if (!Invoke("Receive_GetInputText", &answer, nullptr, 0))
    {
        return {};
    }
    return WideAnswer(answer);
}

void BaseChatPanel::SetSendToSelection(int32_t target)
{
    const GFxValue args[] = {GFxValue::MakeNumber(target)};
    Invoke("Receive_SetSendToSelection", nullptr, args, 1);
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
    if (kind >= 0 && kind < 4)
    {
        header = Formatted(kHeaderFormats[kind], sender);
    }
    else if (kind == kKindSystem)
    {
        body = Formatted(kSystemFormat, text);
    }
    EscapeChatText(header);
    EscapeChatText(body);
    const GFxValue args[] = {GFxValue::MakeStringW(header.c_str()),
                             GFxValue::MakeStringW(body.c_str()), GFxValue::MakeNumber(kind)};
    Invoke("Receive_AddMessage", nullptr, args, 3);
}
