/*
 * Reads level tables from tuning data and answers which level an amount of experience reaches.
 * LoadLevelTableSet reads the rows first, then the point distribution, the sharing radius and the
 * granting method with its own parameters. ReadRows repairs the data while reading, so that
 * experience never falls from row to row and at least one row exists. FindLevel's binary search
 * and GetRow's clamp rely on those two rules.
 */
#include "game/gamemod/simulation/propertybags/levelxptable.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
constexpr size_t kMaxMethodLength = 256;

// The position of each path is the GrantingMethod value stored in the set, so this order must
// match the enum.
constexpr std::array<const char*, 5> kGrantingMethods = {
    "types\\leveling\\leveling_xp_granting_methods\\attackers_by_damage_inflicted",
    "types\\leveling\\leveling_xp_granting_methods\\all_conscious_squads",
    "types\\leveling\\leveling_xp_granting_methods\\all_attackers_equally",
    "types\\leveling\\leveling_xp_granting_methods\\attackers_by_damage_plus_heroes",
    "types\\leveling\\leveling_xp_granting_methods\\skirmish_specific",
};

// Expects the set's table to be current. Each row is checked against the one already stored before
// it, so a raised value carries on into the check of the next row.
void ReadRows(LevelXPTable& table, AttributesInterface& attributes)
{
    std::vector<LevelXPTable::Row>& rows = table.Rows();
    rows.clear();
    attributes.EnterTable("level_xp_table");
    const size_t count = attributes.GetChildCount();
    rows.reserve(count);
    uint32_t total = 0;
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        LevelXPTable::Row row;
        int32_t points = 1;
        prop::GetFloatWithDefault(attributes, "required_xp_points", 100.0f, row.requiredXP);
        prop::GetIntWithDefault(attributes, "discretionary_attrib_points", 0, INT32_MAX, 1, points);
        prop::GetFloatWithDefault(attributes, "xp_award_modifier", 1.0f, row.xpAwardModifier);
        prop::GetFloatWithDefault(attributes, "escalation_award_modifier", 1.0f,
                                  row.escalationAwardModifier);
        // Saturates: a total beyond 32 bits is no usable point count.
        total = static_cast<uint32_t>(std::min<uint64_t>(
            static_cast<uint64_t>(total) + static_cast<uint32_t>(points), UINT32_MAX));
        // Stores the running total, not the row's own points: rows granting 0, 1 and 2 points
        // store 0, 1 and 3. A row that leaves the value out adds 1.
        row.discretionaryPoints = total;
        if (!rows.empty())
        {
            const LevelXPTable::Row& previous = rows.back();
            // Written as a negated comparison so that NaN, for which every comparison is false, is
            // replaced too. With 100 on the previous row, 80 becomes 100.
            if (!(row.requiredXP >= previous.requiredXP))
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                      "modtuningLeveling",
                                      "level_xp_table needs required_xp_points on level <%d> "
                                      "greater or equal previous level!",
                                      static_cast<int>(i));
                row.requiredXP = previous.requiredXP;
            }
            if (previous.discretionaryPoints > row.discretionaryPoints)
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                      "modtuningLeveling",
                                      "level_xp_table needs discretionary_attrib_points on level "
                                      "<%d> greater or equal previous level!",
                                      static_cast<int>(i));
                row.discretionaryPoints = previous.discretionaryPoints;
            }
        }
        rows.push_back(row);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    // The lookups subtract 1 from the row count, so an empty list would make the last index wrap
    // around. The added row has award modifiers of 0, unlike the 1 that a listed row gets by
    // default.
    if (rows.empty())
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              "tuning/leveling/level_xp_table", "Tuning table is empty.");
        rows.push_back(LevelXPTable::Row{});
    }
}
}  // namespace

