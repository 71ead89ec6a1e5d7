/*
 * Serialises match slots, singly or as a whole table, and numbers them. The list functions hand
 * each element to MatchSlotInfo's Write and Read, whose field orders must stay identical. Since
 * slotIndex does not travel, NumberMatchSlots has to run after a read that may have added entries.
 */
#include "shared/network/internal/interfaces/matchslotinfo.h"

#include "shared/assist/messagebuffer.h"

namespace Net
{
bool MatchSlotInfo::Write(MessageBuffer& out) const
{
    // status travels after isReady although it is declared ahead of the other wire fields, so the
    // declaration order is no guide here.
    return out.WriteUInt64(userID) && out.WritePrefixedWideString(name) && out.WriteUInt8(teamID) &&
           out.WriteUInt8(factionID) && out.WriteUInt8(raceID) &&
           out.WriteUInt64(reservedByUserID) && out.WriteUInt8(raceStat1) &&
           out.WriteUInt8(raceStat2) && out.WriteUInt16(timePerFrameMS) &&
           out.WriteUInt16(pingToHostMS) && out.WriteBool(isReady) && out.WriteUInt8AsInt(status) &&
           out.WriteBool(slotFlag) && out.WriteByteArray(metaData);
}

bool MatchSlotInfo::Read(MessageBuffer& in)
{
    return in.ReadUInt64(userID) && in.ReadPrefixedWideString(name) && in.ReadUInt8(teamID) &&
           in.ReadUInt8(factionID) && in.ReadUInt8(raceID) && in.ReadUInt64(reservedByUserID) &&
           in.ReadUInt8(raceStat1) && in.ReadUInt8(raceStat2) && in.ReadUInt16(timePerFrameMS) &&
           in.ReadUInt16(pingToHostMS) && in.ReadBool(isReady) && in.ReadUInt8AsInt(status) &&
           in.ReadBool(slotFlag) && in.ReadByteArray(metaData);
}

bool WriteMatchSlots(MessageBuffer& out, const std::vector<MatchSlotInfo>& slots)
{
    return out.WriteList(
        slots, [](MessageBuffer& buffer, const MatchSlotInfo& slot) { return slot.Write(buffer); });
}

bool ReadMatchSlots(MessageBuffer& in, std::vector<MatchSlotInfo>& slots)
{
    // Elements are read over the entries already in place, so the ping values measured on this
    // machine survive a repeated read.
    return in.ReadListInPlace(slots, MatchSlotInfo::kMinWireBytes,
                              [](MessageBuffer& buffer, MatchSlotInfo& slot)
                              { return slot.Read(buffer); });
}

void NumberMatchSlots(std::vector<MatchSlotInfo>& slots)
{
    for (size_t i = 0; i < slots.size(); ++i)
    {
        slots[i].slotIndex = static_cast<int32_t>(i);  // at most 65,535 slots
    }
}
}  // namespace Net
