#pragma once

// Animator blueprints as the editor queries see them: a blueprint has its own definition, or
// variants of it, each listing state definitions (a name, the initial value and the values)
// and variable definitions (a name, a default and a range). Blueprints are found by name
// among those registered. Main thread.

#include <optional>
#include <string>
#include <vector>

struct AnimatorStateDefinition
{
    std::string name;
    std::string initialValue;
    std::vector<std::string> values;
    friend bool operator==(const AnimatorStateDefinition&,
                           const AnimatorStateDefinition&) = default;
};

struct AnimatorVariableDefinition
{
    std::string name;
    float defaultValue = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    friend bool operator==(const AnimatorVariableDefinition&,
                           const AnimatorVariableDefinition&) = default;
};

struct AnimatorDefinition
{
    std::vector<AnimatorStateDefinition> states;
    std::vector<AnimatorVariableDefinition> variables;
};

struct AnimatorBlueprint
{
    std::optional<AnimatorDefinition> definition;
    std::vector<AnimatorDefinition> variants;
};

// Registers (or replaces) the blueprint of a name; ForgetAnimatorBlueprints drops them all.
void RegisterAnimatorBlueprint(const std::string& name, AnimatorBlueprint blueprint);
void ForgetAnimatorBlueprints();
// The blueprint of a name; null when none is registered.
const AnimatorBlueprint* MakeAnimatorBlueprintRef(const std::string& name);
