// The match's seating: the host's seating of every player (UpdateSlotInfo), its slot changes
// and swaps, slot requests, and swap requests with their replies.

#include <algorithm>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/statscaches.h"
#include "shared/network/internal/interfaces/automatchinternal.h"
#include "shared/network/internal/interfaces/match/matchbodyreader.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/matchslots.h"
#include "shared/network/internal/interfaces/moveslotbehavior.h"

namespace Net
{
namespace
{
// Means "no choice" in the uint8_t arguments: SetSlot leaves the field as it is, and IsUsableSlot
// takes a slot of whatever team. No team, faction or race can therefore use 255 as its own number
// there.
constexpr uint8_t kNoChoice = 255;

std::string Utf8(const std::u16string& text)
{
    return base::Utf16ToUtf8(text);
}

// The slot test of requests and swaps: a placeable status, not held, of the team (255: any).
// Unlike the seating test it does not ask who sits there.
bool IsUsableSlot(const std::vector<MatchSlotInfo>& slots, int32_t slot, uint8_t teamID)
{
    // A negative slot is a normal input: HandleSlotRequest passes on the result of IndexOfUser
    // without testing it, and a user without a seat is turned down here.
    if (slot < 0 || static_cast<size_t>(slot) >= slots.size())
    {
        return false;
    }
    const MatchSlotInfo& info = slots[static_cast<size_t>(slot)];
    return MatchSlotTable::IsPlaceableStatus(info.status) && info.reservedByUserID == 0 &&
           (teamID == kNoChoice || teamID == info.teamID);
}

const MatchSlotInfo* FindDisplaced(const std::vector<MatchSlotInfo>& displaced, uint64_t userID)
{
    // The first match wins, which matters when a user is listed twice: SetSlot's copy from before
    // its edits stands ahead of one that UpdateSlotInfo adds later. The pointer leads into the
    // vector, so use it before the next push_back.
    for (const MatchSlotInfo& slot : displaced)
    {
        if (slot.userID == userID)
        {
            return &slot;
        }
    }
    return nullptr;
}

const UserStatsRecord* StatsOf(const UserStatsCache* cache, uint64_t userID)
{
    return cache != nullptr ? cache->Lookup(userID) : nullptr;
}
}  // namespace

MoveSlotBehavior* MatchInternal::NewDefaultMoveSlotBehavior()
{
    return new DefaultMoveSlotBehavior();
}

// ---- Seating ---------------------------------------------------------------------------

void MatchInternal::UpdateSlotInfo(std::vector<MatchSlotInfo>& displaced)
{
    // Works on the host only, in four passes: seat the players, make sure of the host's own seat,
    // kick the stations with an unseated player, then empty the seats of users who are gone.
    // `displaced` brings in the callers' copies of slots from before their edits, collects further
    // ones here, and is empty on every return.
    if (!IsHost() || m_matchInfo == nullptr)
    {
        displaced.clear();
        return;
    }
    const uint64_t hostStation = HostStationID();
    if (hostStation == 0)
    {
        dbTracef("UpdateSlotInfo - hostPeerID is invalid, bailing.");
        displaced.clear();
        return;
    }
    MatchInfo& info = *m_matchInfo;
    std::vector<MatchSlotInfo>& slots = info.slots;
    MatchSwapRequestList swaps(m_swapRequests);
    MatchSlotTable table(slots, &swaps);
    const UserStatsCache* stats = m_services.userStats;

    // SwapSlots exchanges whole entries, their slotIndex included, so the indices are written anew
    // from the positions. After a swap of 0 and 3, entry 0 carries slotIndex 3 until this loop
    // sets it back to 0.
    for (size_t index = 0; index < slots.size(); ++index)
    {
        slots[index].slotIndex = static_cast<int32_t>(index);
        if (slots[index].userID != 0)
        {
            CachedUserName(slots[index].userID, slots[index].name);
        }
    }

    const auto place = [&](int32_t slot, MatchPlayerInfo& player, const StationInfo& station)
    { table.PutPlayerInSlot(slot, player, StatsOf(stats, player.userID), station.timePerFrameMS); };
    for (StationInfo& station : info.stations)
    {
        for (MatchPlayerInfo& player : station.players)
        {
            if (player.userID == 0)
            {
                continue;  // no user, no seat (0 marks an empty slot)
            }
            // Negative when the user has no seat yet; the tests on `current` below depend on that.
            int32_t current = table.IndexOfUser(player.userID);
            // Asks whether the user may stay where he sits. The slot's own team is passed, so the
            // team he may be requesting plays no part in this answer.
            if (current >= 0 &&
                !table.IsSlotAvailableFor(current, player.userID,
                                          slots[static_cast<size_t>(current)].teamID))
            {
                // The copy must be made before the clearing, since the move behavior is later
                // given the old slot with its contents.
                displaced.push_back(slots[static_cast<size_t>(current)]);
                table.ClearSlotPlayer(current);
                current = -1;
            }
            // A requested slot outranks the present seat. The request lasts for one run only, as
            // the kick loop below sets every requestedSlot back to -1.
            if (table.IsSlotAvailableFor(player.requestedSlot, player.userID,
                                         player.requestedTeamID))
            {
                // The old seat is emptied before the new one is filled, or the user would sit in
                // two slots at once.
                if (current >= 0)
                {
                    table.ClearSlotPlayer(current);
                }
                place(player.requestedSlot, player, station);
                continue;
            }
            // No request that can be met, but a seat he may keep: he stays as he is.
            if (current >= 0)
            {
                continue;
            }
            const int32_t free = table.FindFreeSlotForUser(player.userID);
            // He stays unseated for now. If he is the host's first player the next block finds him
            // a seat, otherwise the kick loop comes upon him.
            if (free < 0)
            {
                continue;
            }
            // Only a user who lost a seat in this update has an old slot to move from; a newcomer
            // is placed directly. Move is handed the player before `place` seats him, so the order
            // of the two calls matters.
            if (const MatchSlotInfo* old = FindDisplaced(displaced, player.userID))
            {
                m_moveSlotBehavior->Move(free, player, *old);
            }
            place(free, player, station);
        }
    }

    // The host's own first player must sit, in a computer's slot made open or else in the first
    // open slot (whose player then goes).
    StationInfo* host = FindStation(hostStation);
    // Only the first player of the host's station gets this treatment; its other players have to
    // find a seat in the loop above.
    if (host != nullptr && !host->players.empty() &&
        table.IndexOfUser(host->players.front().userID) < 0)
    {
        MatchPlayerInfo& player = host->players.front();
        int32_t seat = -1;
        // The `seat < 0` in the loop's condition stops it after one conversion. With computers in
        // slots 1 and 3, slot 1 is opened for the host and slot 3 keeps its computer.
        for (size_t index = 0; index < slots.size() && seat < 0; ++index)
        {
            if (slots[index].status == kSlotComputer)
            {
                slots[index].status = kSlotPlayer;
                slots[index].raceStat1 = 0;
                seat = static_cast<int32_t>(index);
            }
        }
        // Runs only when no computer was found. It does not ask whether the slot is taken, as the
        // host comes first; the occupant is cleared below and, being unseated, is then met by the
        // kick loop. That loop must therefore stay after this block.
        for (size_t index = 0; index < slots.size() && seat < 0; ++index)
        {
            if (slots[index].status == kSlotPlayer)
            {
                seat = static_cast<int32_t>(index);
            }
        }
        if (seat >= 0)
        {
            table.ClearSlotPlayer(seat);
            if (const MatchSlotInfo* old = FindDisplaced(displaced, player.userID))
            {
                m_moveSlotBehavior->Move(seat, player, *old);
            }
            place(seat, player, *host);
        }
    }

    // Whoever found no seat goes; the local machine never kicks itself.
    const uint64_t localStation = LocalStationID();
    for (StationInfo& station : info.stations)
    {
        // KickOut works on a station, not on a player, so one call is enough even if two of its
        // players lack a seat. A station with one seated and one unseated player goes as a whole.
        bool kicked = false;
        for (MatchPlayerInfo& player : station.players)
        {
            // The station ID is compared with 0xFFFF because KickOut takes 16 bits: the cast would
            // turn 0x10002 into 2, which is another station.
            if (player.userID != 0 && table.IndexOfUser(player.userID) < 0 && !kicked &&
                station.stationID != localStation && station.stationID <= 0xFFFF &&
                m_session != nullptr)
            {
                dbTracef("Kicking player = %s - no available slots", Utf8(player.name).c_str());
                m_session->KickOut(
                    static_cast<uint16_t>(station.stationID),
                    {kReasonNoSlot, "MatchInternal::UpdateSlotInfo - No available slots"});
                kicked = true;
            }
            // Done for every player, seated or not, so that an old wish does not move him again in
            // a later update.
            player.requestedSlot = -1;
        }
    }

    // Empties seats whose user no longer belongs to a station of the match. Computers' slots are
    // left out, since no station stands behind them.
    for (size_t index = 0; index < slots.size(); ++index)
    {
        if (slots[index].userID != 0 && slots[index].status != kSlotComputer &&
            FindStationOfUser(slots[index].userID) == nullptr)
        {
            table.ClearSlotPlayer(static_cast<int32_t>(index));
        }
    }
    displaced.clear();
}

int32_t MatchInternal::SetSlot(int32_t slot, int32_t status, uint8_t teamID, uint8_t factionID,
                               uint8_t raceID, uint8_t raceStat1,
                               const std::vector<uint8_t>* metaData, bool setFlag, bool flag)
{
    // The return value is the status the slot ends up with, not a success flag: kSlotClosed for a
    // bad slot or no match, the unchanged status on a client. Callers have to compare it with what
    // they asked for.
    if (m_matchInfo == nullptr || slot < 0 ||
        static_cast<size_t>(slot) >= m_matchInfo->slots.size())
    {
        return kSlotClosed;
    }
    std::vector<MatchSlotInfo>& slots = m_matchInfo->slots;
    MatchSlotInfo& entry = slots[static_cast<size_t>(slot)];
    if (!IsHost())
    {
        return entry.status;
    }
    // The count includes the slot being changed, so the test for the last open slot below compares
    // with 1, not 0.
    const auto openSlots =
        std::count_if(slots.begin(), slots.end(),
                      [](const MatchSlotInfo& s) { return MatchSlotTable::IsOpenKind(s.status); });
    // Here the call's team, faction, race and metadata are dropped along with the status; the slot
    // is opened and nothing else in it changes.
    if (openSlots == 0 && !MatchSlotTable::IsOpenKind(status))
    {
        // A table without an open slot gets this one back.
        entry.status = kSlotPlayer;
        UpdateMatchInfo();
        return kSlotPlayer;
    }
    // With slot 2 the only open one, closing slot 2 returns its present status and changes
    // nothing, while closing another slot goes through. Every other argument of a refused call is
    // ignored too.
    if (MatchSlotTable::IsOpenKind(entry.status) && openSlots == 1 &&
        !MatchSlotTable::IsOpenKind(status))
    {
        return entry.status;  // the last open slot stays open
    }
    // Copied before the edits. If the new status costs the occupant his seat, the move behavior
    // sees the slot as he had it, not as it is after the change.
    std::vector<MatchSlotInfo> displaced = {entry};
    entry.status = status;
    entry.raceStat1 = raceStat1;
    // Race stats are looked up only for a seated user who is not a computer and only with a race
    // given; otherwise the caller's raceStat1 stands. This runs before raceID is stored but uses
    // the argument, so it already works with the new race.
    if (raceID != kNoChoice && entry.userID != 0 && status != kSlotComputer)
    {
        MatchSlotTable::RaceStatsOf(StatsOf(m_services.userStats, entry.userID), raceID,
                                    entry.raceStat1, entry.raceStat2);
    }
    if (teamID != kNoChoice)
    {
        entry.teamID = teamID;
    }
    if (factionID != kNoChoice)
    {
        entry.factionID = factionID;
    }
    if (raceID != kNoChoice)
    {
        entry.raceID = raceID;
    }
    if (metaData != nullptr)
    {
        entry.metaData = *metaData;
    }
    if (setFlag)
    {
        entry.slotFlag = flag;
    }
    // Seating comes first, so that the description committed next already holds the result.
    UpdateSlotInfo(displaced);
    UpdateMatchInfo();
    // Read again rather than returning `status`, because seating can change it: when the host's
    // own player finds no free seat, a slot just set to kSlotComputer may be turned back to
    // kSlotPlayer for him.
    return slots[static_cast<size_t>(slot)].status;
}

bool MatchInternal::SwapSlots(int32_t first, int32_t second)
{
    if (!IsHost() || m_matchInfo == nullptr)
    {
        return false;
    }
    std::vector<MatchSlotInfo>& slots = m_matchInfo->slots;
    // This table serves only for the range tests; the exchange is made on the vector itself.
    const MatchSlotTable table(slots);
    if (!table.InRange(first) || !table.InRange(second))
    {
        return false;
    }
    // Exchanges the entries whole, with status, team and reservation as well as the user.
    // SwapSlotsForRequest differs: there the slots stay and only the players change places. The
    // seating run below then puts slotIndex right and checks that each user may keep his new seat.
    std::swap(slots[static_cast<size_t>(first)], slots[static_cast<size_t>(second)]);
    std::vector<MatchSlotInfo> displaced;
    UpdateSlotInfo(displaced);
    UpdateMatchInfo();
    return true;
}

void MatchInternal::ReleaseGroupReservation(uint64_t leaderID, std::vector<uint64_t>& seatedUsers)
{
    // A slot nobody holds has reservedByUserID 0, so a leader of 0 would stand for "no
    // reservation" and is turned away.
    if (m_matchInfo != nullptr && leaderID != 0)
    {
        MatchSlotTable(m_matchInfo->slots).ReleaseReservation(leaderID, seatedUsers);
    }
}

// ---- Slot requests ---------------------------------------------------------------------

void MatchInternal::RequestSlot(uint64_t userID, int32_t slot, uint8_t teamID, uint8_t factionID,
                                uint8_t raceID, const std::vector<uint8_t>& metaData)
{
    PlayerSlotRequest request;
    request.userID = userID;
    request.slot = slot;
    request.teamID = teamID;
    request.factionID = factionID;
    request.raceID = raceID;
    request.metaData.assign(metaData.begin(), metaData.end());
    // The host handles its request directly; a client's message reaches the same HandleSlotRequest
    // through OnPlayerSlotRequest, so the rules for both are kept there.
    if (IsHost())
    {
        HandleSlotRequest(request);
        return;
    }
    SendToHost(MatchMessageBodies::BuildPlayerSlotRequest(request));
}

void MatchInternal::OnPlayerSlotRequest(uint64_t sender, const std::vector<uint8_t>& message)
{
    PlayerSlotRequest request;
    if (!ReadMatchBody(message, request))
    {
        dbTracef("corrupt PlayerSlotRequest rejected");
        return;
    }
    // A station asks for its own players only.
    const StationInfo* holder = FindStationOfUser(request.userID);
    // A user found on no station passes this test and ends in HandleSlotRequest, which drops a
    // request whose player it cannot find.
    if (holder != nullptr && holder->stationID != sender)
    {
        dbTracef("Rejecting PlayerSlotRequest for a player of station %s from station %s",
                 StationText(holder->stationID).c_str(), StationText(sender).c_str());
        return;
    }
    HandleSlotRequest(request);
}

void MatchInternal::HandleSlotRequest(const PlayerSlotRequest& request)
{
    if (m_matchInfo == nullptr)
    {
        return;
    }
    // Seats are fixed once the match runs: every machine built it from the description the
    // start named.
    if (m_matchInfo->matchState != kStateSetup)
    {
        dbTracef("Rejected PlayerSlotRequest, state is not MS_Setup");
        return;
    }
    StationInfo* station = nullptr;
    MatchPlayerInfo* player = nullptr;
    for (StationInfo& candidate : m_matchInfo->stations)
    {
        for (MatchPlayerInfo& entry : candidate.players)
        {
            // The first match is kept. Both pointers lead into the match's vectors, so they hold
            // only while no station or player is added or removed.
            if (player == nullptr && entry.userID == request.userID)
            {
                station = &candidate;
                player = &entry;
            }
        }
    }
    if (player == nullptr)
    {
        return;
    }
    std::vector<MatchSlotInfo>& slots = m_matchInfo->slots;
    const MatchSlotTable table(slots);
    const int32_t current = table.IndexOfUser(player->userID);
    // Both slots are tested against the requested team. A player in slot 1 of team 0 who asks for
    // an occupied slot 4 with team 1 fails on his own slot, so no swap is offered and the plain
    // request below is stored. With team 255 both slots pass and slot 4's occupant is asked.
    const bool requestedUsable = IsUsableSlot(slots, request.slot, request.teamID);
    const bool currentValid = IsUsableSlot(slots, current, request.teamID);
    // A swap needs the wanted slot to be taken by somebody else. An empty slot, or the player's
    // own, goes down the plain path below.
    if (currentValid && station != nullptr && requestedUsable &&
        slots[static_cast<size_t>(request.slot)].userID != 0 &&
        slots[static_cast<size_t>(request.slot)].userID != player->userID)
    {
        const MatchSlotInfo& target = slots[static_cast<size_t>(request.slot)];
        const MatchSlotInfo& source = slots[static_cast<size_t>(current)];
        dbTracef("Sending swap request to %s on behalf of %s.", Utf8(target.name).c_str(),
                 Utf8(source.name).c_str());
        SwapSlotRequest swap;
        // The counter is raised first, so the ID differs from the one before it. The reply carries
        // only this ID and not the slots, so the host must find the stored request by it.
        swap.requestID = ++m_swapRequestCounter;
        swap.targetUserID = target.userID;
        swap.targetSlot = request.slot;
        swap.targetName = target.name;
        // Both slots and both users are recorded as they are now; SwapSlotsForRequest compares
        // them with the seating when the answer arrives.
        swap.requesterSlot = current;
        swap.requesterUserID = player->userID;
        swap.requesterName = source.name;
        swap.teamID = request.teamID;
        swap.factionID = request.factionID;
        swap.raceID = request.raceID;
        swap.metaData = request.metaData;
        swap.creationTime = NetworkClock::CalendarNow();
        MatchSwapRequestList swaps(m_swapRequests);
        // A request the list does not take is dropped here, before the other player is asked,
        // since his reply could not be matched to anything.
        if (!swaps.AddSwapRequest(swap))
        {
            return;
        }
        const StationInfo* targetStation = FindStationOfUser(target.userID);
        // A target on this machine is asked by a direct call, other stations by message; both end
        // in HandleSwapSlotRequest.
        if (targetStation != nullptr && targetStation->stationID == LocalStationID())
        {
            HandleSwapSlotRequest(swap);
        }
        else if (targetStation != nullptr)
        {
            SendToStation(targetStation->stationID, MatchMessageBodies::BuildSwapSlotRequest(swap));
        }
        return;
    }
    // The wish is only noted on the player; UpdateSlotInfo does the moving. If the slot is not
    // available to him he keeps a seat he may still hold, and requestedSlot is reset either way.
    player->requestedSlot = request.slot;
    player->requestedTeamID = request.teamID;
    player->requestedFactionID = request.factionID;
    player->requestedRaceID = request.raceID;
    player->requestedMetaData.assign(request.metaData.begin(), request.metaData.end());
    std::vector<MatchSlotInfo> displaced;
    UpdateSlotInfo(displaced);
    UpdateMatchInfo();
}

// ---- Swap requests at the wanted slot's occupant ------------------------------------------

void MatchInternal::OnSwapSlotRequest(uint64_t /*sender: the host, checked by the dispatch*/,
                                      const std::vector<uint8_t>& message)
{
    ReadMatchBodyThen<SwapSlotRequest>(message, "corrupt PlayerSlotRequest rejected",
                                       [&](const SwapSlotRequest& request)
                                       { HandleSwapSlotRequest(request); });
}

void MatchInternal::HandleSwapSlotRequest(const SwapSlotRequest& request)
{
    if (m_matchInfo == nullptr)
    {
        return;
    }
    dbTracef("Received swap slot request from %s", Utf8(request.requesterName).c_str());
    // `automatch` is a callable that may be empty, and calling an empty std::function throws, so
    // it is tested first; its result may be null as well.
    AutomatchInternal* automatch = m_services.automatch ? m_services.automatch() : nullptr;
    // Automatch gets the request first. If it returns true the request counts as dealt with and no
    // event is posted.
    if (automatch != nullptr && automatch->OnSwapSlotRequest(request))
    {
        return;
    }
    Post(SwapSlotRequestEvent(request));
}

void MatchInternal::ReplySwapSlotEx(uint32_t requestID, uint32_t reply, uint8_t teamID,
                                    uint8_t factionID, uint8_t raceID,
                                    const std::vector<uint8_t>& metaData)
{
    // The answer names the request by ID and adds the replier's own choices; users and slots are
    // left to the host's stored copy.
    SwapSlotReplyToHost answer;
    answer.requestID = requestID;
    answer.reply = static_cast<int32_t>(reply);
    answer.teamID = teamID;
    answer.factionID = factionID;
    answer.raceID = raceID;
    answer.metaData.assign(metaData.begin(), metaData.end());
    if (IsHost())
    {
        // The host gives its own station as the sender, so its reply meets the same test of the
        // target's station as one that came by message.
        HandleSwapSlotReplyToHost(LocalStationID(), answer);
        return;
    }
    SendToHost(MatchMessageBodies::BuildSwapSlotReplyToHost(answer));
}

// ---- Swap replies at the host ----------------------------------------------------------

void MatchInternal::OnSwapSlotReplyToHost(uint64_t sender, const std::vector<uint8_t>& message)
{
    // The sender is passed on because the handler compares it with the target's station.
    ReadMatchBodyThen<SwapSlotReplyToHost>(
        message, "corrupt OnMMT_PlayerSwapSlotReply_To_Host rejected",
        [&](const SwapSlotReplyToHost& reply) { HandleSwapSlotReplyToHost(sender, reply); });
}

void MatchInternal::HandleSwapSlotReplyToHost(uint64_t sender, const SwapSlotReplyToHost& reply)
{
    if (m_matchInfo == nullptr)
    {
        return;
    }
    dbTracef("OnMMT_PlayerSwapSlotReply_To_Host: got reply of %u to request %u",
             static_cast<uint32_t>(reply.reply), reply.requestID);
    MatchSwapRequestList swaps(m_swapRequests);
    // A local copy, as the entry may be removed from the list below while the answer to the
    // requester still needs its contents.
    SwapSlotRequest request;
    // A rejected request leaves the list below, so a second reply to it ends here.
    if (!swaps.FindSwapRequest(reply.requestID, request))
    {
        dbTracef("OnMMT_PlayerSwapSlotReply_To_Host: no such request %u", reply.requestID);
        return;
    }
    // Only the asked player's station answers for him.
    const StationInfo* target = FindStationOfUser(request.targetUserID);
    // A target who has left the match has no station, so a late reply for him is refused as well.
    if (target == nullptr || target->stationID != sender)
    {
        dbTracef(
            "OnMMT_PlayerSwapSlotReply_To_Host: rejecting reply to request %u from station %s - "
            "not the target's station",
            reply.requestID, StationText(sender).c_str());
        return;
    }
    if (reply.reply == SwapSlotReplyToHost::kAccepted)
    {
        dbTracef("OnMMT_PlayerSwapSlotReply_To_Host: accepted request %u", reply.requestID);
        // The swap seats both players itself, so only the commit is left to do; UpdateSlotInfo is
        // not run here.
        if (SwapSlotsForRequest(reply.requestID, reply))
        {
            UpdateMatchInfo();
        }
        else
        {
            swaps.RemoveSwapRequest(reply.requestID);  // it cannot run any more
        }
    }
    else
    {
        dbTracef("OnMMT_PlayerSwapSlotReply_To_Host: rejected request %u", reply.requestID);
        swaps.RemoveSwapRequest(reply.requestID);
    }
    SwapSlotReplyToPlayer answer;
    answer.requestID = reply.requestID;
    answer.reply = reply.reply;
    answer.request = request;
    answer.teamID = reply.teamID;
    answer.factionID = reply.factionID;
    answer.raceID = reply.raceID;
    answer.metaData = reply.metaData;
    // The requester may have left while the other player was deciding; then there is nobody to
    // tell, but the reply has still been carried out.
    const StationInfo* source = FindStationOfUser(request.requesterUserID);
    if (source == nullptr)
    {
        dbTracef("OnMMT_PlayerSwapSlotReply_To_Host: target userID is unknown");
    }
    else if (source->stationID == LocalStationID())
    {
        HandleSwapSlotReplyToPlayer(answer);
    }
    else
    {
        SendToStation(source->stationID, MatchMessageBodies::BuildSwapSlotReplyToPlayer(answer));
    }
}

bool MatchInternal::SwapSlotsForRequest(uint32_t requestID, const SwapSlotReplyToHost& reply)
{
    SwapSlotRequest request;
    // The request is looked up again by ID, so the method does not depend on its caller having
    // found it.
    if (m_matchInfo == nullptr ||
        !MatchSwapRequestList(m_swapRequests).FindSwapRequest(requestID, request))
    {
        dbTracef("Cant process request = %u - no such request", requestID);
        return false;
    }
    const std::string source = Utf8(request.requesterName);
    const std::string target = Utf8(request.targetName);
    std::vector<MatchSlotInfo>& slots = m_matchInfo->slots;
    MatchSwapRequestList swaps(m_swapRequests);
    MatchSlotTable table(slots, &swaps);
    // Holds the first reason found, or null while the swap can go on. The range tests must stay
    // first, because the later ones index the slots with these numbers. The seating is compared
    // with the request because time passes between asking and answering, and either player may
    // have moved.
    const char* failure = nullptr;
    if (!table.InRange(request.requesterSlot))
    {
        failure = "source slot out of range";
    }
    else if (!table.InRange(request.targetSlot))
    {
        failure = "target slot out of range";
    }
    else if (slots[static_cast<size_t>(request.requesterSlot)].userID != request.requesterUserID)
    {
        failure = "source has moved";
    }
    else if (slots[static_cast<size_t>(request.targetSlot)].userID != request.targetUserID)
    {
        // The target's slot may be of whatever team, while the requester's must still fit the team
        // he asked with, unless that is 255.
        failure = "target has moved";
    }
    else if (!IsUsableSlot(slots, request.targetSlot, kNoChoice))
    {
        failure = "sources slot is invalid";
    }
    else if (!IsUsableSlot(slots, request.requesterSlot, request.teamID))
    {
        failure = "targets slot is invalid";
    }
    // Each station pointer is set together with its player pointer, so once both players are known
    // to be found, both stations may be used below without a test.
    MatchPlayerInfo* sourcePlayer = nullptr;
    MatchPlayerInfo* targetPlayer = nullptr;
    StationInfo* sourceStation = nullptr;
    StationInfo* targetStation = nullptr;
    for (StationInfo& station : m_matchInfo->stations)
    {
        for (MatchPlayerInfo& player : station.players)
        {
            if (player.userID == request.requesterUserID && sourcePlayer == nullptr)
            {
                sourcePlayer = &player;
                sourceStation = &station;
            }
            if (player.userID == request.targetUserID && targetPlayer == nullptr)
            {
                targetPlayer = &player;
                targetStation = &station;
            }
        }
    }
    if (failure == nullptr && (sourcePlayer == nullptr || targetPlayer == nullptr))
    {
        failure = sourcePlayer == nullptr ? "source has moved" : "target has moved";
    }
    if (failure != nullptr)
    {
        dbTracef("Cant swap source = %s, target = %s - %s", source.c_str(), target.c_str(),
                 failure);
        return false;
    }
    dbTracef("Swapping source = %s, target = %s", source.c_str(), target.c_str());
    // Nothing has been changed up to here, so a refused swap leaves the seating as it was. Both
    // slots are emptied before either is filled: with user 7 in slot 1 and user 9 in slot 4, both
    // are empty first, then 9 goes to 1 and 7 to 4. Filling one earlier would seat a user twice.
    table.ClearSlotPlayer(request.requesterSlot);
    table.ClearSlotPlayer(request.targetSlot);
    // The requester's choices come from the stored request, the target's from his reply. They must
    // be set before PutPlayerInSlot, which is given the players.
    sourcePlayer->requestedTeamID = request.teamID;
    sourcePlayer->requestedFactionID = request.factionID;
    sourcePlayer->requestedRaceID = request.raceID;
    sourcePlayer->requestedMetaData.assign(request.metaData.begin(), request.metaData.end());
    targetPlayer->requestedTeamID = reply.teamID;
    targetPlayer->requestedFactionID = reply.factionID;
    targetPlayer->requestedRaceID = reply.raceID;
    targetPlayer->requestedMetaData.assign(reply.metaData.begin(), reply.metaData.end());
    // The slots cross over here, but stats and frame time go with the player: each call uses the
    // station of the user being seated, not that of the slot's former occupant.
    table.PutPlayerInSlot(request.requesterSlot, *targetPlayer,
                          StatsOf(m_services.userStats, targetPlayer->userID),
                          targetStation->timePerFrameMS);
    table.PutPlayerInSlot(request.targetSlot, *sourcePlayer,
                          StatsOf(m_services.userStats, sourcePlayer->userID),
                          sourceStation->timePerFrameMS);
    return true;
}

// ---- Swap replies at the requester ----------------------------------------------------

void MatchInternal::OnSwapSlotReplyToPlayer(uint64_t /*sender: the host, checked by the dispatch*/,
                                            const std::vector<uint8_t>& message)
{
    ReadMatchBodyThen<SwapSlotReplyToPlayer>(
        message, "corrupt OnMMT_PlayerSwapSlotReply_To_Player rejected",
        [&](const SwapSlotReplyToPlayer& reply) { HandleSwapSlotReplyToPlayer(reply); });
}

void MatchInternal::HandleSwapSlotReplyToPlayer(const SwapSlotReplyToPlayer& reply)
{
    if (m_matchInfo == nullptr)
    {
        return;
    }
    dbTracef("OnMMT_PlayerSwapSlotReply_To_Player: got reply of %u to request %u",
             static_cast<uint32_t>(reply.reply), reply.requestID);
    // The requester's machine changes no seat here; it only posts the answer as an event. The
    // seating itself is the host's work.
    Post(SwapSlotReplyEvent(reply));
}
}  // namespace Net
