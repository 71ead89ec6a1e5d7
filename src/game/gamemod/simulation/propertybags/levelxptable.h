#pragma once

// Experience and levels: one row per level from level 0, each with the experience at which the
// level is reached and the discretionary attribute points earned up to it (a running total),
// and a table set that adds how points are split and how kill experience is granted.
//
//   skirmish_tables = {
//       level_xp_table = { { required_xp_points = 0, discretionary_attrib_points = 0 },
//                          { required_xp_points = 100 } },
//       attribute_points_distribution = { primary = 0.5, secondary = 0.3, tertiary = 0.2 },
//       sharing_radius = 40,
//       xp_granting_method = <types\leveling\leveling_xp_granting_methods\all_attackers_equally>
//       {},
//   }

#include <cstdint>
#include <vector>

class AttributesInterface;

class LevelXPTable
{
public:
    struct Row
    {
        float requiredXP = 0.0f;
        uint32_t discretionaryPoints = 0;
        float xpAwardModifier = 0.0f;
        float escalationAwardModifier = 0.0f;
    };

    // The level reached with the experience (NaN counts as none).
    uint32_t FindLevel(float experience) const;
    // The row at the index, the last row beyond it.
    const Row& GetRow(uint32_t index) const;
    uint32_t GetLastIndex() const { return static_cast<uint32_t>(m_rows.size() - 1); }

    std::vector<Row>& Rows() { return m_rows; }
    const std::vector<Row>& Rows() const { return m_rows; }

private:
    std::vector<Row> m_rows{Row{}};  // never empty
};

// The table of a match without levelling data: level 0 only.
const LevelXPTable& GetLevelZeroTable();

struct LevelXPTableSet
{
    enum GrantingMethod : int32_t
    {
        GM_AttackersByDamageInflicted = 0,
        GM_AllConsciousSquads = 1,
        GM_AllAttackersEqually = 2,
        GM_AttackersByDamagePlusHeroes = 3,
        GM_SkirmishSpecific = 4,
    };

    LevelXPTable rows;
    float primary = 0.0f;
    float secondary = 0.0f;
    float tertiary = 0.0f;
    int32_t grantingMethod = GM_AttackersByDamageInflicted;
    float grantRadius = 0.0f;
    float areaFraction = 0.0f;
    float sharingRadius = 50.0f;
    float killingPlayerHeroFraction = 0.0f;
    float alliedPlayersHeroFraction = 0.0f;
};

// Reads a table set from the current table. Rows whose experience or points fall below the row
// before are reported and raised to it; an empty table is reported and gets one row of zeros.
void LoadLevelTableSet(LevelXPTableSet& set, AttributesInterface& attributes);
