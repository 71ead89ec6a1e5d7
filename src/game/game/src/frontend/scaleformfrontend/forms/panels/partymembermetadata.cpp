// The search record a party member publishes in his slot, apart so that its readers (the fuzz
// target among them) need nothing else of the panel.

#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/forms/panels/partypanel.h"
#include "shared/assist/messagebuffer.h"

std::string PartySearchInfo::ToBytes() const
{
    MessageBuffer buffer;
    buffer.WriteUInt8(raceID);
    buffer.WriteUInt8(heroIndex);
    buffer.WriteUInt32(rankValue);
    buffer.WriteUInt16(maxFrameTimeMS);
    const std::vector<uint8_t>& bytes = buffer.GetBytes();
    return std::string(bytes.begin(), bytes.end());
}

bool ReadMemberMetadata(MessageBuffer& reader, PartySearchInfo& out)
{
    // The bytes come from another machine: all four fields or none.
    if (reader.GetRemaining() < PartySearchInfo::kWireBytes)
    {
        return false;
    }
    PartySearchInfo read;
    const bool complete = reader.ReadUInt8(read.raceID) && reader.ReadUInt8(read.heroIndex) &&
                          reader.ReadUInt32(read.rankValue) &&
                          reader.ReadUInt16(read.maxFrameTimeMS);
    if (complete)
    {
        out = read;
    }
    return complete;
}

bool ReadMemberMetadata(const std::string& bytes, PartySearchInfo& out)
{
    const std::vector<uint8_t> payload(bytes.begin(), bytes.end());
    MessageBuffer reader(payload);
    return ReadMemberMetadata(reader, out);
}
