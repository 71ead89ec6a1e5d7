// Fuzz target: the readers of the records a party's messages carry (the party description, its
// advertisement, stations, members and slots, the departures, the build identity, slot and swap
// requests, swap replies and join data) and of the statistics records. Every
// reader takes the whole input; a record that reads writes back to exactly as many bytes as it
// read, and those bytes read to a record that writes the same bytes again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "messagerecordroundtrip.h"
#include "shared/network/internal/interfaces/memberremovedinfo.h"
#include "shared/network/internal/interfaces/party/partyadvertisement.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/party/partyjoindata.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/internal/interfaces/party/partyslotrequestinfo.h"
#include "shared/network/internal/interfaces/party/partystationinfo.h"
#include "shared/network/internal/interfaces/party/partyswapreply.h"
#include "shared/network/internal/interfaces/party/slotinfo.h"
#include "shared/network/internal/interfaces/partystatsrecord.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/internal/interfaces/userstatsrecord.h"

using fuzzsupport::CheckMessageRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> body(data, data + size);
    CheckMessageRecord<Net::PartyInfo>(body);
    CheckMessageRecord<Net::PartyAdvertisement>(body);
    CheckMessageRecord<Net::PartyStationInfo>(body);
    CheckMessageRecord<Net::PartyMemberInfo>(body);
    CheckMessageRecord<Net::SlotInfo>(body);
    CheckMessageRecord<Net::MemberRemovedInfo>(body);
    CheckMessageRecord<Net::StringTriple>(body);
    CheckMessageRecord<Net::PartySlotRequestInfo>(body);
    CheckMessageRecord<Net::PartySwapReply>(body);
    CheckMessageRecord<Net::PartyJoinData>(body);
    CheckMessageRecord<Net::UserStatsRecord>(body);
    CheckMessageRecord<Net::PartyStatsRecord>(body);
    return 0;
}
