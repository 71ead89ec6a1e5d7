#pragma once

// The party host's seating rules over the party's slot table: the party twins of the match's
// rules (no team filter when asking whether a slot is available, statuses 1 to 4 refused) and
// the slots a party leader holds for his group. A view: it works on the table it is given and,
// when given one, drops a placed user's pending swap requests from the swap list. Main thread.

#include <cstdint>
#include <vector>

#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/internal/interfaces/party/partyswaprequest.h"
#include "shared/network/internal/interfaces/party/slotinfo.h"
#include "shared/network/internal/interfaces/slottable.h"
#include "shared/network/internal/interfaces/swaprequestlist.h"

namespace Net
{
using PartySwapRequestList = SwapRequestList<PartySwapSlotRequest>;

class PartySlotTable
{
public:
    // A team and the number of its slots that hold a user or a computer.
    using TeamCount = SlotTable::TeamCount;
    static constexpr uint8_t kAnyTeam = SlotTable::kAnyTeam;

    explicit PartySlotTable(std::vector<SlotInfo>& slots, PartySwapRequestList* swaps = nullptr)
        : m_slots(slots), m_swaps(swaps)
    {
    }

    // Statuses 0, 3 and 4.
    static bool IsOpenKind(int32_t status);

    // Look-ups
    bool InRange(int32_t slot) const;
    bool FindSlotOfUser(uint64_t userID, SlotInfo& out) const;
    int32_t IndexOfUser(uint64_t userID) const;
    // Not of status 1 to 4 and not held for a group.
    bool IsSlotFree(int32_t slot) const;
    // Free, and empty or the user's.
    bool IsSlotAvailableFor(int32_t slot, uint64_t userID) const;
    std::vector<TeamCount> CollectTeams() const;
    // The first available slot on the team with the fewest seated users and computers (the
    // first team on a tie), else the first available slot, else -1.
    int32_t FindFreeSlotForUser(uint64_t userID) const;
    bool CollectSlotsWithStatus(int32_t status, std::vector<SlotInfo>& out) const;

    // Changes
    void ResizeSlots(size_t count);
    // Resets the slot; its number, status, team and meta data stay.
    void ClearSlotPlayer(int32_t slot);
    // Seats the member with his wished meta data and team (255 keeps the slot's), not ready and
    // not local, and drops his pending swap requests.
    void PutPlayerInSlot(int32_t slot, const PartyMemberInfo& member);
    // As the match's: `count` empty open slots of the first team that has as many.
    bool ReserveSlotsForGroup(uint64_t leaderID, size_t count);
    void ReleaseReservation(uint64_t leaderID);
    // Seats the member in the empty slot held under his own id, keeping the hold; the slot's
    // number, or -1 when none.
    int32_t PutPlayerInReservedSlot(const PartyMemberInfo& member);

private:
    std::vector<SlotInfo>& m_slots;
    PartySwapRequestList* m_swaps;
};
}  // namespace Net
