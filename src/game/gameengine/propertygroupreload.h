#pragma once

// Reloading blueprints while the game runs (a developer's edit): the Lua function
// "reload_property_group" and the reload of one entity's blueprint. A reload changes the
// blueprint database's sync token, which the machines of a match compare, so both are
// refused in a multiplayer match. Main thread, between steps.

#include <cstddef>
#include <string_view>

#include <lua.hpp>

class Entity;
class EntityManager;
class PropertyBagGroup;

class PropertyGroupReload
{
public:
    static constexpr size_t kMaxNameLength = 255;
    static constexpr const char* kUsage = "reload_property_group( \"group name\" )";

    // False, traced, in a multiplayer match.
    static bool IsAllowed();
    // Reloads the group of that name (taken in lower case). Null, changing nothing, when
    // refused, for a name of more than kMaxNameLength characters, or when the group is unknown
    // or does not read.
    static const PropertyBagGroup* ReloadGroup(std::string_view name);
    // Reloads the entity's blueprint and gives the entity a new actor made from it. False,
    // changing nothing, when the blueprint does not reload.
    static bool ReloadEntity(EntityManager& entities, Entity& entity);

    // "reload_property_group" (name): a string (or number) argument of at most
    // kMaxNameLength characters reloads that group; anything else prints the usage text to
    // the Lua console. Returns no values.
    static int LuaReloadPropertyGroup(lua_State* state);
};
