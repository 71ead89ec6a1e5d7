/*
 * Connects Lua globals to native functions through C closures whose first up-value is a userdata
 * holder. Install stores a weak hold on the binding there; a call enters CallBinding, locks that
 * hold, sets the thread's context and runs Call inside GuardNativeCall. Static rows take the same
 * way through CallRaw with a plain function pointer. Removal looks the global up again and clears
 * it only when its holder still matches, so a newer function under the same name survives.
 */
#include "engine/velloc/luabinding.h"

#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

#if AFL2_LUA_CXX
#include <cxxabi.h>
#endif

#include "engine/debug/format.h"

namespace LuaBinding
{
namespace
{
constexpr size_t kMessageSize = 1024;

thread_local lua_State* t_context = nullptr;

// Saves the previous context and puts it back on destruction, so calls can nest: when a bound
// function runs a script that calls another one, the outer state returns afterwards.
class ContextScope
{
public:
    explicit ContextScope(lua_State* state) : m_previous(t_context) { t_context = state; }
    ~ContextScope() { t_context = m_previous; }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    lua_State* m_previous;
};

// The up-value of a bound function: a weak hold on its binding.
struct BindingHolder
{
    std::weak_ptr<ObjInternalBase> binding;
    // Only compared with a binding's address and never followed, as the object may be gone.
    const ObjInternalBase* identity;
    // A copy, so the error text can still name the function after the binding has been destroyed.
    std::string name;
};

struct RawHolder
{
    lua_CFunction function;
};

// Its address is the registry key; the value does not matter. Other code cannot hit the same key
// by accident, as it could with a string.
char kHolderMetatableKey;

// Lua frees the userdata's memory but knows nothing of the C++ object in it, so the weak hold and
// the name are destroyed here.
int CollectHolder(lua_State* state)
{
    static_cast<BindingHolder*>(lua_touserdata(state, 1))->~BindingHolder();
    return 0;
}

// Leaves the metatable on the stack in both cases. The first call in a state creates it and stores
// it in the registry; later calls find it there.
void PushHolderMetatable(lua_State* state)
{
    lua_pushlightuserdata(state, &kHolderMetatableKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1))
    {
        return;
    }
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushcfunction(state, CollectHolder);
    lua_setfield(state, -2, "__gc");
    lua_pushlightuserdata(state, &kHolderMetatableKey);
    // rawset pops the key and the value, so a second reference is pushed and the original stays
    // for the caller.
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

// True while the exception being handled is the Lua library's own error unwinding (the C++
// build of Lua raises its errors as exceptions); those pass through untouched.
bool IsLuaUnwinding()
{
#if AFL2_LUA_CXX
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type != nullptr && std::strcmp(type->name(), "P11lua_longjmp") == 0;
#else
    return false;
#endif
}

void CopyMessage(char* buffer, const char* text)
{
    db::FormatTo(buffer, kMessageSize, "%s", text != nullptr ? text : "");
}

// Raises the Lua error for a failed native call at the position of the calling script. Only
// trivially destructible locals are alive in the callers' frames at this point.
int RaiseScriptError(lua_State* state, const char* message)
{
    luaL_where(state, 1);
    lua_pushstring(state, message);
    lua_concat(state, 2);
    // lua_error does not return; the return statement only satisfies the function's type.
    return lua_error(state);
}

// Runs `call`, which returns its result count or fills `message` and returns -1. Every C++
// exception it throws becomes the script error of the calling script, raised only after all
// C++ frames of the call have unwound (the Lua library's own unwinding passes through).
template <typename Call>
int GuardNativeCall(lua_State* state, Call call)
{
    // A plain array, as lua_error may leave this frame by a long jump that runs no destructors.
    char message[kMessageSize];
    message[0] = '\0';
    {
        try
        {
            const int results = call(message);
            if (results >= 0)
            {
                return results;
            }
        }
        catch (const Exception& error)
        {
            CopyMessage(message, error.what());
        }
        catch (const std::exception& error)
        {
            db::FormatTo(message, kMessageSize, "native error: %s", error.what());
        }
        catch (...)
        {
            if (IsLuaUnwinding())
            {
                throw;
            }
            CopyMessage(message, "unknown native error");
        }
    }
    // Reached by a negative result or a caught exception. The handlers have ended by now, so the
    // exception object is already destroyed when Lua's error leaves the frame.
    return RaiseScriptError(state, message);
}

int CallBinding(lua_State* state)
{
    return GuardNativeCall(
        state,
        [state](char* message)
        {
            auto* holder = static_cast<BindingHolder*>(lua_touserdata(state, lua_upvalueindex(1)));
            // The strong hold lasts for the whole call, so a function that drops its own last Obj
            // does not destroy the binding while it runs.
            const std::shared_ptr<ObjInternalBase> binding = holder->binding.lock();
            if (!binding)
            {
                db::FormatTo(message, kMessageSize, "function '%s' is no longer bound",
                             holder->name.c_str());
                return -1;
            }
            const ContextScope context(state);
            return binding->Call(state);
        });
}

int CallRaw(lua_State* state)
{
    return GuardNativeCall(state,
                           [state](char*)
                           {
                               const auto* holder = static_cast<const RawHolder*>(
                                   lua_touserdata(state, lua_upvalueindex(1)));
                               const ContextScope context(state);
                               return holder->function(state);
                           });
}

// The up-value of the global `name` when it is a function made by `trampoline`, else null.
// Leaves the stack as it was.
const void* FindInstalledHolder(lua_State* state, const char* name, lua_CFunction trampoline)
{
    const void* holder = nullptr;
    lua_pushstring(state, name);
    lua_rawget(state, LUA_GLOBALSINDEX);
    // lua_tocfunction gives null for anything but a C function, so a script's own value under this
    // name is left alone. The up-value is pushed only on success, hence the extra pop inside.
    if (lua_tocfunction(state, -1) == trampoline && lua_getupvalue(state, -1, 1) != nullptr)
    {
        holder = lua_touserdata(state, -1);
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return holder;
}

void ClearGlobal(Velloc& velloc, const char* name)
{
    lua_State* state = velloc.GetState();
    lua_pushstring(state, name);
    lua_pushnil(state);
    lua_rawset(state, LUA_GLOBALSINDEX);
    velloc.NotifyClear(name);
}
}  // namespace

Plat::RecursiveMutex& GetMutex()
{
    static Plat::RecursiveMutex mutex;
    return mutex;
}

lua_State* GetContext()
{
    return t_context;
}

// ---------------------------------------------------------------------------------------------

ObjInternalBase::ObjInternalBase(Velloc* state, const char* name)
    : m_link(state != nullptr ? state->GetLink() : nullptr), m_name(name != nullptr ? name : "")
{
}

ObjInternalBase::~ObjInternalBase()
{
    Uninstall();
}

// Compares with the stack top, which at entry is the argument count; call it before pushing
// anything.
void ObjInternalBase::CheckArgs(lua_State* state, int count) const
{
    const int received = lua_gettop(state);
    if (received != count)
    {
        char message[kMessageSize];
        db::FormatTo(message, sizeof(message),
                     "Invalid number of parameters (expected=%d, received=%d) in function %s",
                     count, received, m_name.c_str());
        throw Exception(message);
    }
}

Velloc* ObjInternalBase::GetVelloc() const
{
    return m_link ? m_link->owner : nullptr;
}

void ObjInternalBase::Install(const std::shared_ptr<ObjInternalBase>& self)
{
    Velloc* velloc = GetVelloc();
    if (velloc == nullptr || m_name.empty())
    {
        return;
    }
    lua_State* state = velloc->GetState();
    lua_pushstring(state, m_name.c_str());
    void* memory = lua_newuserdata(state, sizeof(BindingHolder));
    // The object is built before the metatable is attached, so the collector can never run the
    // destructor on raw memory.
    new (memory) BindingHolder{self, this, m_name};
    PushHolderMetatable(state);
    lua_setmetatable(state, -2);
    lua_pushcclosure(state, CallBinding, 1);
    lua_rawset(state, LUA_GLOBALSINDEX);
    m_installed = true;
    velloc->NotifyRegister(m_name.c_str());
}

void ObjInternalBase::Uninstall()
{
    Velloc* velloc = GetVelloc();
    // A closed state took its globals with it, so there is nothing left to clear.
    if (!m_installed || velloc == nullptr)
    {
        return;
    }
    m_installed = false;
    const auto* holder = static_cast<const BindingHolder*>(
        FindInstalledHolder(velloc->GetState(), m_name.c_str(), CallBinding));
    // If A and then B were installed under one name, dropping A finds B's holder here and leaves
    // B's function in place.
    if (holder != nullptr && holder->identity == this)
    {
        ClearGlobal(*velloc, m_name.c_str());
    }
}

Obj::Obj(ObjInternalBase* binding) : m_binding(binding)
{
    if (m_binding)
    {
        // Install takes the shared pointer, not the bare one, because the weak hold has to share
        // its count.
        m_binding->Install(m_binding);
    }
}

// ---------------------------------------------------------------------------------------------

void StaticBind(Velloc& velloc, const StaticBound* table, size_t count)
{
    lua_State* state = velloc.GetState();
    for (size_t i = 0; table != nullptr && i < count; ++i)
    {
        if (table[i].name == nullptr || table[i].function == nullptr)
        {
            continue;
        }
        lua_pushstring(state, table[i].name);
        // The holder has no destructor to run, so unlike a BindingHolder it gets no metatable.
        auto* holder = static_cast<RawHolder*>(lua_newuserdata(state, sizeof(RawHolder)));
        holder->function = table[i].function;
        lua_pushcclosure(state, CallRaw, 1);
        lua_rawset(state, LUA_GLOBALSINDEX);
        velloc.NotifyRegister(table[i].name);
    }
}

void StaticClear(Velloc& velloc, const StaticBound* table, size_t count)
{
    for (size_t i = 0; table != nullptr && i < count; ++i)
    {
        if (table[i].name == nullptr)
        {
            continue;
        }
        const auto* holder = static_cast<const RawHolder*>(
            FindInstalledHolder(velloc.GetState(), table[i].name, CallRaw));
        // A row counts as installed when the function pointer is the same, whichever table it came
        // from.
        if (holder != nullptr && holder->function == table[i].function)
        {
            ClearGlobal(velloc, table[i].name);
        }
    }
}
}  // namespace LuaBinding
