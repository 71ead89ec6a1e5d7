/*
 * Holds one Lua state behind a function-local pointer and hands it out bare or with a lock.
 * Initialize fills the pointer and applies the script limits, Shutdown empties it, and both do so
 * under the binding layer's mutex. The MTGlobalLua calls build a ScopedState first, so the lock
 * covers both the null test and the work on the state.
 */
#include "engine/velloc/globallua.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "engine/debug/trace.h"
#include "engine/platform/options.h"
#include "engine/velloc/luabinding.h"

namespace
{
std::unique_ptr<Velloc>& GlobalState()
{
    static std::unique_ptr<Velloc> state;
    return state;
}

// The option's value as a whole decimal number; false when absent or not one.
bool ReadOption(const char* name, uint64_t& out)
{
    const char* text = Plat::Options::Get(name);
    if (text == nullptr || *text == '\0')
    {
        return false;
    }
    char* end = nullptr;
    // strtoull reports overflow through errno but does not clear it on success, so an old value
    // must not remain.
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // Text such as "12abc" stops before its end. A minus sign needs its own test because strtoull
    // accepts "-1" and wraps it to the largest value.
    if (errno != 0 || *end != '\0' || *text == '-')
    {
        dbTracef("LUA -- ignoring the option '%s': '%s' is no whole number", name, text);
        return false;
    }
    out = value;
    return true;
}
}  // namespace

void GlobalLua::ApplyScriptBudget(Velloc& state)
{
    uint64_t budget = kRunBudget;
    // A failed read leaves the argument as it was, so the default set above stays in force.
    ReadOption("luaInstructionBudget", budget);
    uint64_t megabytes = kMemoryLimit >> 20;
    if (ReadOption("luaMemoryLimitMB", megabytes) && (megabytes == 0 || megabytes > (1u << 20)))
    {
        dbTracef("LUA -- the option 'luaMemoryLimitMB' must be between 1 and %u", 1u << 20);
        megabytes = kMemoryLimit >> 20;
    }
    state.SetRunBudget(budget);
    state.SetMemoryLimit(static_cast<size_t>(megabytes) << 20);
}

bool GlobalLua::Initialize()
{
    std::lock_guard<Plat::RecursiveMutex> lock(LuaBinding::GetMutex());
    if (!GlobalState())
    {
        GlobalState() = std::make_unique<Velloc>("GlobalLua", true);
        ApplyScriptBudget(*GlobalState());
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

// The lock is declared before the pointer and so is taken first; the pointer cannot be read while
// another thread is inside Shutdown.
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
