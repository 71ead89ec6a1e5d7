#include "game/gamemod/contentmanagement/bastionstate.h"

#include <algorithm>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/util/crc/synccheck.h"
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

void BastionState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_state = keyedCRCEntry::s_dictionary.GetKey("BastionState");
    static const Dictionary::Key s_heroes = keyedCRCEntry::s_dictionary.GetKey("PlayerHeroes");
    static const Dictionary::Key s_experience = keyedCRCEntry::s_dictionary.GetKey("m_experience");
    static const Dictionary::Key s_prestige = keyedCRCEntry::s_dictionary.GetKey("m_prestigeLevel");
    static const Dictionary::Key s_wargear = keyedCRCEntry::s_dictionary.GetKey("EquippedWargear");
    static const Dictionary::Key s_wave = keyedCRCEntry::s_dictionary.GetKey("m_StartingWave");
    PushCRCSection(block, s_state);
    PushCRCSection(block, s_heroes);
    for (const BastionHeroRecord& record : m_heroRecords)
    {
        const BastionHeroBlueprint* hero = record.GetHeroBlueprint();
        PushCRCSection(block, keyedCRCEntry::s_dictionary.GetKey(
                                  hero != nullptr ? hero->fileName.c_str() : "NULL"));
        AddCRCValues(block, CRCField{s_experience, record.GetExperience()},
                     CRCField{s_prestige, record.GetPrestigeLevel()});
        PushCRCSection(block, s_wargear);
        for (size_t slot = 0; slot < BastionHeroRecord::kWargearSlots; ++slot)
        {
            const WargearBlueprint* wargear = record.GetWargear(slot);
            AddCRCComment(block, wargear != nullptr ? wargear->name.c_str() : "NULL");
        }
        PopCRCSection(block);
        PopCRCSection(block);
    }
    PopCRCSection(block);
    AddCRCValue(block, s_wave, m_startingWave);
    PopCRCSection(block);
}
