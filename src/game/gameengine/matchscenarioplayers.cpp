/*
 * Settles on one scenario name first and then turns it into a player count with up to two lookups
 * in the world manager. Nothing is kept between calls, so each call asks the network manager and
 * the world manager again.
 */
#include "game/gameengine/matchscenarioplayers.h"

#include <string>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/worldmanager.h"
#include "shared/network/internal/interfaces/networkmanager.h"

int32_t GetMatchScenarioMaxPlayers(const WorldManager& worlds,
                                   std::string_view runningScenarioFileName)
{
    std::string name;
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    Net::MatchInfo info;
    if (match != nullptr && match->GetMatchInfo(info))
    {
        name = base::Utf16ToUtf8(info.mapName);
    }
    // A match that reports an empty map name is treated like no match at all.
    if (name.empty())
    {
        name = std::string(runningScenarioFileName);
    }
    if (name.empty())
    {
        return 0;
    }
    const ScenarioInfo found = worlds.FindScenarioByFileName(name, true);
    // A miss comes back as a record with an empty file name. A hit returns at once, even with a
    // player count of 0, without consulting the test maps.
    if (!found.GetFileName().empty())
    {
        return found.GetMaxPlayers();
    }
    std::vector<ScenarioInfo> tests;
    worlds.GetTestScenarios(tests);
    for (const ScenarioInfo& scenario : tests)
    {
        if (base::EqualsNoCase(scenario.GetFileName(), name))
        {
            return scenario.GetMaxPlayers();
        }
    }
    return 0;
}
