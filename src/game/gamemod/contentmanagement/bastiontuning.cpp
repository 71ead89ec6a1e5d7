/*
 * Holds the survival tuning: the heroes with their level and prestige wargear, the experience
 * threshold of each level, and a running number for each wargear entry. FromBlueprints fetches the
 * tuning bags and Load copies them in; a missing bag gives no heroes, or a single threshold of 0.
 * The numbering is derived from the hero list and has to be rebuilt whenever that list changes.
 * Lookups answer null, a clamped level or kNoWargear for input they do not know.
 */
#include "game/gamemod/contentmanagement/bastiontuning.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/bastiondata.h"
#include "game/gamemod/simulation/propertybags/levelingdata.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"

BastionTuning BastionTuning::FromBlueprints()
{
    BastionTuning tuning;
    const ModTuning::LevelingData* leveling = GetLevelingTuningBag();
    tuning.Load(GetBastionTuningBag(), leveling != nullptr ? &leveling->survival.rows : nullptr);
    return tuning;
}

void BastionTuning::Load(const ModTuning::BastionData* bag, const LevelXPTable* levels)
{
    m_heroes.clear();
    if (bag != nullptr)
    {
        for (const ModTuning::BastionData::HeroTuning& entry : bag->heroes)
        {
            AddHero(Hero{entry.hero, entry.levelWargear, entry.prestigeWargear});
        }
    }
    std::vector<float> thresholds;
    if (levels != nullptr)
    {
        for (const LevelXPTable::Row& row : levels->Rows())
        {
            thresholds.push_back(row.requiredXP);
        }
    }
    SetLevelThresholds(std::move(thresholds));
    // AddHero has already renumbered after each hero, but without any hero this call is what
    // clears an earlier load's numbering.
    RebuildWargearNumbering();
}

const BastionTuning::Hero* BastionTuning::GetHero(size_t index) const
{
    return index < m_heroes.size() ? &m_heroes[index] : nullptr;
}

const BastionTuning::Hero* BastionTuning::FindHero(const PropertyBagGroup* blueprint) const
{
    if (blueprint == nullptr)
    {
        return nullptr;
    }
    const auto found =
        std::find_if(m_heroes.begin(), m_heroes.end(),
                     [blueprint](const Hero& hero) { return hero.blueprint == blueprint; });
    return found != m_heroes.end() ? &*found : nullptr;
}

void BastionTuning::AddHero(Hero hero)
{
    if (hero.blueprint == nullptr)
    {
        return;
    }
    // Growth can move the entries, so pointers from GetHero or FindHero do not outlast this call.
    m_heroes.push_back(std::move(hero));
    RebuildWargearNumbering();
}

float BastionTuning::GetLevelThreshold(int32_t level) const
{
    const int32_t last = GetLevelCount() - 1;
    // Levels outside the table read its nearest end: with 5 thresholds, level 9 reads entry 4 and
    // level -2 reads entry 0. The clamp needs at least one threshold, which SetLevelThresholds
    // provides.
    return m_thresholds[static_cast<size_t>(std::clamp(level, 0, last))];
}

int32_t BastionTuning::FindLevel(float experience) const
{
    // NaN compares false with every threshold, so the search would run to the end and report the
    // highest level.
    if (std::isnan(experience))
    {
        return 0;
    }
    // The first threshold above the experience follows the level reached.
    const auto above = std::upper_bound(m_thresholds.begin(), m_thresholds.end(), experience);
    // With thresholds 0, 100 and 250, an experience of 100 finds 250 at index 2 and gives level 1,
    // while 99 gives level 0. A value below the first threshold would give -1 and is raised to 0.
    // The thresholds must ascend for the search to work.
    return std::max(static_cast<int32_t>(above - m_thresholds.begin()) - 1, 0);
}

void BastionTuning::SetLevelThresholds(std::vector<float> thresholds)
{
    m_thresholds = thresholds.empty() ? std::vector<float>{0.0f} : std::move(thresholds);
}

uint16_t BastionTuning::GetWargearIndex(const PropertyBagGroup* wargear) const
{
    if (wargear == nullptr)
    {
        return kNoWargear;
    }
    const auto found = std::find(m_wargear.begin(), m_wargear.end(), wargear);
    // Wargear listed more than once answers with its first number, though GetWargearByIndex
    // resolves each of its numbers.
    return found != m_wargear.end() ? static_cast<uint16_t>(found - m_wargear.begin()) : kNoWargear;
}

const PropertyBagGroup* BastionTuning::GetWargearByIndex(uint16_t index) const
{
    return index < m_wargear.size() ? m_wargear[index] : nullptr;
}

// The same numbering as the survival tuning bag's: every hero's level lists, then every
// hero's prestige lists, at most the entries a 15-bit index holds.
void BastionTuning::RebuildWargearNumbering()
{
    m_wargear.clear();
    // The member pointers make the list type the outer loop. If hero A has level wargear a, b and
    // prestige c, and hero B has level d and prestige e, the order is a, b, d, c, e, numbered 0 to
    // 4. Swapping the loops would change the numbers.
    for (const auto lists : {&Hero::levelWargear, &Hero::prestigeWargear})
    {
        for (const Hero& hero : m_heroes)
        {
            for (const GroupList& list : hero.*lists)
            {
                m_wargear.insert(m_wargear.end(), list.begin(), list.end());
            }
        }
    }
    if (m_wargear.size() > ModTuning::BastionData::kMaxWargearEntries)
    {
        // Entries cut off here have no number, so GetWargearIndex answers kNoWargear for them
        // unless they also appear earlier.
        m_wargear.resize(ModTuning::BastionData::kMaxWargearEntries);
    }
}
