#pragma once

// The survival mode's tuning as the progress records use it: the heroes in the tuning's order
// with the wargear each level and prestige level unlocks, the compact wargear numbering of the
// match description, and the experience at which each level starts ("bastion_tables" of the
// levelling tuning; level 0 first).
//
// The tuning keeps blueprint groups only, never bags: a group outlives a developer's reload of
// its file (its bags are replaced), but not the blueprint database. Whoever keeps a tuning (or
// a survival state made from it) drops it before the database is unloaded.

#include <cstddef>
#include <cstdint>
#include <vector>

class LevelXPTable;
class PropertyBagGroup;

namespace ModTuning
{
class BastionData;
}

class BastionTuning
{
public:
    using GroupList = std::vector<const PropertyBagGroup*>;
    static constexpr uint16_t kNoWargear = 0xFFFF;

    struct Hero
    {
        const PropertyBagGroup* blueprint = nullptr;  // the hero's squad blueprint, never null
        std::vector<GroupList> levelWargear;          // by level, entry 0 for level 0
        std::vector<GroupList> prestigeWargear;       // by prestige level, entry 0 for none
    };

    // The tuning of the loaded blueprint database (GetBastionTuningBag and the survival table
    // of GetLevelingTuningBag); empty parts where a bag is missing.
    static BastionTuning FromBlueprints();
    // From the given bags; null leaves no heroes and no wargear (bag) or level 0 only (table).
    void Load(const ModTuning::BastionData* bag, const LevelXPTable* levels);

    // Heroes, in the tuning's order.
    size_t GetHeroCount() const { return m_heroes.size(); }
    const Hero* GetHero(size_t index) const;
    // The entry of the hero's blueprint; null when the tuning has none.
    const Hero* FindHero(const PropertyBagGroup* blueprint) const;
    // A hero entry for fixtures and tools; a null blueprint is ignored.
    void AddHero(Hero hero);

    // Levels: the count is at least 1 (level 0 starts at 0 experience).
    int32_t GetLevelCount() const { return static_cast<int32_t>(m_thresholds.size()); }
    // The experience at which the level starts; levels outside the table are clamped to it.
    float GetLevelThreshold(int32_t level) const;
    // The last level whose threshold is not above the experience (0 for NaN or less).
    int32_t FindLevel(float experience) const;
    // Rising thresholds from level 0; an empty list stands for {0}.
    void SetLevelThresholds(std::vector<float> thresholds);

    // The match description's wargear numbering: every hero's level lists, then every hero's
    // prestige lists, in order. kNoWargear for a group no list holds.
    uint16_t GetWargearIndex(const PropertyBagGroup* wargear) const;
    // Null for kNoWargear or an index beyond the numbering.
    const PropertyBagGroup* GetWargearByIndex(uint16_t index) const;
    size_t GetWargearCount() const { return m_wargear.size(); }

private:
    void RebuildWargearNumbering();

    std::vector<Hero> m_heroes;
    std::vector<float> m_thresholds{0.0f};
    std::vector<const PropertyBagGroup*> m_wargear;
};
