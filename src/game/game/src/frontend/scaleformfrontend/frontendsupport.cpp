/*
 * Answers whether a match's scenario can be found in the world manager's lists, and gives a
 * loading game its camera hit testing when it has none.
 */
#include "game/game/src/frontend/scaleformfrontend/frontendsupport.h"

#include <array>
#include <string>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/ui/camerahittesting.h"
#include "game/gameengine/worldmanager.h"

namespace FEHelpers
{
ScenarioCheck CheckMatchScenario(const ScenarioInfo& scenario, bool missingAllowed)
{
    constexpr std::array<WorldManager::ScenarioList, 6> kLists{
        WorldManager::ScenarioList::TestAndMultiplayer,
        WorldManager::ScenarioList::Multiplayer,
        WorldManager::ScenarioList::Campaign,
        WorldManager::ScenarioList::FreeForAll,
        WorldManager::ScenarioList::Bastion,
        WorldManager::ScenarioList::PerformanceTest,
    };
    const WorldManager* world = WorldManager::Instance();
    const std::string name = scenario.GetFileName();
    // With no world manager or an empty file name the search is skipped, so the answer rests on
    // missingAllowed alone.
    if (world != nullptr && !name.empty())
    {
        for (WorldManager::ScenarioList list : kLists)
        {
            // A lookup that compares equal to a default ScenarioInfo counts as a miss, so the loop
            // goes on to the next list and stops at the first hit.
            if (!world->FindScenarioInList(list, name).IsSameScenario(ScenarioInfo()))
            {
                return kScenarioFound;
            }
        }
    }
    return missingAllowed ? kScenarioMissingAllowed : kScenarioMissing;
}

ScenarioCheck CheckMatchScenario(const GameInfo& info)
{
    return CheckMatchScenario(info.GetScenarioInfo(), info.GetLegacyFlag());
}

int32_t LoadFogOfWarStep(GameObj& session, const CameraHitTestingFactory& create)
{
    if (session.GetCameraHitTesting() != nullptr)
    {
        return kHitTestingExisted;
    }
    // The factory runs only past the check above, so an existing object is neither replaced nor
    // built twice.
    session.SetCameraHitTesting(create());
    return kHitTestingCreated;
}
}  // namespace FEHelpers
