/*
 * Converts one slot's record between a message buffer and its structs. Writer and reader step
 * through the same field order with no tags between fields, so a change to one needs the same
 * change in the other. Reading the army part goes through a temporary record that replaces the
 * caller's only once complete, while the loadout is read straight into the caller's struct.
 */
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"

#include <string>
#include <utility>

#include "shared/assist/messagebuffer.h"

namespace
{
// Stops at the first missing byte; paints read before it stay overwritten, which is harmless to
// the caller's record because the target is a temporary.
bool ReadPaints(MessageBuffer& buffer, uint8_t* paints, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!buffer.ReadUInt8(paints[i]))
        {
            return false;
        }
    }
    return true;
}

// Reads the fields in order into `metaData`; false at the first that fails.
bool ReadSlotArmyFields(MessageBuffer& buffer, SlotMetaData& metaData)
{
    ArmyColours& colours = metaData.colours;
    // The limit is inclusive: a name of exactly the maximum length passes, one unit more fails the
    // whole record.
    if (!buffer.ReadPrefixedWideString(colours.chapterName) ||
        colours.chapterName.size() > ArmyColours::kMaxChapterNameLength ||
        !ReadPaints(buffer, colours.paints.data(), 4))
    {
        return false;
    }
    if (!buffer.ReadByteArray(colours.badgeName) ||
        colours.badgeName.size() > ArmyColours::kMaxBadgeNameLength)
    {
        return false;
    }
    uint32_t value = 0;
    if (!buffer.ReadUInt32(value))
    {
        return false;
    }
    // The signed value travels as its unsigned bit pattern, so -1 is sent as 0xFFFFFFFF and comes
    // back as -1.
    colours.value = static_cast<int32_t>(value);
    // The fifth paint sits after the value, apart from the first four, which is why the paint
    // loops stop at 4.
    return buffer.ReadUInt8(colours.paints[4]) && buffer.ReadUInt8(metaData.randomRaceId) &&
           buffer.ReadUInt8(metaData.randomHeroIndex) && buffer.ReadUInt8(metaData.onlineLevel);
}
}  // namespace

bool ReadSlotArmyColours(MessageBuffer& buffer, SlotMetaData& metaData)
{
    SlotMetaData read;
    if (!ReadSlotArmyFields(buffer, read))
    {
        // A record cut short or over a limit comes from a peer we cannot trust: nothing of it
        // is taken, the slot reads as having no army choice.
        metaData = SlotMetaData();
        return false;
    }
    metaData = std::move(read);
    return true;
}

bool ReadSlotHeroLoadout(MessageBuffer& buffer, SlotHeroLoadout& loadout)
{
    for (uint16_t& id : loadout.wargear)
    {
        if (!buffer.ReadUInt16(id))
        {
            return false;
        }
    }
    uint32_t prestige = 0;
    if (!buffer.ReadUInt32(loadout.experience) || !buffer.ReadUInt8(loadout.raceId) ||
        !buffer.ReadUInt32(prestige))
    {
        return false;
    }
    loadout.prestigeLevel = static_cast<int32_t>(prestige);
    return true;
}

// Fields written before a failure are not taken back here, so after false the buffer may hold part
// of a record.
bool WriteSlotArmyColours(MessageBuffer& buffer, const SlotMetaData& metaData)
{
    const ArmyColours& colours = metaData.colours;
    if (colours.chapterName.size() > ArmyColours::kMaxChapterNameLength ||
        !buffer.WritePrefixedWideString(colours.chapterName))
    {
        return false;
    }
    for (size_t i = 0; i < 4; ++i)
    {
        if (!buffer.WriteUInt8(colours.paints[i]))
        {
            return false;
        }
    }
    if (colours.badgeName.size() > ArmyColours::kMaxBadgeNameLength ||
        !buffer.WriteByteArray(colours.badgeName))
    {
        return false;
    }
    return buffer.WriteUInt32(static_cast<uint32_t>(colours.value)) &&
           buffer.WriteUInt8(colours.paints[4]) && buffer.WriteUInt8(metaData.randomRaceId) &&
           buffer.WriteUInt8(metaData.randomHeroIndex) && buffer.WriteUInt8(metaData.onlineLevel);
}
