#pragma once

// The snapshot slots the mirror objects' states are read from and written to, one read and one
// write slot for entities, squads and players each; process-wide, set by the mirror (UIWorld):
// the simulation side writes only the write slot, the interface reads only the read slot.

#include <atomic>
#include <cstdint>

namespace UISnapshotSlots
{
inline constexpr uint32_t kSlotCount = 3;

struct Indices
{
    std::atomic<uint32_t> entityRead{1};
    std::atomic<uint32_t> entityWrite{0};
    std::atomic<uint32_t> squadRead{1};
    std::atomic<uint32_t> squadWrite{0};
    std::atomic<uint32_t> playerRead{0};
    std::atomic<uint32_t> playerWrite{0};
};

Indices& Get();
}  // namespace UISnapshotSlots
