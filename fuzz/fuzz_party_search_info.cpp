// Fuzz target: what the matchmaking screen takes from its party's peers. The input is both a
// party message and the search record in a party slot. As a message it is a member's view of
// the host's game type: the screen's type stays one of the five table rows and changes only
// for a whole kind-0 message naming a row. As a slot's metadata the search record is taken
// through the bounded reader: a record the peer cut short changes nothing, a whole one reads
// back the bytes it came from, and the screen's own published record is always one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "game/game/src/frontend/scaleformfrontend/forms/matchmakingform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/partypanel.h"
#include "game/game/src/gameobj/messages/matchmakingmessage.h"
#include "shared/assist/messagebuffer.h"

namespace
{
using fuzzsupport::Check;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> payload(data, data + size);

    // The party message, on a member's screen showing 2v2.
    MatchMakingForm form(nullptr);
    form.SelectGameType(1);
    const MatchMakingMessage message(payload);
    uint32_t sent = 0;
    const bool typeMessage = message.ReadModeSelection(sent) && sent < kAutomatchTypes.size();
    form.HandleMatchMakingData(payload);
    const int32_t type = form.GetTypeIndex();
    Check(GetAutomatchTypeRow(type) != nullptr);
    Check(type == (typeMessage ? static_cast<int32_t>(sent) : 1));

    // The slot's search record.
    PartySearchInfo record = form.GetSearchInfo();
    const PartySearchInfo before = record;
    const std::string bytes(payload.begin(), payload.end());
    const bool read = ReadMemberMetadata(bytes, record);
    Check(read == (size >= PartySearchInfo::kWireBytes));
    if (!read)
    {
        Check(record == before);
        return 0;
    }
    Check(record.ToBytes() == bytes.substr(0, PartySearchInfo::kWireBytes));
    PartySearchInfo own;
    Check(ReadMemberMetadata(form.GetSearchInfo().ToBytes(), own) && own == form.GetSearchInfo());
    return 0;
}
