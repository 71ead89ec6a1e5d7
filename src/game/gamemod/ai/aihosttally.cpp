#include "game/gamemod/ai/aihosttally.h"

#include <algorithm>

namespace
{
std::vector<AIHostRecord>& Records()
{
    static std::vector<AIHostRecord> records;
    return records;
}
}  // namespace

namespace AIHostTally
{
void Reset()
{
    Records().clear();
}

void Record(const AIHostRecord& record)
{
    std::vector<AIHostRecord>& records = Records();
    const auto at =
        std::lower_bound(records.begin(), records.end(), record.playerId,
                         [](const AIHostRecord& r, int32_t id) { return r.playerId < id; });
    if (at != records.end() && at->playerId == record.playerId)
    {
        *at = record;
    }
    else
    {
        records.insert(at, record);
    }
}

const std::vector<AIHostRecord>& GetRecords()
{
    return Records();
}
}  // namespace AIHostTally
