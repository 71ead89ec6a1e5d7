#include "shared/network/internal/interfaces/partyslots.h"

#include <algorithm>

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
    return status == 0 || status == 3 || status == 4;
}

bool PartySlotTable::InRange(int32_t slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < m_slots.size();
}

bool PartySlotTable::FindSlotOfUser(uint64_t userID, SlotInfo& out) const
{
    const int32_t index = IndexOfUser(userID);
    if (index < 0)
    {
        return false;
    }
    out = m_slots[static_cast<size_t>(index)];
    return true;
}

int32_t PartySlotTable::IndexOfUser(uint64_t userID) const
{
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        if (m_slots[i].userID == userID)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool PartySlotTable::IsSlotFree(int32_t slot) const
{
    if (!InRange(slot))
    {
        return false;
    }
    const SlotInfo& info = m_slots[static_cast<size_t>(slot)];
    return !IsRefusedStatus(info.status) && info.reservedByUserID == 0;
}

bool PartySlotTable::IsSlotAvailableFor(int32_t slot, uint64_t userID) const
{
    if (!IsSlotFree(slot))
    {
        return false;
    }
    const SlotInfo& info = m_slots[static_cast<size_t>(slot)];
    return info.userID == 0 || info.userID == userID;
}

std::vector<PartySlotTable::TeamCount> PartySlotTable::CollectTeams() const
{
    std::vector<TeamCount> teams;
    for (const SlotInfo& slot : m_slots)
    {
        if (std::none_of(teams.begin(), teams.end(),
                         [&](const TeamCount& team) { return team.first == slot.teamID; }))
        {
            teams.emplace_back(slot.teamID, 0);
        }
    }
    return teams;
}

int32_t PartySlotTable::FindFreeSlotForUser(uint64_t userID) const
{
    std::vector<TeamCount> teams = CollectTeams();
    for (TeamCount& team : teams)
    {
        team.second = static_cast<int32_t>(
            std::count_if(m_slots.begin(), m_slots.end(),
                          [&](const SlotInfo& slot) {
                              return slot.teamID == team.first &&
                                     (slot.userID != 0 || slot.status == kPartySlotComputer);
                          }));
    }
    uint8_t chosen = kAnyTeam;
    if (!teams.empty())
    {
        const TeamCount* fewest = &teams.front();
        for (const TeamCount& team : teams)
        {
            if (team.second < fewest->second)
            {
                fewest = &team;
            }
        }
        chosen = fewest->first;
    }
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        if ((chosen == kAnyTeam || m_slots[i].teamID == chosen) &&
            IsSlotAvailableFor(static_cast<int32_t>(i), userID))
        {
            return static_cast<int32_t>(i);
        }
    }
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        if (IsSlotAvailableFor(static_cast<int32_t>(i), userID))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool PartySlotTable::CollectSlotsWithStatus(int32_t status, std::vector<SlotInfo>& out) const
{
    out.clear();
    for (const SlotInfo& slot : m_slots)
    {
        if (slot.status == status)
        {
            out.push_back(slot);
        }
    }
    return !out.empty();
}

void PartySlotTable::ResizeSlots(size_t count)
{
    const size_t old = m_slots.size();
    m_slots.resize(count);
    for (size_t i = old; i < count; ++i)
    {
        m_slots[i].slotIndex = static_cast<int32_t>(i);
    }
}

void PartySlotTable::ClearSlotPlayer(int32_t slot)
{
    if (!InRange(slot))
    {
        return;
    }
    SlotInfo& info = m_slots[static_cast<size_t>(slot)];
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
    info.userID = member.userID;
    info.name = member.name;
    info.metaData = member.preferences.metaData;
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
    const auto isHoldable = [](const SlotInfo& slot)
    { return slot.status == kPartySlotOpen && slot.userID == 0 && slot.reservedByUserID == 0; };
    for (const TeamCount& team : CollectTeams())
    {
        const size_t holdable = static_cast<size_t>(std::count_if(
            m_slots.begin(), m_slots.end(),
            [&](const SlotInfo& slot) { return slot.teamID == team.first && isHoldable(slot); }));
        if (holdable < count)
        {
            continue;
        }
        size_t held = 0;
        for (SlotInfo& slot : m_slots)
        {
            if (held < count && slot.teamID == team.first && isHoldable(slot))
            {
                slot.reservedByUserID = leaderID;
                ++held;
            }
        }
        return true;
    }
    return false;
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
    if (member.userID == 0)
    {
        return -1;
    }
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        if (m_slots[i].reservedByUserID == member.userID && m_slots[i].userID == 0)
        {
            PutPlayerInSlot(static_cast<int32_t>(i), member);
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}
}  // namespace Net
