// Fuzz target: the readers of the records a party's messages carry (the party description, its
// advertisement, stations, members and slots, the departures, the build identity, slot and swap
// requests, swap replies and join data) and of the statistics records. Every
// reader takes the whole input; a record that reads writes back to exactly as many bytes as it
// read, and those bytes read to a record that writes the same bytes again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzzcheck.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/memberremovedinfo.h"
#include "shared/network/internal/interfaces/party/partyadvertisement.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/party/partyjoindata.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/internal/interfaces/party/partyslotinfo.h"
#include "shared/network/internal/interfaces/party/partyslotrequestinfo.h"
#include "shared/network/internal/interfaces/party/partystationinfo.h"
#include "shared/network/internal/interfaces/party/partyswapreply.h"
#include "shared/network/internal/interfaces/partystatsrecord.h"
#include "shared/network/internal/interfaces/stringtriple.h"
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
    CheckRecord<Net::PartyInfo>(body);
    CheckRecord<Net::PartyAdvertisement>(body);
    CheckRecord<Net::PartyStationInfo>(body);
    CheckRecord<Net::PartyMemberInfo>(body);
    CheckRecord<Net::PartySlotInfo>(body);
    CheckRecord<Net::MemberRemovedInfo>(body);
    CheckRecord<Net::StringTriple>(body);
    CheckRecord<Net::PartySlotRequestInfo>(body);
    CheckRecord<Net::PartySwapReply>(body);
    CheckRecord<Net::PartyJoinData>(body);
    CheckRecord<Net::UserStatsRecord>(body);
    CheckRecord<Net::PartyStatsRecord>(body);
    return 0;
}
