#pragma once

// Reading the arguments of a native function bound to Lua, and raising its script errors.
//
// The testing readers (LuaToIntExact, LuaToUIntExact, LuaToBool) report by their result. The
// argument readers of a binding (LuaBinding::PopArg<T>) raise the argument error
//   "Invalid parameter %d (type expected=%s, received=%s) in function %s"
// when the value does not fit; types without a reader of their own go through
// LuaBinding::ParmTraits<T>. Results are pushed by LuaBinding::PushResult<T>.
//
// Integers: int and unsigned are the 32-bit values; long and unsigned long are read and
// pushed as the 32-bit values of the data's model as well (only their names in messages
// differ), so 64-bit integers are no binding type. A number out of a type's range is an
// argument error.

#include <string>
#include <type_traits>

#include <lua.hpp>

#include "engine/debug/formatstring.h"
#include "engine/velloc/luabinding.h"
#include "engine/velloc/velloc.h"

// A number converted toward zero to a 32-bit int; true when it was an integer (within one
// double epsilon). The output is written even when the test fails (0 out of range).
bool LuaToIntExact(int& out, lua_State* state, int index);
// The same for an unsigned 32-bit value (through a 64-bit integer, the low 32 bits kept).
bool LuaToUIntExact(unsigned& out, lua_State* state, int index);
// A boolean, or a number (true when not 0); anything else fails (nil is no false).
bool LuaToBool(bool& out, lua_State* state, int index);

// The script error: text formatted as db::Format does (cut at 1023 characters) thrown as
// LuaBinding::Exception.
[[noreturn]] void ThrowLuaBindingExceptionUnchecked(const char* format, ...);

template <class... Args>
[[noreturn]] void ThrowLuaBindingException(db::FormatString<std::type_identity_t<Args>...> format,
                                           const Args&... args)
{
    ThrowLuaBindingExceptionUnchecked(format.Get(), args...);
}

namespace LuaBinding
{
// Arguments handed over as the state and their stack index: StackVar takes any value,
// StackVarFunction a function and StackVarTable a table. As a result type, StackVar and
// StackVarTable mean the bound function pushed its one result itself.
struct StackVar
{
    lua_State* state = nullptr;
    int index = 0;
};
struct StackVarFunction
{
    lua_State* state = nullptr;
    int index = 0;
};
struct StackVarTable
{
    lua_State* state = nullptr;
    int index = 0;
};

// Raises the argument error for the argument at `index`.
[[noreturn]] void ThrowArgumentError(const ObjInternalBase& binding, lua_State* state, int index,
                                     const char* expectedType);

template <class T>
void PopArg(const ObjInternalBase& binding, lua_State* state, T& out, int index)
{
    if (!ParmTraits<T>::Pop(out, state, index))
    {
        ThrowArgumentError(binding, state, index, ParmTraits<T>::GetTypeName());
    }
}

template <>
void PopArg<bool>(const ObjInternalBase& binding, lua_State* state, bool& out, int index);
template <>
void PopArg<int>(const ObjInternalBase& binding, lua_State* state, int& out, int index);
template <>
void PopArg<unsigned>(const ObjInternalBase& binding, lua_State* state, unsigned& out, int index);
template <>
void PopArg<long>(const ObjInternalBase& binding, lua_State* state, long& out, int index);
template <>
void PopArg<unsigned long>(const ObjInternalBase& binding, lua_State* state, unsigned long& out,
                           int index);
template <>
void PopArg<float>(const ObjInternalBase& binding, lua_State* state, float& out, int index);
template <>
void PopArg<double>(const ObjInternalBase& binding, lua_State* state, double& out, int index);
// The text lives as long as the call (the value stays on the stack).
template <>
void PopArg<const char*>(const ObjInternalBase& binding, lua_State* state, const char*& out,
                         int index);
// UTF-8 text as wide text.
template <>
void PopArg<std::wstring>(const ObjInternalBase& binding, lua_State* state, std::wstring& out,
                          int index);
template <>
void PopArg<Velloc::RefFunction>(const ObjInternalBase& binding, lua_State* state,
                                 Velloc::RefFunction& out, int index);
template <>
void PopArg<Velloc::RefTable>(const ObjInternalBase& binding, lua_State* state,
                              Velloc::RefTable& out, int index);
template <>
void PopArg<StackVar>(const ObjInternalBase& binding, lua_State* state, StackVar& out, int index);
template <>
void PopArg<StackVarFunction>(const ObjInternalBase& binding, lua_State* state,
                              StackVarFunction& out, int index);
template <>
void PopArg<StackVarTable>(const ObjInternalBase& binding, lua_State* state, StackVarTable& out,
                           int index);

// Pushes one result.
template <class T>
void PushResult(lua_State* state, const T& value)
{
    ParmTraits<T>::Push(value, state);
}

template <>
void PushResult<bool>(lua_State* state, const bool& value);
template <>
void PushResult<int>(lua_State* state, const int& value);
template <>
void PushResult<unsigned>(lua_State* state, const unsigned& value);
template <>
void PushResult<long>(lua_State* state, const long& value);
template <>
void PushResult<unsigned long>(lua_State* state, const unsigned long& value);
template <>
void PushResult<float>(lua_State* state, const float& value);
template <>
void PushResult<double>(lua_State* state, const double& value);
// A null text gives nil.
template <>
void PushResult<const char*>(lua_State* state, const char* const& value);
}  // namespace LuaBinding

// A Lua function at `index` as a registry reference; anything else (nil too) raises the
// argument error with "Velloc::RefFunction".
void PopRefFunctionParm(const LuaBinding::ObjInternalBase& binding, lua_State* state, int index,
                        Velloc::RefFunction& out);
