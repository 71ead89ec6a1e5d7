#include "game/gameengine/luagameengine.h"

#include <iterator>

#include "engine/velloc/lualibman.h"
#include "game/gameengine/propertygroupreload.h"

namespace
{
const LuaBinding::StaticBound kReloadTable[] = {
    {"reload_property_group", &PropertyGroupReload::LuaReloadPropertyGroup},
};
}  // namespace

LuaGameEngine& LuaGameEngine::Instance()
{
    // A function-local object: the registry it joins is made while it is constructed, so the
    // registry outlives it at exit.
    static LuaGameEngine library;
    return library;
}

LuaGameEngine::LuaGameEngine()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaGameEngine::~LuaGameEngine()
{
    LuaLibMan::RemLibrary(kName, this);
}

bool LuaGameEngine::Register(Velloc& state)
{
    LuaBinding::StaticBind(state, kReloadTable, std::size(kReloadTable));
    return true;
}

bool LuaGameEngine::Unregister(Velloc& state)
{
    LuaBinding::StaticClear(state, kReloadTable, std::size(kReloadTable));
    ClearLuaBindingObj(state);
    return true;
}
