#pragma once

// Animator blueprints as the editor queries see them: a blueprint has its own definition, or
// variants of it, each listing state definitions (a name, the initial value and the values)
// and variable definitions (a name, a default and a range). Blueprints are found by name
// among those registered, and the resource warehouse holds them by name for the visuals
// (through the blueprint source, which the visual layer's start-up makes). Main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/util/resource/namedresource.h"

namespace Inv
{
class RefBase;
class ResourceTypeInfo;
}  // namespace Inv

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

struct LegacyAnimatorBlueprint
{
    std::optional<AnimatorDefinition> definition;
    std::vector<AnimatorDefinition> variants;
};

// Registers (or replaces) the blueprint of a name; ForgetAnimatorBlueprints drops them all.
void RegisterAnimatorBlueprint(const std::string& name, LegacyAnimatorBlueprint blueprint);
void ForgetAnimatorBlueprints();
// The blueprint of a name; null when none is registered.
const LegacyAnimatorBlueprint* FindAnimatorBlueprint(const std::string& name);

// A blueprint as the warehouse holds it: a copy of the registered one, or the empty default
// when none is registered under the name.
class AnimatorBlueprintResource : public Inv::NamedResource
{
public:
    explicit AnimatorBlueprintResource(LegacyAnimatorBlueprint blueprint)
        : m_blueprint(std::move(blueprint))
    {
    }
    const LegacyAnimatorBlueprint& GetBlueprint() const { return m_blueprint; }

private:
    LegacyAnimatorBlueprint m_blueprint;
};

// The process-wide maker of blueprint references, alive from the visual layer's start-up to
// its shutdown.
class AnimatorBlueprintSource
{
public:
    // False (nothing changed) when the source exists already.
    static bool Create();
    static void Destroy();
    // Null outside Create and Destroy.
    static AnimatorBlueprintSource* Instance();
    // The warehouse kind of animator blueprints.
    static Inv::ResourceTypeInfo& GetResourceType();

    // Fills `out` with the warehouse's blueprint of the name (the default one when none is
    // registered); `out` holds nothing for a null or empty name.
    void MakeAnimatorBlueprintRef(const char* name, Inv::RefBase& out) const;
};
