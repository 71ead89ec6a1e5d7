// The join data and the admission of joiners: the least form. The join data carries the local
// station's id and the given fields; every joiner is admitted; a new peer's station is added on
// the host and seated by UpdateSlotInfo.

#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"

namespace Net
{
bool MatchInternal::CreatePeerAddInfo(const std::u16string& password, PeerAddInfo& out,
                                      std::vector<uint8_t>& bytes,
                                      const std::vector<PeerPingInfo>& pings,
                                      const std::vector<uint64_t>& groupUserIDs, bool stationFlag)
{
    out.Reset();
    out.password = password;
    out.stationFlag = stationFlag;
    out.station.stationID = LocalStationID();
    out.pings = pings;
    out.groupUserIDs = groupUserIDs;
    MessageBuffer buffer;
    out.Write(buffer);
    bytes = buffer.GetBytes();
    return true;
}

bool MatchInternal::ValidateCustomData(const std::vector<uint8_t>& customData, uint64_t, uint32_t,
                                       SessionReason& refusal)
{
    dbTracef("ValidateCustomData: called with %d bytes of custom match data",
             static_cast<int>(customData.size()));
    refusal = SessionReason{0, ""};
    return true;
}

void MatchInternal::OnPeerAdded(const NewPeerAcceptedEventEx& event)
{
    m_peers.push_back({event.peer, event.customData});
    PeerAddInfo info;
    MessageBuffer in(event.customData);
    info.Read(in);
    info.station.stationID = event.peer.id;
    info.station.isHost = event.peer.isHost;
    info.station.isLocal = event.peer.isLocal;
    info.station.stationFlag = info.stationFlag ? 1 : 0;
    for (MatchPlayerInfo& player : info.station.players)
    {
        player.stationID = event.peer.id;
    }
    m_matchService->OnPeerAdded(m_matchInfo != nullptr ? m_matchInfo->matchID : ~uint64_t{0}, info);
    if (!LocalIsHost() || m_matchInfo == nullptr)
    {
        return;
    }
    m_matchInfo->stations.push_back(info.station);
    std::vector<MatchSlotInfo> displaced;
    UpdateSlotInfo(displaced);
    UpdateMatchInfo();
    for (const MatchPlayerInfo& player : info.station.players)
    {
        MatchPlayerInfo added;
        GetPlayer(player.userID, added);
        Post(AddPlayerEvent(added));
    }
}
}  // namespace Net
