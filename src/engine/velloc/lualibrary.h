#pragma once

// Base of a named Lua library. A library object adds itself to LuaLibMan under its name;
// Register installs its constants and functions into a state, Unregister removes the
// functions again (constants stay). A library may be installed into several states at once:
// the bindings it stores are kept per state.
//
// Typical library:
//   class LuaFoo : public LuaLibrary {
//   public:
//       LuaFoo() { LuaLibMan::AddLibrary("foo", this); }
//       ~LuaFoo() override { LuaLibMan::RemLibrary("foo", this); }
//       bool Register(Velloc& state) override {
//           state.SetNumber("FOO_ONE", 1);
//           StoreLuaBindingObj(state, LuaBinding::Bind(state, "Foo_Do", &FooDo));
//           return true;
//       }
//   };

#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/velloc/luabinding.h"
#include "engine/velloc/velloc.h"

class LuaLibrary
{
public:
    LuaLibrary() = default;
    virtual ~LuaLibrary();
    LuaLibrary(const LuaLibrary&) = delete;
    LuaLibrary& operator=(const LuaLibrary&) = delete;

    virtual bool Register(Velloc& state) = 0;
    // Removes the functions stored for the state; true.
    virtual bool Unregister(Velloc& state);

    // Keeps the binding (its global function lives as long as it is kept).
    void StoreLuaBindingObj(Velloc& state, const LuaBinding::Obj& binding);
    // Drops every binding kept for the state, which removes their global functions.
    void ClearLuaBindingObj(Velloc& state);
    // Bindings kept for all states.
    size_t GetStoredCount() const;

private:
    mutable std::mutex m_mutex;
    std::vector<LuaBinding::Obj> m_stored;
};
