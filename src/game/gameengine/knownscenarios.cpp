/*
 * Walks the world manager's scenario lists in a fixed order and returns the first record that
 * matches, so a scenario held in several lists resolves to the one in the earliest list.
 */
#include "game/gameengine/knownscenarios.h"

#include "game/gameengine/worldmanager.h"

ScenarioInfo FindKnownScenario(const ScenarioInfo& scenario)
{
    const WorldManager* manager = WorldManager::Instance();
    if (manager == nullptr || scenario.GetPath().empty())
    {
        return ScenarioInfo();
    }
    using List = WorldManager::ScenarioList;
    for (const List list : {List::TestAndMultiplayer, List::Multiplayer, List::Campaign,
                            List::FreeForAll, List::Bastion})
    {
        for (const ScenarioInfo& known : manager->GetScenarios(list))
        {
            if (known.IsSameScenario(scenario))
            {
                return known;
            }
        }
    }
    return ScenarioInfo();
}
