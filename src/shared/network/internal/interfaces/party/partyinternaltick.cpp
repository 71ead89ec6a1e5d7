// The party's tick: each party's session events (stations that came and went, game data,
// voice, host migration, connection outcomes), the report of a changed record, the host's
// commits and the removal of stations and members.

#include <algorithm>
#include <cstdio>

#include "engine/base/stringhelpers.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "shared/network/internal/interfaces/party/partyinternal.h"

namespace Net
{
namespace
{
// Used for stations this machine drops on its own account, in RemoveDanglingStations and
// RemoveAllPeers, where no session event supplies a reason.
const SessionReason kResetReason{-1, "INVALID"};

// Tells whether the party still holds join data for the station: AddStation appends an entry to
// that list and RemoveStation erases it.
bool HasJoinData(const PartyContext& context, uint64_t stationID)
{
    return std::any_of(context.stations.begin(), context.stations.end(),
                       [stationID](const PartyJoinData& entry)
                       { return entry.station.stationID == stationID; });
}
}  // namespace

// Session events come first, so a change they commit can be reported in the same tick. A dangling
// station is removed after the report, so that change is reported on the next tick. The result is
// kJobWaiting on every tick, so the job does not end by itself.
JobState PartyInternal::Process()
{
    // A listener may add or remove a party while the tick runs: each party is looked up anew.
    std::vector<uint64_t> ids;
    GetPartyIDs(ids);
    for (const uint64_t partyID : ids)
    {
        PartyContext* context = FindContext(partyID);
        if (context == nullptr)
        {
            continue;
        }
        if (m_services.pumpSession && context->session != nullptr)
        {
            context->session->Update();
        }
        // Listeners called from here may destroy the party, so the context pointer is not used
        // after this call and the two later steps take the ID.
        ProcessSession(*context);
        ReportChanges(partyID);
        RemoveDanglingStations(partyID);
    }
    return kJobWaiting;
}

// Compares the record's change number with the last one reported. While a host or join job runs
// for the party nothing is reported, and the change waits for a later tick. Several commits
// between two ticks give one event: with 3 reported last and the number now at 5, the event
// carries the record as it stands at 5 and the one kept from 3.
void PartyInternal::ReportChanges(uint64_t partyID)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr || PartyJobRunning(kHostPartyJob, partyID) ||
        PartyJobRunning(kJoinPartyJob, partyID) ||
        context->lastReportedChange >= static_cast<int32_t>(context->info->changeNumber))
    {
        return;
    }
    if (IsHost(partyID))
    {
        SendPartyInfo(*context);
    }
    else
    {
        AcknowledgePartyInfo(*context);
    }
    context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr)
    {
        return;
    }
    const PartyInfo current = *context->info;
    const PartyInfo previous = context->previousInfo;
    // Both fields are set before the post, so a listener that leads back here does not find the
    // same change unreported. The event is built from local copies, not from the context.
    context->lastReportedChange = static_cast<int32_t>(current.changeNumber);
    context->previousInfo = current;
    Post(PartyInfoUpdatedEvent(partyID, current, previous));
}

void PartyInternal::RemoveDanglingStations(uint64_t partyID)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr || !IsConnected(partyID) || !IsHost(partyID))
    {
        return;
    }
    bool again = true;
    while (again)
    {
        // A pass removes at most one station and then starts over, because RemoveStationFromInfo
        // erases from the vector being walked and its listeners may destroy the party. With
        // stations 1, 2 and 3 and join data for 1 alone, the first pass removes 2, the second
        // removes 3 and the third finds nothing.
        again = false;
        context = FindContext(partyID);
        if (context == nullptr || context->info == nullptr)
        {
            return;
        }
        for (const PartyStationInfo& station : context->info->stations)
        {
            if (!HasJoinData(*context, station.stationID))
            {
                dbTracef(
                    "I'm the host and I detected a dangling peer, this is only valid during host "
                    "migration");
                RemoveStationFromInfo(partyID, station.stationID, kResetReason);
                again = true;
                break;
            }
        }
    }
}

