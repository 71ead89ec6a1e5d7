#include "game/game/src/app/applualibrary.h"

#include "engine/velloc/lualibman.h"

namespace
{
AppLuaLibrary* g_library = nullptr;
}  // namespace

void AppLuaLibrary::CreateOnce()
{
    // A function-local object: the library registry it joins is made while it is constructed,
    // so the registry outlives it at exit.
    static AppLuaLibrary library;
    g_library = &library;
}

AppLuaLibrary* AppLuaLibrary::Instance()
{
    return g_library;
}

AppLuaLibrary::AppLuaLibrary()
{
    LuaLibMan::AddLibrary(kName, this);
}

AppLuaLibrary::~AppLuaLibrary()
{
    LuaLibMan::RemLibrary(kName, this);
}

bool AppLuaLibrary::Register(Velloc&)
{
    return true;
}
