#pragma once

// The binding layer: native functions offered to Lua as global functions of a state.
//
// A binding object (ObjInternalBase) is made for one Lua name in one state; wrapping it in an
// Obj installs the global function, and the last Obj copy removes it again (when the global
// still is that binding). A call runs the binding's Call. Script errors leave Call as a
// LuaBinding::Exception; the boundary between Lua and the binding catches it (and any other
// exception), and raises the Lua error itself with the text, after every C++ frame of the call
// has been unwound: no exception ever crosses a Lua frame. The Lua function keeps only a weak
// hold: calling it after its binding is gone is a script error, never a dangling call.
//
// Raw functions (StaticBound rows) read their own arguments; they pass the same boundary.
//
// The typed argument readers and the binding templates for each signature are built on this
// (shared/velloc/binding); the converters of further types specialise ParmTraits.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include <lua.hpp>

#include "engine/platform/recursivemutex.h"
#include "engine/velloc/velloc.h"

namespace LuaBinding
{
// A script error of a bound function: ends the Lua call with the text.
class Exception : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The recursive mutex that guards the thread-safe global state (MTGlobalLua).
Plat::RecursiveMutex& GetMutex();

// The Lua thread of the bound call running on this thread; null outside one.
lua_State* GetContext();

// The Lua form of a type, specialised per type:
//   static bool Pop(T& out, lua_State* state, int index);  false when not such a value
//   static void Push(const T& value, lua_State* state);    pushes exactly one value
//   static const char* GetTypeName();                      the name in argument errors
template <class T>
struct ParmTraits;

class ObjInternalBase
{
public:
    ObjInternalBase(Velloc* state, const char* name);
    virtual ~ObjInternalBase();
    ObjInternalBase(const ObjInternalBase&) = delete;
    ObjInternalBase& operator=(const ObjInternalBase&) = delete;

    // Runs the bound function for a call from Lua; returns the number of results left.
    virtual int Call(lua_State* state) = 0;

    // Throws Exception unless the call has exactly `count` arguments.
    void CheckArgs(lua_State* state, int count) const;
    // The Lua name.
    const char* FunctionName() const { return m_name.c_str(); }
    // The state the binding was made for; null once it has closed.
    Velloc* GetVelloc() const;
    bool IsInstalled() const { return m_installed; }

private:
    friend class Obj;
    void Install(const std::shared_ptr<ObjInternalBase>& self);
    void Uninstall();

    std::shared_ptr<Velloc::Link> m_link;
    std::string m_name;
    bool m_installed = false;
};

// A copyable handle that owns one binding (or none).
class Obj
{
public:
    Obj() = default;
    // Takes ownership of the binding and installs its global function; null gives a null
    // handle.
    explicit Obj(ObjInternalBase* binding);

    bool IsNull() const { return !m_binding; }
    ObjInternalBase* Get() const { return m_binding.get(); }
    void Reset() { m_binding.reset(); }
    long UseCount() const { return m_binding.use_count(); }

private:
    std::shared_ptr<ObjInternalBase> m_binding;
};

// One row of a static table of raw functions.
struct StaticBound
{
    const char* name;
    lua_CFunction function;
};

// Installs (or removes) each row as a global function of the state.
void StaticBind(Velloc& state, const StaticBound* table, size_t count);
void StaticClear(Velloc& state, const StaticBound* table, size_t count);
}  // namespace LuaBinding
