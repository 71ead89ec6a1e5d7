/*
 * Binds the Lua names EBP_Exists and SBP_Exists to one shared check, so both answer alike for a
 * given name; a null name or an absent manager instance gives false.
 */
#include "game/gamemod/scripting/luablueprint.h"

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
bool Exists(const char* name)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    return blueprints != nullptr && name != nullptr && blueprints->GetGroup(name) != nullptr;
}
}  // namespace

bool LuaBlueprint::Register(Velloc& state)
{
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "EBP_Exists", &Exists));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "SBP_Exists", &Exists));
    return true;
}
