#include "game/gameengine/worldmanager.h"

#include <memory>

#include "engine/base/asciicase.h"

namespace
{
std::unique_ptr<WorldManager> g_worldManager;
}  // namespace

WorldManager* WorldManager::Instance()
{
    return g_worldManager.get();
}

void WorldManager::Create()
{
    g_worldManager = std::make_unique<WorldManager>();
}

void WorldManager::Destroy()
{
    g_worldManager.reset();
}

void WorldManager::AddScenario(ScenarioList list, const ScenarioInfo& scenario)
{
    m_lists[static_cast<size_t>(list)].push_back(scenario);
}

std::vector<ScenarioInfo> WorldManager::GetScenarios(ScenarioList list) const
{
    return m_lists[static_cast<size_t>(list)];
}

std::vector<ScenarioInfo> WorldManager::GetBastionScenarios() const
{
    return GetScenarios(ScenarioList::Bastion);
}

ScenarioInfo WorldManager::FindScenarioByFileName(std::string_view fileName, bool multiplayer) const
{
    return FindScenarioInList(multiplayer ? ScenarioList::Multiplayer : ScenarioList::Campaign,
                              fileName);
}

ScenarioInfo WorldManager::FindScenarioInList(ScenarioList list, std::string_view fileName) const
{
    for (const ScenarioInfo& scenario : m_lists[static_cast<size_t>(list)])
    {
        if (base::EqualsNoCase(scenario.GetFileName(), fileName))
        {
            return scenario;
        }
    }
    return ScenarioInfo();
}
