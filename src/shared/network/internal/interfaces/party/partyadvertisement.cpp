/*
 * Turns a party's advertisement into message bytes and back, one && chain for each direction, so
 * both chains must name the same fields in the same order and change together.
 */
#include "shared/network/internal/interfaces/party/partyadvertisement.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool PartyAdvertisement::Write(MessageBuffer& out) const
{
    return out.WriteUInt32(version) && out.WriteUInt64(advertisementID) &&
           out.WriteUInt64(partyID) && out.WriteNarrowString(url) &&
           out.WriteByteArray(serviceBlob) && out.WriteUInt32(maxPlayerCount) &&
           out.WriteList(slots, [](MessageBuffer& buffer, const SlotInfo& slot)
                         { return slot.Write(buffer); }) &&
           compatibility.Write(out) && out.WriteBool(isBastion) &&
           out.WriteNarrowString(customText);
}

bool PartyAdvertisement::Read(MessageBuffer& in)
{
    const bool read =
        in.ReadUInt32(version) && in.ReadUInt64(advertisementID) && in.ReadUInt64(partyID) &&
        in.ReadNarrowString(url) && in.ReadByteArray(serviceBlob) &&
        in.ReadUInt32(maxPlayerCount) &&
        in.ReadList(slots, SlotInfo::kMinWireBytes,
                    [](MessageBuffer& buffer, SlotInfo& slot) { return slot.Read(buffer); }) &&
        compatibility.Read(in) && in.ReadBool(isBastion) && in.ReadNarrowString(customText);
    // Each slot gets its number from its place, so three slots become 0, 1 and 2 whatever
    // slot.Read left there. A failed read skips this and leaves the fields before the failure
    // already overwritten, so the caller must discard the record.
    if (read)
    {
        for (size_t i = 0; i < slots.size(); ++i)
        {
            slots[i].slotIndex = static_cast<int32_t>(i);  // at most 65,535 slots
        }
    }
    return read;
}
}  // namespace Net
