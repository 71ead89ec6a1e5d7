#pragma once

// How the match service fills a peer's record when the peer moves into a slot of the match.

#include <cstdint>
#include <vector>

namespace Net
{
// The slot record of the match service as a peer moving into a slot fills it.
struct SlotRecord
{
    uint64_t userId = 0;
    int32_t slotValue = 0;
    int32_t colourValue = 0;
    // The team byte, then the two flag bytes that follow it; the third is the race id.
    uint8_t selection[3] = {255, 255, 255};
    std::vector<uint8_t> metaData;
};

// The peer's record the match service fills from a slot.
struct PeerSlotRecord
{
    uint8_t selection[3] = {255, 255, 255};  // the third is the race id
    std::vector<uint8_t> metaData;
};

// The default fill clears every selection byte and the metadata.
class MoveSlotBehavior
{
public:
    virtual ~MoveSlotBehavior() = default;
    virtual void FillFromSlot(PeerSlotRecord& record, const SlotRecord& slot) const = 0;
};
}  // namespace Net
