// The join data and the admission of joiners: the local machine's join data, the session's
// admission question (the built-in checks and the game's verdict), and a new peer's arrival.

#include "engine/debug/trace.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/advertisementcaches.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/statscaches.h"
#include "shared/network/internal/interfaces/joinvalidation.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/matchslots.h"

namespace Net
{
namespace
{
// The game's custom data travels as a std::string but its callbacks take bytes. The whole length
// is copied, so zero bytes inside survive, and a char of -1 becomes 255.
std::vector<uint8_t> AsBytes(const std::string& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
}  // namespace

// Builds the record in `out` step by step, then encodes it into `bytes`. Use neither after a false
// return: `out` holds only the password and flag without a local user, is reset when a needed
// rating is missing, and is still filled when encoding fails.
bool MatchInternal::CreatePeerAddInfo(const std::u16string& password, PeerAddInfo& out,
                                      std::vector<uint8_t>& bytes,
                                      const std::vector<PeerPingInfo>& pings,
                                      const std::vector<uint64_t>& groupUserIDs, bool stationFlag)
{
    // Ratings are appended further down, so a reused record would otherwise carry the previous
    // call's entries.
    out.Reset();
    bytes.clear();
    out.password = password;
    out.stationFlag = stationFlag;
    // The program's account; without one given, the advertisement object's.
    const AccountInterface* account = m_services.account;
    if (account == nullptr && m_services.advertisement != nullptr)
    {
        account = m_services.advertisement->GetAccount();
    }
    std::vector<ProfileInfo> users;
    if (account == nullptr || !account->GetLocalProfiles(users) || users.empty())
    {
        dbTracef("MatchInternal::CreatePeerAddInfo - failed to get local users.");
        return false;
    }
    StringTriple compatibility;
    if (m_services.advertisement != nullptr)
    {
        m_services.advertisement->GetCompatibilityInfo(compatibility);
    }
    // The machine goes by its first user's persona name; the computer's name stays here.
    out.station = JoinValidation::BuildLocalStation(users, LocalStationID(), compatibility);
    // A ranked match needs every rating, once a match service that rates users is given; the
    // plain link rates nobody.
    const bool ratingRequired =
        m_matchInfo != nullptr && m_matchInfo->isRanked && m_ownMatchService == nullptr;
    for (MatchPlayerInfo& player : out.station.players)
    {
        // The rating is asked for first, so the call runs for unranked matches too; there its
        // failure is ignored. In a ranked match one unrated player fails the whole machine.
        if (!m_matchService->GetUserRating(player.userID, player) && ratingRequired)
        {
            dbTracef(
                "MatchInternal::CreatePeerAddInfo - failed to get local user's rating for a "
                "ranked match.");
            out.Reset();
            return false;
        }
        // A user without cached statistics is skipped, so `ratings` can be shorter than the player
        // list and must not be paired with it by index.
        if (const UserStatsRecord* stats = m_services.userStats != nullptr
                                               ? m_services.userStats->Lookup(player.userID)
                                               : nullptr)
        {
            out.ratings.push_back(*stats);
        }
    }
    out.pings = pings;
    out.groupUserIDs = groupUserIDs;
    if (m_createCustomData)
    {
        std::vector<uint8_t> custom;
        m_createCustomData(custom, out.customValue);
        out.customData.assign(custom.begin(), custom.end());
    }
    if (!JoinValidation::Encode(out, bytes))
    {
        dbTracef("MatchInternal::CreatePeerAddInfo - the join data does not fit its limits.");
        return false;
    }
    return true;
}

// Runs on the host and on clients, but the built-in checks are the host's alone: a client starts
// from "admitted" and only the game's callback can turn that into a refusal. The order is decode,
// fill the caches, built-in checks, game's verdict, and last the refusal for the session.
bool MatchInternal::ValidateCustomData(const std::vector<uint8_t>& customData, uint64_t peerId,
                                       uint32_t peerFlags, SessionReason& refusal)
{
    dbTracef("ValidateCustomData: called with %d bytes of custom match data",
             static_cast<int>(customData.size()));
    const bool host = IsHost();
    PeerAddInfo join;
    const bool readable = JoinValidation::Decode(customData, join);
    if (!readable && host)
    {
        // Nothing of an unreadable record reaches a cache or a seat.
        const JoinRefusal unreadable = JoinValidation::Unreadable();
        dbTracef("ValidateCustomData - corrupt join data of peer %s refused",
                 StationText(peerId).c_str());
        refusal = SessionReason{unreadable.code, unreadable.text};
        return false;
    }
    if (!readable)
    {
        dbTracef("ValidateCustomData - join data of peer %s unreadable, nothing taken from it",
                 StationText(peerId).c_str());
    }

    // Every machine keeps the ratings and pings the joiner brings.
    for (const UserStatsRecord& rating : join.ratings)
    {
        if (m_services.userStats != nullptr)
        {
            m_services.userStats->StoreStats(rating);
        }
    }
    for (const PartyStatsRecord& team : join.partyStats)
    {
        if (m_services.partyStats != nullptr)
        {
            m_services.partyStats->StoreStats(team);
        }
    }
    const uint64_t localUser = FirstLocalUserID();
    if (m_services.advertisement != nullptr && localUser != 0)
    {
        for (const PeerPingInfo& ping : join.pings)
        {
            // The joiner lists pings by user; only the entry measured to this machine's first user
            // matters here. With local user 7, an entry of 80 ms for user 7 and joining players 21
            // and 22, the value 80 is stored under both 21 and 22.
            if (ping.id != localUser)
            {
                continue;
            }
            for (const MatchPlayerInfo& player : join.station.players)
            {
                m_services.advertisement->GetPingCache().Store(player.userID,
                                                               static_cast<int16_t>(ping.pingMS));
            }
        }
    }

    JoinRefusal builtIn;
    bool admitted = true;
    if (host)
    {
        // The built-in checks read the description, so a host without one refuses before reaching
        // them.
        if (m_matchInfo == nullptr)
        {
            builtIn = JoinRefusal{JoinRefusal::kNotJoinable, "match is not joinable"};
            admitted = false;
        }
        else
        {
            admitted = JoinValidation::CheckOnHost(join, *m_matchInfo, builtIn);
        }
    }
    if (m_validateCustomData)
    {
        // The game is asked even after a built-in refusal and learns of it through the last
        // argument. Its answer can only tighten the result: a true verdict after a refusal changes
        // nothing, and the built-in reason is kept.
        const bool verdict = m_validateCustomData(AsBytes(join.customData), join.customValue,
                                                  peerId, peerFlags, admitted);
        if (admitted && !verdict)
        {
            builtIn = JoinRefusal{JoinRefusal::kAppVerification, "app verification failed."};
            admitted = false;
            // Seats held for a refused leader would stay held, and block his next attempt.
            if (host && !join.groupUserIDs.empty() && !join.station.players.empty() &&
                join.groupUserIDs.front() == join.station.players.front().userID)
            {
                // Only the leader's own refusal frees the group's seats. A member's record also
                // has the leader's ID at the front, but his own first player differs, so refusing
                // him leaves the reservation standing. The list of seated users is not needed
                // here.
                std::vector<uint64_t> seated;
                ReleaseGroupReservation(join.groupUserIDs.front(), seated);
            }
        }
    }
    // Written on admission too, so the caller's `refusal` is overwritten either way; only the
    // return value tells the outcome.
    refusal = SessionReason{builtIn.code, builtIn.text};
    if (!admitted)
    {
        dbTracef("ValidateCustomData - refusing peer %s: %d %s", StationText(peerId).c_str(),
                 builtIn.code, builtIn.text.c_str());
    }
    return admitted;
}

// Each machine records the peer and tells the match service and the game's callback; only a host
// with a description goes on to add the station, seat its players and raise their events.
void MatchInternal::OnPeerAdded(const NewPeerAcceptedEventEx& event)
{
    // Recorded before decoding, so a peer with unreadable join data is still in the peer list
    // although it gets no station.
    m_peers.push_back({event.peer, event.customData});
    PeerAddInfo info;
    if (!JoinValidation::Decode(event.customData, info))
    {
        dbTracef("OnPeerAdded - the join data of peer %s cannot be read, no station added",
                 StationText(event.peer.id).c_str());
        return;
    }
    // The station is the session's peer, whatever the join data names.
    info.station.stationID = event.peer.id;
    info.station.isHost = event.peer.isHost;
    info.station.isLocal = event.peer.isLocal;
    info.station.stationFlag = info.stationFlag ? 1 : 0;
    // Each player must carry the same station ID as its station, or look-ups by player and by
    // station would disagree.
    for (MatchPlayerInfo& player : info.station.players)
    {
        player.stationID = event.peer.id;
    }
    m_matchService->OnPeerAdded(m_matchInfo != nullptr ? m_matchInfo->matchID : ~uint64_t{0}, info);
    if (m_peerCustomData)
    {
        m_peerCustomData(AsBytes(info.customData), 0);
    }
    // A client stops here, because the new station reaches it with the host's next description.
    if (!LocalIsHost() || m_matchInfo == nullptr)
    {
        return;
    }
    std::vector<StationInfo>& stations = m_matchInfo->stations;
    // An entry left under the same station ID is replaced, so the description never lists the
    // station twice.
    std::erase_if(stations, [&](const StationInfo& station)
                  { return station.stationID == info.station.stationID; });
    stations.push_back(info.station);
    // The reservation is filed under the group leader's ID, the first in the list, for leader and
    // members alike. This runs before the general seating below, so that the player takes the held
    // seat rather than another.
    if (!info.groupUserIDs.empty() && !stations.back().players.empty())
    {
        MatchSwapRequestList swaps(m_swapRequests);
        MatchPlayerInfo& player = stations.back().players.front();
        MatchSlotTable(m_matchInfo->slots, &swaps)
            .PutPlayerInReservedSlot(info.groupUserIDs.front(), player,
                                     m_services.userStats != nullptr
                                         ? m_services.userStats->Lookup(player.userID)
                                         : nullptr,
                                     stations.back().timePerFrameMS);
    }
    // Empty because nobody lost a seat here. Seating comes before the commit, so the change that
    // is distributed holds both the station and its seats.
    std::vector<MatchSlotInfo> displaced;
    UpdateSlotInfo(displaced);
    UpdateMatchInfo();
    for (const MatchPlayerInfo& player : info.station.players)
    {
        MatchPlayerInfo added;
        // Read back from the description, since `info` still holds the players as they were before
        // seating. A player who cannot be found there raises no event.
        if (GetPlayer(player.userID, added))
        {
            Post(AddPlayerEvent(added));
        }
    }
}
}  // namespace Net
