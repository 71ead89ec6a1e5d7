#pragma once

// Small routines beside the front end: the scenario check before a match starts (the front
// end's match start and the campaign save loading) and the game-load step that makes the
// camera hit testing with the fog-of-war texture. Main thread.

#include <cstdint>
#include <functional>
#include <memory>

class CameraHitTestingInterface;
class GameInfo;
class GameObj;
class ScenarioInfo;

namespace FEHelpers
{
// Answers of CheckMatchScenario.
enum ScenarioCheck : int32_t
{
    kScenarioFound = 0,
    kScenarioMissingAllowed = 1,  // missing, and the match description allows it
    kScenarioMissing = 2,
};

// Whether the world manager lists the scenario (by file name, ignoring case, in any of its
// lists): kScenarioFound, else kScenarioMissingAllowed when `missingAllowed`, else
// kScenarioMissing. Without a world manager nothing is found.
ScenarioCheck CheckMatchScenario(const ScenarioInfo& scenario, bool missingAllowed);
// The match description's scenario; a description from an older build (its legacy flag)
// allows the scenario to be missing.
ScenarioCheck CheckMatchScenario(const GameInfo& info);

// Answers of LoadFogOfWarStep.
constexpr int32_t kHitTestingCreated = 1;
constexpr int32_t kHitTestingExisted = 2;
using CameraHitTestingFactory = std::function<std::unique_ptr<CameraHitTestingInterface>()>;
// The fog-of-war step of the game load: gives the session the hit testing `create` makes when
// it has none yet (kHitTestingCreated), else leaves it (kHitTestingExisted).
int32_t LoadFogOfWarStep(GameObj& session, const CameraHitTestingFactory& create);
}  // namespace FEHelpers
