/*
 * Stores binding handles for several Lua states in one mutex-guarded list and drops those of one
 * state on request. Dropping the last handle removes the global function.
 */
#include "engine/velloc/lualibrary.h"

#include <utility>

LuaLibrary::~LuaLibrary() = default;

bool LuaLibrary::Unregister(Velloc& state)
{
    ClearLuaBindingObj(state);
    return true;
}

void LuaLibrary::StoreLuaBindingObj(Velloc& state, const LuaBinding::Obj& binding)
{
    // A refused handle is not kept, so its function lives only as long as the caller's copies.
    if (binding.IsNull() || binding.Get()->GetVelloc() != &state)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stored.push_back(binding);
}

void LuaLibrary::ClearLuaBindingObj(Velloc& state)
{
    // Declared outside the locked block so that it is destroyed after the unlock.
    std::vector<LuaBinding::Obj> released;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<LuaBinding::Obj> kept;
        for (LuaBinding::Obj& binding : m_stored)
        {
            Velloc* owner = binding.Get()->GetVelloc();
            // Bindings of closed states go too.
            if (owner == &state || owner == nullptr)
            {
                released.push_back(std::move(binding));
            }
            else
            {
                kept.push_back(std::move(binding));
            }
        }
        m_stored = std::move(kept);
    }
    // Released outside the lock: each removes its global function.
}

size_t LuaLibrary::GetStoredCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stored.size();
}
