#pragma once

// The host's seating rules over a match's slot table: which slot a user may take, the free slot
// a new player gets (on the team with the fewest seated players), placing and clearing players,
// and the slots held for a group that joins together. A view: it works on the table it is given
// and, when given one, drops a placed player's pending swap requests from the swap list.
// Main thread.

#include <cstdint>
#include <vector>

#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"
#include "shared/network/internal/interfaces/slottable.h"
#include "shared/network/internal/interfaces/swaprequestlist.h"
#include "shared/network/internal/interfaces/swapslotrequest.h"

namespace Net
{
class UserStatsRecord;

using MatchSwapRequestList = SwapRequestList<SwapSlotRequest>;

class MatchSlotTable
{
public:
    // A team and the number of its slots that hold a user or a computer.
    using TeamCount = SlotTable::TeamCount;
    static constexpr uint8_t kAnyTeam = SlotTable::kAnyTeam;

    explicit MatchSlotTable(std::vector<MatchSlotInfo>& slots,
                            MatchSwapRequestList* swaps = nullptr)
        : m_slots(slots), m_swaps(swaps)
    {
    }

    // Statuses 0, 3, 4 and 5: the slots that keep a match open when the host closes others.
    static bool IsOpenKind(int32_t status);
    // Not statuses 1, 2, 3, 4 or 6: the slots a player may be placed in or ask for.
    static bool IsPlaceableStatus(int32_t status);
    // The two statistics bytes of a slot for the user's record of that race: the low bytes of
    // the eighth and of the leading value of the first matching per-race record; 0 and 255
    // when there is none.
    static void RaceStatsOf(const UserStatsRecord* stats, uint8_t raceID, uint8_t& raceStat1,
                            uint8_t& raceStat2);

    // Look-ups
    bool InRange(int32_t slot) const;
    // The first slot of the user, copied to out; false when none.
    bool FindSlotOfUser(uint64_t userID, MatchSlotInfo& out) const;
    // The number of the user's first slot, or -1.
    int32_t IndexOfUser(uint64_t userID) const;
    // A placeable status, not held for a group, of the team (kAnyTeam: any) and empty or the
    // user's.
    bool IsSlotAvailableFor(int32_t slot, uint64_t userID, uint8_t teamID) const;
    // The distinct teams in slot order, each with a count of 0.
    std::vector<TeamCount> CollectTeams() const;
    // The first available slot on the team with the fewest seated players and computers (the
    // first team on a tie), else the first available slot of any team, else -1.
    int32_t FindFreeSlotForUser(uint64_t userID) const;
    // Copies of the slots of that status; true when any.
    bool CollectSlotsWithStatus(int32_t status, std::vector<MatchSlotInfo>& out) const;

    // Changes
    // Appends reset slots numbered by their place, or cuts the table.
    void ResizeSlots(size_t count);
    // Empties the slot of its player; its kind, team, hold and host flag stay, and so does a
    // computer slot's difficulty.
    void ClearSlotPlayer(int32_t slot);
    // Seats the player with his requested choices, takes his statistics for the slot's race and
    // his station's frame time (not for a computer slot), resets his requests and drops his
    // pending swap requests. `stats` may be null (no statistics known).
    void PutPlayerInSlot(int32_t slot, MatchPlayerInfo& player, const UserStatsRecord* stats,
                         uint16_t stationTimePerFrameMS);
    // Holds `count` empty open slots of the first team that has as many for the group's leader;
    // false, holding nothing, when no team has.
    bool ReserveSlotsForGroup(uint64_t leaderID, size_t count);
    void ClearReservations();
    // Releases every slot held for the leader; appends the other users sitting in them.
    void ReleaseReservation(uint64_t leaderID, std::vector<uint64_t>& seatedUsers);
    // Seats the player in the first slot held for the group, releasing the hold; the slot's
    // number, or -1 when the group holds none.
    int32_t PutPlayerInReservedSlot(uint64_t groupID, MatchPlayerInfo& player,
                                    const UserStatsRecord* stats, uint16_t stationTimePerFrameMS);

private:
    std::vector<MatchSlotInfo>& m_slots;
    MatchSwapRequestList* m_swaps;
};
}  // namespace Net
