// The party's slots: the host's seating of every member, the slots' status, team and meta data,
// members' slot requests and the swaps they lead to, the slots' pings; and the host's admission
// of a joining station, whose refusal codes become the joiner's join results.
#include <algorithm>
#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/internal/interfaces/joinvalidation.h"
#include "shared/network/internal/interfaces/party/partyinternal.h"

namespace Net
{
namespace
{
// Status for a slot that takes players; SetSlotStatus and the seating of the host's user write it
// themselves when a slot has to be opened.
constexpr int32_t kStatusOpen = 0;
constexpr int32_t kStatusTaken = 2;  // occupied without a user; the host's own user takes it
// A marker and not a team: SetSlotStatus leaves the slot's team alone when it sees 255, so no real
// team can carry that number.
constexpr uint8_t kKeepTeam = 255;
// A slot's ping is measured at most this often.
constexpr int64_t kPingIntervalSeconds = 2;
const SessionReason kNoSlotKick{PartyInternal::kReasonNoSlot,
                                "MatchInternal::UpdateSlotInfo - No available slots"};

// The trace calls print names with %s and need narrow text. The result is a temporary, so its
// c_str() may be used inside the same call but must not be kept beyond it.
std::string NameText(const std::u16string& name)
{
    return ast::WideToUtf8String(name);
}

// A member to seat: id and name, with the team (255 keeps the slot's) and meta data asked for.
PartyMemberInfo Seat(uint64_t userID, const std::u16string& name, uint8_t teamID = kKeepTeam,
                     const std::string& metaData = {})
{
    // Only the fields that seating uses are filled. The station ID is not set here, so the result
    // is meant for PutPlayerInSlot and not for finding a member's station.
    PartyMemberInfo member;
    member.userID = userID;
    member.name = name;
    member.preferences.teamID = teamID;
    member.preferences.metaData = metaData;
    return member;
}

SessionReason Refusal(int32_t code, const char* text)
{
    return SessionReason{code, text};
}
}  // namespace

// ---- Admission -----------------------------------------------------------------------------

bool PartyConnectionCallback::ValidateCustomData(const std::vector<uint8_t>& customData, uint64_t,
                                                 uint32_t, SessionReason& reason)
{
    // The size is cast because %d takes an int from the variable arguments, and size_t can be
    // wider.
    dbTracef("ValidateCustomData: called with %d bytes of custom party data",
             static_cast<int>(customData.size()));
    PartyJoinData join;
    {
        MessageBuffer in(customData);
        join.Read(in);  // what cannot be read stays cleared
    }
    PartyContext* context = m_party.FindContextOfCallback(*this);
    // Preset for the paths that never write a reason, including both that return true. The return
    // value alone tells whether the join was accepted.
    reason = SessionReason{-1, "INVALID"};
    // Only the host judges a join. Without a context or party info there is nothing to check
    // against either, so the answer is true.
    if (context == nullptr || !m_party.IsHost(context->partyID) || context->info == nullptr)
    {
        return true;
    }
    PartyInfo& info = *context->info;
    JoinRefusal build;
    if (!JoinValidation::CheckBuild(join.compatibility, info.advertisement.compatibility, build))
    {
        reason = SessionReason{build.code, build.text};
        return false;
    }
    const std::vector<PartyMemberInfo>& members = join.station.members;
    // An empty list is refused here as well, with the same code, which is what makes
    // members.front() valid further down.
    if (members.size() != 1)
    {
        reason = Refusal(JoinRefusal::kMultiplePlayers,
                         "unable to handle multiple players per station!");
        return false;
    }
    if (!context->joinable)
    {
        reason = Refusal(JoinRefusal::kNotJoinable, "party is not joinable");
        return false;
    }
    // The table works directly on the advertised slots, so a reservation made through it below
    // stays in the party's data.
    PartySlotTable slots(info.advertisement.slots);
    for (const PartyMemberInfo& member : members)
    {
        if (slots.IndexOfUser(member.userID) >= 0)
        {
            reason = Refusal(JoinRefusal::kPlayerInGame, "same player already exists in game");
            return false;
        }
    }
    const uint64_t userID = members.front().userID;
    const std::vector<uint64_t>& reservedBy = join.groupUserIDs;
    bool seated = true;
    // A lone player only needs a free slot to exist; the index found is dropped and nothing is
    // held for him. The seat itself is picked later.
    if (reservedBy.empty())
    {
        seated = slots.FindFreeSlotForUser(userID) >= 0;
    }
    else if (reservedBy.front() == userID)
    {
        // The first ID in the list is the group's leader, and his join holds slots for the whole
        // group. With {7, 8, 9} sent by user 7, three slots are asked for under ID 7. This runs
        // after the other checks because it changes the slots: a refusal coming later would leave
        // holds behind for a group that was turned away.
        seated = slots.ReserveSlotsForGroup(userID, reservedBy.size());
    }
    if (!seated)
    {
        reason = Refusal(JoinRefusal::kNoSlot, "no slot available for this user");
        return false;
    }
    return true;
}

// ---- The host's operations -----------------------------------------------------------------

void PartyInternal::SetMaxPlayers(uint64_t partyID, uint32_t count)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr || !IsHost(partyID))
    {
        return;
    }
    dbTracef("SetMaxPlayers - max players changed to %d", static_cast<int32_t>(count));
    context->info->advertisement.maxPlayerCount = count;
    // The slots must be resized before UpdateSlotInfo, which then seats the members in what is
    // left. With six one-member stations and a count of 4, at most four users can hold a slot, so
    // the stations of the others are kicked. UpdatePartyInfo comes last so that it works from the
    // settled slots.
    PartySlotTable(context->info->advertisement.slots).ResizeSlots(count);
    UpdateSlotInfo(*context);
    UpdatePartyInfo(*context);
}

