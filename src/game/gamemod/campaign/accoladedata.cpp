/*
 * Reads the campaign's Lua accolade tables into AccoladeData and later turns a point total into a
 * level index. The outer table stays pushed while the levels, names and races inside it are read,
 * and each successful push here is matched by one pop. Levels are appended in script order without
 * sorting, and the lookup depends on that order.
 */
#include "game/gamemod/campaign/accoladedata.h"

#include <cstdio>
#include <string>

#include "engine/debug/content.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignquest.h"
#include "game/gamemod/campaign/campaignutil.h"

namespace
{
constexpr const char* kSource = "accolades.lua";
// Indexed by AccoladeData::Category, so the order must follow the enum; "savior" gives the table
// name "savior_levels".
constexpr const char* kCategoryNames[AccoladeData::Accolade_Count] = {"savior", "warrior", "xp1"};

void ReadLevels(Velloc& state, const char* categoryName, std::vector<AccoladeLevel>& out)
{
    char tableName[64];
    std::snprintf(tableName, sizeof(tableName), "%s_levels", categoryName);
    if (!state.PushTable(tableName))
    {
        return;
    }
    const int count = state.CountEntry();
    for (int i = 1; i <= count; ++i)
    {
        if (!state.PushTable(i))
        {
            continue;
        }
        AccoladeLevel level;
        GetCampaignInt(state, "points", level.points);
        GetLocStringByKey("text", state, level.text);
        // Tests the output rather than i, so if entry 1 is no table, the next level read becomes
        // the first and is held to 0 points.
        if (out.empty() && level.points > 0)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, kSource,
                                  "[Accolades] The first level in %s must require 0 points",
                                  tableName);
            level.points = 0;
        }
        out.push_back(std::move(level));
        state.PopTable();
    }
    state.PopTable();
}
}  // namespace

void LoadAccoladeData(Velloc& state, AccoladeData& out)
{
    if (!state.PushTable("accolades"))
    {
        return;
    }
    for (int32_t category = 0; category < AccoladeData::Accolade_Count; ++category)
    {
        ReadLevels(state, kCategoryNames[category], out.levels[category]);
    }
    ReadLocalisedIdList(state, "level_names", out.levelNames);

    std::vector<CampaignText> races;
    ReadStringValues(state, "enemy_race_bags", races);
    for (const CampaignText& race : races)
    {
        const PropertyBagGroup* group = FindCampaignBlueprint(CampaignTextView(race));
        if (group == nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, kSource,
                                  "[Accolades] Unknown enemy_race_bag specified %s", race.data());
            continue;
        }
        out.enemyRaceBags.push_back(group);
    }
    state.PopTable();
}

int32_t GetAccoladeLevel(const AccoladeData& data, int32_t category, int32_t points)
{
    if (category < 0 || category >= AccoladeData::Accolade_Count)
    {
        return 0;
    }
    int32_t passed = 0;
    for (const AccoladeLevel& level : data.levels[category])
    {
        // Stops at the first level out of reach, so thresholds must ascend: with 0, 10, 30 and 15
        // points, two levels pass and the result is index 1.
        if (level.points > points)
        {
            break;
        }
        ++passed;
    }
    return passed > 0 ? passed - 1 : 0;
}