void PartyInternal::ProcessSession(PartyContext& context)
{
    if (context.session == nullptr)
    {
        return;
    }
    const uint64_t partyID = context.partyID;
    while (true)
    {
        // A listener may destroy the party while its events are handled.
        PartyContext* current = FindContext(partyID);
        if (current == nullptr || current->session == nullptr)
        {
            return;
        }
        SessionEventPtr event = current->session->GetEvent();
        // An empty queue ends the loop, so events that arrive while others are being handled are
        // still taken in this tick.
        if (event == nullptr)
        {
            return;
        }
        HandleSessionEvent(*current, *event);
    }
}

void PartyInternal::HandleSessionEvent(PartyContext& context, const SessionEvent& event)
{
    // Each cast below relies on the type value matching the event's real class; a static_cast does
    // not check it.
    switch (event.GetType())
    {
        case SessionEvent::kNewPeerAccepted:
            dbTracef("PartyInternal::Process - EVENT_NEWPEER");
            AddStation(context, static_cast<const NewPeerAcceptedEventEx&>(event));
            break;
        case SessionEvent::kPeerDisconnection:
        {
            dbTracef("PartyInternal::Process - EVENT_DESTROYPEER");
            const auto& removed = static_cast<const PeerDisconnectionEvent&>(event);
            RemoveStation(context.partyID, removed.peer.id, removed.reason);
            break;
        }
        case SessionEvent::kGameDataReceived:
        {
            dbTracef("PartyInternal::Process - EVENT_GAMEDATA");
            const auto& data = static_cast<const GameDataReceivedEvent&>(event);
            if (m_services.messages != nullptr)
            {
                // Called before the new packet is handed over, so whatever it delivers comes ahead
                // of that packet.
                m_services.messages->DeliverHeld();
                m_services.messages->ReceiveGameData(data.source.id, data.data,
                                                     static_cast<uint32_t>(data.channel),
                                                     context.session);
            }
            break;
        }
        case SessionEvent::kGameVoiceReceived:
        {
            const auto& voice = static_cast<const GameVoiceReceivedEvent&>(event);
            PartyStationInfo station;
            // Voice is credited to the first member of the sending station. A sender that is not
            // in the record, or has no members, is dropped silently.
            if (context.info != nullptr && GetStation(context.partyID, voice.sender.id, station) &&
                !station.members.empty() && m_services.receiveVoice)
            {
                m_services.receiveVoice(station.members.front().userID, voice.data);
            }
            break;
        }
        case SessionEvent::kPeerHostMigration:
            dbTracef("PartyInternal::Process - EVENT_HOSTMIGRATION");
            OnHostMigration(context, static_cast<const PeerHostMigrationEvent&>(event));
            break;
        case SessionEvent::kSessionFound:
            break;
        case SessionEvent::kConnection:
            OnConnectionOutcome(context.partyID, static_cast<const ConnectionEvent&>(event).reason);
            break;
        default:
            // An unknown type is fatal, so a new event type needs its own case even when there is
            // nothing to do, as with kSessionFound.
            dbFatalf("PartyInternal::Process - Unhandled event type [%d] for session object.",
                     static_cast<int32_t>(event.GetType()));
    }
}

// ---- Stations -------------------------------------------------------------------------------

void PartyInternal::AddStation(PartyContext& context, const NewPeerAcceptedEventEx& event)
{
    PartyJoinData join;
    {
        MessageBuffer in(event.customData);
        join.Read(in);  // what cannot be read keeps its cleared value
    }
    // The ID and both flags come from the session's peer and replace whatever the peer's own data
    // said. The members then get the same station ID, so station and members agree.
    join.station.stationID = event.peer.id;
    join.station.isLocal = event.peer.isLocal;
    join.station.isHost = event.peer.isHost;
    for (PartyMemberInfo& member : join.station.members)
    {
        member.stationID = join.station.stationID;
        if (m_services.account != nullptr)
        {
            m_services.account->GetUserNameCache().Store(member.userID, member.name);
            m_services.account->GetUserIDCache().Store(member.name, member.userID);
        }
    }
    // Kept on host and client alike, and even without a record, because removal and the dangling
    // check both look in this list.
    context.stations.push_back(join);
    if (context.info == nullptr)
    {
        return;
    }
    ServiceAddVoiceRecipients(context, join);
    // A client stops here: only the host adds the station to the record and commits it.
    if (!LocalIsHost(context))
    {
        return;
    }
    context.info->stations.push_back(join.station);
    if (!join.groupUserIDs.empty())
    {
        // Done before the slot update and the commit, so both already see the group's placement.
        PlaceInReservedSlot(context, join);
    }
    UpdateSlotInfo(context);
    UpdatePartyInfo(context);
    if (context.info != nullptr)
    {
        context.info->addedStations.push_back(join.station);
    }
}