// Returns 1 for an unknown party or a slot out of range, and the slot's present status, unchanged,
// when called on a peer that is not the host. On the host it returns the requested status, or the
// one that stands when the request would leave no open-like slot. A null metaData keeps the slot's
// meta data.
int32_t PartyInternal::SetSlotStatus(uint64_t partyID, int32_t slot, int32_t status, uint8_t teamID,
                                     const std::string* metaData)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr ||
        !PartySlotTable(context->info->advertisement.slots).InRange(slot))
    {
        return 1;
    }
    std::vector<SlotInfo>& slots = context->info->advertisement.slots;
    SlotInfo& target = slots[static_cast<size_t>(slot)];
    if (!IsHost(partyID))
    {
        return target.status;
    }
    // Counted before anything changes, so the target slot is included under its old status.
    const auto openLike =
        std::count_if(slots.begin(), slots.end(),
                      [](const SlotInfo& s) { return PartySlotTable::IsOpenKind(s.status); });
    const bool wantsOpen = PartySlotTable::IsOpenKind(status);
    // With no open-like slot in the party, a request for another closed kind opens the target
    // instead of closing it further.
    if (openLike == 0 && !wantsOpen)
    {
        target.status = kStatusOpen;
        return kStatusOpen;
    }
    // Refused only if the target is itself that last slot. With one open slot 0 and a closed slot
    // 1, closing slot 0 returns its present status, while giving slot 1 another closed status goes
    // through.
    if (openLike == 1 && PartySlotTable::IsOpenKind(target.status) && !wantsOpen)
    {
        return target.status;  // the last open-like slot stays
    }
    target.status = status;
    if (teamID != kKeepTeam)
    {
        target.teamID = teamID;
    }
    if (metaData != nullptr)
    {
        target.metaData = *metaData;
    }
    // A member sitting in a slot that its new status denies him is moved to another one here, or
    // kicked if there is none.
    UpdateSlotInfo(*context);
    UpdatePartyInfo(*context);
    return status;
}

// Nothing changes locally; the wish goes to the host, where HandleSlotRequest decides. The name is
// left out because the host fills it in from its own member entry.
void PartyInternal::RequestSlot(uint64_t partyID, uint64_t userID, int32_t slot, uint8_t teamID,
                                const std::string& metaData)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr)
    {
        return;
    }
    PartySlotRequestInfo request;
    request.userID = userID;
    // A negative slot survives the trip: -1 is sent as 4294967295 and becomes -1 again when
    // HandleSlotRequest casts it back.
    request.slot = static_cast<uint32_t>(slot);
    request.teamID = teamID;
    request.metaData = metaData;
    SendToHost(*context, BuildMessage(PMT_PartySlotRequestInfo, partyID,
                                      [&](MessageBuffer& out) { request.Write(out); }));
}