// Binary search over rows in ascending requiredXP. With rows at 0, 100 and 250, experience 120
// probes row 1 (low becomes 1), then row 2 (high becomes 1) and returns 1. Row 0 is never probed,
// so experience below its requirement still gives level 0.
uint32_t LevelXPTable::FindLevel(float experience) const
{
    // NaN would fail both comparisons below and be taken for an exact match at the first row
    // probed.
    if (std::isnan(experience))
    {
        experience = 0.0f;
    }
    uint32_t low = 0;
    uint32_t high = GetLastIndex();
    while (low < high)
    {
        // Rounds up so that the range shrinks on every pass: with low 1 and high 2 it probes 2.
        // Rounding down would probe 1, and setting low to 1 again would loop forever.
        const uint32_t middle = low + (high - low + 1) / 2;
        const float required = m_rows[middle].requiredXP;
        if (experience < required)
        {
            high = middle - 1;
        }
        else if (experience > required)
        {
            low = middle;
        }
        else
        {
            return middle;
        }
    }
    return low;
}

const LevelXPTable::Row& LevelXPTable::GetRow(uint32_t index) const
{
    return m_rows[std::min<size_t>(index, m_rows.size() - 1)];
}

void LoadLevelTableSet(LevelXPTableSet& set, AttributesInterface& attributes)
{
    ReadRows(set.rows, attributes);
    attributes.EnterTable("attribute_points_distribution");
    prop::GetFloatWithDefault(attributes, "primary", 0.0f, set.primary);
    prop::GetFloatWithDefault(attributes, "secondary", 0.0f, set.secondary);
    prop::GetFloatWithDefault(attributes, "tertiary", 0.0f, set.tertiary);
    attributes.LeaveTable();
    prop::GetFloatWithDefault(attributes, "sharing_radius", 0.0f, FLT_MAX, 50.0f,
                              set.sharingRadius);

    // The method's parameters are read only in the branch of the method that uses them, so they
    // are reset here; otherwise a reload could keep those of a previous method.
    set.grantingMethod = LevelXPTableSet::GM_AttackersByDamageInflicted;
    set.grantRadius = 0.0f;
    set.areaFraction = 0.0f;
    set.killingPlayerHeroFraction = 0.0f;
    set.alliedPlayersHeroFraction = 0.0f;
    std::string method;
    // The same key holds both the method's path and a table of its parameters. The path is read
    // from the outer table before that inner table is entered.
    attributes.GetTableValue("xp_granting_method", method, kMaxMethodLength);
    attributes.EnterTable("xp_granting_method");
    int32_t found = -1;
    for (size_t i = 0; i < kGrantingMethods.size(); ++i)
    {
        if (ast::StringEqualNoCase(method.c_str(), kGrantingMethods[i]))
        {
            found = static_cast<int32_t>(i);
        }
    }
    if (found == LevelXPTableSet::GM_AttackersByDamagePlusHeroes)
    {
        float killing = 0.0f;
        float allied = 0.0f;
        prop::GetFloatWithDefault(attributes, "killing_player_hero_percentage", 0.0f, 1000.0f, 0.0f,
                                  killing);
        prop::GetFloatWithDefault(attributes, "allied_players_hero_percentage", 0.0f, 1000.0f, 0.0f,
                                  allied);
        set.killingPlayerHeroFraction = PercentageToProbability()(killing);
        set.alliedPlayersHeroFraction = PercentageToProbability()(allied);
    }
    else if (found == LevelXPTableSet::GM_SkirmishSpecific)
    {
        prop::GetFloatWithDefault(attributes, "skirmish_specific_grant_radius", 0.0f, FLT_MAX, 0.0f,
                                  set.grantRadius);
        prop::GetFloatWithDefault(attributes, "skirmish_specific_area_fraction", 0.0f, 1.0f, 0.0f,
                                  set.areaFraction);
    }
    else if (found < 0)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Invalid xp_granting_method: %s", method.c_str());
        // An unknown or missing method falls back to the first one, so the stored value is always
        // a valid enum value.
        found = LevelXPTableSet::GM_AttackersByDamageInflicted;
    }
    set.grantingMethod = found;
    attributes.LeaveTable();
}

const LevelXPTable& GetLevelZeroTable()
{
    // Built on first use and kept until the program ends, so the reference stays valid. Its single
    // default row makes FindLevel return 0 for any experience.
    static const LevelXPTable s_table;
    return s_table;
}
