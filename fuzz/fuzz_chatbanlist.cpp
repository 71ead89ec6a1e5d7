// Fuzz target: the ban records of a chat ban board entry, read from the entry's details as a
// download hands them over (a details count the entry claims, at most 64 values read). Any
// input gives at most 32 records, one for each whole pair of the values read, in order; the
// records written back give the same values.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzzcheck.h"
#include "shared/network/steam/steamchatleaderboardasync.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
    {
        return 0;
    }
    int32_t claimed = 0;
    std::memcpy(&claimed, data, sizeof(claimed));
    std::array<int32_t, Net::kMaxBanEntryDetails> details{};
    const size_t values = std::min((size - 4) / 4, details.size());
    for (size_t i = 0; i < values; ++i)
    {
        uint32_t value = 0;
        for (size_t b = 0; b < 4; ++b)
        {
            value |= uint32_t{data[4 + 4 * i + b]} << (8 * b);
        }
        details[i] = static_cast<int32_t>(value);
    }
    const int32_t count = std::min(claimed, static_cast<int32_t>(details.size()));

    const std::vector<Net::BanRecord> records = Net::ReadBanRecords(details.data(), count);
    Check(records.size() <= Net::kMaxBanRecordsPerEntry);
    Check(records.size() == (count > 0 ? static_cast<size_t>(count) / 2 : 0));
    for (size_t i = 0; i < records.size(); ++i)
    {
        Check(records[i].first == static_cast<uint32_t>(details[2 * i]));
        Check(records[i].second == static_cast<uint32_t>(details[2 * i + 1]));
        Check(Net::IsActiveBan(records[i], records[i].second) == (records[i].second == 0));
    }

    std::array<int32_t, Net::kMaxBanEntryDetails> written{};
    const int32_t writtenCount = Net::WriteBanRecords(records, written);
    Check(writtenCount == static_cast<int32_t>(2 * records.size()));
    Check(std::equal(written.begin(), written.begin() + writtenCount, details.begin()));
    Check(Net::ReadBanRecords(written.data(), writtenCount) == records);
    return 0;
}