// Answers a swap request by its ID. The host takes kReplyAccepted as consent and treats every
// other value as a rejection.
void PartyInternal::ReplySwapSlot(uint64_t partyID, uint32_t requestID, uint8_t answer)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr)
    {
        return;
    }
    SendToHost(*context, BuildMessage(PMT_PlayerSwapSlotReply_To_Host, partyID,
                                      [&](MessageBuffer& out)
                                      {
                                          // The 32-bit ID goes before the 8-bit answer; the
                                          // reading side has to use the same order.
                                          out.WriteUInt32(requestID);
                                          out.WriteUInt8(answer);
                                      }));
}

// ---- Pings ---------------------------------------------------------------------------------

void PartyInternal::RefreshPings(PartyContext& context)
{
    if (context.info == nullptr)
    {
        return;
    }
    uint64_t localUser = 0;
    std::u16string localName;
    FirstLocalUser(localUser, localName);
    // One reading of the clock serves every slot, so the interval is judged against the same
    // moment throughout the pass.
    const int64_t now = NetworkClock::CalendarNow();
    for (SlotInfo& slot : context.info->advertisement.slots)
    {
        // The old value is put aside and the ping zeroed first, so empty slots, the local user's
        // slot and slots whose user is not in the party all end at 0 without further code.
        const uint16_t remembered = slot.pingToHostMS;
        slot.pingToHostMS = 0;
        if (slot.userID == 0 || slot.userID == localUser)
        {
            continue;
        }
        const PartyMemberInfo* member = FindInfoMember(*context.info, slot.userID);
        if (member == nullptr)
        {
            continue;
        }
        // Too soon to measure again, so the old value goes back. A slot measured at second 100
        // keeps its ping at 101 and is measured anew at 102.
        if (now - slot.lastPingTime < kPingIntervalSeconds)
        {
            slot.pingToHostMS = remembered;
            continue;
        }
        slot.lastPingTime = now;
        // The session knows peers by the low 16 bits of the station ID. Without a session the ping
        // is 0.
        const uint32_t ping =
            context.session != nullptr
                ? context.session->GetPingForPeer(static_cast<uint16_t>(member->stationID & 0xFFFF))
                : 0;
        // The limit must come before the cast: 70000 would otherwise wrap to 4464, while here it
        // becomes 65535.
        slot.pingToHostMS = static_cast<uint16_t>(std::min<uint32_t>(ping, 0xFFFF));
    }
}

// ---- Seating -------------------------------------------------------------------------------

