#pragma once

// The world manager's scenario registry: the scenario lists of the map folders and the
// lookup of a scenario by its file name. One object, created by the "World Manager" step.

#include <array>
#include <string_view>
#include <vector>

#include "game/gameengine/scenarioinfo.h"

class WorldManager
{
public:
    enum class ScenarioList
    {
        TestAndMultiplayer,  // "Data:Maps/Test/" then "Data:Maps/PvP/"
        Multiplayer,         // "Data:Maps/PvP/"
        Campaign,            // "Data:Maps/Campaign/"
        FreeForAll,          // "Data:Maps/FreeForAll/"
        Bastion,             // "Data:Maps/Bastion/"
    };

    // The one world manager, null before Create and after Destroy.
    static WorldManager* Instance();
    static void Create();
    static void Destroy();

    // Scenario lists (copied by value)
    void AddScenario(ScenarioList list, const ScenarioInfo& scenario);
    std::vector<ScenarioInfo> GetScenarios(ScenarioList list) const;
    std::vector<ScenarioInfo> GetBastionScenarios() const;

    // Lookups by file name (without folder and extension, ignoring case); the empty scenario
    // when none matches.
    // From the multiplayer list when `multiplayer` is set, else from the campaign list.
    ScenarioInfo FindScenarioByFileName(std::string_view fileName, bool multiplayer) const;
    ScenarioInfo FindScenarioInList(ScenarioList list, std::string_view fileName) const;

private:
    static constexpr size_t kListCount = 5;

    std::array<std::vector<ScenarioInfo>, kListCount> m_lists;
};