void PartyInternal::RemoveStation(uint64_t partyID, uint64_t stationID, const SessionReason& reason)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr)
    {
        return;
    }
    // Stays empty when the station has no join data. The record is searched all the same, since a
    // station can be listed there alone.
    PartyJoinData removed;
    const auto found = std::find_if(context->stations.begin(), context->stations.end(),
                                    [stationID](const PartyJoinData& entry)
                                    { return entry.station.stationID == stationID; });
    if (found != context->stations.end())
    {
        removed = *found;
        context->stations.erase(found);
    }
    if (context->info == nullptr)
    {
        return;
    }
    ServiceRemoveVoiceRecipients(*context, removed);
    // Reservations go only with the member who heads the group list. For a group of A and B, the
    // station whose first member is A clears them when it leaves; if B's station leaves, they
    // stay.
    if (!removed.groupUserIDs.empty() && !removed.station.members.empty() &&
        removed.groupUserIDs.front() == removed.station.members.front().userID)
    {
        ClearReservations(*context, removed.groupUserIDs.front());
    }
    RemoveStationFromInfo(partyID, stationID, reason);
}

// Takes one station out of the record, posts one removal event for each of its members and commits
// once at the end, so a station with three members raises the change number by one, not three.
void PartyInternal::RemoveStationFromInfo(uint64_t partyID, uint64_t stationID,
                                          const SessionReason& reason)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr)
    {
        return;
    }
    std::vector<PartyStationInfo>& stations = context->info->stations;
    const auto found = std::find_if(stations.begin(), stations.end(),
                                    [stationID](const PartyStationInfo& entry)
                                    { return entry.stationID == stationID; });
    if (found == stations.end())
    {
        char text[32];
        // Prints the two 32-bit halves of the ID, high half first: 0x0000000100000002 appears as
        // [1:2].
        std::snprintf(text, sizeof(text), "[%u:%u]", static_cast<uint32_t>(stationID >> 32),
                      static_cast<uint32_t>(stationID));
        dbTracef("station %s not found in station list, could be failed connect", text);
        return;
    }
    // Decides whether a client may edit its own copy. With host H and clients A and B, A leaves
    // the record alone when B goes, because H is still listed as host. When H itself goes, no
    // other host is listed and A removes it locally.
    const bool otherHost = std::any_of(stations.begin(), stations.end(),
                                       [stationID](const PartyStationInfo& entry)
                                       { return entry.isHost && entry.stationID != stationID; });
    if (!LocalIsHost(*context) && otherHost)
    {
        return;  // the host sends the updated record
    }
    // Copied because the erase below invalidates the found entry, while its members are still
    // needed for the events.
    const PartyStationInfo removed = *found;
    stations.erase(found);
    UpdateSlotInfo(*context);
    for (const PartyMemberInfo& member : removed.members)
    {
        MemberRemovedInfo info;
        info.stationID = removed.stationID;
        info.isLocal = removed.isLocal;
        info.userID = member.userID;
        info.name = member.name;
        ClassifyReason(reason, info);
        // Looked up again for each member, as the listeners of the previous member's event may
        // have destroyed the party or its record.
        context = FindContext(partyID);
        if (context == nullptr || context->info == nullptr)
        {
            return;
        }
        if (LocalIsHost(*context))
        {
            // The host notes the removal in the record itself; a client keeps it in its own
            // context, outside the record.
            context->info->removedMembers.push_back(info);
        }
        else
        {
            context->reportedRemovals.push_back(info);
        }
        Post(PartyMemberRemovedEvent(partyID, info));
    }
    context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr)
    {
        return;
    }
    UpdatePartyInfo(*context);
    // A record without stations is not kept: removing the last one destroys it.
    if (context->info != nullptr && context->info->stations.empty())
    {
        DestroyPartyInfo(partyID);
    }
}

