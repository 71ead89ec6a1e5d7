#pragma once

// How the game mod and the mission editor's commands reach the data-condition-action engine
// without knowing it: command function options and the states and variables of the animator
// blueprints' primary models.

#include <cstdint>
#include <string>
#include <vector>

// A state of an animator blueprint's primary model: its name, its default and its values.
struct AnimatorStateDefinition
{
    std::string name;
    std::string initialValue;
    std::vector<std::string> values;
    friend bool operator==(const AnimatorStateDefinition&,
                           const AnimatorStateDefinition&) = default;
};

// A variable of an animator blueprint's primary model: its name, its default and its range.
struct AnimatorVariableDefinition
{
    std::string name;
    float defaultValue = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    friend bool operator==(const AnimatorVariableDefinition&,
                           const AnimatorVariableDefinition&) = default;
};

class DCAInterface
{
public:
    virtual ~DCAInterface() = default;

    // Sets the byte option of the named command function; an unknown name is ignored.
    virtual void SetCommandFunctionOption(const char* name, uint8_t value) = 0;
    // Append the states or variables of the blueprint's primary model to `out`; false when
    // the blueprint or that model's data are absent.
    virtual bool GetAnimatorStates(const char* blueprint,
                                   std::vector<AnimatorStateDefinition>& out) = 0;
    virtual bool GetAnimatorVariables(const char* blueprint,
                                      std::vector<AnimatorVariableDefinition>& out) = 0;
    // Raised (1) through the world's pre-simulation phase, lowered (0) at its end.
    virtual void SetInWorldStartup(uint8_t value) = 0;
};
