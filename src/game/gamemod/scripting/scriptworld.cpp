/*
 * Looks the world up afresh on each call, so callers need no null check.
 */
#include "game/gamemod/scripting/scriptworld.h"

#include "game/gamemod/mod/modworld.h"
#include "shared/velloc/binding/luabind.h"

ModWorld& ScriptWorld()
{
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        ThrowLuaBindingException("No game world");
    }
    return *world;
}
