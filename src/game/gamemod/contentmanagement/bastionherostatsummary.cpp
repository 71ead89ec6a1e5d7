// The survival-mode inventory's statistics of a hero record: what the record holds (blueprint,
// level, attribute points, wargear) handed to the summary's folding.

#include "game/gamemod/contentmanagement/bastionherorecord.h"
#include "game/gamemod/contentmanagement/herostatsummary.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelingdata.h"

// Gathers what a hero record holds into one HeroStatSources and passes it with the caller's
// summary to BuildHeroStatSummary, leaving the record itself unchanged.
void BastionHeroRecord::BuildStatSummary(HeroStatSummary& summary) const
{
    HeroStatSources sources;
    sources.hero = m_blueprint;
    // Without a blueprint the other sources keep their defaults, yet the summary is still built
    // below, so an empty record takes the same final step.
    if (m_blueprint != nullptr)
    {
        sources.level = GetLevel();
        // Borrowed, not copied: the points stay in this record, which must outlive the use of the
        // sources.
        sources.attributePoints = &m_attributePoints;
        const PropertyBagGroup* unit = GetHeroLoadoutUnit(m_blueprint);
        CollectAvailableWargear(unit != nullptr ? QueryWargearExtInfo(*unit) : nullptr,
                                sources.availableWargear);
        CollectWeapons(sources.weapons);
        CollectEquipped(sources.equippedWargear, kAllKinds);
        const ModTuning::LevelingData* leveling = GetLevelingTuningBag();
        sources.levelTable = leveling != nullptr ? &leveling->survival.rows : nullptr;
        sources.combat = GetCombatInfo();
    }
    BuildHeroStatSummary(sources, summary);
}
