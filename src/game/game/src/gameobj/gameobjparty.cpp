// The game session and the party: leaving everything online a match involves, and the
// countdown that takes a party back to its screen after a game over.

#include <cmath>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjdata.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
// Both text numbers are looked up through Localizer in OnPartyCountdown; this one is formatted
// with the seconds, the other is used as it stands at zero.
constexpr uint32_t kTextCountdown = 9104817;  // the seconds left
constexpr uint32_t kTextCountdownOver = 555030;
constexpr int32_t kButtonYes = 1;
}  // namespace

// Works in a fixed order: quick-match polling stops, then the parties are left, then the match
// itself. Each step is skipped on its own when its interface is missing, so a missing party
// interface still lets the match be left.
void LeaveNetworkMatch()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    if (network == nullptr)
    {
        return;
    }
    if (Net::QuickMatchInterface* quick = network->GetQuickMatchInterface())
    {
        if (quick->IsPolling())
        {
            quick->StopPolling();
        }
    }
    if (Net::PartyInterface* parties = network->GetPartyInterface())
    {
        // The ids are copied into a local list, so leaving a party inside the loop cannot disturb
        // the iteration.
        std::vector<uint64_t> ids;
        parties->GetPartyIDs(ids);
        for (const uint64_t id : ids)
        {
            // A party that is already leaving is asked again; one in none of these three states is
            // passed over.
            if (parties->IsHostingOrJoining(id) || parties->IsConnected(id) ||
                parties->IsLeaving(id))
            {
                parties->LeaveParty(id);
            }
        }
    }
    Net::MatchInterface* match = network->GetMatchInterface();
    if (match != nullptr && !match->IsIdle())
    {
        // A local-network match is not left here (its session ends with the game's teardown).
        Net::MatchInfo info;
        match->CopyMatchInfo(info);
        if (info.serviceType == Net::AdvertisementInfo::kServiceLobby)
        {
            match->DisconnectAsync();
        }
    }
}

// Narrower than the test in LeaveNetworkMatch: a party that is only being hosted, joined or left
// does not count. Without a network manager or party interface the answer is false.
bool GameObj::HasConnectedParty()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::PartyInterface* parties = network != nullptr ? network->GetPartyInterface() : nullptr;
    if (parties == nullptr)
    {
        return false;
    }
    std::vector<uint64_t> ids;
    parties->GetPartyIDs(ids);
    for (const uint64_t id : ids)
    {
        if (parties->IsConnected(id))
        {
            return true;
        }
    }
    return false;
}

// Sets two counters: the exact time left, and the last whole second announced. The first second is
// announced here because UpdatePartyCountdown only announces values below the one already shown.
// Calling it again restarts the countdown.
void GameObj::StartPartyCountdown()
{
    Data& d = *m_data;
    d.partyCountdownLeft = static_cast<float>(kPartyCountdownSeconds);
    d.partyCountdownShown = kPartyCountdownSeconds;
    OnPartyCountdown(kPartyCountdownSeconds);
}

void GameObj::UpdatePartyCountdown(float dt)
{
    Data& d = *m_data;
    // Zero means not started or finished, which also keeps the final tick from firing twice.
    if (d.partyCountdownShown <= 0)
    {
        return;
    }
    d.partyCountdownLeft -= dt;
    // One tick per whole second passed, none skipped by a long frame.
    const int32_t due = std::max(0, static_cast<int32_t>(std::ceil(d.partyCountdownLeft)));
    // With 10 shown and 9.5 left, due is 10 and nothing happens; if a long frame then leaves 6.8,
    // due is 7 and the loop announces 9, 8 and 7.
    while (d.partyCountdownShown > due)
    {
        --d.partyCountdownShown;
        OnPartyCountdown(d.partyCountdownShown);
    }
}

void GameObj::OnPartyCountdown(int32_t seconds)
{
    Data& d = *m_data;
    if ((Info().GetGameType() & GameInfo::kBastionTypes) != 0)
    {
        // The survival debrief shows the seconds itself once its binding exists.
        QueuePresentation(
            [seconds]
            {
                dbTracef("GameObj::OnPartyCountdown - no survival debrief to show %d seconds",
                         static_cast<int>(seconds));
            });
    }
    // Chat gets every fifth second and then each of the last five: 15, 10, 5, 4, 3, 2, 1, 0, while
    // 12 stays silent.
    if (seconds <= 5 || seconds % 5 == 0)
    {
        LocString text;
        if (seconds == 0)
        {
            text = Localizer::GetString(kTextCountdownOver);
        }
        else
        {
            Localizer::FormatText(text, kTextCountdown, seconds);
        }
        // The host shows the line only when there is no chat; with neither, the text is dropped.
        if (d.chat != nullptr)
        {
            d.chat->AddSystemLine(text.GetText());
        }
        else if (d.host != nullptr)
        {
            ChatLine line;
            line.kind = ChatLine::kSystem;
            line.channel = 2;
            line.text = text.GetText();
            d.host->ShowChatLine(line);
        }
    }
    if (seconds == 0)
    {
        // The countdown's end counts as a yes to leaving. The answer travels through the session
        // data because the callback captures nothing and receives only the session pointer.
        d.leaveAnswer = kButtonYes;
        SimSafeCall(
            [](void* self)
            {
                GameObj* session = static_cast<GameObj*>(self);
                session->OnLeaveMatch(session->m_data->leaveAnswer);
            },
            this);
    }
}
