/*
 * Sorts network events for the session: match events go to OnMatchEvent, messages on the sync
 * channel to OnSyncMessage, and the rest is ignored. The handlers check what they got and then
 * call the session, which does the real work. The one order that matters is that
 * SetVotedOutDecided(true) must come before a kick notice for the notice to take effect.
 */
#include "game/game/src/gameobj/network/gameobjcontroller.h"

#include <vector>

#include "engine/debug/trace.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"

GameObjController::GameObjController(GameObj& session) : m_session(session) {}

GameObjController::~GameObjController() = default;

void GameObjController::OnNetworkEvent(const Net::Event& event)
{
    if (const Net::MatchEvent* match = Net::EventAs<Net::MatchEvent>(event))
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
            // A pause message that cannot be read is dropped without a trace. The sender passed on
            // is the transport's, not a value from the body.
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
    // Read only to prove that the notice is complete; the frame itself is not used.
    uint32_t frame = 0;
    const ProgramMatch match = ProgramMatch::Get();
    const bool fromMember =
        match.HasStation(event.sender) && event.sender != match.GetLocalStation();
    // A notice that arrives before the vote is decided is counted and dropped, not kept, so a
    // later decision does not revive it.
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

void GameObjController::OnMatchEvent(const Net::MatchEvent& event)
{
    dbTracef("GameObjController - OnMatchEvent: event type %d", static_cast<int>(event.kindType));
    // Other match events are only traced.
    if (const Net::RemovePlayerEvent* removed = Net::EventAs<Net::RemovePlayerEvent>(event))
    {
        OnStationDisconnected(*removed);
    }
}

void GameObjController::OnStationDisconnected(const Net::RemovePlayerEvent& event)
{
    const Net::DepartedPlayerInfo& departure = event.departure;
    const ProgramMatch match = ProgramMatch::Get();
    const uint64_t local = match.GetLocalStation();
    // Either sign is enough, the station id or the isLocal flag. This branch returns, so the loss
    // of the own station is never also reported as that of a remote one.
    if (match.HasMatch() && (departure.stationID == local || departure.isLocal))
    {
        // Removed by the host's kick, or the session went.
        const bool kicked = departure.reasonKind == Net::DepartedPlayerInfo::kReasonKicked;
        // The second argument is 1 for a kick and 0 for any other reason.
        m_session.OnLocalStationDisconnected(departure.stationID, kicked ? 1 : 0);
        return;
    }
    // Informational: the drop itself picks its target from synchronised state at its frame.
    uint64_t target = ~uint64_t{0};
    const Net::MatchInfo* info = match.HasMatch() ? match.GetMatch()->GetMatchInfo() : nullptr;
    if (info != nullptr)
    {
        // Finds the lowest station id among those that remain. With stations 7, 3 and 9 and 3
        // leaving, target becomes 7; if nobody else is listed, or there is no match info, it stays
        // at all ones.
        for (const Net::StationInfo& station : info->stations)
        {
            if (station.stationID != departure.stationID && station.stationID < target)
            {
                target = station.stationID;
            }
        }
    }
    // The announcement goes out before the disconnect below, so the session hears of the kick
    // before it handles the loss.
    if (departure.reasonKind == Net::DepartedPlayerInfo::kReasonKicked)
    {
        // The host's removal names its leave reason as the kick code.
        m_session.OnPlayerLeavingAnnounced(departure.stationID, departure.reasonCode);
    }
    m_session.OnRemoteStationDisconnected(departure.stationID, departure.reasonKind, target);
}