void PartyInternal::UpdateSlotInfo(PartyContext& context, const PartySlotRequestInfo* placement)
{
    // Only the host seats players. The steps below depend on their order: departed users free
    // their slots, a requested slot is granted, the remaining members are seated, the host's user
    // gets a place if he has none, and only then are the unseated kicked. With a null placement
    // the request step is skipped.
    if (context.info == nullptr || !IsHost(context.partyID))
    {
        return;
    }
    const uint64_t hostStation = HostStationID(context);
    // Without the host's station ID the last loop could not tell the host's own station from the
    // others and might kick it.
    if (hostStation == 0)
    {
        dbTracef("PartyInternal::UpdateSlotInfo - hostPeerID is invalid, bailing.");
        return;
    }
    PartyInfo& info = *context.info;
    std::vector<SlotInfo>& slots = info.advertisement.slots;
    PartySwapRequestList swaps(context.swapRequests);
    PartySlotTable table(slots, &swaps);

    // Names the cache has resolved since, and the numbers.
    for (size_t i = 0; i < slots.size(); ++i)
    {
        std::u16string name;
        if (slots[i].userID != 0 && CachedUserName(slots[i].userID, name))
        {
            slots[i].name = name;
        }
        // The stored index follows the position in the list, so it is right again after the list
        // has been resized.
        slots[i].slotIndex = static_cast<int32_t>(i);
    }
    // Users no longer in the party leave their slots.
    for (size_t i = 0; i < slots.size(); ++i)
    {
        // This has to come before any seating, so that the slots given up here can be handed out
        // in the same pass.
        if (FindInfoMember(info, slots[i].userID) == nullptr)
        {
            table.ClearSlotPlayer(static_cast<int32_t>(i));
        }
    }
    // The slot asked for.
    if (placement != nullptr)
    {
        const auto wanted = static_cast<int32_t>(placement->slot);
        // If the slot is not available to him nothing is done, and the member loop below leaves
        // him where he sits or finds him another.
        if (table.IsSlotAvailableFor(wanted, placement->userID))
        {
            const int32_t held = table.IndexOfUser(placement->userID);
            if (held >= 0 && held != wanted)
            {
                // The old slot is emptied first, or the user would sit in two. When he asks for
                // the slot he already holds, nothing is cleared and only his team and meta data
                // are put in again.
                table.ClearSlotPlayer(held);
            }
            table.PutPlayerInSlot(wanted, Seat(placement->userID, placement->name,
                                               placement->teamID, placement->metaData));
        }
    }
    // Every member keeps a slot that is still his, or gets one.
    for (const PartyStationInfo& station : info.stations)
    {
        for (const PartyMemberInfo& member : station.members)
        {
            int32_t held = table.IndexOfUser(member.userID);
            // A held slot can stop being usable, for instance after SetSlotStatus closed it.
            // Setting held to -1 sends the member on to the search below like one who never had a
            // seat.
            if (held >= 0 && !table.IsSlotAvailableFor(held, member.userID))
            {
                table.ClearSlotPlayer(held);
                held = -1;
            }
            if (held < 0)
            {
                const int32_t chosen = table.FindFreeSlotForUser(member.userID);
                // With no free slot the member stays unseated for now; the last loop deals with
                // him.
                if (chosen >= 0)
                {
                    table.PutPlayerInSlot(chosen, Seat(member.userID, member.name));
                }
            }
        }
    }
    // The host's own user before anyone is turned away.
    const PartyStationInfo* own = FindInfoStation(info, hostStation);
    if (own != nullptr && !own->members.empty() &&
        table.IndexOfUser(own->members.front().userID) < 0)
    {
        int32_t chosen = -1;
        // First choice is a slot marked taken, since giving it up costs no member his seat. It is
        // opened before the host's user is put in.
        for (size_t i = 0; i < slots.size() && chosen < 0; ++i)
        {
            if (slots[i].status == kStatusTaken)
            {
                slots[i].status = kStatusOpen;
                chosen = static_cast<int32_t>(i);
            }
        }
        // Second choice is the first open slot, even an occupied one. Its user then has no slot,
        // and the last loop kicks his station. If neither pass finds a slot, the host's user stays
        // unseated.
        for (size_t i = 0; i < slots.size() && chosen < 0; ++i)
        {
            if (slots[i].status == kStatusOpen)
            {
                chosen = static_cast<int32_t>(i);
            }
        }
        if (chosen >= 0)
        {
            table.ClearSlotPlayer(chosen);
            const PartyMemberInfo& host = own->members.front();
            table.PutPlayerInSlot(chosen, Seat(host.userID, host.name));
        }
    }
    // Whoever is still without a slot goes; the host's own station never kicks itself.
    for (const PartyStationInfo& station : info.stations)
    {
        if (station.stationID == hostStation)
        {
            continue;
        }
        for (const PartyMemberInfo& member : station.members)
        {
            // One unseated member is enough to lose the station its place, even if its other
            // members have slots.
            if (table.IndexOfUser(member.userID) >= 0)
            {
                continue;
            }
            dbTracef("Kicking player = %s - no available slots", NameText(member.name).c_str());
            if (context.session != nullptr)
            {
                // As with the pings, the session takes the low 16 bits of the station ID as the
                // peer.
                context.session->KickOut(static_cast<uint16_t>(station.stationID & 0xFFFF),
                                         kNoSlotKick);
            }
            break;  // one kick takes the whole station
        }
    }
}

void PartyInternal::PlaceInReservedSlot(PartyContext& context, const PartyJoinData& station)
{
    // Seats a joining member in one of the slots that ValidateCustomData had held for his group. A
    // join without a group, or without a member, has no such slot.
    if (context.info == nullptr || station.groupUserIDs.empty() || station.station.members.empty())
    {
        return;
    }
    const uint64_t leader = station.groupUserIDs.front();
    const PartyMemberInfo& first = station.station.members.front();
    std::vector<SlotInfo>& slots = context.info->advertisement.slots;
    PartySwapRequestList swaps(context.swapRequests);
    PartySlotTable table(slots, &swaps);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        // Every hold of a group carries the leader's ID, not the member's. With slots 2, 3 and 4
        // held under ID 7, the first to arrive gets slot 2 and the next slot 3. If no held slot is
        // empty, nobody is seated here.
        if (slots[i].reservedByUserID == leader && slots[i].userID == 0)
        {
            table.PutPlayerInSlot(static_cast<int32_t>(i), Seat(first.userID, first.name));
            // The seat is now the member's: the hold would make it unusable for him.
            slots[i].reservedByUserID = 0;
            return;
        }
    }
}

