#include "game/gamemod/contentmanagement/bastionstate.h"

#include <algorithm>
#include <string>

#include "engine/base/asciicase.h"
#include "game/gamemod/mod/modsetup.h"

void BastionHeroRecord::SetExperience(float experience)
{
    if (m_hero != nullptr && !m_hero->levelExperience.empty())
    {
        experience = std::min(experience, m_hero->levelExperience.back());
    }
    if (experience < m_experience)
    {
        ClearWargear();
    }
    m_experience = experience;
}

bool BastionHeroRecord::SetPrestigeLevel(int32_t level)
{
    if (level < 0 || level > kMaxPrestigeLevel)
    {
        return false;
    }
    m_prestigeLevel = level;
    return true;
}

bool BastionHeroRecord::EquipWargear(const WargearBlueprint* wargear, int32_t slot, int32_t,
                                     int32_t)
{
    if (slot < 0 || static_cast<size_t>(slot) >= kWargearSlots)
    {
        return false;
    }
    m_wargear[static_cast<size_t>(slot)] = wargear;
    return true;
}

bool BastionState::SetStartingWave(int32_t wave)
{
    if (wave < 1 || wave > kMaxStartingWave)
    {
        return false;
    }
    m_startingWave = wave;
    return true;
}

void BastionState::ClearHeroRecords()
{
    for (BastionHeroRecord& record : m_heroRecords)
    {
        record.Clear();
    }
}

BastionHeroRecord* BastionState::GetHeroRecord(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= kHeroRecordCount)
    {
        return nullptr;
    }
    return &m_heroRecords[static_cast<size_t>(index)];
}

const BastionHeroBlueprint* BastionState::FindHeroForRace(uint8_t raceId) const
{
    const ModSetup* setup = ModSetup::Instance();
    const RaceBlueprint* race = setup != nullptr ? setup->GetRaceBlueprint(raceId) : nullptr;
    if (race == nullptr || race->name.empty())
    {
        return nullptr;
    }
    const std::string raceName = base::ToLowerAscii(race->name);
    for (const BastionHeroBlueprint& hero : m_tuning->GetHeroes())
    {
        if (base::ToLowerAscii(hero.fileName).find(raceName) != std::string::npos)
        {
            return &hero;
        }
    }
    return nullptr;
}
