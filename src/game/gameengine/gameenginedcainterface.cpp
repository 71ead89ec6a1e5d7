#include "game/gameengine/gameenginedcainterface.h"

#include <cstdlib>

#include "game/simvis/simvis.h"

namespace
{
// The definition the editor queries read: the blueprint's own, else a variant picked at
// random (editor only: rand() is not the simulation's stream). Null when there is none.
const AnimatorDefinition* ChooseDefinition(const char* name)
{
    const LegacyAnimatorBlueprint* blueprint =
        name != nullptr ? FindAnimatorBlueprint(name) : nullptr;
    if (blueprint == nullptr)
    {
        return nullptr;
    }
    if (blueprint->definition.has_value() || blueprint->variants.empty())
    {
        return blueprint->definition.has_value() ? &*blueprint->definition : nullptr;
    }
    const size_t pick =
        static_cast<size_t>(std::rand()) % blueprint->variants.size();  // NOLINT: editor only
    return &blueprint->variants[pick];
}
}  // namespace

void GameEngineDCAInterface::SetCommandFunctionOption(const char* name, uint8_t value)
{
    if (name != nullptr)
    {
        SimVis::SetCommandFunctionOption(name, value);
    }
}

bool GameEngineDCAInterface::GetAnimatorStates(const char* blueprint,
                                               std::vector<AnimatorStateDefinition>& out)
{
    const AnimatorDefinition* definition = ChooseDefinition(blueprint);
    if (definition == nullptr)
    {
        return false;
    }
    out.insert(out.end(), definition->states.begin(), definition->states.end());
    return true;
}

bool GameEngineDCAInterface::GetAnimatorVariables(const char* blueprint,
                                                  std::vector<AnimatorVariableDefinition>& out)
{
    const AnimatorDefinition* definition = ChooseDefinition(blueprint);
    if (definition == nullptr)
    {
        return false;
    }
    out.insert(out.end(), definition->variables.begin(), definition->variables.end());
    return true;
}

void GameEngineDCAInterface::SetInWorldStartup(uint8_t value)
{
    for (const char* name : kWorldStartupFunctions)
    {
        SetCommandFunctionOption(name, value);
    }
}
