#pragma once

// How the game mod and the mission editor's commands reach the data-condition-action engine
// without knowing it: command function options and the animator blueprints' definitions.

#include <cstdint>
#include <string>
#include <vector>

#include "game/simvis/legacyanimatorblueprint.h"

class DCAInterface
{
public:
    virtual ~DCAInterface() = default;

    // Sets the byte option of the named command function; an unknown name is ignored.
    virtual void SetCommandFunctionOption(const char* name, uint8_t value) = 0;
    // Append the blueprint's state or variable definitions to `out`; false when the blueprint
    // or its chosen definition is absent.
    virtual bool GetAnimatorStates(const char* blueprint,
                                   std::vector<AnimatorStateDefinition>& out) = 0;
    virtual bool GetAnimatorVariables(const char* blueprint,
                                      std::vector<AnimatorVariableDefinition>& out) = 0;
    // Raised (1) through the world's pre-simulation phase, lowered (0) at its end.
    virtual void SetInWorldStartup(uint8_t value) = 0;
};
