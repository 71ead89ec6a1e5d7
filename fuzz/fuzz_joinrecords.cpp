// Fuzz target: the readers of the records a joining machine hands the host with its join
// request (the party's join data, the users' and team's statistics with their race entries, the
// ping reports). Every reader takes the whole input; a record that reads writes back to exactly
// as many bytes as it read, and those bytes read to a record that writes the same bytes again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "messagerecordroundtrip.h"
#include "shared/network/internal/interfaces/party/partyjoindata.h"
#include "shared/network/internal/interfaces/partystatsrecord.h"
#include "shared/network/internal/interfaces/pingreport.h"
#include "shared/network/internal/interfaces/statsentry.h"
#include "shared/network/internal/interfaces/userstatsrecord.h"

using fuzzsupport::CheckMessageRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> body(data, data + size);
    CheckMessageRecord<Net::PartyJoinData>(body);
    CheckMessageRecord<Net::UserStatsRecord>(body);
    CheckMessageRecord<Net::PartyStatsRecord>(body);
    CheckMessageRecord<Net::StatsEntry>(body);
    CheckMessageRecord<Net::PingReport>(body);
    return 0;
}
