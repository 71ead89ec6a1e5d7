/*
 * Turns the figures of a finished match into lists of named values and sends each list as a report
 * of its own. Both public functions go through Send, which declares one field per entry, finishes
 * the schema, and only then fills one instance and submits it. The type of a value decides the
 * type of its field, so a further field needs just one more entry.
 */
#include "game/game/src/app/stats/matchresultreport.h"

#include <string>
#include <utility>
#include <vector>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/stats/statsservice.h"

namespace
{
using Entry = std::pair<const char*, StatsService::Value>;

// The table must keep the order of the alternatives in StatsService::Value: index 0 gives kInt,
// index 3 gives kUnsignedInt64.
StatsService::FieldType TypeOf(const StatsService::Value& value)
{
    static constexpr StatsService::FieldType kTypes[] = {
        StatsService::kInt, StatsService::kUnsignedInt, StatsService::kString,
        StatsService::kUnsignedInt64};
    return kTypes[value.index()];
}

// One structure with its fields and values; a failed service call ends the report.
bool Send(StatsService& service, uint64_t id, const char* structure,
          const std::vector<Entry>& entries)
{
    if (!service.OpenSchema(id))
    {
        return false;
    }
    service.SetTitle("AFL2", 3);
    const int32_t root = service.AddStructure(structure, StatsService::kRoot);
    std::vector<int32_t> fields;
    fields.reserve(entries.size());
    for (const Entry& entry : entries)
    {
        fields.push_back(service.AddField(root, entry.first, TypeOf(entry.second)));
    }
    uint32_t checksum = 0;
    if (root < 0 || !service.FinishSchema(checksum) || !service.BeginInstance(root))
    {
        return false;
    }
    // fields[i] belongs to entries[i], since the loop above stored one id per entry in the same
    // order.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        service.SetValue(fields[i], entries[i].second);
    }
    return service.Submit();
}
}  // namespace

namespace MatchResultReport
{
bool SendMatchResult(StatsService& service, const GameInfo& info, int32_t endCode, uint32_t frames)
{
    // The online id both opens the schema and travels as a field. The casts pick the int32_t
    // alternative of Value, and with it the field type.
    return Send(service, info.GetOnlineId(), "MatchResult",
                {{"OnlineID", info.GetOnlineId()},
                 {"GUID", info.GetGuid()},
                 {"MatchType_id", static_cast<int32_t>(info.GetGameType())},
                 {"EndCode", endCode},
                 {"Frames", frames},
                 {"Ranked", static_cast<int32_t>(info.GetRanked())}});
}

bool SendSimulationStats(StatsService& service, const GameInfo& info, uint32_t frames,
                         uint32_t players, uint32_t squads, uint32_t entities)
{
    return Send(service, info.GetOnlineId(), "SimulationStats",
                {{"OnlineID", info.GetOnlineId()},
                 {"Frames", frames},
                 {"Players", players},
                 {"Squads", squads},
                 {"Entities", entities}});
}
}  // namespace MatchResultReport
