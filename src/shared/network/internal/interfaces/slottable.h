#pragma once

// The seating rules the match's and the party's slot tables share, over a table of either slot
// record (any type with slotIndex, status, teamID, userID and reservedByUserID). The tables keep
// their own differences (which statuses a user may take, what placing a user copies) and call
// these for the rest.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Net::SlotTable
{
// A team and the number of its slots that hold a user or a computer.
using TeamCount = std::pair<uint8_t, int32_t>;
inline constexpr uint8_t kAnyTeam = 255;

template <class Slot>
bool InRange(const std::vector<Slot>& slots, int32_t slot)
{
    return slot >= 0 && static_cast<size_t>(slot) < slots.size();
}

// The number of the user's first slot, or -1.
template <class Slot>
int32_t IndexOfUser(const std::vector<Slot>& slots, uint64_t userID)
{
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (slots[i].userID == userID)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The first slot of the user, copied to out; false when none.
template <class Slot>
bool FindSlotOfUser(const std::vector<Slot>& slots, uint64_t userID, Slot& out)
{
    const int32_t index = IndexOfUser(slots, userID);
    if (index < 0)
    {
        return false;
    }
    out = slots[static_cast<size_t>(index)];
    return true;
}

// The distinct teams in slot order, each with a count of 0.
template <class Slot>
std::vector<TeamCount> CollectTeams(const std::vector<Slot>& slots)
{
    std::vector<TeamCount> teams;
    for (const Slot& slot : slots)
    {
        if (std::none_of(teams.begin(), teams.end(),
                         [&](const TeamCount& team) { return team.first == slot.teamID; }))
        {
            teams.emplace_back(slot.teamID, 0);
        }
    }
    return teams;
}

// The first slot for which available(slot number, team) holds on the team with the fewest
// slots holding a user or of `computerStatus` (the first team on a tie), else the first for
// which available(slot number, kAnyTeam) holds, else -1.
template <class Slot, class Available>
int32_t FindFreeSlot(const std::vector<Slot>& slots, int32_t computerStatus, Available available)
{
    std::vector<TeamCount> teams = CollectTeams(slots);
    for (TeamCount& team : teams)
    {
        team.second = static_cast<int32_t>(std::count_if(slots.begin(), slots.end(),
                                                         [&](const Slot& slot) {
                                                             return slot.teamID == team.first &&
                                                                    (slot.userID != 0 ||
                                                                     slot.status == computerStatus);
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
    for (const uint8_t filter : {chosen, kAnyTeam})
    {
        for (size_t i = 0; i < slots.size(); ++i)
        {
            if (available(static_cast<int32_t>(i), filter))
            {
                return static_cast<int32_t>(i);
            }
        }
    }
    return -1;
}

// Copies of the slots of that status; true when any.
template <class Slot>
bool CollectSlotsWithStatus(const std::vector<Slot>& slots, int32_t status, std::vector<Slot>& out)
{
    out.clear();
    for (const Slot& slot : slots)
    {
        if (slot.status == status)
        {
            out.push_back(slot);
        }
    }
    return !out.empty();
}

// Appends reset slots numbered by their place, or cuts the table.
template <class Slot>
void ResizeSlots(std::vector<Slot>& slots, size_t count)
{
    const size_t old = slots.size();
    slots.resize(count);
    for (size_t i = old; i < count; ++i)
    {
        slots[i].slotIndex = static_cast<int32_t>(i);
    }
}

// Holds `count` empty slots of `openStatus`, held for nobody, of the first team that has as
// many, for the group's leader; false, holding nothing, when no team has.
template <class Slot>
bool ReserveSlotsForGroup(std::vector<Slot>& slots, int32_t openStatus, uint64_t leaderID,
                          size_t count)
{
    const auto isHoldable = [&](const Slot& slot)
    { return slot.status == openStatus && slot.userID == 0 && slot.reservedByUserID == 0; };
    for (const TeamCount& team : CollectTeams(slots))
    {
        const size_t holdable = static_cast<size_t>(std::count_if(
            slots.begin(), slots.end(),
            [&](const Slot& slot) { return slot.teamID == team.first && isHoldable(slot); }));
        if (holdable < count)
        {
            continue;
        }
        size_t held = 0;
        for (Slot& slot : slots)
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
}  // namespace Net::SlotTable
