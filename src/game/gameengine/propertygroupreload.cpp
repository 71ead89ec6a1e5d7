/*
 * Both ways to reload, the Lua function and the entity reload, go through ReloadGroup, which holds
 * the checks for name length, blueprint database and multiplayer. A caller therefore needs no
 * check of its own before asking. The entity is rebuilt only after its group was reloaded.
 */
#include "game/gameengine/propertygroupreload.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitymanager.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modsetup.h"

bool PropertyGroupReload::IsAllowed()
{
    const ModSetup* setup = ModSetup::Instance();
    // Without a mod setup there is no match to protect, so reloading is allowed.
    if (setup != nullptr && setup->GetRecord().isMultiplayer)
    {
        dbTracef("GAME -- Blueprints are not reloaded in a multiplayer match");
        return false;
    }
    return true;
}

const PropertyBagGroup* PropertyGroupReload::ReloadGroup(std::string_view name)
{
    PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    if (name.size() > kMaxNameLength || blueprints == nullptr || !IsAllowed())
    {
        return nullptr;
    }
    std::string lower(name);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const PropertyBagGroup* group = blueprints->ReloadGroup(lower);
    if (group == nullptr)
    {
        dbTracef("GAME -- Blueprint '%s' was not reloaded", lower.c_str());
    }
    return group;
}

bool PropertyGroupReload::ReloadEntity(EntityManager& entities, Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    if (blueprint == nullptr || ReloadGroup(blueprint->GetFilename()) == nullptr)
    {
        return false;
    }
    entities.RebuildEntity(entity, blueprint, true, false);
    return true;
}

int PropertyGroupReload::LuaReloadPropertyGroup(lua_State* state)
{
    size_t length = 0;
    // lua_tolstring converts a number in its stack slot, so the argument 42 asks for the group
    // "42". The text stays valid while the value is on the stack, which covers the reload below.
    const char* name = lua_isstring(state, 1) != 0 ? lua_tolstring(state, 1, &length) : nullptr;
    if (name == nullptr || length > kMaxNameLength)
    {
        if (const Velloc* owner = Velloc::FindOwner(state))
        {
            owner->Print(kUsage);
        }
        else
        {
            dbTracef("%s", kUsage);
        }
        return 0;
    }
    // The result is dropped, so the script cannot tell a refused reload from a completed one.
    ReloadGroup(std::string_view(name, length));
    return 0;
}
