/*
 * Applies the host's seating rules to a slot table the caller owns. Searches, resizing and group
 * holds go to the shared SlotTable helpers, while the status rules, the statistics bytes and the
 * seating itself are decided here. FindFreeSlotForUser yields a number for PutPlayerInSlot;
 * ReserveSlotsForGroup marks slots that PutPlayerInReservedSlot then fills one per call, and
 * ReleaseReservation or ClearReservations drops the holds that remain.
 */
#include "shared/network/internal/interfaces/matchslots.h"

#include "shared/network/internal/interfaces/userstatsrecord.h"

namespace Net
{
namespace
{
// The low byte of a statistics value.
uint8_t LowByte(uint32_t value)
{
    return static_cast<uint8_t>(value & 0xFFu);
}
}  // namespace

bool MatchSlotTable::IsOpenKind(int32_t status)
{
    return status == 0 || status == 3 || status == 4 || status == 5;
}

bool MatchSlotTable::IsPlaceableStatus(int32_t status)
{
    // Of the statuses 0 to 6 this leaves kSlotPlayer and kSlotObserver; 3 and 4 count as open in
    // IsOpenKind, yet nobody may be placed in them.
    return status != 1 && status != 2 && status != 3 && status != 4 && status != 6;
}

void MatchSlotTable::RaceStatsOf(const UserStatsRecord* stats, uint8_t raceID, uint8_t& raceStat1,
                                 uint8_t& raceStat2)
{
    // The defaults are set first, so a null record and a race without an entry both end with 0 and
    // 255.
    raceStat1 = 0;
    raceStat2 = 255;
    if (stats == nullptr)
    {
        return;
    }
    for (const StatsEntry& entry : stats->raceRecords)
    {
        if (entry.raceID == raceID)
        {
            // Only the low byte is kept: a value of 300 (0x12C) becomes 44 (0x2C).
            raceStat1 = LowByte(entry.values[7]);
            raceStat2 = LowByte(entry.leadValue);
            return;
        }
    }
}

bool MatchSlotTable::InRange(int32_t slot) const
{
    return SlotTable::InRange(m_slots, slot);
}

bool MatchSlotTable::FindSlotOfUser(uint64_t userID, MatchSlotInfo& out) const
{
    return SlotTable::FindSlotOfUser(m_slots, userID, out);
}

int32_t MatchSlotTable::IndexOfUser(uint64_t userID) const
{
    return SlotTable::IndexOfUser(m_slots, userID);
}

bool MatchSlotTable::IsSlotAvailableFor(int32_t slot, uint64_t userID, uint8_t teamID) const
{
    // Must come before the indexing below, since callers may pass -1 for no slot.
    if (!InRange(slot))
    {
        return false;
    }
    const MatchSlotInfo& info = m_slots[static_cast<size_t>(slot)];
    // A held slot is refused even to the leader it is held for; the group gets in through
    // PutPlayerInReservedSlot. The user's own slot counts as available.
    return IsPlaceableStatus(info.status) && info.reservedByUserID == 0 &&
           (teamID == kAnyTeam || teamID == info.teamID) &&
           (info.userID == 0 || info.userID == userID);
}

std::vector<MatchSlotTable::TeamCount> MatchSlotTable::CollectTeams() const
{
    return SlotTable::CollectTeams(m_slots);
}

int32_t MatchSlotTable::FindFreeSlotForUser(uint64_t userID) const
{
    // With two users on team 0 and one on team 1, a free slot of team 1 is preferred. The callback
    // applies the same availability rule to both the team search and the fallback.
    return SlotTable::FindFreeSlot(m_slots, kSlotComputer,
                                   [&](int32_t slot, uint8_t teamID)
                                   { return IsSlotAvailableFor(slot, userID, teamID); });
}

bool MatchSlotTable::CollectSlotsWithStatus(int32_t status, std::vector<MatchSlotInfo>& out) const
{
    return SlotTable::CollectSlotsWithStatus(m_slots, status, out);
}

void MatchSlotTable::ResizeSlots(size_t count)
{
    SlotTable::ResizeSlots(m_slots, count);
}

void MatchSlotTable::ClearSlotPlayer(int32_t slot)
{
    if (!InRange(slot))
    {
        return;
    }
    MatchSlotInfo& info = m_slots[static_cast<size_t>(slot)];
    info.userID = 0;
    info.name.clear();
    info.factionID = kRandomRace;
    info.raceID = kRandomRace;
    info.isReady = false;
    info.metaData.clear();
    info.timePerFrameMS = 0;
    info.currentPingMS = 0;
    info.pingTime = 0;
    info.pingToHostMS = 0;
    info.pingEstimated = false;
    // In a computer slot raceStat1 is the difficulty, which has to outlast the player data.
    if (info.status != kSlotComputer)
    {
        info.raceStat1 = 0;
    }
}

void MatchSlotTable::PutPlayerInSlot(int32_t slot, MatchPlayerInfo& player,
                                     const UserStatsRecord* stats, uint16_t stationTimePerFrameMS)
{
    // Only the range is checked here: the caller picks a suitable slot, and a former slot of the
    // player is not emptied.
    if (!InRange(slot))
    {
        return;
    }
    MatchSlotInfo& info = m_slots[static_cast<size_t>(slot)];
    info.userID = player.userID;
    info.name = player.name;
    info.metaData = player.requestedMetaData;
    // 255 means no preference, so the slot keeps its own value; a request for team 1 moves the
    // slot itself to team 1.
    if (player.requestedTeamID != 255)
    {
        info.teamID = player.requestedTeamID;
    }
    if (player.requestedFactionID != 255)
    {
        info.factionID = player.requestedFactionID;
    }
    if (player.requestedRaceID != 255)
    {
        info.raceID = player.requestedRaceID;
    }
    info.isReady = false;
    info.currentPingMS = 0;
    info.pingTime = 0;
    info.pingToHostMS = 0;
    info.pingEstimated = false;
    if (info.status != kSlotComputer)
    {
        // Has to follow the race choice above, because the statistics are looked up for the race
        // the slot ends up with.
        RaceStatsOf(stats, info.raceID, info.raceStat1, info.raceStat2);
        info.timePerFrameMS = stationTimePerFrameMS;
    }
    // The requests are used up by the seating; left in place, they would be applied again at the
    // next one.
    player.requestedSlot = -1;
    player.requestedTeamID = 255;
    player.requestedFactionID = 255;
    player.requestedRaceID = 255;
    if (m_swaps != nullptr)
    {
        m_swaps->RemoveSwapRequestsOf(player.userID);
    }
}

bool MatchSlotTable::ReserveSlotsForGroup(uint64_t leaderID, size_t count)
{
    return SlotTable::ReserveSlotsForGroup(m_slots, kSlotPlayer, leaderID, count);
}

void MatchSlotTable::ClearReservations()
{
    for (MatchSlotInfo& slot : m_slots)
    {
        slot.reservedByUserID = 0;
    }
}

void MatchSlotTable::ReleaseReservation(uint64_t leaderID, std::vector<uint64_t>& seatedUsers)
{
    for (MatchSlotInfo& slot : m_slots)
    {
        if (slot.reservedByUserID != leaderID)
        {
            continue;
        }
        slot.reservedByUserID = 0;
        // The leader is left out of the list: if 7 holds three slots seating 7, 9 and nobody, only
        // 9 is appended.
        if (slot.userID != 0 && slot.userID != leaderID)
        {
            seatedUsers.push_back(slot.userID);
        }
    }
}

int32_t MatchSlotTable::PutPlayerInReservedSlot(uint64_t groupID, MatchPlayerInfo& player,
                                                const UserStatsRecord* stats,
                                                uint16_t stationTimePerFrameMS)
{
    if (groupID == 0)
    {
        return -1;  // 0 marks a slot held for nobody
    }
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        if (m_slots[i].reservedByUserID == groupID)
        {
            // PutPlayerInSlot leaves the hold alone, so it is dropped here; otherwise the next
            // member would be put in this same slot.
            m_slots[i].reservedByUserID = 0;
            PutPlayerInSlot(static_cast<int32_t>(i), player, stats, stationTimePerFrameMS);
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}
}  // namespace Net
