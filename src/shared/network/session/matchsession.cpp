/*
 * Answers questions about a running match from one member list: who takes part, which station
 * hosts and which is local. The host is not stored but worked out from the list on demand, so
 * removing a station can move it. Station records are built on request from the same list. The
 * connected flag gates the match-level answers, while lookups by user or station work without it.
 */
#include "shared/network/session/matchsession.h"

#include <algorithm>

namespace Net
{
MatchSession::MatchSession(uint64_t localStation, std::vector<MatchPlayerInfo> members)
    : m_localStation(localStation), m_members(std::move(members))
{
}

MatchSession::~MatchSession() = default;

bool MatchSession::CopyMatchInfo(MatchInfo& out) const
{
    if (!m_connected)
    {
        return false;
    }
    out = m_online;
    // Stations that came with the online match are discarded and rebuilt from the list, one entry
    // per member, so two members on one station give two entries.
    out.stations.clear();
    for (const MatchPlayerInfo& member : m_members)
    {
        out.stations.push_back(StationOf(member.stationID));
        out.stations.back().players.push_back(member);
    }
    return true;
}

bool MatchSession::IsHost() const
{
    return m_connected && GetHostStation() == m_localStation;
}

StationInfo MatchSession::StationOf(uint64_t station) const
{
    StationInfo info;
    info.stationID = station;
    info.isHost = station == GetHostStation();
    info.isLocal = station == m_localStation;
    return info;
}

bool MatchSession::GetLocalPeer(StationInfo& out) const
{
    return GetLocalStation(out);
}

bool MatchSession::GetPeerInfo(uint64_t userID, StationInfo& out) const
{
    for (const MatchPlayerInfo& member : m_members)
    {
        if (member.userID == userID)
        {
            out = StationOf(member.stationID);
            return true;
        }
    }
    return false;
}

bool MatchSession::GetLocalStation(StationInfo& out) const
{
    if (!m_connected)
    {
        return false;
    }
    out = StationOf(m_localStation);
    return true;
}

bool MatchSession::GetMembers(std::vector<MatchPlayerInfo>& out) const
{
    out = m_members;
    return m_connected;
}

void MatchSession::SetSlotRandomRaceAndHero(int32_t, uint8_t, uint8_t) {}

void MatchSession::ResetSlot(int32_t) {}

bool MatchSession::GetPeerInfoByStation(uint64_t station, MatchPlayerInfo& out) const
{
    for (const MatchPlayerInfo& member : m_members)
    {
        if (member.stationID == station)
        {
            out = member;
            return true;
        }
    }
    return false;
}

bool MatchSession::HasStation(uint64_t station) const
{
    return std::any_of(m_members.begin(), m_members.end(),
                       [station](const MatchPlayerInfo& member)
                       { return member.stationID == station; });
}

std::vector<uint64_t> MatchSession::GetRemoteStations() const
{
    std::vector<uint64_t> stations;
    for (const MatchPlayerInfo& member : m_members)
    {
        if (member.stationID != m_localStation)
        {
            stations.push_back(member.stationID);
        }
    }
    // std::unique drops only adjacent repeats, so the sort must come first. With local station 3,
    // member stations 7, 3, 5, 7 leave 7, 5, 7 and end as 5, 7.
    std::sort(stations.begin(), stations.end());
    stations.erase(std::unique(stations.begin(), stations.end()), stations.end());
    return stations;
}

uint64_t MatchSession::GetHostStation() const
{
    // Starting from the local station gives an empty list an answer too. Seen from station 7,
    // members 3, 5 and 7 give 3; once 3 is removed, the host is 5.
    uint64_t host = m_localStation;
    for (const MatchPlayerInfo& member : m_members)
    {
        host = std::min(host, member.stationID);
    }
    return host;
}

bool MatchSession::RemoveStation(uint64_t station)
{
    const size_t before = m_members.size();
    std::erase_if(m_members,
                  [station](const MatchPlayerInfo& member) { return member.stationID == station; });
    return m_members.size() != before;
}
bool MatchSession::KickMember(uint64_t station, std::string_view reason)
{
    return m_remover ? m_remover(station, reason) : false;
}
}  // namespace Net
