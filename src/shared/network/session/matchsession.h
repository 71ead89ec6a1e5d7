#pragma once

// The members and peers of the running match session as the match service reports them: one
// record per member with its user id, its station and its name; the local member; the host.
// Members join only when the session is set up; a lost peer leaves the list.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "shared/network/internal/interfaces/nomatch.h"

namespace Net
{
class MatchSession : public NoMatch
{
public:
    // `members` includes the local member, whose station is `localStation`; the host is the
    // member with the lowest station.
    MatchSession(uint64_t localStation, std::vector<MatchPlayerInfo> members);
    ~MatchSession() override;

    // MatchInterface
    bool CopyMatchInfo(MatchInfo& out) const override;
    bool IsHost() const override;
    bool GetLocalPeer(StationInfo& out) const override;
    bool GetPeerInfo(uint64_t userID, StationInfo& out) const override;
    bool GetLocalStation(StationInfo& out) const override;
    bool GetMembers(std::vector<MatchPlayerInfo>& out) const override;
    void SetSlotRandomRaceAndHero(int32_t slotIndex, uint8_t raceID, uint8_t factionID) override;
    void ResetSlot(int32_t slotIndex) override;
    // Through the remover the session gives it; false without one.
    bool KickMember(uint64_t station, std::string_view reason) override;
    using Remover = std::function<bool(uint64_t station, std::string_view reason)>;
    void SetRemover(Remover remover) { m_remover = std::move(remover); }

    // The member record of a station; false when no member runs it.
    bool GetPeerInfoByStation(uint64_t station, MatchPlayerInfo& out) const;
    bool HasStation(uint64_t station) const;
    // The stations of the other members, ascending.
    std::vector<uint64_t> GetRemoteStations() const;
    uint64_t GetLocalStationID() const { return m_localStation; }
    uint64_t GetHostStation() const;
    // False when the station runs no member.
    bool RemoveStation(uint64_t station);
    bool IsConnected() const override { return m_connected; }
    // The online match's map, options and slots that GetMatchInfo reports with the stations.
    void SetOnlineMatch(const MatchInfo& info) { m_online = info; }
    void SetConnected(bool connected) { m_connected = connected; }

private:
    // The station record of a station id: its id and whether it hosts or is this machine.
    StationInfo StationOf(uint64_t station) const;

    uint64_t m_localStation;
    std::vector<MatchPlayerInfo> m_members;
    MatchInfo m_online;
    bool m_connected = true;
    Remover m_remover;
};
}  // namespace Net
