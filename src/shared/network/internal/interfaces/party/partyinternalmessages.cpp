// The party's messages on channel 'PRTY': the dispatcher with its host authority, chat, the
// distribution and acknowledgement of the party record, the forwarded swap messages, and the
// sends (a host's message to itself is handled at once).

#include <algorithm>

#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "shared/network/internal/interfaces/party/partyinternal.h"

namespace Net
{
namespace
{
// A message of exactly 12 bytes carries a type and a party id and nothing else. Dispatch lets that
// length through and drops shorter ones, so the handlers have to test for an empty body
// themselves.
constexpr size_t kHeaderBytes = 12;  // U32 type, U64 party id

// Types 2, 4, 6 and 8: Dispatch takes them from the session's host station and drops them from
// other senders. A new message type that speaks for the host must be listed here, because a type
// in neither this list nor the next one is accepted from other members, as the chat types 0 and 1
// are.
bool IsFromHostType(uint32_t type)
{
    return type == PMT_PartyInfo || type == PMT_HostMigrationComplete_To_Everyone ||
           type == PMT_PlayerSlotRequest || type == PMT_PlayerSwapSlotReply_To_Player;
}

// Types 3, 5 and 7: Dispatch handles them only where the local station is the host, so their
// handlers can change the host's record and slots without asking again who hosts.
bool IsToHostType(uint32_t type)
{
    return type == PMT_PartyInfoAck || type == PMT_PartySlotRequestInfo ||
           type == PMT_PlayerSwapSlotReply_To_Host;
}

// A reader positioned at the body (after the type and the party id).
class BodyReader
{
public:
    // The two header reads only move the read position to byte 12. Their values are thrown away
    // because Dispatch has already found the context by the party id and HandleMessage has already
    // chosen the handler by the type.
    explicit BodyReader(const std::vector<uint8_t>& message) : m_in(message)
    {
        uint32_t type = 0;
        uint64_t party = 0;
        m_in.ReadUInt32(type);
        m_in.ReadUInt64(party);
    }
    MessageBuffer& In() { return m_in; }

private:
    MessageBuffer m_in;
};

// True for a header without a body and for anything shorter. At 13 bytes it turns false, so it
// says that a body exists, not that the body is complete.
bool EmptyBody(const std::vector<uint8_t>& message)
{
    return message.size() <= kHeaderBytes;
}

// Looks in the join data of a connected station, not in the party record. This is the ownership
// test behind chat, slot requests and swap answers: a station speaks for the users it joined with.
bool StationHoldsUser(const PartyJoinData& station, uint64_t userID)
{
    return std::any_of(station.station.members.begin(), station.station.members.end(),
                       [userID](const PartyMemberInfo& member) { return member.userID == userID; });
}

void AppendTo(std::vector<PartyStationInfo>& to, const std::vector<PartyStationInfo>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}
}  // namespace

// With a sink set, the listener registry is not told. Whoever receives the event may leave or
// destroy the party, so a caller must treat its context reference as possibly gone afterwards:
// make Post the last step, or look the context up again by id.
void PartyInternal::Post(const Event& event) const
{
    if (m_services.sink)
    {
        m_services.sink(event);
    }
    else
    {
        ListenerRegistry::Dispatch(event);
    }
}

// Builds the layout Dispatch reads back: the type in bytes 0 to 3, the party id in bytes 4 to 11,
// then the body. An acknowledgement, for example, has a body of a U64 and a U32 and comes to 12 +
// 8 + 4 = 24 bytes.
std::vector<uint8_t> PartyInternal::BuildMessage(uint32_t type, uint64_t partyID,
                                                 const std::function<void(MessageBuffer&)>& write)
{
    MessageBuffer out;
    out.WriteUInt32(type);
    out.WriteUInt64(partyID);
    // An empty function is allowed and gives a message of the header alone.
    if (write)
    {
        write(out);
    }
    std::vector<uint8_t> bytes;
    out.CopyBytes(bytes);
    return bytes;
}

// ---- Sending --------------------------------------------------------------------------------

void PartyInternal::SendToAll(PartyContext& context, const std::vector<uint8_t>& message)
{
    // Without a message object or a session link the message is dropped silently; the caller gets
    // no result to test. Unlike SendToStation, this path does not call HandleMessage for the local
    // station.
    if (m_services.messages != nullptr && context.link != nullptr)
    {
        m_services.messages->SendDataToAll(context.link.get(), kPartyChannel, message);
    }
}

// Lets host and member code share one path. When the target is the local station, the message goes
// straight to its handler before this returns, so events may be raised inside the call and the
// caller's context may change under it.
void PartyInternal::SendToStation(PartyContext& context, uint64_t stationID,
                                  const std::vector<uint8_t>& message)
{
    // A local id of 0 means the session has no local station. It must not match a target of 0, or
    // a message without a destination would be handled as our own.
    const uint64_t local = LocalStationID(context);
    if (local != 0 && stationID == local)
    {
        // Goes to HandleMessage and not Dispatch, since Dispatch rejects a message whose sender is
        // the local station.
        HandleMessage(context, local, message);
        return;
    }
    if (m_services.messages != nullptr && context.link != nullptr)
    {
        m_services.messages->SendDataToPeer(context.link.get(), kPartyChannel, message, stationID);
    }
}

void PartyInternal::SendToHost(PartyContext& context, const std::vector<uint8_t>& message)
{
    // While the session names no host there is nobody to send to, and the message is dropped, not
    // kept for later.
    const uint64_t host = HostStationID(context);
    if (host == 0)
    {
        return;
    }
    SendToStation(context, host, message);
}

// ---- Chat -----------------------------------------------------------------------------------

void PartyInternal::SendPartyText(uint64_t partyID, const std::u16string& text)
{
    PartyContext* context = FindContext(partyID);
    // The name is filled because FirstLocalUser returns both values, but it is not sent. The
    // receiver finds the name for the user id itself, in SenderName, so a sender cannot choose the
    // name shown.
    uint64_t userID = 0;
    std::u16string name;
    if (context == nullptr || context->info == nullptr || !FirstLocalUser(userID, name))
    {
        return;
    }
    SendToAll(*context, BuildMessage(PMT_PartyChatText, partyID,
                                     [&](MessageBuffer& out)
                                     {
                                         out.WriteUInt64(userID);
                                         out.WritePrefixedWideString(text);
                                     }));
}

void PartyInternal::SendChatToPlayer(uint64_t partyID, uint64_t userID, const std::u16string& text)
{
    PartyContext* context = FindContext(partyID);
    uint64_t senderID = 0;
    std::u16string name;
    PartyStationInfo station;
    // The checks run in this order because GetStationOfUser needs a party with a record. It also
    // turns the user into the station to address; a user who is in no station of the party gets
    // nothing.
    if (context == nullptr || context->info == nullptr || !FirstLocalUser(senderID, name) ||
        !GetStationOfUser(partyID, userID, station))
    {
        return;
    }
    // Uses the same type and body as chat to everyone, so the receiver handles both alike. If the
    // target plays on the local station, the text is raised here at once and does not go through
    // the session.
    SendToStation(*context, station.stationID,
                  BuildMessage(PMT_PartyChatText, partyID,
                               [&](MessageBuffer& out)
                               {
                                   out.WriteUInt64(senderID);
                                   out.WritePrefixedWideString(text);
                               }));
}

void PartyInternal::SendPartyData(uint64_t partyID, const std::vector<uint8_t>& data)
{
    PartyContext* context = FindContext(partyID);
    uint64_t userID = 0;
    std::u16string name;
    if (context == nullptr || context->info == nullptr || !FirstLocalUser(userID, name))
    {
        return;
    }
    // The body has the same shape as a text line, the user's id first, so that OnChatData can
    // check the id against the sending station before it raises the data.
    SendToAll(*context, BuildMessage(PMT_PartyChatData, partyID,
                                     [&](MessageBuffer& out)
                                     {
                                         out.WriteUInt64(userID);
                                         out.WriteByteArray(std::span<const uint8_t>(data));
                                     }));
}

bool PartyInternal::ChatSenderValid(const PartyContext& context, uint64_t sender,
                                    uint64_t userID) const
{
    // Searches the stations connected in the session, which exist before the record lists them.
    // The local station is among them, so a line sent to ourselves passes the same check.
    const auto station = std::find_if(context.stations.begin(), context.stations.end(),
                                      [sender](const PartyJoinData& entry)
                                      { return entry.station.stationID == sender; });
    if (station != context.stations.end() && StationHoldsUser(*station, userID))
    {
        return true;
    }
    dbTracef("Rejecting party chat from station %s for user %s who does not play there",
             StationText(context, sender).c_str(), IdText(userID).c_str());
    return false;
}

// The account's name wins over the one the station gave when it joined. With neither, the result
// is an empty string and the chat event is still raised.
std::u16string PartyInternal::SenderName(const PartyContext& context, uint64_t userID) const
{
    std::u16string name;
    if (m_services.account != nullptr && m_services.account->GetUserNameByID(userID, name))
    {
        return name;
    }
    for (const PartyJoinData& station : context.stations)
    {
        for (const PartyMemberInfo& member : station.station.members)
        {
            if (member.userID == userID)
            {
                return member.name;
            }
        }
    }
    return {};
}

void PartyInternal::OnChatText(PartyContext& context, uint64_t sender,
                               const std::vector<uint8_t>& message)
{
    if (EmptyBody(message))
    {
        dbTracef("Corrupt PartyChatText rejected.");
        return;
    }
    BodyReader reader(message);
    uint64_t userID = 0;
    std::u16string text;
    reader.In().ReadUInt64(userID);
    reader.In().ReadPrefixedWideString(text);
    // The body's user id is only a claim, so it is tested against the session's sender before any
    // event carries it.
    if (!ChatSenderValid(context, sender, userID))
    {
        return;
    }
    Post(ReceivedPartyTextEvent(context.partyID, userID, SenderName(context, userID), text));
}

void PartyInternal::OnChatData(PartyContext& context, uint64_t sender,
                               const std::vector<uint8_t>& message)
{
    if (EmptyBody(message))
    {
        dbTracef("Corrupt PartyChatData rejected.");
        return;
    }
    BodyReader reader(message);
    uint64_t userID = 0;
    std::vector<uint8_t> data;
    reader.In().ReadUInt64(userID);
    reader.In().ReadByteArray(data);
    if (!ChatSenderValid(context, sender, userID))
    {
        return;
    }
    Post(ReceivedPartyDataEvent(context.partyID, userID, SenderName(context, userID), data));
}

// ---- The party record -----------------------------------------------------------------------

void PartyInternal::SendPartyInfo(PartyContext& context)
{
    // Only the host distributes, and only with a session and at least one station. On an early
    // return addedStations and removedMembers stay in the record, so a later call can still send
    // and announce them.
    if (context.info == nullptr || !IsHost(context.partyID) ||
        !SessionConnectedOrConnecting(context) || context.info->stations.empty())
    {
        return;
    }
    PartyInfo& info = *context.info;
    // Both forms of the record are built once, when the first station needs them.
    std::vector<uint8_t> forKnown;
    std::vector<uint8_t> forNewcomers;
    for (const PartyStationInfo& station : info.stations)
    {
        // The host owns the record, so it is not sent a copy. Its own listeners learn of new
        // members through AnnounceAddedMembers below.
        if (station.isHost)
        {
            continue;
        }
        // Decides between the two forms. If stations 1, 2 and 3 are in the record and 3 has just
        // arrived, 2 gets the record with 3 as added, while 3 gets it with 1, 2 and 3 as added and
        // so announces everyone.
        const bool added = std::any_of(info.addedStations.begin(), info.addedStations.end(),
                                       [&station](const PartyStationInfo& entry)
                                       { return entry.stationID == station.stationID; });
        // An empty buffer stands for "not built yet". That works because a built message holds at
        // least the 12 header bytes.
        if (added && forNewcomers.empty())
        {
            // A newcomer learns every station as added.
            PartyInfo copy = info;
            copy.addedStations = info.stations;
            forNewcomers = BuildMessage(PMT_PartyInfo, context.partyID,
                                        [&copy](MessageBuffer& out) { copy.Write(out); });
        }
        else if (!added && forKnown.empty())
        {
            forKnown = BuildMessage(PMT_PartyInfo, context.partyID,
                                    [&info](MessageBuffer& out) { info.Write(out); });
        }
        if (m_services.messages != nullptr && context.link != nullptr)
        {
            m_services.messages->SendDataToPeer(context.link.get(), kPartyChannel,
                                                added ? forNewcomers : forKnown, station.stationID);
        }
    }
    const uint64_t partyID = context.partyID;
    // Must follow the loop: it empties addedStations, and without that list the loop would take
    // each newcomer for a known station. Emptying it also keeps the next record from announcing
    // the same stations again.
    AnnounceAddedMembers(context);
    // A listener may have ended the party meanwhile.
    PartyContext* current = FindContext(partyID);
    if (current != nullptr && current->info != nullptr)
    {
        // The host raised its removal events when it removed the stations.
        current->info->removedMembers.clear();
    }
}

void PartyInternal::OnPartyInfo(PartyContext& context, const std::vector<uint8_t>& message)
{
    if (context.info == nullptr)
    {
        return;
    }
    PartyInfo& info = *context.info;
    if (EmptyBody(message))
    {
        dbTracef("corrupt partyInfo rejected %u from host", info.changeNumber);
        return;
    }
    // Copied before Read fills the same record from the message. If station 5 still waits to be
    // announced when a record that adds station 6 arrives, the list ends as 6, 5 and both are
    // announced by AcknowledgePartyInfo.
    const std::vector<PartyStationInfo> keptAdded = info.addedStations;
    const std::vector<MemberRemovedInfo> keptRemoved = info.removedMembers;
    BodyReader reader(message);
    info.Read(reader.In());
    dbTracef("Accepted partyInfo updated %u from host", info.changeNumber);
    // What the member has not reported yet survives a quick succession of records.
    AppendTo(info.addedStations, keptAdded);
    info.removedMembers.insert(info.removedMembers.end(), keptRemoved.begin(), keptRemoved.end());
}

// The member's counterpart of SendPartyInfo. It corrects the record for this machine, answers the
// host with the change number, then raises the removals and after them the additions.
void PartyInternal::AcknowledgePartyInfo(PartyContext& context)
{
    if (context.info == nullptr || !SessionConnectedOrConnecting(context) ||
        context.info->stations.empty())
    {
        return;
    }
    const uint64_t host = HostStationID(context);
    const uint64_t local = LocalStationID(context);
    // The record was written on the host, so its flags are set again from this machine's session.
    // This comes before GetLocalStation, which supplies the station id for the answer.
    for (PartyStationInfo& station : context.info->stations)
    {
        station.isHost = station.stationID == host;
        station.isLocal = station.stationID == local;
    }
    PartyStationInfo localStation;
    GetLocalStation(context.partyID, localStation);
    const uint32_t change = context.info->changeNumber;
    SendToHost(context, BuildMessage(PMT_PartyInfoAck, context.partyID,
                                     [&](MessageBuffer& out)
                                     {
                                         out.WriteUInt64(localStation.stationID);
                                         out.WriteUInt32(change);
                                     }));
    const uint64_t partyID = context.partyID;
    if (context.info == nullptr)
    {
        return;
    }
    // The removals are moved out of the record first. They are then raised only once, and the loop
    // runs on its own list even if a listener changes or frees the record.
    std::vector<MemberRemovedInfo> removed;
    removed.swap(context.info->removedMembers);
    for (MemberRemovedInfo& member : removed)
    {
        // A listener may have ended the party meanwhile.
        PartyContext* current = FindContext(partyID);
        if (current == nullptr)
        {
            return;
        }
        std::vector<MemberRemovedInfo>& reported = current->reportedRemovals;
        const auto already = std::find_if(
            reported.begin(), reported.end(),
            [&member](const MemberRemovedInfo& entry)
            { return entry.stationID == member.stationID && entry.userID == member.userID; });
        // This member already raised the removal itself, when its host left. The entry is used up
        // by one match, so if the same user joins and is removed again later, that removal is
        // raised.
        if (already != reported.end())
        {
            reported.erase(already);
            continue;
        }
        // Worked out here because the host cannot know which station is local to this machine.
        member.isLocal = member.stationID == local;
        Post(PartyMemberRemovedEvent(partyID, member));
    }
    if (PartyContext* current = FindContext(partyID))
    {
        AnnounceAddedMembers(*current);
    }
}

void PartyInternal::AnnounceAddedMembers(PartyContext& context)
{
    if (context.info == nullptr)
    {
        return;
    }
    const uint64_t partyID = context.partyID;
    std::vector<PartyStationInfo> added;
    // Takes the list out of the record, so a second call finds it empty and raises nothing twice.
    added.swap(context.info->addedStations);
    for (const PartyStationInfo& station : added)
    {
        for (const PartyMemberInfo& member : station.members)
        {
            if (m_services.account != nullptr)
            {
                // Stored before the event goes out, so a listener that looks the user up in the
                // name cache finds the name.
                m_services.account->GetUserNameCache().Store(member.userID, member.name);
            }
            // The context is not touched here: a listener may end the party.
            Post(PartyMemberAddedEvent(partyID, member));
        }
    }
}

void PartyInternal::OnPartyInfoAck(PartyContext& context, uint64_t sender,
                                   const std::vector<uint8_t>& message)
{
    if (EmptyBody(message))
    {
        dbTracef("corrupt PartyInfoAck rejected");
        return;
    }
    BodyReader reader(message);
    uint64_t stationID = 0;
    uint32_t change = 0;
    reader.In().ReadUInt64(stationID);
    reader.In().ReadUInt32(change);
    // The record's station is found by the session's sender, not by the id in the body, so an
    // acknowledgement can only move the sender's own change number. A sender the record does not
    // hold is traced and dropped.
    PartyStationInfo* station =
        context.info != nullptr ? FindInfoStation(*context.info, sender) : nullptr;
    if (station == nullptr)
    {
        dbTracef("Unknown Station %s acknowledged partyinfo change #%d", IdText(stationID).c_str(),
                 static_cast<int32_t>(change));
        return;
    }
    dbTracef("Station %s acknowledged partyinfo change #%d", StationText(context, sender).c_str(),
             static_cast<int32_t>(change));
    // Written before the event is raised, so a listener that reads the record sees the new number,
    // and the station pointer is not used after Post.
    station->acknowledgedChangeNumber = change;
    Post(PartyInfoAckEvent(context.partyID, stationID, static_cast<int32_t>(change)));
}

void PartyInternal::OnHostMigrationNotice(PartyContext& context, uint64_t sender,
                                          const std::vector<uint8_t>& message)
{
    dbTracef(
        "PartyInternal::OnMMT_HostMigrationComplete_To_Everyone received notification to migrate "
        "on client side");
    // The host does not follow its own notice, and without a record there is no lobby address to
    // compare with.
    if (IsHost(context.partyID) || context.info == nullptr)
    {
        return;
    }
    BodyReader reader(message);
    std::string url;
    // This handler has no test for an empty body; a failed read of the address ends it here. An
    // address equal to the record's means the move is already known, so a repeated notice does
    // nothing.
    if (!reader.In().ReadNarrowString(url) || url == context.info->advertisement.url)
    {
        return;
    }
    PartyStationInfo station;
    GetStation(context.partyID, sender, station);
    // Packs the new host for the party service: the low 16 bits of the station id, bit 16 for the
    // local station and bit 24 for the host. A remote host whose id ends in 0x0003 gives
    // 0x01000003.
    const uint32_t peer = static_cast<uint32_t>(sender & 0xFFFF) |
                          (station.isLocal ? 0x10000u : 0u) | (station.isHost ? 0x1000000u : 0u);
    ServiceMigrateHost(context, peer, url);
}

// ---- Slots ----------------------------------------------------------------------------------

void PartyInternal::OnSlotRequest(PartyContext& context, uint64_t sender,
                                  const std::vector<uint8_t>& message)
{
    if (EmptyBody(message))
    {
        dbTracef("corrupt PartySlotRequestInfo rejected");
        return;
    }
    BodyReader reader(message);
    PartySlotRequestInfo request;
    request.Read(reader.In());
    // A station asks for its own users only.
    if (sender != LocalStationID(context))
    {
        const auto station = std::find_if(context.stations.begin(), context.stations.end(),
                                          [sender](const PartyJoinData& entry)
                                          { return entry.station.stationID == sender; });
        if (station == context.stations.end() || !StationHoldsUser(*station, request.userID))
        {
            dbTracef("Rejecting slot request from station %s for user %s who does not play there",
                     StationText(context, sender).c_str(), IdText(request.userID).c_str());
            return;
        }
    }
    // Reached with a user who plays on the sending station, or with the host's own request, which
    // came through SendToStation and skips that check.
    HandleSlotRequest(context, request);
}

void PartyInternal::OnSwapRequest(PartyContext& context, const std::vector<uint8_t>& message)
{
    if (EmptyBody(message))
    {
        dbTracef("corrupt PlayerSlotRequest rejected");
        return;
    }
    BodyReader reader(message);
    PartySwapRequest request;
    request.Read(reader.In());
    dbTracef("Received swap slot request from %s",
             ast::WideToUtf8String(request.requesterName).c_str());
    // The member's side only passes the question on as an event. The answer goes back to the host
    // later as type 7, with the request's id.
    Post(PartySwapSlotRequestEvent(context.partyID, request));
}

void PartyInternal::OnSwapReplyToHost(PartyContext& context, uint64_t sender,
                                      const std::vector<uint8_t>& message)
{
    if (EmptyBody(message))
    {
        dbTracef("corrupt OnPMT_PlayerSwapSlotReply_To_Host rejected");
        return;
    }
    BodyReader reader(message);
    uint32_t requestID = 0;
    // Starts at 0, so a message that ends after the request id counts as answer 0.
    uint8_t answer = 0;
    reader.In().ReadUInt32(requestID);
    reader.In().ReadUInt8(answer);
    // Only the occupant that was asked answers a swap.
    if (sender != LocalStationID(context))
    {
        const auto pending = std::find_if(context.swapRequests.begin(), context.swapRequests.end(),
                                          [requestID](const PartySwapRequest& entry)
                                          { return entry.requestID == requestID; });
        // An id that matches no pending request is not dropped here; it goes on to
        // HandleSwapReplyToHost, so that function has to cope with unknown ids.
        if (pending != context.swapRequests.end())
        {
            const auto station = std::find_if(context.stations.begin(), context.stations.end(),
                                              [sender](const PartyJoinData& entry)
                                              { return entry.station.stationID == sender; });
            if (station == context.stations.end() ||
                !StationHoldsUser(*station, pending->targetUserID))
            {
                dbTracef("Rejecting swap answer from station %s to request %u it was not asked",
                         StationText(context, sender).c_str(), requestID);
                return;
            }
        }
    }
    HandleSwapReplyToHost(context, requestID, answer);
}

void PartyInternal::OnSwapReplyToPlayer(PartyContext& context, const std::vector<uint8_t>& message)
{
    if (EmptyBody(message))
    {
        dbTracef("corrupt OnPMT_PlayerSwapSlotReply_To_Player rejected");
        return;
    }
    BodyReader reader(message);
    PartySwapReply reply;
    reply.Read(reader.In());
    dbTracef("OnPMT_PlayerSwapSlotReply_To_Player: got reply of %u to request %u",
             static_cast<uint32_t>(reply.reply), reply.requestID);
    Post(PartySwapSlotReplyEvent(context.partyID, reply));
}

// ---- Dispatch -------------------------------------------------------------------------------

void PartyInternal::OnMessageEvent(const MessageEvent& event)
{
    // The listener is handed messages of other channels too; those are left alone.
    if (event.channel != kPartyChannel)
    {
        return;
    }
    Dispatch(event.sender, event.body, event.origin);
}

// The gate for everything received. It finds the party, compares carrier and sender with the
// session, and only then lets a handler read the body. The sender is the session's station for the
// packet, not something the message says.
void PartyInternal::Dispatch(uint64_t sender, const std::vector<uint8_t>& message,
                             const void* origin)
{
    if (message.size() < kHeaderBytes)
    {
        return;
    }
    uint64_t partyID = 0;
    for (int i = 0; i < 8; ++i)
    {
        // Reads the id lowest byte first from bytes 4 to 11: byte 4 = 0x02 and byte 5 = 0x01, with
        // the rest 0, give 0x0102. The length check above makes index 11 valid.
        partyID |= uint64_t{message[4 + i]} << (8 * i);
    }
    PartyContext* context = FindContext(partyID);
    // A message carried by another party's session is not this party's.
    if (context == nullptr || (origin != nullptr && origin != context->session))
    {
        return;
    }
    // Only the first byte of the type is used, both here and in HandleMessage, so the type that
    // passed the checks is the type that is handled.
    const uint32_t type = message[0];
    const uint64_t host = HostStationID(*context);
    const uint64_t local = LocalStationID(*context);
    if (IsFromHostType(type) && sender != host)
    {
        dbTracef("Rejecting packet type %d from bogus host %llX %s (real host is %llX %s)",
                 static_cast<int32_t>(type), static_cast<unsigned long long>(sender),
                 StationText(*context, sender).c_str(), static_cast<unsigned long long>(host),
                 StationText(*context, host).c_str());
        return;
    }
    // The test for 0 matters when the session knows neither station: both ids are then 0 and would
    // compare as equal, and this machine would pass for the host.
    if (IsToHostType(type) && (local == 0 || local != host))
    {
        dbTracef(
            "Rejecting packet type %d to host (real host is %llX %s) - we're %08x:%08x %s and not "
            "the host",
            static_cast<int32_t>(type), static_cast<unsigned long long>(host),
            StationText(*context, host).c_str(), static_cast<uint32_t>(local >> 32),
            static_cast<uint32_t>(local), StationText(*context, local).c_str());
        return;
    }
    // What this station sends to itself goes from SendToStation directly to the handler, so a
    // received message with our own id is refused.
    if (local != 0 && sender == local)
    {
        dbTracef("Rejecting packet type %d that claims to come from ourself",
                 static_cast<int32_t>(type));
        return;
    }
    HandleMessage(*context, sender, message);
}

void PartyInternal::HandleMessage(PartyContext& context, uint64_t sender,
                                  const std::vector<uint8_t>& message)
{
    // Needed for the direct path from SendToStation, which does not pass the length check in
    // Dispatch.
    if (message.empty())
    {
        return;
    }
    switch (message[0])
    {
        case PMT_PartyChatText:
            OnChatText(context, sender, message);
            break;
        case PMT_PartyChatData:
            OnChatData(context, sender, message);
            break;
        case PMT_PartyInfo:
            OnPartyInfo(context, message);
            break;
        case PMT_PartyInfoAck:
            OnPartyInfoAck(context, sender, message);
            break;
        case PMT_HostMigrationComplete_To_Everyone:
            OnHostMigrationNotice(context, sender, message);
            break;
        case PMT_PartySlotRequestInfo:
            OnSlotRequest(context, sender, message);
            break;
        case PMT_PlayerSlotRequest:
            OnSwapRequest(context, message);
            break;
        case PMT_PlayerSwapSlotReply_To_Host:
            OnSwapReplyToHost(context, sender, message);
            break;
        case PMT_PlayerSwapSlotReply_To_Player:
            OnSwapReplyToPlayer(context, message);
            break;
        // An unknown type is ignored without a trace, so a message type this build does not know
        // does no harm to the party's state.
        default:
            break;
    }
}
}  // namespace Net