void PartyInternal::ClearReservations(PartyContext& context, uint64_t userID)
{
    if (context.info != nullptr)
    {
        // Holds are made under the group leader's ID, so that is the ID to pass; a follower's ID
        // does not name them.
        PartySlotTable(context.info->advertisement.slots).ReleaseReservation(userID);
    }
}

// ---- Requests and swaps --------------------------------------------------------------------

void PartyInternal::HandleSlotRequest(PartyContext& context, const PartySlotRequestInfo& request)
{
    if (context.info == nullptr)
    {
        return;
    }
    const PartyMemberInfo* requester = FindInfoMember(*context.info, request.userID);
    // A request for a user who is not in the party is dropped without a reply.
    if (requester == nullptr)
    {
        return;
    }
    // Copied so that the name can be taken from the party's own member entry instead of the
    // message.
    PartySlotRequestInfo asked = request;
    asked.name = requester->name;
    std::vector<SlotInfo>& slots = context.info->advertisement.slots;
    PartySlotTable table(slots);
    const auto wanted = static_cast<int32_t>(asked.slot);
    const int32_t current = table.IndexOfUser(asked.userID);
    PartyStationInfo requesterStation;
    const bool known = GetStationOfUser(context.partyID, asked.userID, requesterStation);
    const bool wantedUsable = table.IsSlotFree(wanted);
    const bool currentUsable = table.IsSlotFree(current);
    // A usable slot may still have a user; IsSlotFree does not mean empty. The slot is read only
    // when usable, so this index relies on IsSlotFree being false for numbers out of range.
    const uint64_t holder = wantedUsable ? slots[static_cast<size_t>(wanted)].userID : 0;
    // A swap needs two seated users. If user 7 in slot 1 asks for slot 3 held by user 9, user 9 is
    // asked first. If slot 3 is empty, or is already user 7's own, the request goes straight to
    // UpdateSlotInfo.
    if (known && currentUsable && wantedUsable && holder != 0 && holder != asked.userID)
    {
        const SlotInfo& held = slots[static_cast<size_t>(wanted)];
        dbTracef("Sending swap request to %s on behalf of %s.", NameText(held.name).c_str(),
                 NameText(asked.name).c_str());
        PartySwapRequest swap;
        // The counter itself moves on only after the list has accepted the request, so a refused
        // one uses up no number.
        swap.requestID = context.swapRequestCounter + 1;
        swap.requesterSlot = static_cast<uint32_t>(current);
        swap.requesterUserID = asked.userID;
        swap.requesterName = asked.name;
        swap.targetSlot = static_cast<uint32_t>(wanted);
        swap.targetUserID = holder;
        swap.targetName = held.name;
        swap.createdMs = NetworkClock::Now();
        PartySwapRequestList swaps(context.swapRequests);
        if (!swaps.AddSwapRequest(swap))
        {
            return;
        }
        context.swapRequestCounter = swap.requestID;
        PartyStationInfo holderStation;
        if (GetStationOfUser(context.partyID, holder, holderStation))
        {
            // The slots stay as they are until the holder's answer reaches HandleSwapReplyToHost.
            SendToStation(context, holderStation.stationID,
                          BuildMessage(PMT_PlayerSlotRequest, context.partyID,
                                       [&](MessageBuffer& out) { swap.Write(out); }));
        }
        return;
    }
    UpdateSlotInfo(context, &asked);
    UpdatePartyInfo(context);
}

