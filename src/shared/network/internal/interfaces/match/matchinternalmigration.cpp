// Peers leaving the match, the tick's sweep of peers the session no longer knows, and host
// migration.

#include <algorithm>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/match/matchbodyreader.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/transport/transport.h"

namespace Net
{
namespace
{
// The join data of a peer entry, its station named by the session's peer.
PeerAddInfo DecodeJoinData(const MatchInternal::Peer& entry)
{
    PeerAddInfo info;
    MessageBuffer in(entry.joinData);
    // A short or damaged body is tolerated, since the peer has to be removed in any case.
    if (!info.Read(in))
    {
        // What was read stays; the station is the session's in every case.
        dbTracef("MatchInternal - join data of peer %u read only in part", entry.peer.id);
    }
    // Done after reading, so that ids and flags from the peer's own data are replaced by those the
    // session holds.
    info.station.stationID = entry.peer.id;
    info.station.isHost = entry.peer.isHost;
    info.station.isLocal = entry.peer.isLocal;
    for (MatchPlayerInfo& player : info.station.players)
    {
        player.stationID = entry.peer.id;
    }
    return info;
}

std::vector<uint8_t> AsBytes(const std::string& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
}  // namespace

void MatchInternal::PeerRemove(uint16_t peerId, const SessionReason& reason)
{
    // The departure is recorded before a waiting migration is applied, so listeners hear that the
    // old host left before they hear who replaced it.
    RemovePeer(peerId, reason);
    if (m_pendingMigration != nullptr && m_pendingMigration->oldHost.id == peerId)
    {
        // Copied and cleared before it is applied: the reset frees the original, and a nested
        // removal of the same peer then finds nothing left to apply a second time.
        const PendingMigration migration = *m_pendingMigration;
        m_pendingMigration.reset();
        ApplyHostMigration(migration.oldHost, migration.newHost, migration.newHostAddress);
    }
}

void MatchInternal::RemovePeer(uint16_t peerId, const SessionReason& reason)
{
    // Taken before the peer entry is erased, because the decision further down needs the role this
    // machine had when the peer left.
    const bool wasHost = LocalIsHost();
    std::vector<uint64_t> releasedUsers;
    auto found = std::find_if(m_peers.begin(), m_peers.end(),
                              [peerId](const Peer& entry) { return entry.peer.id == peerId; });
    if (found != m_peers.end())
    {
        const PeerAddInfo info = DecodeJoinData(*found);
        // Without a description there is no match id, and the value with all bits set stands in
        // its place.
        m_matchService->OnPeerRemoved(m_matchInfo != nullptr ? m_matchInfo->matchID : ~uint64_t{0},
                                      info);
        if (m_peerCustomData)
        {
            m_peerCustomData(AsBytes(info.customData), 1);
        }
        // The reservation is released only when the leaving station's first player is also first
        // in the group. With a group of 7, 8 and 9, the station led by 7 frees it, while a station
        // led by 8 leaves it in place.
        if (!info.groupUserIDs.empty() && !info.station.players.empty() &&
            info.groupUserIDs.front() == info.station.players.front().userID)
        {
            ReleaseGroupReservation(info.groupUserIDs.front(), releasedUsers);
        }
        m_peers.erase(found);
    }
    else
    {
        // Not an end to the work: a station can outlive its peer entry, and CheckPeers relies on
        // this path to remove such a station.
        dbTracef("peer %s not found in peer list, could be host migration or failed connect",
                 StationText(peerId).c_str());
    }
    if (m_matchInfo == nullptr)
    {
        return;
    }
    // Evaluated after the erase, so a host that is itself leaving no longer counts. In that case a
    // client goes on and records the departure on its own, as no description from the old host
    // will.
    const bool hostRemains = std::any_of(m_peers.begin(), m_peers.end(),
                                         [](const Peer& entry) { return entry.peer.isHost; });
    if (!wasHost && hostRemains)
    {
        // The host's next description brings the change.
        return;
    }
    std::vector<StationInfo>& stations = m_matchInfo->stations;
    auto station =
        std::find_if(stations.begin(), stations.end(),
                     [peerId](const StationInfo& entry) { return entry.stationID == peerId; });
    if (station == stations.end())
    {
        dbTracef("station %s not found in station list, could be failed connect",
                 StationText(peerId).c_str());
        return;
    }
    // Copied because the erase invalidates the iterator, while the players are still needed for
    // the departure records.
    const StationInfo removed = *station;
    stations.erase(station);

    // Stations seated in the released group's slots go too.
    std::vector<uint64_t> kicked;
    for (uint64_t userID : releasedUsers)
    {
        const StationInfo* holder = FindStationOfUser(userID);
        // Two released users on the same station lead to one kick. The leaving station is already
        // out of the list and is not kicked.
        if (holder != nullptr &&
            std::find(kicked.begin(), kicked.end(), holder->stationID) == kicked.end())
        {
            kicked.push_back(holder->stationID);
        }
    }
    // The ids are collected first and kicked afterwards, since a kick may change the station list
    // the search runs over.
    for (uint64_t stationID : kicked)
    {
        KickStation(stationID, 0, "Net::MatchInternal::PeerRemove");
    }

    const auto departed = [this](uint64_t userID)
    {
        return std::any_of(m_matchInfo->departures.begin(), m_matchInfo->departures.end(),
                           [userID](const DepartedPlayerInfo& entry)
                           { return entry.userID == userID; });
    };
    // The party service names the local party's members; without one nobody is flagged.
    const uint64_t partyMember = 0;

    std::vector<MatchSlotInfo> displaced;
    // Runs after the station has been erased, so the slots are worked out without it. The
    // displaced slots are not used here.
    UpdateSlotInfo(displaced);

    for (const MatchPlayerInfo& player : removed.players)
    {
        // A user already on the departure list gets neither a second record nor a second event.
        if (departed(player.userID))
        {
            continue;
        }
        DepartedPlayerInfo departure;
        departure.stationText = removed.stationText;
        departure.stationID = removed.stationID;
        departure.isLocal = removed.isLocal;
        departure.userID = player.userID;
        departure.name = player.name;
        departure.reasonKind = DepartedPlayerInfo::kReasonLeft;
        departure.reasonCode = static_cast<uint32_t>(reason.code);
        departure.reasonText = reason.text;
        // Tested before the range below, so this code keeps its own kind whichever side of
        // kReasonUserDisconnect it lies on.
        if (reason.code == kReasonNoSlot)
        {
            departure.reasonKind = DepartedPlayerInfo::kReasonNoSlot;
        }
        else if (reason.code > kReasonUserDisconnect)
        {
            // Codes above kReasonUserDisconnect are kick reasons offset by kReasonKickBase. The
            // offset is taken off again, so kReasonKickBase + 3 is recorded as 3.
            departure.reasonKind = DepartedPlayerInfo::kReasonKicked;
            departure.reasonCode = static_cast<uint32_t>(reason.code - kReasonKickBase);
        }
        departure.isPartyMember = partyMember != 0 && partyMember == player.userID;
        // On the host the record travels with the next description. On a client it stays in the
        // list, so that ApplyMatchInfoDifference can recognise the same departure when the new
        // host reports it.
        m_matchInfo->departures.push_back(departure);
        Post(RemovePlayerEvent(departure));
    }
    UpdateMatchInfo();
    // Checked last, after the departures have been recorded and posted, because the description
    // they are kept in is destroyed here.
    if (m_peers.empty())
    {
        DestroyMatchInfo();
    }
}

void MatchInternal::PeerRemoveAll()
{
    dbTracef("PeerRemoveAll - flushing local session peer data");
    if (m_session != nullptr)
    {
        m_session->Reset({kReasonUserDisconnect, "MatchInternal::PeerRemoveAll"});
    }
    // The front entry is taken anew each time because PeerRemove erases it and may alter the list
    // further. The id comes from the list itself, so it is found and the loop shrinks the list on
    // each pass.
    while (!m_peers.empty())
    {
        PeerRemove(m_peers.front().peer.id, SessionReason{0, ""});
    }
    // The description can survive the loop, for instance when there were no peers at all or when
    // the last one had no station.
    if (m_matchInfo != nullptr)
    {
        DestroyMatchInfo();
    }
}

void MatchInternal::CheckPeers()
{
    // A migration whose old host the session did not remove in the same pass: it goes now,
    // with the reason the session gives a lost host.
    if (m_pendingMigration != nullptr)
    {
        SessionReason lost = SessionReason::Session("Lost connection");
        Transport::DisconnectionReason recorded;
        Transport* transport = m_session != nullptr ? m_session->GetTransport() : nullptr;
        // The general text for a lost host is replaced when the transport has recorded a more
        // exact reason.
        if (transport != nullptr && transport->GetPeerDisconnectionReason(recorded))
        {
            lost = {recorded.code, recorded.text};
        }
        // This call also applies the waiting migration and clears it, so a migration does not wait
        // beyond the tick's sweep.
        PeerRemove(m_pendingMigration->oldHost.id, lost);
    }
    if (IsIdle() && !m_peers.empty())
    {
        dbTracef("We're in a disconnected state, removing dangling peers");
        PeerRemoveAll();
    }
    // Only a connected host tidies the station list; clients take theirs from the host's
    // description.
    if (!IsConnected() || !IsHost())
    {
        return;
    }
    bool again = true;
    // The search starts over after each removal, because the removal changes the list being
    // walked. It may also destroy the description, hence the test for null on every round.
    while (again && m_matchInfo != nullptr)
    {
        again = false;
        for (const StationInfo& station : m_matchInfo->stations)
        {
            const bool known = std::any_of(m_peers.begin(), m_peers.end(),
                                           [&station](const Peer& entry)
                                           { return entry.peer.id == station.stationID; });
            if (!known)
            {
                dbTracef(
                    "I'm the host and I detected a dangling peer, this is only valid "
                    "during host migration");
                // Session peers have 16-bit ids. Cutting a station id of 0x10005 down to that size
                // would give 5 and remove an unrelated peer.
                if (station.stationID > 0xFFFF)
                {
                    // No session peer can have this id: drop the station itself.
                    const uint64_t id = station.stationID;
                    // The id was copied out beforehand, because the station reference points into
                    // the list that is edited here.
                    auto& list = m_matchInfo->stations;
                    list.erase(std::remove_if(list.begin(), list.end(),
                                              [id](const StationInfo& entry)
                                              { return entry.stationID == id; }),
                               list.end());
                    UpdateMatchInfo();
                }
                else
                {
                    PeerRemove(static_cast<uint16_t>(station.stationID), SessionReason{0, ""});
                }
                // Leaves the inner loop at once, as its iterators may no longer be valid after the
                // removal.
                again = true;
                break;
            }
        }
    }
}

void MatchInternal::OnHostMigration(const PeerHostMigrationEvent& event)
{
    // Events are queued, so one may arrive after the session has already left the connected state.
    if (m_session == nullptr || m_session->GetState() != Session::STATE_CONNECTED)
    {
        dbTracef(
            "MatchInternal::OnHostMigration - Got a queued migration event out of game, "
            "ignoring");
        return;
    }
    if (IsDisconnecting())
    {
        return;
    }
    // This case is just logged. It skips the waiting below and the migration is applied at once.
    if (event.oldHost.isLocal)
    {
        dbTracef(
            "MatchInternal::OnHostMigration - Somebody is claiming we're no longer host, "
            "how can this be");
    }
    // The session reports the new host before the old one's departure: the migration waits
    // for the old host's removal (with the reason the session gives), so that every machine has
    // recorded the departure when the migration is told.
    if (!event.oldHost.isLocal && event.oldHost.id != event.newHost.id &&
        FindPeer(event.oldHost.id) != nullptr)
    {
        // Picked up by PeerRemove when the old host goes, or by CheckPeers in the tick. A later
        // event replaces one that is still waiting.
        m_pendingMigration = std::make_unique<PendingMigration>(
            PendingMigration{event.oldHost, event.newHost, event.newHostAddress});
        return;
    }
    ApplyHostMigration(event.oldHost, event.newHost, event.newHostAddress);
}

void MatchInternal::ApplyHostMigration(const SessionPeerInfo& oldHost,
                                       const SessionPeerInfo& newHost,
                                       const std::string& newHostAddress)
{
    for (Peer& entry : m_peers)
    {
        // Sets the flag on the new host and clears it on every other entry, so RemovePeer's search
        // for a remaining host sees the new state.
        entry.peer.isHost = entry.peer.id == newHost.id;
    }
    if (newHost.isLocal && m_matchInfo != nullptr)
    {
        dbTracef(
            "MatchInternal::OnHostMigration - Hosting has migrated to us, updating match "
            "info");
        StationInfo* station = FindStation(newHost.id);
        // Without its own station this machine cannot run the match: it disconnects, and no
        // migration event is posted.
        if (station == nullptr)
        {
            dbTracef("MatchInternal::OnHostMigration - new Host not in Stationlist, bailing");
            DisconnectAsync();
            return;
        }
        // With no player on the station, the former host user stays in the description.
        if (!station->players.empty())
        {
            m_matchInfo->hostUserID = station->players.front().userID;
        }
        m_session->SetVisible(m_matchInfo->isVisible);
        std::vector<MatchSlotInfo> displaced;
        // Slots are brought up to date before the change number is raised, so the first
        // description from the new host already contains them.
        UpdateSlotInfo(displaced);
        UpdateMatchInfo();
        m_matchService->MoveMatchToNewHost(*this, newHostAddress, newHost);
    }
    // Reached on the new host and on clients alike. If the new host has no station here, the event
    // carries an empty one with the ids still set.
    StationInfo station;
    const StationInfo* found = FindStation(newHost.id);
    if (found != nullptr)
    {
        station = *found;
    }
    Post(HostMigrationEvent(oldHost.id, newHost.id, station));
}

void MatchInternal::OnHostMigrationComplete(uint64_t sender, const std::vector<uint8_t>& message)
{
    // The new host sent this notice and has nothing to follow, and without a description there is
    // no url to compare.
    if (LocalIsHost() || m_matchInfo == nullptr)
    {
        return;
    }
    dbTracef(
        "MatchInternal::OnMMT_HostMigrationComplete_To_Everyone received notification to "
        "migrate on client side");
    std::string url;
    if (!ReadMatchBodyWith(message, [&url](MessageBuffer& in) { return in.ReadNarrowString(url); }))
    {
        return;
    }
    // The same url means this machine is already on the new session, so a repeated notice does not
    // start another migration.
    if (url == m_matchInfo->url)
    {
        return;
    }
    const Peer* host = nullptr;
    for (const Peer& entry : m_peers)
    {
        if (entry.peer.id == sender)
        {
            host = &entry;
            break;
        }
    }
    SessionPeerInfo peer;
    peer.id = static_cast<uint16_t>(sender);
    // A sender missing from the peer list is still passed on by its id, with both flags false.
    peer.isLocal = host != nullptr && host->peer.isLocal;
    peer.isHost = host != nullptr && host->peer.isHost;
    m_matchService->MigrateSession(*this, url, peer);
}

void MatchInternal::OnPeerVoice(const GameVoiceReceivedEvent& event)
{
    const StationInfo* station = FindStation(event.sender.id);
    // Voice arrives per peer, not per user, so it is credited to the station's first player. Data
    // from a peer without a station or players is dropped.
    if (station == nullptr || station->players.empty())
    {
        return;
    }
    const uint64_t userID = station->players.front().userID;
    m_matchService->OnPeerVoice(userID, event.data);
    if (m_services.platformVoice != nullptr)
    {
        m_services.platformVoice->SubmitVoiceForPlayer(userID, event.data);
    }
}
}  // namespace Net
