/*
 * Passes ModPlayer pointers between Lua and C++ by delegating to the engine's Player traits and
 * narrowing the type on the way in, so scripts hold one kind of player handle.
 */
#include "game/gamemod/scripting/modparmtraits.h"

#include "game/gamemod/mod/modplayer.h"

bool LuaBinding::ParmTraits<ModPlayer*>::Pop(ModPlayer*& out, lua_State* state, int index)
{
    Player* player = nullptr;
    if (!ParmTraits<Player*>::Pop(player, state, index))
    {
        return false;
    }
    // A valid Player that is not a ModPlayer becomes null here and fails the Pop, so true
    // guarantees a non-null pointer.
    out = dynamic_cast<ModPlayer*>(player);
    return out != nullptr;
}

void LuaBinding::ParmTraits<ModPlayer*>::Push(ModPlayer* const& value, lua_State* state)
{
    ParmTraits<Player*>::Push(value, state);
}

bool LuaBinding::ParmTraits<const ModPlayer*>::Pop(const ModPlayer*& out, lua_State* state,
                                                   int index)
{
    ModPlayer* player = nullptr;
    if (!ParmTraits<ModPlayer*>::Pop(player, state, index))
    {
        return false;
    }
    out = player;
    return true;
}

void LuaBinding::ParmTraits<const ModPlayer*>::Push(const ModPlayer* const& value, lua_State* state)
{
    ParmTraits<const Player*>::Push(value, state);
}
