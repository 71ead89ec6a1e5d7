// Fuzz target: the army record a party member publishes in his party slot, which every other
// member reads from the slot's metadata. The input is the metadata. Fewer than 8 bytes read
// nothing: the record and the cursor stay as they were. From 8 bytes on the first 8 are the
// record (race, hero, rank value, frame time, little-endian), the cursor stands after them, and
// the record writes those 8 bytes back; the read over the slot's text agrees.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/partypanel.h"
#include "shared/assist/messagebuffer.h"

namespace
{
using fuzzsupport::Check;

PartySearchInfo Sentinel()
{
    PartySearchInfo record;
    record.raceID = 7;
    record.heroIndex = 9;
    record.rankValue = 0xA5A5A5A5u;
    record.maxFrameTimeMS = 4321;
    return record;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> payload(data, data + size);
    MessageBuffer reader(payload);
    PartySearchInfo record = Sentinel();
    const bool read = ReadMemberMetadata(reader, record);
    PartySearchInfo fromText = Sentinel();
    const bool readText = ReadMemberMetadata(std::string(payload.begin(), payload.end()), fromText);
    Check(read == readText);
    Check(record == fromText);
    if (size < PartySearchInfo::kWireBytes)
    {
        Check(!read);
        Check(record == Sentinel());
        Check(reader.GetPosition() == 0);
        return 0;
    }
    Check(read);
    Check(reader.GetPosition() == PartySearchInfo::kWireBytes);
    Check(record.raceID == data[0] && record.heroIndex == data[1]);
    Check(record.rankValue == (uint32_t{data[2]} | uint32_t{data[3]} << 8 |
                               uint32_t{data[4]} << 16 | uint32_t{data[5]} << 24));
    Check(record.maxFrameTimeMS == (uint16_t{data[6]} | uint16_t(uint16_t{data[7]} << 8)));
    Check(record.ToBytes() == std::string(payload.begin(), payload.begin() + 8));
    return 0;
}
