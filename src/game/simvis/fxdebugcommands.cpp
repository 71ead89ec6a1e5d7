/*
 * Gives Lua scripts global functions to inspect and switch the effect system: dumps, the spawn
 * log, the debug shader and its opacity, effect creation and a reset. Each function looks up its
 * singleton when called; without it a setter does nothing and a getter gives the script false or
 * 0. Getters return 1 for the one value they push, the others 0. Registration and unregistration
 * both walk kFunctions, which pairs the functions with their script names.
 */
#include "game/simvis/fxdebugcommands.h"

#include <lua.hpp>

#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxobjectmanager.h"
#include "shared/fx/fxspawnlog.h"
#include "shared/renderanim/texturepack.h"

namespace
{
constexpr float kDefaultDebugOpacity = 0.125f;

// The type is tested too, because lua_toboolean alone also gives 0 for nil and for a missing
// argument.
bool IsBooleanFalse(lua_State* state)
{
    return lua_type(state, 1) == LUA_TBOOLEAN && lua_toboolean(state, 1) == 0;
}

// Not the opposite of IsBooleanFalse: for nil, a number or no argument both are false. The test a
// command uses thus decides its default: fx_logenable() switches on, while fx_usedebugshader() and
// fx_usedebugshader(1) switch off.
bool IsBooleanTrue(lua_State* state)
{
    return lua_type(state, 1) == LUA_TBOOLEAN && lua_toboolean(state, 1) != 0;
}

int FxDump(lua_State*)
{
    if (FXManager* manager = FXManager::Instance())
    {
        manager->RequestDump();
    }
    return 0;
}

int FxLogEnable(lua_State* state)
{
    FXManager* manager = FXManager::Instance();
    if (manager == nullptr)
    {
        return 0;
    }
    if (IsBooleanFalse(state))
    {
        manager->DeleteSpawnLog();
    }
    else if (manager->GetSpawnLog() == nullptr)
    {
        // Reached only when there is no log yet, so enabling twice keeps the existing one.
        manager->CreateSpawnLog();
    }
    return 0;
}

int FxGetLogEnabled(lua_State* state)
{
    const FXManager* manager = FXManager::Instance();
    lua_pushboolean(state, manager != nullptr && manager->GetSpawnLog() != nullptr);
    return 1;
}

int FxLogRender(lua_State* state)
{
    const FXManager* manager = FXManager::Instance();
    if (manager != nullptr && manager->GetSpawnLog() != nullptr)
    {
        // The flag is set on an existing log only and is not remembered for a later one, so
        // fx_logenable has to come first.
        manager->GetSpawnLog()->SetRenderFlag(!IsBooleanFalse(state));
    }
    return 0;
}

int FxGetLogRender(lua_State* state)
{
    const FXManager* manager = FXManager::Instance();
    lua_pushboolean(state, manager != nullptr && manager->GetSpawnLog() != nullptr &&
                               manager->GetSpawnLog()->GetRenderFlag());
    return 1;
}

int FxUseDebugShader(lua_State* state)
{
    if (FXBatchRenderer* renderer = FXBatchRenderer::Instance())
    {
        renderer->SetDebugTechnique(IsBooleanTrue(state));
    }
    return 0;
}

int FxGetUseDebugShader(lua_State* state)
{
    const FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    lua_pushboolean(state, renderer != nullptr && renderer->GetDebugTechnique());
    return 1;
}

int FxSetDebugOpacity(lua_State* state)
{
    if (FXBatchRenderer* renderer = FXBatchRenderer::Instance())
    {
        // lua_isnumber would take a numeric string; only a number counts.
        const float opacity = lua_type(state, 1) == LUA_TNUMBER
                                  ? static_cast<float>(lua_tonumber(state, 1))
                                  : kDefaultDebugOpacity;
        // The number is passed on without clamping. Both fx_setdebugopacity() and
        // fx_setdebugopacity("0.5") set the default of 0.125.
        renderer->SetDebugOpacity(opacity);
    }
    return 0;
}

int FxGetDebugOpacity(lua_State* state)
{
    const FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    // A script cannot tell a missing renderer from an opacity of 0.
    lua_pushnumber(state,
                   renderer != nullptr ? static_cast<double>(renderer->GetDebugOpacity()) : 0.0);
    return 1;
}

int FxToggle(lua_State*)
{
    FXManager* manager = FXManager::Instance();
    if (manager == nullptr)
    {
        return 0;
    }
    // Read once, since it decides both steps below: switching off also removes the existing
    // objects, switching on only allows creation again and brings none back.
    const bool wasOn = manager->IsCreationEnabled();
    if (wasOn && manager->GetObjectManager() != nullptr)
    {
        manager->GetObjectManager()->RemoveAll();
    }
    manager->SetCreationEnabled(!wasOn);
    return 0;
}

int FxRefresh(lua_State*)
{
    FXManager* manager = FXManager::Instance();
    if (manager == nullptr)
    {
        return 0;
    }
    manager->Reset();
    // Looked up after the reset, so the answer reflects the manager's new state; the type is
    // prepared only if it is found.
    if (manager->TypeGet("badfx", true) != nullptr)
    {
        manager->GetPreparedType("badfx");
    }
    return 0;
}

int FxDumpTextures(lua_State*)
{
    const FXManager* manager = FXManager::Instance();
    if (manager != nullptr && manager->GetTexturePack() != nullptr)
    {
        manager->GetTexturePack()->DumpCompressedTextures();
    }
    return 0;
}

// The header's count fixes the size: extra entries do not compile, while missing ones would leave
// null names for lua_setglobal, so count and list must change together. Lua names are
// case-sensitive, which matters for "fx_dumpTextures".
constexpr SimVis::FXDebugFunction kFunctions[SimVis::kFXDebugFunctionCount] = {
    {"fx_dump", &FxDump},
    {"fx_logenable", &FxLogEnable},
    {"fx_getlogenabled", &FxGetLogEnabled},
    {"fx_logrender", &FxLogRender},
    {"fx_getlogrender", &FxGetLogRender},
    {"fx_usedebugshader", &FxUseDebugShader},
    {"fx_getusedebugshader", &FxGetUseDebugShader},
    {"fx_setdebugopacity", &FxSetDebugOpacity},
    {"fx_getdebugopacity", &FxGetDebugOpacity},
    {"fx_toggle", &FxToggle},
    {"fx_refresh", &FxRefresh},
    {"fx_dumpTextures", &FxDumpTextures},
};
}  // namespace

namespace SimVis
{
const FXDebugFunction* GetFXDebugFunctions()
{
    // The table has no end marker, so callers must stop at kFXDebugFunctionCount.
    return kFunctions;
}

void RegisterFXDebugFunctions(lua_State* state)
{
    if (state == nullptr)
    {
        return;
    }
    for (const FXDebugFunction& entry : kFunctions)
    {
        lua_pushcfunction(state, entry.function);
        // Pops the function just pushed, which leaves the stack as it was, and replaces any global
        // of the same name.
        lua_setglobal(state, entry.name);
    }
}

void UnregisterFXDebugFunctions(lua_State* state)
{
    if (state == nullptr)
    {
        return;
    }
    for (const FXDebugFunction& entry : kFunctions)
    {
        // Assigning nil removes a global. This goes by name, so a value a script has since stored
        // there is removed as well, while references a script copied elsewhere keep working.
        lua_pushnil(state);
        lua_setglobal(state, entry.name);
    }
}
}  // namespace SimVis
