#pragma once

// The registry of editor-side blueprint definitions that earlier tests fill. The blueprints
// themselves, their warehouse type and their source are in animatorblueprint.h; the state and
// variable definitions the editor queries answer with are in dcainterface.h.

#include <optional>
#include <string>
#include <vector>

#include "engine/util/resource/namedresource.h"
#include "game/gameengine/dcainterface.h"
#include "game/simvis/animatorblueprint.h"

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

// Registers (or replaces) the definition of a name; ForgetAnimatorBlueprints drops them all.
void RegisterAnimatorBlueprint(const std::string& name, LegacyAnimatorBlueprint blueprint);
void ForgetAnimatorBlueprints();
// Null when none is registered.
const LegacyAnimatorBlueprint* FindAnimatorBlueprint(const std::string& name);

// A registered definition as a resource.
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
