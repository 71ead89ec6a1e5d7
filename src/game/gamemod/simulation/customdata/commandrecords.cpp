/*
 * Turns a pass type's flags into a bit mask and packs map pings into commands, either through the
 * record's own Transfer or as bytes encoded by hand. The two routines share no state.
 */
#include "game/gamemod/simulation/customdata/commandrecords.h"

#include <array>
#include <bit>
#include <iterator>

#include "engine/base/endian.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/passtypebag.h"

uint32_t JumpData::PassTypeBits(const PropertyBagGroup* passType)
{
    const PassTypeBag* bag = passType != nullptr ? RequirePassTypeBag(*passType) : nullptr;
    if (bag == nullptr)
    {
        return 0;
    }
    uint32_t bits = 0;
    uint32_t bit = 1;
    // The order of the flag bytes fixes the bits, and any nonzero byte counts as set: 1, 0, 1
    // gives 1 + 4 = 5.
    for (const uint8_t flag : bag->GetFlagBytes())
    {
        bits |= flag != 0 ? bit : 0;
        bit <<= 1;
    }
    return bits;
}

bool WritePingCommandData(const PingData& ping, WorldCommand& command, PingDataWriter writer)
{
    if (writer == PingDataWriter::Typed)
    {
        return PackCustomData(command, ping);
    }
    std::array<uint8_t, 16> bytes{};
    // The order has to match PingData::Transfer, so that one reader serves both writers. bit_cast
    // keeps the float's exact pattern: 1.0 travels as 0x3F800000, bytes 00 00 80 3F.
    const uint32_t words[] = {std::bit_cast<uint32_t>(ping.position.x),
                              std::bit_cast<uint32_t>(ping.position.y),
                              std::bit_cast<uint32_t>(ping.position.z), ping.value};
    for (size_t word = 0; word < std::size(words); ++word)
    {
        base::WriteLE32(bytes.data() + word * 4, words[word]);
    }
    WorldCommandWriteStream stream(CustomDataKind::PingData);
    stream.GetWriter().WriteBytes(bytes);
    return stream.ApplyTo(command);
}
