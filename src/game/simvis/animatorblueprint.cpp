#include "game/simvis/animatorblueprint.h"

#include <map>

namespace
{
std::map<std::string, AnimatorBlueprint> g_blueprints;
}  // namespace

void RegisterAnimatorBlueprint(const std::string& name, AnimatorBlueprint blueprint)
{
    g_blueprints[name] = std::move(blueprint);
}

void ForgetAnimatorBlueprints()
{
    g_blueprints.clear();
}

const AnimatorBlueprint* MakeAnimatorBlueprintRef(const std::string& name)
{
    const auto found = g_blueprints.find(name);
    return found != g_blueprints.end() ? &found->second : nullptr;
}
