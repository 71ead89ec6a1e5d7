#include "game/game/src/gameobj/network/gameobjcontroller.h"

#include <vector>

#include "engine/debug/trace.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "shared/network/session/networkevents.h"
#include "shared/network/session/networksession.h"

GameObjController::GameObjController(GameObj& session) : m_session(session) {}

GameObjController::~GameObjController() = default;

void GameObjController::OnNetworkEvent(const Net::Event& event)
{
    if (const Net::MatchPeerEvent* match = Net::EventAs<Net::MatchPeerEvent>(event))
    {
        OnMatchEvent(*match);
    }
    else if (const Net::MessageEvent* message = Net::EventAs<Net::MessageEvent>(event))
    {
        if (message->channel == kSyncChannel)
        {
            OnSyncMessage(*message);
        }
    }
}

void GameObjController::OnSyncMessage(const Net::MessageEvent& event)
{
    const SynchronizationStrategyMessage message(event.body);
    switch (message.GetTypeByte())
    {
        case SynchronizationStrategyMessage::kPause:
        {
            bool paused = false;
            if (message.ReadPause(paused))
            {
                m_session.OnMsgPauseRequest(paused, event.sender);
            }
            break;
        }
        case SynchronizationStrategyMessage::kKick:
            OnDropRequestMessage(event);
            break;
        default:
            break;
    }
}

void GameObjController::OnDropRequestMessage(const Net::MessageEvent& event)
{
    uint32_t frame = 0;
    Net::NetworkSession* network = Net::NetworkSession::Instance();
    const bool fromMember = network != nullptr && network->GetMatch().HasStation(event.sender) &&
                            event.sender != network->GetLocalStation();
    if (!SynchronizationStrategyMessage(event.body).ReadKick(frame) || !fromMember ||
        !m_votedOutDecided)
    {
        ++m_refusedKicks;
        dbTracef("GameObjController - kick notice from station %I64u refused", event.sender);
        return;
    }
    dbTracef(" Calling ShutdownSession in OnDropRequestMessage, REASON_STATION_IS_LAGGING");
    m_session.ShutdownSessionVotedOut();
}

void GameObjController::OnMatchEvent(const Net::MatchPeerEvent& event)
{
    dbTracef("GameObjController - OnMatchEvent: event type %d", static_cast<int>(event.kindType));
    if (event.kindType == Net::MatchEvent::MET_DestroyedPeer)
    {
        OnStationDisconnected(event);
    }
}

void GameObjController::OnStationDisconnected(const Net::MatchPeerEvent& event)
{
    Net::NetworkSession* network = Net::NetworkSession::Instance();
    const uint64_t local = network != nullptr ? network->GetLocalStation() : 0;
    if (network != nullptr && event.station == local)
    {
        m_session.OnLocalStationDisconnected(event.station, event.kicked ? 1 : 0);
        return;
    }
    // Informational: the drop itself picks its target from synchronised state at its frame.
    uint64_t target = ~uint64_t{0};
    if (network != nullptr)
    {
        std::vector<Net::MatchPlayerInfo> members;
        network->GetMatch().GetMembers(members);
        for (const Net::MatchPlayerInfo& member : members)
        {
            if (member.stationID < target)
            {
                target = member.stationID;
            }
        }
    }
    m_session.OnRemoteStationDisconnected(event.station, 0, target);
}
