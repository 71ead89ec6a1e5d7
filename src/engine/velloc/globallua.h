#pragma once

// The application-wide Lua state (string, table and math libraries opened) and its
// thread-safe view. GlobalLua gives the state itself; MTGlobalLua gives it only together
// with the binding layer's recursive mutex (LuaBinding::GetMutex), which every thread but
// the one that created it must hold while it uses the state. Initialize and Shutdown take
// the mutex too.

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "engine/platform/recursivemutex.h"
#include "engine/velloc/velloc.h"

class GlobalLua
{
public:
    // The budget of the application's own scripts (exec files, the developer console, the
    // scripted front end's set-up script): each outermost call may run this many
    // instructions, and the state may hold this much memory, so a runaway script is a script
    // error and not a frozen or exhausted program. The command-line options
    // "luaInstructionBudget" (instructions) and "luaMemoryLimitMB" (MiB, at least 1) replace
    // them; 0 instructions means no budget.
    static constexpr uint64_t kRunBudget = 1'000'000'000;
    static constexpr size_t kMemoryLimit = size_t{256} << 20;
    static void ApplyScriptBudget(Velloc& state);

    // Creates the state; true when it exists afterwards (also when it existed before).
    static bool Initialize();
    // Destroys it (its libraries are removed first).
    static void Shutdown();
    // The state, or null before Initialize and after Shutdown.
    static Velloc* GetState();
};

class MTGlobalLua
{
public:
    // The state with the mutex held for the object's lifetime. Its state is null when the
    // global state does not exist.
    class ScopedState
    {
    public:
        ScopedState();
        Velloc* Get() const { return m_state; }
        Velloc* operator->() const { return m_state; }
        explicit operator bool() const { return m_state != nullptr; }

    private:
        std::unique_lock<Plat::RecursiveMutex> m_lock;
        Velloc* m_state;
    };

    static ScopedState GetScopedState() { return ScopedState(); }
    static Plat::RecursiveMutex& GetMutex();

    // Under the mutex; false when the global state does not exist.
    static bool RegisterLibrary(const char* name);
    static bool DeRegisterLibrary(const char* name);
    static bool RunString(const char* text, bool reportErrors);
};
