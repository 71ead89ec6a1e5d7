#pragma once

// The survival mode's tuning as the match set-up reads it: the survival heroes with their
// level tables, the wargear lists and the range of starting waves.

#include <cstdint>
#include <string>
#include <vector>

struct BastionHeroBlueprint
{
    std::string fileName;
    // Experience needed for each level, rising; the last entry is the most a hero can hold.
    std::vector<float> levelExperience;
};

struct WargearBlueprint
{
    std::string name;
};

class BastionTuning
{
public:
    static constexpr uint16_t kNoWargear = 0x8000;  // ids with this bit set find nothing

    // Heroes
    void AddHero(const BastionHeroBlueprint& hero) { m_heroes.push_back(hero); }
    const std::vector<BastionHeroBlueprint>& GetHeroes() const { return m_heroes; }

    // Wargear, counted across the lists in order.
    void AddWargearList(const std::vector<WargearBlueprint>& list);
    // The id-th wargear; null for an id with bit 15 set or beyond the end.
    const WargearBlueprint* FindWargearById(uint16_t id) const;

    // Starting waves run from 1 to this value.
    int32_t GetMaxStartingWave() const { return m_maxStartingWave; }
    void SetMaxStartingWave(int32_t wave) { m_maxStartingWave = wave; }

private:
    std::vector<BastionHeroBlueprint> m_heroes;
    std::vector<std::vector<WargearBlueprint>> m_wargearLists;
    int32_t m_maxStartingWave = 20;
};
