#include "game/gamemod/scripting/simulationguard.h"

#include "engine/velloc/globallua.h"
#include "engine/velloc/luabinding.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "shared/velloc/binding/luaargs.h"

namespace SimulationGuard
{
void CheckChange(const char* function)
{
    lua_State* context = LuaBinding::GetContext();
    Velloc* global = GlobalLua::GetState();
    if (context == nullptr || global == nullptr || !GameEventSys::SimulationScope::IsActive())
    {
        return;
    }
    if (Velloc::FindOwner(context) == global)
    {
        ThrowLuaBindingException("%s cannot change the simulation from the global state", function);
    }
}
}  // namespace SimulationGuard
