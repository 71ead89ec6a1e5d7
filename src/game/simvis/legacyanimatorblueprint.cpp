/*
 * Keeps definitions in one process-wide map. A found pointer survives later registrations, which
 * overwrite the same name in place, but dangles once the map is cleared.
 */
#include "game/simvis/legacyanimatorblueprint.h"

#include <map>

namespace
{
std::map<std::string, LegacyAnimatorBlueprint> g_blueprints;
}  // namespace

void RegisterAnimatorBlueprint(const std::string& name, LegacyAnimatorBlueprint blueprint)
{
    g_blueprints[name] = std::move(blueprint);
}

void ForgetAnimatorBlueprints()
{
    g_blueprints.clear();
}

const LegacyAnimatorBlueprint* FindAnimatorBlueprint(const std::string& name)
{
    const auto found = g_blueprints.find(name);
    return found != g_blueprints.end() ? &found->second : nullptr;
}
