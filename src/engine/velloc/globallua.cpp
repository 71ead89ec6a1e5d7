#include "engine/velloc/globallua.h"

#include <memory>

#include "engine/velloc/luabinding.h"

namespace
{
std::unique_ptr<Velloc>& GlobalState()
{
    static std::unique_ptr<Velloc> state;
    return state;
}
}  // namespace

bool GlobalLua::Initialize()
{
    std::lock_guard<Plat::RecursiveMutex> lock(LuaBinding::GetMutex());
    if (!GlobalState())
    {
        GlobalState() = std::make_unique<Velloc>("GlobalLua", true);
    }
    return true;
}

void GlobalLua::Shutdown()
{
    std::lock_guard<Plat::RecursiveMutex> lock(LuaBinding::GetMutex());
    GlobalState().reset();
}

Velloc* GlobalLua::GetState()
{
    return GlobalState().get();
}

MTGlobalLua::ScopedState::ScopedState()
    : m_lock(LuaBinding::GetMutex()), m_state(GlobalLua::GetState())
{
}

Plat::RecursiveMutex& MTGlobalLua::GetMutex()
{
    return LuaBinding::GetMutex();
}

bool MTGlobalLua::RegisterLibrary(const char* name)
{
    const ScopedState state;
    return state && state->RegisterLibrary(name);
}

bool MTGlobalLua::DeRegisterLibrary(const char* name)
{
    const ScopedState state;
    return state && state->DeRegisterLibrary(name);
}

bool MTGlobalLua::RunString(const char* text, bool reportErrors)
{
    const ScopedState state;
    return state && state->RunString(text, reportErrors);
}