void PartyInternal::RemoveAllPeers(uint64_t partyID)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr)
    {
        return;
    }
    dbTracef("RemoveAllPeers - flushing local session peer data");
    if (context->session != nullptr)
    {
        // The session is reset before the stations are removed one by one, so the removals below
        // run on a session that has already been reset.
        context->session->Reset(SessionReason{kReasonReset, "PartyInternal::RemoveAllPeers"});
    }
    // Ends because RemoveStation erases the front entry before it does anything that can return
    // early. The condition also refreshes the pointer, so the check after the loop sees the
    // party's present state.
    while ((context = FindContext(partyID)) != nullptr && !context->stations.empty())
    {
        RemoveStation(partyID, context->stations.front().station.stationID, kResetReason);
    }
    // The record may be gone already, when its last station was removed above; it remains if it
    // listed stations without join data.
    if (context != nullptr && context->info != nullptr)
    {
        DestroyPartyInfo(partyID);
    }
}

// ---- The host's commits ---------------------------------------------------------------------

void PartyInternal::UpdatePartyInfo(PartyContext& context)
{
    // Commits the host's edits to the record. On a client it does nothing, so callers shared by
    // both sides may call it without asking first.
    if (context.info == nullptr || !IsHost(context.partyID))
    {
        return;
    }
    if (!SessionConnectedOrConnecting(context))
    {
        dbTracef("UpdatePartyInfo 0 we are no longer in the connected/connecting state.");
        return;
    }
    PartyInfo& info = *context.info;
    for (PartyStationInfo& station : info.stations)
    {
        for (PartyMemberInfo& member : station.members)
        {
            std::u16string name;
            if (CachedUserName(member.userID, name))
            {
                member.name = name;
            }
        }
    }
    // The raised number is what makes ReportChanges send and announce the record; an edit without
    // it would stay unnoticed.
    info.changeNumber += 1;
    if (context.session != nullptr && context.session->IsVisible())
    {
        UpdatePartyAdvertisement(context);
    }
    const uint64_t host = HostStationID(context);
    for (PartyStationInfo& station : info.stations)
    {
        station.isHost = station.stationID == host;
        if (station.isHost)
        {
            // The host has its own change at once, so its station is marked up to date. After a
            // commit from 7 to 8 it holds 8, while the other stations keep the number they had.
            station.acknowledgedChangeNumber = info.changeNumber;
            break;
        }
    }
}

// ---- Host migration -------------------------------------------------------------------------

void PartyInternal::OnHostMigration(PartyContext& context, const PeerHostMigrationEvent& event)
{
    const uint64_t partyID = context.partyID;
    if (event.oldHost.isLocal)
    {
        dbTracef("Somebody is claiming we're no longer host, how can this be");
        return;
    }
    if (event.newHost.isLocal)
    {
        dbTracef("Hosting has migrated to us, updating match info");
        UpdatePartyInfo(context);
        // Packs the peer into one word: the ID, bit 16 for local and bit 24 for host. ID 5 with
        // both flags set gives 0x1010005.
        const uint32_t peer = static_cast<uint32_t>(event.newHost.id) |
                              (event.newHost.isLocal ? 0x10000u : 0u) |
                              (event.newHost.isHost ? 0x1000000u : 0u);
        ServiceMigrateHost(context, peer, event.newHostAddress);
    }
    // Stays at its defaults when the new host is not found in the record; the event is posted
    // either way.
    PartyStationInfo station;
    GetStation(partyID, event.newHost.id, station);
    Post(PartyHostMigrationEvent(partyID, event.oldHost.id, event.newHost.id, station));
    if (m_services.cancelQuickMatch)
    {
        m_services.cancelQuickMatch();
    }
}

// Puts the new address into the record and commits it, so that the change number rises and the
// members are told. Without a party or record there is nothing to complete.
void PartyInternal::CompleteHostMigration(uint64_t partyID, const std::string& url)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr)
    {
        return;
    }
    context->info->advertisement.url = url;
    UpdatePartyInfo(*context);
    // Called directly as well, because the commit above updates the advertisement only for a
    // visible session.
    UpdatePartyAdvertisement(*context);
}
}  // namespace Net
