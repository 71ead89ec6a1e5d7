/*
 * Turns a Lua settings file into per-density limits that effects use to pick their level of
 * detail. The loader walks the settings list one record at a time: a record is read whole, its
 * name picks the array slot, and its numbers pass through the clamps before they are stored. Slots
 * that no record names keep the values the caller passed in, and records applied before a bad one
 * stay applied.
 */
#include "shared/fx/fxeffectsconfig.h"

#include <algorithm>
#include <string>

#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace
{
constexpr const char* kSettingsTable = "FXLODSettings";

struct Named
{
    std::string_view name;
    int32_t value;
};

constexpr Named kDensityNames[] = {{"low", 0}, {"medium", 1}, {"high", 2}, {"ultra", 3}};
constexpr Named kMaxLodNames[] = {{"none", 0}, {"low", 1},     {"medium", 2},    {"lowmedium", 3},
                                  {"high", 4}, {"lowhigh", 5}, {"mediumhigh", 6}};
// As a density level, 4 equals kLevels, so the loader skips the record. As a maximum level of
// detail it is the same number as "high", so an unrecognised maxLOD acts like "high".
constexpr int32_t kUnknownName = 4;

template <size_t N>
int32_t FindName(const Named (&table)[N], std::string_view name)
{
    for (const Named& row : table)
    {
        // The match is exact and case-sensitive: "High" gives 4, not 2.
        if (row.name == name)
            return row.value;
    }
    return kUnknownName;
}

struct Record
{
    std::string settingName;
    int nearDist = 0;
    int farDist = 0;
    int renderLimit = 0;
    int objLimit = 0;
    std::string maxLOD;
};

// The record of the current table; false when a key is missing.
bool ReadRecord(const Velloc& state, Record& out)
{
    return state.GetString("settingName", out.settingName) &&
           VellocGetInt(state, "nearDist", out.nearDist) &&
           VellocGetInt(state, "farDist", out.farDist) &&
           VellocGetInt(state, "renderLimit", out.renderLimit) &&
           VellocGetInt(state, "objLimit", out.objLimit) && state.GetString("maxLOD", out.maxLOD);
}
}  // namespace

int32_t FXDensityLevelFromName(std::string_view name)
{
    return FindName(kDensityNames, name);
}

int32_t FXMaxLodFromName(std::string_view name)
{
    return FindName(kMaxLodNames, name);
}

int32_t FXClampDistance(int32_t value)
{
    // 46340 squared is 2147395600, just under the int32 limit of 2147483647; 46341 squared would
    // overflow.
    return std::clamp(value, 0, FXLodTables::kMaxDistance);
}

int32_t FXClampRenderLimit(int32_t value)
{
    return std::clamp(value, 0, FXLodTables::kMaxRenderLimit);
}

int32_t FXClampObjectLimit(int32_t value)
{
    return std::clamp(value, 1, FXLodTables::kMaxObjectLimit);
}

int32_t FXLoadEffectsConfig(const char* path, FXLodTables& tables)
{
    Velloc state("", false);
    if (path == nullptr || !VellocSave::LoadLua(state, path, VellocSave::Mode::Data))
        return 0;
    int32_t applied = 0;
    bool first = true;
    if (state.PushTable(kSettingsTable))
    {
        for (int index = 1; index <= FXLodTables::kMaxRecords; ++index)
        {
            if (!state.PushTable(index))
                break;
            Record record;
            const bool complete = ReadRecord(state, record);
            // The pop comes before the completeness check so that both outcomes leave the settings
            // table on top.
            state.PopTable();
            if (!complete)
                break;
            // A complete record counts here even if its name is then rejected, so the warning
            // below concerns only a list with no readable first record.
            first = false;
            const int32_t level = FXDensityLevelFromName(record.settingName);
            if (level < 0 || level >= FXLodTables::kLevels)
                continue;
            const auto at = static_cast<size_t>(level);
            tables.nearDistance[at] = FXClampDistance(record.nearDist);
            tables.farDistance[at] = FXClampDistance(record.farDist);
            tables.renderLimit[at] = FXClampRenderLimit(record.renderLimit);
            tables.objectLimit[at] = FXClampObjectLimit(record.objLimit);
            tables.maxLevel[at] = FXMaxLodFromName(record.maxLOD);
            ++applied;
        }
        state.PopTable();
    }
    if (first)
    {
        dbTracef(
            "FxManager- Warning can't load fx config file, will get hard coded defaults for "
            "selecting fx lods and details");
    }
    return applied;
}
