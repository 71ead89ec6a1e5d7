#include "shared/network/steam/steamchatneighbours.h"

#include <string>

#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/quickmatchinternal.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
namespace
{
NetworkManagerInternal* Manager()
{
    return NetworkManagerInternal::Get();
}

MatchInterface* Match()
{
    NetworkManagerInternal* manager = Manager();
    return manager != nullptr ? manager->GetMatchInterface() : nullptr;
}

PartyInterface* Party()
{
    NetworkManagerInternal* manager = Manager();
    return manager != nullptr ? manager->GetPartyInterface() : nullptr;
}
}  // namespace

ChatInternal* SteamChatNeighbours::GetChat() const
{
    NetworkManagerInternal* manager = Manager();
    return manager != nullptr ? manager->GetChat() : nullptr;
}

AsyncJobDriver* SteamChatNeighbours::GetJobDriver() const
{
    NetworkManagerInternal* manager = Manager();
    return manager != nullptr ? manager->GetJobDriver() : nullptr;
}

AsyncJobDriver* SteamChatNeighbours::GetPermanentJobDriver() const
{
    NetworkManagerInternal* manager = Manager();
    return manager != nullptr ? manager->GetServiceDriver() : nullptr;
}

bool SteamChatNeighbours::IsInConnectedMatch() const
{
    const MatchInterface* match = Match();
    return match != nullptr && match->IsConnected();
}

bool SteamChatNeighbours::GetMatchInfo(MatchInfo& out) const
{
    const MatchInterface* match = Match();
    if (match == nullptr)
    {
        out.Reset();
        return false;
    }
    return match->CopyMatchInfo(out);
}

void SteamChatNeighbours::GetMatchPlayers(std::vector<MatchPlayerInfo>& out) const
{
    out.clear();
    if (const MatchInterface* match = Match())
    {
        match->GetPlayers(out);
    }
}

bool SteamChatNeighbours::GetMatchPlayer(uint64_t userID, MatchPlayerInfo& out) const
{
    const MatchInterface* match = Match();
    return match != nullptr && match->GetPlayer(userID, out);
}

void SteamChatNeighbours::BroadcastMatchChat(uint8_t flag, const std::u16string& text)
{
    NetworkManagerInternal* manager = Manager();
    if (MatchInternal* match = manager != nullptr ? manager->GetMatch() : nullptr)
    {
        match->SendChatToAll(flag, text);
    }
}

void SteamChatNeighbours::SendMatchChat(uint64_t userID, uint8_t flag, const std::u16string& text)
{
    NetworkManagerInternal* manager = Manager();
    if (MatchInternal* match = manager != nullptr ? manager->GetMatch() : nullptr)
    {
        match->SendChatToPlayer(userID, flag, text);
    }
}

bool SteamChatNeighbours::IsQuickMatchIdle() const
{
    NetworkManagerInternal* manager = Manager();
    const QuickMatchInternal* quickMatch = manager != nullptr ? manager->GetQuickMatch() : nullptr;
    return quickMatch == nullptr || !quickMatch->IsPolling();
}

bool SteamChatNeighbours::GetFirstPartyID(uint64_t& partyID) const
{
    const PartyInterface* party = Party();
    if (party == nullptr)
    {
        return false;
    }
    std::vector<uint64_t> ids;
    party->GetPartyIDs(ids);
    if (ids.empty())
    {
        return false;
    }
    partyID = ids.front();
    return true;
}

bool SteamChatNeighbours::IsPartyConnected(uint64_t partyID) const
{
    const PartyInterface* party = Party();
    return party != nullptr && party->IsConnected(partyID);
}

bool SteamChatNeighbours::GetPartyMembers(uint64_t partyID, std::vector<PartyMemberInfo>& out) const
{
    out.clear();
    PartyInterface* party = Party();
    return party != nullptr && party->GetMembers(partyID, out);
}

bool SteamChatNeighbours::GetPartyLobby(uint64_t partyID, uint64_t& lobbyID) const
{
    PartyInterface* party = Party();
    PartyInfo info;
    if (party == nullptr || !party->GetPartyInfo(partyID, info))
    {
        return false;
    }
    lobbyID = info.advertisement.advertisementID;
    return true;
}

void SteamChatNeighbours::SendPartyText(uint64_t partyID, const std::u16string& text)
{
    if (PartyInterface* party = Party())
    {
        party->SendPartyText(partyID, text);
    }
}

bool SteamChatNeighbours::HasOption(const char* name) const
{
    NetworkManagerInternal* manager = Manager();
    std::string value;
    return manager != nullptr && name != nullptr && manager->GetOption(name, value);
}
}  // namespace Net
