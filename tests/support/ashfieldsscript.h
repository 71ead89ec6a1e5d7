#pragma once

// The sample map's scenario script ("ash_fields.vesk" with its "_ID" file) loaded into a
// match's scripting state as the match loader loads it: the mod and world libraries and the
// scenario libraries, the two files, then the libraries of the simulation and of the steps.
// Shared by the scenario-script benchmark and the tests that run the scripted match.

#include <string>

#include "engine/velloc/velloc.h"
#include "game/game/src/gameobj/scenarioscriptsetup.h"
#include "game/gamemod/mod/modlualibraries.h"
#include "game/gamemod/mod/vesk.h"

namespace testsupport
{
inline constexpr const char* kAshFieldsScript = "DATA:Maps\\FreeForAll\\ash_fields";

inline bool LoadAshFieldsScript(Vesk& vesk)
{
    Velloc& state = vesk.GetState();
    ModLuaLibraries::RegisterSet(state, ModLuaLibraries::GetModSet());
    ModLuaLibraries::RegisterSet(state, ModLuaLibraries::GetWorldSet());
    ScenarioScriptSetup::RegisterScenarioLibraries(state);
    std::string base;
    std::string folder;
    ScenarioScriptSetup::SplitScriptPath(std::string(kAshFieldsScript) + ".vesk", base, folder);
    const bool loaded = ScenarioScriptSetup::LoadScenarioScript(vesk, base, folder) &&
                        ScenarioScriptSetup::LoadScenarioIdScript(vesk, kAshFieldsScript);
    ModLuaLibraries::RegisterSet(state, ModLuaLibraries::GetSimulationSet());
    ModLuaLibraries::RegisterSet(state, ModLuaLibraries::GetPostSimulationSet());
    ScenarioScriptSetup::RegisterScenarioStepLibraries(state);
    return loaded;
}
}  // namespace testsupport
