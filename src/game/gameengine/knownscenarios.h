#pragma once

// Resolving a scenario named by outside data (a replay, a message) against the scenarios the
// world manager knows, so that only an installed map is ever loaded.

#include "game/gameengine/scenarioinfo.h"

// The world manager's own record of the scenario with the same file type and path (ignoring
// case), searched in every scenario list; the empty scenario when none has it or there is no
// world manager.
ScenarioInfo FindKnownScenario(const ScenarioInfo& scenario);
