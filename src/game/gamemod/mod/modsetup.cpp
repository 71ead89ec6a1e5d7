#include "game/gamemod/mod/modsetup.h"

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"

namespace
{
ModSetup* g_modSetup = nullptr;
}  // namespace

ModSetup* ModSetup::Instance()
{
    return g_modSetup;
}

void ModSetup::SetInstance(ModSetup* setup)
{
    g_modSetup = setup;
}

void ModSetup::AddRace(const RaceBlueprint& race)
{
    m_races.push_back(race);
}

void ModSetup::AddOption(const ModOption& option)
{
    if (m_options.size() < kMaxOptionSlots)
    {
        m_options.push_back(option);
    }
}

void ModSetup::AddWinCondition(const ModWinCondition& winCondition)
{
    m_winConditions.push_back(winCondition);
}

uint8_t ModSetup::GetRaceIDAt(size_t index) const
{
    return index < m_races.size() ? m_races[index].raceId : kUnknownRace;
}

int32_t ModSetup::GetRaceIndex(uint8_t raceId) const
{
    for (size_t i = 0; i < m_races.size(); ++i)
    {
        if (m_races[i].raceId == raceId)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint8_t ModSetup::GetRaceIDByName(std::string_view name) const
{
    for (const RaceBlueprint& race : m_races)
    {
        if (base::EqualsNoCase(race.name, name))
        {
            return race.raceId;
        }
    }
    for (const RaceBlueprint& race : m_races)
    {
        if (!race.alternativeName.empty() && base::EqualsNoCase(race.alternativeName, name))
        {
            return race.raceId;
        }
    }
    return kUnknownRace;
}

std::string ModSetup::GetRaceName(uint8_t raceId) const
{
    const RaceBlueprint* race = GetRaceBlueprint(raceId);
    return race != nullptr ? race->name : std::string("Unknown_Race");
}

const RaceBlueprint* ModSetup::GetRaceBlueprint(uint8_t raceId) const
{
    const int32_t index = GetRaceIndex(raceId);
    return index < 0 ? nullptr : &m_races[static_cast<size_t>(index)];
}

bool ModSetup::IsOptionValid(uint32_t id, uint32_t choice) const
{
    for (const ModOption& option : m_options)
    {
        if (option.id == id)
        {
            return choice < option.choiceCount;
        }
    }
    return false;
}

int32_t ModSetup::FindWinConditionById(uint32_t id) const
{
    for (size_t i = 0; i < m_winConditions.size(); ++i)
    {
        if (m_winConditions[i].id == id)
        {
            return static_cast<int32_t>(i);
        }
    }
    dbTracef("MOD -- Could not find win condition %d", static_cast<int32_t>(id));
    return -1;
}

std::string ModSetup::GetWinConditionName(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_winConditions.size())
    {
        return std::string();
    }
    return m_winConditions[static_cast<size_t>(index)].name;
}

uint32_t ModSetup::GetWinConditionId(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_winConditions.size())
    {
        return 0;
    }
    return m_winConditions[static_cast<size_t>(index)].id;
}

void ModSetup::GetWinConditionDisplayName(std::u16string& out, int32_t index) const
{
    out.clear();
    if (index >= 0 && static_cast<size_t>(index) < m_winConditions.size())
    {
        out = m_winConditions[static_cast<size_t>(index)].displayName;
    }
}

bool ModSetup::Reset()
{
    m_record = ModSetupRecord();
    return true;
}

void ModSetup::SetOptionChoice(uint32_t id, uint32_t choice)
{
    for (size_t i = 0; i < m_options.size(); ++i)
    {
        if (m_options[i].id == id)
        {
            if (choice < m_options[i].choiceCount)
            {
                m_record.optionChoices[i] = choice;
            }
            return;
        }
    }
}

void ModSetup::SetScenarioNames(std::string_view fileName, std::u16string_view displayName)
{
    m_record.scenarioFileName = fileName;
    m_record.scenarioDisplayName = displayName;
}

void ModSetup::SetParticipantCount(size_t count)
{
    ModParticipant fresh;
    fresh.raceId = GetRaceIDAt(0);
    m_record.participants.resize(count, fresh);
}

void ModSetup::AddWinConditionName(std::string_view name)
{
    m_record.winConditionNames.emplace_back(name);
}

ModParticipant* ModSetup::GetParticipant(size_t index)
{
    return index < m_record.participants.size() ? &m_record.participants[index] : nullptr;
}

void ModSetup::SetParticipantHuman(size_t index)
{
    if (ModParticipant* participant = GetParticipant(index))
    {
        participant->human = true;
    }
}

void ModSetup::SetParticipantComputer(size_t index)
{
    if (ModParticipant* participant = GetParticipant(index))
    {
        participant->human = false;
    }
}

void ModSetup::SetParticipantDifficulty(size_t index, int32_t difficulty)
{
    if (ModParticipant* participant = GetParticipant(index))
    {
        participant->difficulty = difficulty;
    }
}

void ModSetup::SetParticipantName(size_t index, std::u16string_view name)
{
    if (ModParticipant* participant = GetParticipant(index))
    {
        participant->name = name;
    }
}

void ModSetup::SetParticipantRace(size_t index, std::string_view raceName)
{
    if (ModParticipant* participant = GetParticipant(index))
    {
        participant->raceId = GetRaceIDByName(raceName);
    }
}

void ModSetup::SetParticipantTeam(size_t index, int32_t team)
{
    if (ModParticipant* participant = GetParticipant(index))
    {
        participant->team = team;
    }
}

void ModSetup::SetParticipantHero(size_t index, int32_t hero)
{
    if (ModParticipant* participant = GetParticipant(index))
    {
        participant->hero = hero;
    }
}

void ModSetup::SetParticipantSetupFlag(size_t index, int32_t flag)
{
    if (ModParticipant* participant = GetParticipant(index))
    {
        participant->setupFlag = flag;
    }
}

void ModSetup::SetParticipantColourSlot(size_t index, int32_t level)
{
    if (ModParticipant* participant = GetParticipant(index))
    {
        participant->colourSlot = level;
    }
}

void ModSetup::SetParticipantUserId(size_t index, uint64_t userId)
{
    if (ModParticipant* participant = GetParticipant(index))
    {
        participant->userId = userId;
    }
}

void ModSetup::SetParticipantColours(size_t index, const ArmyColours& colours)
{
    if (ModParticipant* participant = GetParticipant(index))
    {
        participant->colours = colours;
    }
}

void ModSetup::SetParticipantSlot(size_t index, int32_t slot)
{
    if (ModParticipant* participant = GetParticipant(index))
    {
        participant->slot = slot;
    }
}

void ModSetup::SetPlayerMap(std::vector<ModPlayerMapEntry> entries)
{
    m_record.playerMap = std::move(entries);
}

uint32_t ModSetup::GetPlayerIDAt(uint32_t setupIndex) const
{
    for (const ModPlayerMapEntry& entry : m_record.playerMap)
    {
        if (entry.setupIndex == setupIndex)
        {
            return entry.simID;
        }
    }
    return 0xFFFFFFFF;
}

int32_t ModSetup::GetTeamOfPlayer(uint32_t playerId) const
{
    for (const ModPlayerMapEntry& entry : m_record.playerMap)
    {
        if (entry.simID == playerId)
        {
            return entry.simTeam;
        }
    }
    return 0x7FFFFFFE;
}