void PartyInternal::HandleSwapReplyToHost(PartyContext& context, uint32_t requestID, uint8_t answer)
{
    dbTracef("OnPMT_PlayerSwapSlotReply_To_Host: got reply of %u to request %u",
             static_cast<uint32_t>(answer), requestID);
    PartySwapRequestList swaps(context.swapRequests);
    // A local copy, so the reply below can still be filled after the request has been removed from
    // the list.
    PartySwapRequest request;
    if (!swaps.FindSwapRequest(requestID, request))
    {
        dbTracef("OnPMT_PlayerSwapSlotReply_To_Host: no such request %u", requestID);
        return;
    }
    if (answer == PartySwapReply::kReplyAccepted)
    {
        dbTracef("OnPMT_PlayerSwapSlotReply_To_Host: accepted request %u", requestID);
        // The party info is updated only if the slots really changed; PerformSwap returns false
        // when the swap is no longer possible.
        if (PerformSwap(context, requestID))
        {
            UpdatePartyInfo(context);
        }
    }
    else
    {
        dbTracef("OnPMT_PlayerSwapSlotReply_To_Host: rejected request %u", requestID);
        swaps.RemoveSwapRequest(requestID);
    }
    PartySwapReply reply;
    reply.requestID = requestID;
    reply.reply = answer;
    reply.request = request;
    PartyStationInfo source;
    // The requester may have left while the holder was deciding, and then there is no station to
    // send the reply to.
    if (!GetStationOfUser(context.partyID, request.requesterUserID, source))
    {
        dbTracef("OnPMT_PlayerSwapSlotReply_To_Host: target userID is unknown");
        return;
    }
    SendToStation(context, source.stationID,
                  BuildMessage(PMT_PlayerSwapSlotReply_To_Player, context.partyID,
                               [&](MessageBuffer& out) { reply.Write(out); }));
}

bool PartyInternal::PerformSwap(PartyContext& context, uint32_t requestID)
{
    PartySwapRequestList swaps(context.swapRequests);
    PartySwapRequest request;
    if (context.info == nullptr || !swaps.FindSwapRequest(requestID, request))
    {
        dbTracef("Cant process request = %u - no such request", requestID);
        return false;
    }
    std::vector<SlotInfo>& slots = context.info->advertisement.slots;
    PartySlotTable table(slots, &swaps);
    const auto source = static_cast<int32_t>(request.requesterSlot);
    const auto target = static_cast<int32_t>(request.targetSlot);
    const char* failure = nullptr;
    // Time has passed since the request was made, so everything it assumed is checked again. The
    // range checks must stay first, because the later tests index the slots with these numbers.
    if (!table.InRange(source))
    {
        failure = "source slot out of range";
    }
    else if (!table.InRange(target))
    {
        failure = "target slot out of range";
    }
    else if (slots[static_cast<size_t>(source)].userID != request.requesterUserID)
    {
        // If user 7 asked from slot 1 and has since moved to slot 2, slot 1 no longer holds his ID
        // and the swap is dropped.
        failure = "source has moved";
    }
    else if (slots[static_cast<size_t>(target)].userID != request.targetUserID)
    {
        failure = "target has moved";
    }
    else if (!table.IsSlotFree(target))
    {
        failure = "targets slot is invalid";
    }
    else if (!table.IsSlotFree(source))
    {
        failure = "sources slot is invalid";
    }
    // Kept in locals because both names are used in either trace below.
    const std::string sourceName = NameText(request.requesterName);
    const std::string targetName = NameText(request.targetName);
    if (failure != nullptr)
    {
        dbTracef("Cant swap source = %s, target = %s - %s", sourceName.c_str(), targetName.c_str(),
                 failure);
        return false;
    }
    dbTracef("Swapping source = %s, target = %s", sourceName.c_str(), targetName.c_str());
    PartyMemberInfo sourceUser;
    PartyMemberInfo targetUser;
    GetMember(context.partyID, request.requesterUserID, sourceUser);
    GetMember(context.partyID, request.targetUserID, targetUser);
    // Both slots are emptied before either is filled, so neither user is ever in two at once. The
    // IDs to seat come from the request, since the slots no longer hold them.
    table.ClearSlotPlayer(source);
    table.ClearSlotPlayer(target);
    // Seated without a team, so each user takes on the team of the slot he moves to. With user 7
    // in slot 1 and user 9 in slot 3, user 7 ends in slot 3 and user 9 in slot 1.
    table.PutPlayerInSlot(target, Seat(request.requesterUserID, sourceUser.name));
    table.PutPlayerInSlot(source, Seat(request.targetUserID, targetUser.name));
    return true;
}
}  // namespace Net
