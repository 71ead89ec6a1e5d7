// Fuzz target: the readers of the records a joining machine hands the host with its join
// request (the party's join data, the users' and team's statistics with their race entries, the
// ping reports). Every reader takes the whole input; a record that reads writes back to exactly
// as many bytes as it read, and those bytes read to a record that writes the same bytes again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzzcheck.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/party/partyjoindata.h"
#include "shared/network/internal/interfaces/partystatsrecord.h"
#include "shared/network/internal/interfaces/pingreport.h"
#include "shared/network/internal/interfaces/statsentry.h"
#include "shared/network/internal/interfaces/userstatsrecord.h"

namespace
{
using fuzzsupport::Check;

template <typename Record>
void CheckRecord(const std::vector<uint8_t>& body)
{
    MessageBuffer in(body);
    Record record;
    if (!record.Read(in))
    {
        return;
    }
    MessageBuffer out;
    Check(record.Write(out));
    Check(out.GetBytes().size() == in.GetPosition());
    Check(out.GetBytes().size() >= Record::kMinWireBytes);

    MessageBuffer again(out.GetBytes());
    Record reread;
    Check(reread.Read(again));
    Check(again.GetRemaining() == 0);
    MessageBuffer outAgain;
    Check(reread.Write(outAgain));
    Check(outAgain.GetBytes() == out.GetBytes());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> body(data, data + size);
    CheckRecord<Net::PartyJoinData>(body);
    CheckRecord<Net::UserStatsRecord>(body);
    CheckRecord<Net::PartyStatsRecord>(body);
    CheckRecord<Net::StatsEntry>(body);
    CheckRecord<Net::PingReport>(body);
    return 0;
}
