/*
 * Keeps the party's rules for who may take a slot on top of the generic SlotTable helpers, which
 * do the searching, resizing and group reserving. Availability builds up in steps: range, then
 * status and reservation, then the occupant. Seating a user also drops that user's swap requests
 * when a swap list is attached.
 */
#include "shared/network/internal/interfaces/partyslots.h"

#include <utility>

namespace Net
{
namespace
{
constexpr int32_t kPartySlotOpen = 0;
constexpr int32_t kPartySlotComputer = 2;

// The party refuses statuses 1 to 4 for users.
bool IsRefusedStatus(int32_t status)
{
    return status >= 1 && status <= 4;
}
}  // namespace

bool PartySlotTable::IsOpenKind(int32_t status)
{
    // Statuses 3 and 4 are of the open kind here, yet IsSlotFree still refuses them for users.
    return status == 0 || status == 3 || status == 4;
}

bool PartySlotTable::InRange(int32_t slot) const
{
    return SlotTable::InRange(m_slots, slot);
}

bool PartySlotTable::FindSlotOfUser(uint64_t userID, SlotInfo& out) const
{
    return SlotTable::FindSlotOfUser(m_slots, userID, out);
}

int32_t PartySlotTable::IndexOfUser(uint64_t userID) const
{
    return SlotTable::IndexOfUser(m_slots, userID);
}

bool PartySlotTable::IsSlotFree(int32_t slot) const
{
    if (!InRange(slot))
    {
        return false;
    }
    const SlotInfo& info = m_slots[static_cast<size_t>(slot)];
    // The occupant is not looked at: a slot with status 0 and no reservation is free even with a
    // user in it. IsSlotAvailableFor adds that check.
    return !IsRefusedStatus(info.status) && info.reservedByUserID == 0;
}

bool PartySlotTable::IsSlotAvailableFor(int32_t slot, uint64_t userID) const
{
    if (!IsSlotFree(slot))
    {
        return false;
    }
    const SlotInfo& info = m_slots[static_cast<size_t>(slot)];
    // A user's own slot counts as available to them.
    return info.userID == 0 || info.userID == userID;
}

std::vector<PartySlotTable::TeamCount> PartySlotTable::CollectTeams() const
{
    return SlotTable::CollectTeams(m_slots);
}

int32_t PartySlotTable::FindFreeSlotForUser(uint64_t userID) const
{
    return SlotTable::FindFreeSlot(
        m_slots, kPartySlotComputer,
        [&](int32_t slot, uint8_t teamID)
        {
            // kAnyTeam lifts the team filter; otherwise the slot's team must match exactly.
            return (teamID == kAnyTeam || m_slots[static_cast<size_t>(slot)].teamID == teamID) &&
                   IsSlotAvailableFor(slot, userID);
        });
}

bool PartySlotTable::CollectSlotsWithStatus(int32_t status, std::vector<SlotInfo>& out) const
{
    return SlotTable::CollectSlotsWithStatus(m_slots, status, out);
}

void PartySlotTable::ResizeSlots(size_t count)
{
    SlotTable::ResizeSlots(m_slots, count);
}

void PartySlotTable::ClearSlotPlayer(int32_t slot)
{
    if (!InRange(slot))
    {
        return;
    }
    SlotInfo& info = m_slots[static_cast<size_t>(slot)];
    // Number, status, team and meta data outlive the player; name, ready flag, timings and also
    // any reservation fall back to their defaults.
    SlotInfo cleared;
    cleared.slotIndex = info.slotIndex;
    cleared.status = info.status;
    cleared.teamID = info.teamID;
    cleared.metaData = std::move(info.metaData);
    info = std::move(cleared);
}

void PartySlotTable::PutPlayerInSlot(int32_t slot, const PartyMemberInfo& member)
{
    if (!InRange(slot))
    {
        return;
    }
    SlotInfo& info = m_slots[static_cast<size_t>(slot)];
    // Neither occupancy nor reservation is checked, so callers must pick the slot first. Status,
    // reservation and timings stay as they were.
    info.userID = member.userID;
    info.name = member.name;
    info.metaData = member.preferences.metaData;
    // A member without a team wish takes the team the slot already has.
    if (member.preferences.teamID != kAnyTeam)
    {
        info.teamID = member.preferences.teamID;
    }
    info.isReady = false;
    info.isLocal = false;
    if (m_swaps != nullptr)
    {
        m_swaps->RemoveSwapRequestsOf(member.userID);
    }
}

bool PartySlotTable::ReserveSlotsForGroup(uint64_t leaderID, size_t count)
{
    return SlotTable::ReserveSlotsForGroup(m_slots, kPartySlotOpen, leaderID, count);
}

void PartySlotTable::ReleaseReservation(uint64_t leaderID)
{
    for (SlotInfo& slot : m_slots)
    {
        if (slot.reservedByUserID == leaderID)
        {
            slot.reservedByUserID = 0;
        }
    }
}

int32_t PartySlotTable::PutPlayerInReservedSlot(const PartyMemberInfo& member)
{
    // Id 0 means no user; without this check it would match the first empty slot that has no
    // reservation.
    if (member.userID == 0)
    {
        return -1;
    }
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        // Reservations carry the leader's id, so only that id matches. With empty slots 2 and 3
        // reserved by user 7, user 7 lands in slot 2, and both reservations remain until released.
        if (m_slots[i].reservedByUserID == member.userID && m_slots[i].userID == 0)
        {
            PutPlayerInSlot(static_cast<int32_t>(i), member);
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}
}  // namespace Net
