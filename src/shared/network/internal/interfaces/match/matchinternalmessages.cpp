// The match's messages: the dispatch with its host authority, the distribution of the
// description with change numbers and acknowledgements, the tick, and the handlers that are not
// about slots or migration.

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "shared/network/core/accountcaches.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/invitationinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/automatchinternal.h"
#include "shared/network/internal/interfaces/match/matchbodyreader.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"

namespace Net
{
namespace
{
// A slot's ping class: 0 unknown, 2 unreachable, 1 measured.
int32_t PingClass(uint16_t ping)
{
    if (ping == 0)
    {
        return 0;
    }
    // 0xFFFF is the mark for unreachable, so pings of 45 and 300 both give class 1.
    // RefreshPingClasses compares classes instead of milliseconds, and ordinary jitter therefore
    // triggers no new distribution.
    return ping == 0xFFFF ? 2 : 1;
}

std::string NameOf(const StationInfo* station)
{
    if (station == nullptr || station->players.empty())
    {
        return "<none>";
    }
    return base::Utf16ToUtf8(station->players.front().name);
}
}  // namespace

// ---- The advertisement object's part -----------------------------------------------------

bool MatchInternal::GetCachedPing(uint64_t userID, uint16_t& out) const
{
    // Cleared first, so a caller reads 0 rather than an old value when there is no advertisement
    // service.
    out = 0;
    return m_services.advertisement != nullptr &&
           m_services.advertisement->GetCachedPing(userID, out);
}

void MatchInternal::UpdateLanSessionData()
{
    if (m_services.advertisement != nullptr && m_matchInfo != nullptr && m_session != nullptr)
    {
        m_services.advertisement->UpdateLanSessionData(*m_matchInfo, *m_session);
    }
}

void MatchInternal::CancelJoin()
{
    if (m_services.advertisement != nullptr)
    {
        m_services.advertisement->CancelJoin();
    }
}

// The invitation object withdraws this machine's pending match invitations (kind 1).
void MatchInternal::DropPendingInvitations()
{
    if (m_services.invitation != nullptr)
    {
        m_services.invitation->CancelInvitationsOfType(1);
    }
}

// ---- Distribution ----------------------------------------------------------------------

bool MatchInternal::RefreshPingClasses()
{
    // Copies the cached pings into the slots and reports whether a ping class differs from the one
    // remembered in m_pingClasses. The return value, not the ping itself, decides whether
    // UpdateMatchInfo asks for a further distribution.
    if (m_matchInfo == nullptr)
    {
        return false;
    }
    std::vector<MatchSlotInfo>& slots = m_matchInfo->slots;
    // Classes are remembered by slot index, not by user. Slots that are new since the last call
    // start at class 0, unknown.
    m_pingClasses.resize(slots.size(), 0);
    bool changed = false;
    for (size_t index = 0; index < slots.size(); ++index)
    {
        MatchSlotInfo& slot = slots[index];
        // An empty slot is passed over and its remembered class stays as it was.
        if (slot.userID == 0)
        {
            continue;
        }
        uint16_t ping = 0;
        if (GetCachedPing(slot.userID, ping))
        {
            // The exact ping is stored even when its class is unchanged: going from 40 to 60
            // updates the slot, and the value travels with whatever change is distributed next.
            slot.pingToHostMS = ping;
            const int32_t pingClass = PingClass(ping);
            if (pingClass != m_pingClasses[index])
            {
                m_pingClasses[index] = pingClass;
                changed = true;
            }
        }
        else
        {
            // Without a cached ping the slot shows 0, but the remembered class is kept and no
            // change is reported.
            slot.pingToHostMS = 0;
            slot.pingEstimated = false;
        }
    }
    if (changed)
    {
        RefreshSlotPings(*m_matchInfo);
    }
    return changed;
}

void MatchInternal::UpdateMatchInfo()
{
    // Stamps the description with a new change number; the sending is left to Process. Several
    // calls within one tick therefore merge: with 7 last distributed, three calls raise the number
    // to 10 and a single description numbered 10 goes out. On a machine that is not the host this
    // does nothing, so shared paths such as RemovePeer can call it freely.
    if (!IsHost() || m_matchInfo == nullptr)
    {
        return;
    }
    if (!SessionConnectedOrConnecting())
    {
        dbTracef("UpdateMatchInfo - session state is not connected");
        return;
    }
    if (RefreshPingClasses())
    {
        // Makes Process call this method once more after its distribution, which raises the number
        // again and so brings another description in the next tick.
        m_pingClassesChanged = true;
    }
    for (StationInfo& station : m_matchInfo->stations)
    {
        for (MatchPlayerInfo& player : station.players)
        {
            CachedUserName(player.userID, player.name);
        }
    }
    // Raised after pings and names are refreshed, so the new number stands for the refreshed
    // content.
    ++m_matchInfo->changeNumber;
    // This method also runs while the session is still connecting, but the LAN data is touched
    // only once it is connected.
    if (m_session->GetState() == Session::STATE_CONNECTED)
    {
        UpdateLanSessionData();
    }
    const uint64_t host = HostStationID();
    for (StationInfo& station : m_matchInfo->stations)
    {
        station.isHost = station.stationID == host;
        if (station.isHost)
        {
            // The host's own messages are rejected in Dispatch, so no acknowledgement from itself
            // could arrive; its station is marked as up to date here.
            station.ackedChangeNumber = m_matchInfo->changeNumber;
            break;
        }
    }
}

JobState MatchInternal::Process()
{
    // One tick of the match, in a fixed order: session, held messages, distribution, sweep of
    // peers, ping classes. What the first two steps change goes out in this tick, while what the
    // last two change raises the change number again and waits for the next one.
    if (m_services.pumpSession && m_session != nullptr)
    {
        m_session->Update();
    }
    if (m_services.messages != nullptr)
    {
        m_delivering = true;
        m_services.messages->DeliverHeld();
        m_delivering = false;
    }
    // Clients come through here too: an accepted description brings the host's higher number, and
    // the event and the service are told of it. Just the sending is reserved for the host.
    if (m_matchInfo != nullptr && m_lastDistributedChange < m_matchInfo->changeNumber)
    {
        if (IsHost() && SessionConnectedOrConnecting() && !m_matchInfo->stations.empty())
        {
            SendToAll(MatchMessageBodies::BuildMatchInfo(*m_matchInfo));
            // Cleared once sent, so a departure travels in one description. When nothing could be
            // sent the list stays for a later one.
            m_matchInfo->departures.clear();
        }
        const MatchInfoUpdatedEvent event(*m_matchInfo, m_previous);
        // Number and previous state are settled before the event is posted. If a listener calls
        // UpdateMatchInfo, the number rises above the one noted here and the next tick distributes
        // it.
        m_lastDistributedChange = m_matchInfo->changeNumber;
        m_previous = *m_matchInfo;
        Post(event);
        // Tested again because the description may be gone once the event has been posted.
        if (m_matchInfo != nullptr)
        {
            m_matchService->OnMatchInfoChanged(*m_matchInfo);
        }
    }
    CheckPeers();
    if (m_pingClassesChanged)
    {
        // Cleared before the call, since UpdateMatchInfo may set it again when a class has changed
        // in the meantime.
        m_pingClassesChanged = false;
        UpdateMatchInfo();
    }
    // The job reports waiting in every case, so it keeps its place for as long as the match object
    // wants ticks.
    return kJobWaiting;
}

// ---- Dispatch --------------------------------------------------------------------------

void MatchInternal::OnMessageEvent(const MessageEvent& event)
{
    // Another session's data (a second match object of the process) is not ours.
    if (event.channel != kMatchChannel || (event.origin != nullptr && event.origin != m_session))
    {
        return;
    }
    // An event without an origin passes the test above and is treated as belonging to this
    // session.
    Dispatch(event.sender, event.body);
}

void MatchInternal::Dispatch(uint64_t sender, const std::vector<uint8_t>& message)
{
    // Checks authority before a handler sees the body. Types reserved for the host must come from
    // the host's station, types addressed to the host are handled just on the host, and nothing is
    // accepted from this machine itself. Rejected messages are logged and dropped without an
    // answer.
    const uint64_t host = HostStationID();
    const uint64_t local = LocalStationID();
    uint32_t type = 0;
    MatchMessageBodies::GetType(message, type);
    if (MatchMessageBodies::IsFromHost(type) && sender != host)
    {
        dbTracef("Rejecting packet type %u from bogus host %llX %s (real host is %llX %s)", type,
                 static_cast<unsigned long long>(sender), NameOf(FindStation(sender)).c_str(),
                 static_cast<unsigned long long>(host), NameOf(FindStation(host)).c_str());
        return;
    }
    // The test for 0 matters when no station is known yet: local and host could both be 0, and
    // comparing them alone would make this machine pass as host.
    if (MatchMessageBodies::IsToHost(type) && (local == 0 || local != host))
    {
        dbTracef(
            "Rejecting packet type %u to host (real host is %llX %s) - we're %08x:%08x %s "
            "and not the host",
            type, static_cast<unsigned long long>(host), NameOf(FindStation(host)).c_str(),
            static_cast<uint32_t>(local >> 32), static_cast<uint32_t>(local),
            NameOf(FindStation(local)).c_str());
        return;
    }
    if (sender == local)
    {
        dbTracef("Rejecting packet type %u that claims to come from ourself", type);
        return;
    }
    switch (static_cast<MatchMessageType>(type))
    {
        case MatchMessageType::kMatchInfoToEveryone:
            OnMatchInfoToEveryone(sender, message);
            break;
        case MatchMessageType::kChatMessage:
            OnChatMessage(sender, message);
            break;
        case MatchMessageType::kPlayerReadyRequest:
            OnPlayerReadyRequest(sender, message);
            break;
        case MatchMessageType::kPlayerSlotRequest:
            OnPlayerSlotRequest(sender, message);
            break;
        case MatchMessageType::kSwapSlotRequest:
            OnSwapSlotRequest(sender, message);
            break;
        case MatchMessageType::kMatchInfoAck:
            OnMatchInfoAck(sender, message);
            break;
        case MatchMessageType::kPlayerSwapSlotReplyToHost:
            OnSwapSlotReplyToHost(sender, message);
            break;
        case MatchMessageType::kPlayerSwapSlotReplyToPlayer:
            OnSwapSlotReplyToPlayer(sender, message);
            break;
        case MatchMessageType::kTimePerFrame:
            OnTimePerFrame(sender, message);
            break;
        case MatchMessageType::kHostMigrationCompleteToEveryone:
            OnHostMigrationComplete(sender, message);
            break;
        default:
            break;
    }
}

// ---- Type 0: the host's description ------------------------------------------------------

void MatchInternal::OnMatchInfoToEveryone(uint64_t sender, const std::vector<uint8_t>& message)
{
    static_cast<void>(sender);
    MatchInfo received;
    // The body is read into a separate object, so a corrupt message leaves the current description
    // untouched and is not acknowledged.
    if (!ReadMatchBody(message, received))
    {
        dbTracef("corrupt matchInfo rejected %d from host", received.changeNumber);
        return;
    }
    NumberMatchSlots(received.slots);
    if (m_matchInfo == nullptr)
    {
        dbTracef("missing matchInfo when change %d received from host", received.changeNumber);
        return;
    }
    dbTracef("Accepted matchInfo updated %d from host", received.changeNumber);
    // The old description is copied before it is overwritten, because the difference below is
    // worked out from both.
    const MatchInfo before = *m_matchInfo;
    // The password never travels; the client keeps what it presented.
    received.password = before.password;
    *m_matchInfo = received;
    ApplyMatchInfoDifference(before);
    MatchInfoAck ack;
    // The number acknowledged is the one received. The host stores it on this machine's station in
    // OnMatchInfoAck.
    ack.stationID = LocalStationID();
    ack.changeNumber = received.changeNumber;
    SendToHost(MatchMessageBodies::BuildMatchInfoAck(ack));
    if (before.isJoinable != m_matchInfo->isJoinable)
    {
        UpdateJoinableState();
    }
}

void MatchInternal::ApplyMatchInfoDifference(const MatchInfo& before)
{
    // Turns two successive descriptions into events. Arrivals are found by comparison, as players
    // on a station who held no slot before; departures come from the list the host sends along,
    // because that list carries the reason.
    if (!SessionConnectedOrConnecting())
    {
        return;
    }
    NumberMatchSlots(m_matchInfo->slots);
    const uint64_t host = HostStationID();
    const uint64_t local = LocalStationID();
    const auto hadSlot = [&before](uint64_t userID)
    {
        for (const MatchSlotInfo& slot : before.slots)
        {
            // Empty slots have user 0 and must not count as a seat held by anybody.
            if (slot.userID != 0 && slot.userID == userID)
            {
                return true;
            }
        }
        return false;
    };
    for (StationInfo& station : m_matchInfo->stations)
    {
        // Both flags depend on the machine that reads them, so they are worked out here from this
        // session's ids instead of being taken from the message.
        station.isHost = station.stationID == host;
        station.isLocal = station.stationID == local;
        for (const MatchPlayerInfo& player : station.players)
        {
            if (!hadSlot(player.userID))
            {
                // A copy is filled with the matching slot, so the event tells where the player
                // sits while the station's own entry stays unchanged.
                MatchPlayerInfo added = player;
                for (const MatchSlotInfo& slot : m_matchInfo->slots)
                {
                    if (slot.userID == player.userID)
                    {
                        added.slot = slot;
                        break;
                    }
                }
                Post(AddPlayerEvent(added));
            }
        }
    }
    const auto departedBefore = [&before](uint64_t userID)
    {
        for (const DepartedPlayerInfo& entry : before.departures)
        {
            if (entry.userID == userID)
            {
                return true;
            }
        }
        return false;
    };
    for (DepartedPlayerInfo& departure : m_matchInfo->departures)
    {
        // Recomputed for the same reason as the station flags: what is local to the host is not
        // local here.
        departure.isLocal = departure.stationID == local;
        // A player this machine already recorded (its host dropped) gets no second record.
        if (hadSlot(departure.userID) && !departedBefore(departure.userID))
        {
            Post(RemovePlayerEvent(departure));
        }
    }
    // Cleared once handled. Until the next description the list then holds just what RemovePeer
    // records on this machine, which is what departedBefore looks for.
    m_matchInfo->departures.clear();
    // Runs on the step out of setup, not on every later description. The platform's advertisement
    // is updated only for a lobby that is now in game, whereas automatch is told of success
    // whichever state follows setup.
    if (before.matchState == kStateSetup && m_matchInfo->matchState != kStateSetup)
    {
        if (m_matchInfo->matchState == kStateInGame &&
            m_matchInfo->serviceType == AdvertisementInfo::kServiceLobby &&
            m_services.platformAdvertisement != nullptr)
        {
            AddJob(m_services.platformAdvertisement->Create_UpdateStateAsync(*m_matchInfo));
        }
        dbTracef("AutomatchInternal::OnStartComplete - detected successful game start");
        // Both the function and the object it returns may be absent.
        if (AutomatchInternal* automatch = m_services.automatch ? m_services.automatch() : nullptr)
        {
            automatch->OnCompleteWithSuccess();
        }
    }
}

// ---- Type 1: chat ----------------------------------------------------------------------

void MatchInternal::OnChatMessage(uint64_t /*sender*/, const std::vector<uint8_t>& message)
{
    ReadMatchBodyThen<MatchChatMessage>(message, "Corrupt ChatMessage rejected.",
                                        [&](const MatchChatMessage& chat)
                                        { Post(SessionChatMessageEvent(chat)); });
}

void MatchInternal::SendChatToPlayer(uint64_t userID, uint8_t flag, const std::u16string& text)
{
    // The message goes to the station that holds the user, and the fields filled here name no
    // recipient. A user without a station is skipped silently.
    const StationInfo* station = FindStationOfUser(userID);
    if (station == nullptr)
    {
        return;
    }
    MatchChatMessage chat;
    chat.senderUserID = FirstLocalUserID();
    chat.kind = flag;
    chat.text = text;
    SendToStation(station->stationID, MatchMessageBodies::BuildChatMessage(chat));
}

void MatchInternal::SendChatToAll(uint8_t flag, const std::u16string& text)
{
    MatchChatMessage chat;
    chat.senderUserID = FirstLocalUserID();
    chat.kind = flag;
    chat.text = text;
    SendToAll(MatchMessageBodies::BuildChatMessage(chat));
}

void MatchInternal::SendHostMigrationComplete(const std::string& url)
{
    // Receivers handle this in OnHostMigrationComplete, where a url they already have is ignored.
    if (LocalIsHost())
    {
        SendToAll(MatchMessageBodies::BuildHostMigrationComplete(url));
    }
}

bool MatchInternal::CachedUserName(uint64_t userID, std::u16string& out) const
{
    return m_services.account != nullptr &&
           m_services.account->GetUserNameCache().FindName(userID, out);
}

uint64_t MatchInternal::FirstLocalUserID() const
{
    uint64_t userID = 0;
    // The account's first local user is preferred; failing that, the first player of this
    // machine's station is taken. The result is 0 when neither exists.
    if (m_services.account != nullptr && m_services.account->GetLocalUserID(0, userID))
    {
        return userID;
    }
    const StationInfo* local = FindStation(LocalStationID());
    return local != nullptr && !local->players.empty() ? local->players.front().userID : 0;
}

// ---- Type 2: ready ---------------------------------------------------------------------

void MatchInternal::OnPlayerReadyRequest(uint64_t /*sender*/, const std::vector<uint8_t>& message)
{
    ReadMatchBodyThen<PlayerReadyRequest>(message, "corrupt PlayerReadyRequest rejected",
                                          [&](const PlayerReadyRequest& request)
                                          { HandleReadyRequest(request); });
}

void MatchInternal::HandleReadyRequest(const PlayerReadyRequest& request)
{
    if (m_matchInfo == nullptr)
    {
        return;
    }
    // Readiness can change only during setup; a request that arrives after the start is dropped.
    if (m_matchInfo->matchState != kStateSetup)
    {
        dbTracef("Rejected PlayerReadyRequest, state is not MS_Setup");
        return;
    }
    for (MatchSlotInfo& slot : m_matchInfo->slots)
    {
        // Without the test for 0, a request naming user 0 would mark the first empty slot as
        // ready.
        if (slot.userID != 0 && slot.userID == request.userID)
        {
            slot.isReady = request.ready;
            // Raises the change number, so the new state reaches the other machines with the next
            // distribution. A user without a slot raises nothing.
            UpdateMatchInfo();
            return;
        }
    }
}

// ---- Type 5: acknowledgement -----------------------------------------------------------

void MatchInternal::OnMatchInfoAck(uint64_t sender, const std::vector<uint8_t>& message)
{
    MatchInfoAck ack;
    if (!ReadMatchBody(message, ack))
    {
        dbTracef("corrupt MatchInfoAck rejected");
        return;
    }
    if (m_matchInfo == nullptr)
    {
        return;
    }
    // The station is looked up by the sender of the message, not by the id in the body, so a peer
    // can acknowledge for itself alone. The id in the body serves just for the log.
    StationInfo* station = FindStation(sender);
    if (station == nullptr)
    {
        dbTracef("Unknown Station %s acknowledged matchinfo change #%d",
                 StationText(ack.stationID).c_str(), ack.changeNumber);
        return;
    }
    dbTracef("Station %s acknowledged matchinfo change #%d", StationText(sender).c_str(),
             ack.changeNumber);
    station->ackedChangeNumber = ack.changeNumber;
    Post(MatchInfoAckEvent(sender, ack.changeNumber));
}

// ---- Type 8: frame time ----------------------------------------------------------------

void MatchInternal::OnTimePerFrame(uint64_t sender, const std::vector<uint8_t>& message)
{
    if (!IsHost())
    {
        return;
    }
    uint16_t frameMS = 0;
    if (!ReadMatchBodyWith(message,
                           [&frameMS](MessageBuffer& in) { return in.ReadUInt16(frameMS); }))
    {
        return;
    }
    HandleTimePerFrame(sender, frameMS);
}

void MatchInternal::HandleTimePerFrame(uint64_t stationID, uint16_t frameMS)
{
    if (m_matchInfo == nullptr)
    {
        return;
    }
    StationInfo* station = FindStation(stationID);
    if (station != nullptr)
    {
        station->timePerFrameMS = frameMS;
    }
    // Every slot is filled anew, not just the sender's. If a station with two seated users reports
    // 33, both of their slots show 33, and slots without a holder fall back to 0.
    for (MatchSlotInfo& slot : m_matchInfo->slots)
    {
        const StationInfo* holder = slot.userID != 0 ? FindStationOfUser(slot.userID) : nullptr;
        slot.timePerFrameMS = holder != nullptr ? holder->timePerFrameMS : 0;
    }
    // Each report handled on the host raises the change number, and so leads to a new description
    // at the next distribution.
    UpdateMatchInfo();
}
}  // namespace Net
