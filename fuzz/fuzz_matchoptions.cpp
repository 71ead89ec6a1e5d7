// Fuzz target: the options text of a match, which every peer reads from the host's match
// description. The input is the text. A text that reads holds at most the record's number of
// entries and writes a text no longer than itself, which reads back to the same record and
// writes the same text again; a text that does not read leaves the record as it was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzzcheck.h"
#include "shared/network/internal/interfaces/matchoptions.h"

namespace
{
using fuzzsupport::Check;

Net::MatchOptions Sentinel()
{
    Net::MatchOptions record;
    record.winConditionIndex = 7;
    record.secondValue = 11;
    record.options = {{0x5650544B, 3}};
    record.startingWave = 13;
    return record;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Net::MatchOptions record = Sentinel();
    if (!record.Parse(text))
    {
        Check(record == Sentinel());
        return 0;
    }
    Check(record.options.size() <= Net::MatchOptions::kMaxOptions);
    std::string written;
    record.Format(written);
    Check(written.size() <= text.size());
    Net::MatchOptions again;
    Check(again.Parse(written));
    Check(again == record);
    Check(again.ToText() == written);
    return 0;
}
