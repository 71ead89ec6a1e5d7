/*
 * Answers questions about the running match through two pointers it does not own. Get takes them
 * from a process-wide override if one is set, else from the network manager; Set and Scope change
 * that override. Station and player queries walk the match description, while host, local id and
 * ping come from the session. Without a match, the queries return null, false, 0 or an empty list.
 */
#include "game/game/src/gameobj/network/programmatch.h"

#include <algorithm>
#include <optional>

#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/session.h"

namespace
{
// The override is built on first use, so it does not depend on the order of static initialisation.
// No value means that Get asks the network manager.
std::optional<ProgramMatch>& SetMatch()
{
    static std::optional<ProgramMatch> match;
    return match;
}

// The result points into the match's own description, so use it at once and do not keep it.
const Net::StationInfo* FindStation(const Net::MatchInternal& match, uint64_t station)
{
    const Net::MatchInfo* info = match.GetMatchInfo();
    if (info == nullptr)
    {
        return nullptr;
    }
    for (const Net::StationInfo& candidate : info->stations)
    {
        if (candidate.stationID == station)
        {
            return &candidate;
        }
    }
    return nullptr;
}
}  // namespace

ProgramMatch ProgramMatch::Get()
{
    if (SetMatch().has_value())
    {
        return *SetMatch();
    }
    Net::NetworkManagerInternal* manager = Net::NetworkManagerInternal::Get();
    if (manager == nullptr)
    {
        return {};
    }
    return ProgramMatch(manager->GetMatch(), manager->GetMessage());
}

void ProgramMatch::Set(const ProgramMatch& match)
{
    // A pair with only a message object still counts as an override; two null pointers clear it.
    if (match.HasMatch() || match.m_messages != nullptr)
    {
        SetMatch() = match;
    }
    else
    {
        SetMatch().reset();
    }
}

// Both members are saved before the body overwrites the override. The flag is needed because
// value_or gives the same empty match for no override and for an empty one. Unlike Set, an empty
// match is stored here, and Get then returns it instead of the manager's. Nested scopes must end
// in reverse order.
ProgramMatch::Scope::Scope(const ProgramMatch& match)
    : m_previous(SetMatch().value_or(ProgramMatch())), m_hadPrevious(SetMatch().has_value())
{
    SetMatch() = match;
}

ProgramMatch::Scope::~Scope()
{
    if (m_hadPrevious)
    {
        SetMatch() = m_previous;
    }
    else
    {
        SetMatch().reset();
    }
}

Net::Session* ProgramMatch::GetSession() const
{
    return m_match != nullptr ? m_match->GetSession() : nullptr;
}

bool ProgramMatch::IsConnected() const
{
    return m_match != nullptr && m_match->GetMatchInfo() != nullptr && m_match->IsConnected();
}

bool ProgramMatch::IsHost() const
{
    Net::Session* session = GetSession();
    return session != nullptr && session->IsHost();
}

uint64_t ProgramMatch::GetHostStation() const
{
    Net::Session* session = GetSession();
    return session != nullptr ? session->GetHostPeerId() : 0;
}

uint64_t ProgramMatch::GetLocalStation() const
{
    Net::Session* session = GetSession();
    return session != nullptr ? session->GetLocalPeerId() : 0;
}

std::vector<uint64_t> ProgramMatch::GetRemoteStations() const
{
    std::vector<uint64_t> out;
    const Net::MatchInfo* info = m_match != nullptr ? m_match->GetMatchInfo() : nullptr;
    if (info == nullptr)
    {
        return out;
    }
    const uint64_t local = GetLocalStation();
    for (const Net::StationInfo& station : info->stations)
    {
        if (station.stationID != local)
        {
            out.push_back(station.stationID);
        }
    }
    // The sort must come first, since unique drops only equal neighbours: 3, 1, 3 becomes 1, 3, 3
    // and then 1, 3.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool ProgramMatch::HasStation(uint64_t station) const
{
    return m_match != nullptr && FindStation(*m_match, station) != nullptr;
}

bool ProgramMatch::GetStationPlayer(uint64_t station, Net::MatchPlayerInfo& out) const
{
    const Net::StationInfo* found = m_match != nullptr ? FindStation(*m_match, station) : nullptr;
    // A station can be listed without players; `out` is then left untouched.
    if (found == nullptr || found->players.empty())
    {
        return false;
    }
    out = found->players.front();
    return true;
}

uint32_t ProgramMatch::GetRoundTripMs(uint64_t station) const
{
    Net::Session* session = GetSession();
    // The upper bound protects the 16-bit cast below, which would turn 65537 into 1 and ask for
    // another station's ping.
    if (session == nullptr || station > 0xFFFF || station == GetLocalStation() ||
        !HasStation(station))
    {
        return 0;
    }
    return session->GetPingForPeer(static_cast<uint16_t>(station));
}

void ProgramMatch::Leave() const
{
    if (m_match != nullptr)
    {
        m_match->DisconnectAsync();
    }
}

bool ProgramMatch::KickStation(uint64_t station, uint32_t kickCode, const std::string& text) const
{
    if (m_match == nullptr || !IsHost() || station == GetLocalStation() || !HasStation(station))
    {
        return false;
    }
    // The call's outcome is not examined, so true means that the request was passed on.
    m_match->KickStation(station, kickCode, text);
    return true;
}
