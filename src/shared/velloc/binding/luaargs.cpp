/*
 * Moves arguments and results between the Lua stack and C++ for bound functions. The LuaTo helpers
 * report a misfit by returning false; the PopArg specialisations use them or test the Lua type
 * themselves, and turn a misfit into an exception through ThrowArgumentError. PushResult goes the
 * other way and has no failure path of its own.
 */
#include "shared/velloc/binding/luaargs.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <limits>

#include "engine/base/utf.h"
#include "engine/debug/format.h"

namespace
{
constexpr double kIntegerTolerance = 2.220446049250313e-16;  // one double epsilon
constexpr size_t kMessageSize = 1024;

// Decodes by way of UTF-16 and joins each surrogate pair into one code point: D83D DE00 becomes
// 0x10000 + 0xF400 + 0x200 = 0x1F600.
bool ToWide(std::string_view utf8, std::wstring& out)
{
    const std::u16string utf16 = base::Utf8ToUtf16(utf8);
    std::wstring wide;
    wide.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i)
    {
        char32_t unit = utf16[i];
        // Utf8ToUtf16 only makes whole surrogate pairs.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size())
        {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        wide.push_back(static_cast<wchar_t>(unit));
    }
    out = std::move(wide);
    return true;
}

// Goes through int, so the accepted range is that of int even where long is wider. A value that is
// no number leaves 0 in the output.
bool ToLong(long& out, lua_State* state, int index)
{
    int value = 0;
    const bool exact = LuaToIntExact(value, state, index);
    out = value;
    return exact;
}

bool ToUnsignedLong(unsigned long& out, lua_State* state, int index)
{
    unsigned value = 0;
    const bool exact = LuaToUIntExact(value, state, index);
    out = value;
    return exact;
}
}  // namespace

// True only for a whole number in int range. The output may be written on failure too: 2.5 stores
// 2 and returns false, while a non-number leaves it untouched. Numeric strings such as "12" count
// as numbers, as lua_isnumber accepts them.
bool LuaToIntExact(int& out, lua_State* state, int index)
{
    if (lua_isnumber(state, index) == 0)
    {
        return false;
    }
    const double number = lua_tonumber(state, index);
    // Outside (INT_MIN - 1, INT_MAX + 1), and NaN, no int is near: an error, not a conversion.
    if (!(number > -2147483649.0 && number < 2147483648.0))
    {
        out = 0;
        return false;
    }
    // The cast cuts towards zero, so 2147483647.5 passes the range test above, becomes 2147483647
    // and is then rejected by the comparison.
    const int value = static_cast<int>(number);
    out = value;
    return std::fabs(static_cast<double>(value) - number) <= kIntegerTolerance;
}

bool LuaToUIntExact(unsigned& out, lua_State* state, int index)
{
    if (lua_isnumber(state, index) == 0)
    {
        return false;
    }
    const double number = lua_tonumber(state, index);
    // The bounds are those of int64_t, because converting a double outside them is undefined. NaN
    // fails both comparisons and is caught by the negation.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0))
    {
        out = 0;
        return false;
    }
    const auto wide = static_cast<int64_t>(number);
    // Keeps the low 32 bits. -1 is stored as 4294967295 and 4294967296 as 0, but both return
    // false, since the stored value differs from the number.
    const auto value = static_cast<uint32_t>(static_cast<uint64_t>(wide));
    out = value;
    return std::fabs(static_cast<double>(value) - number) <= kIntegerTolerance;
}

// Stricter than Lua's own truth test: nil and strings are refused and leave the output untouched.
// For numbers 0 is false, unlike in Lua.
bool LuaToBool(bool& out, lua_State* state, int index)
{
    switch (lua_type(state, index))
    {
        case LUA_TBOOLEAN:
            out = lua_toboolean(state, index) != 0;
            return true;
        case LUA_TNUMBER:
            out = lua_tonumber(state, index) != 0.0;
            return true;
        default:
            return false;
    }
}

void ThrowLuaBindingExceptionUnchecked(const char* format, ...)
{
    char message[kMessageSize];
    va_list arguments;
    va_start(arguments, format);
    db::VFormatTo(message, sizeof(message), format, arguments);
    // Must precede the throw, which leaves the function at once.
    va_end(arguments);
    throw LuaBinding::Exception(message);
}

void PopRefFunctionParm(const LuaBinding::ObjInternalBase& binding, lua_State* state, int index,
                        Velloc::RefFunction& out)
{
    // Held in a local until the nil test has passed, so a failed call does not replace the
    // caller's function.
    Velloc::RefFunction ref = Velloc::CreateRefFunction(state, index);
    if (ref.IsNil())
    {
        LuaBinding::ThrowArgumentError(binding, state, index, "Velloc::RefFunction");
    }
    out = std::move(ref);
}

namespace LuaBinding
{
// Must not return: after a failed check the callers have no return of their own and would go on to
// convert the value. The received type is Lua's name for it, so 2.5 passed for an int reads
// "expected=int, received=number".
void ThrowArgumentError(const ObjInternalBase& binding, lua_State* state, int index,
                        const char* expectedType)
{
    ThrowLuaBindingException("Invalid parameter %d (type expected=%s, received=%s) in function %s",
                             index, expectedType, lua_typename(state, lua_type(state, index)),
                             binding.FunctionName());
}

template <>
void PopArg<bool>(const ObjInternalBase& binding, lua_State* state, bool& out, int index)
{
    if (!LuaToBool(out, state, index))
    {
        ThrowArgumentError(binding, state, index, "bool");
    }
}

template <>
void PopArg<int>(const ObjInternalBase& binding, lua_State* state, int& out, int index)
{
    if (!LuaToIntExact(out, state, index))
    {
        ThrowArgumentError(binding, state, index, "int");
    }
}

template <>
void PopArg<unsigned>(const ObjInternalBase& binding, lua_State* state, unsigned& out, int index)
{
    if (!LuaToUIntExact(out, state, index))
    {
        ThrowArgumentError(binding, state, index, "unsigned int");
    }
}

template <>
void PopArg<long>(const ObjInternalBase& binding, lua_State* state, long& out, int index)
{
    if (!ToLong(out, state, index))
    {
        ThrowArgumentError(binding, state, index, "long");
    }
}

template <>
void PopArg<unsigned long>(const ObjInternalBase& binding, lua_State* state, unsigned long& out,
                           int index)
{
    if (!ToUnsignedLong(out, state, index))
    {
        ThrowArgumentError(binding, state, index, "unsigned long");
    }
}

template <>
void PopArg<float>(const ObjInternalBase& binding, lua_State* state, float& out, int index)
{
    if (lua_isnumber(state, index) == 0)
    {
        ThrowArgumentError(binding, state, index, "float");
    }
    // The range is tested before the cast because converting a double beyond float's range is
    // undefined. NaN fails both comparisons and reaches the plain cast.
    const double number = lua_tonumber(state, index);
    // Beyond the float range the value is the infinity of its sign, as the hardware gives it.
    if (number > static_cast<double>(FLT_MAX))
    {
        out = std::numeric_limits<float>::infinity();
    }
    else if (number < -static_cast<double>(FLT_MAX))
    {
        out = -std::numeric_limits<float>::infinity();
    }
    else
    {
        out = static_cast<float>(number);
    }
}

template <>
void PopArg<double>(const ObjInternalBase& binding, lua_State* state, double& out, int index)
{
    if (lua_isnumber(state, index) == 0)
    {
        ThrowArgumentError(binding, state, index, "double");
    }
    out = lua_tonumber(state, index);
}

template <>
void PopArg<const char*>(const ObjInternalBase& binding, lua_State* state, const char*& out,
                         int index)
{
    if (lua_isstring(state, index) == 0)
    {
        ThrowArgumentError(binding, state, index, "const char*");
    }
    // The memory belongs to Lua, so the pointer holds only while the string stays reachable there.
    // A number in this slot is turned into a string in place.
    out = lua_tolstring(state, index, nullptr);
}

template <>
void PopArg<std::wstring>(const ObjInternalBase& binding, lua_State* state, std::wstring& out,
                          int index)
{
    if (lua_type(state, index) != LUA_TSTRING && lua_type(state, index) != LUA_TNUMBER)
    {
        ThrowArgumentError(binding, state, index, "std::wstring");
    }
    size_t size = 0;
    const char* text = lua_tolstring(state, index, &size);
    // The explicit length keeps zero characters inside the string.
    ToWide(std::string_view(text, size), out);
}

template <>
void PopArg<Velloc::RefFunction>(const ObjInternalBase& binding, lua_State* state,
                                 Velloc::RefFunction& out, int index)
{
    PopRefFunctionParm(binding, state, index, out);
}

template <>
void PopArg<Velloc::RefTable>(const ObjInternalBase& binding, lua_State* state,
                              Velloc::RefTable& out, int index)
{
    Velloc::RefTable ref = Velloc::CreateRefTable(state, index);
    if (ref.IsNil())
    {
        ThrowArgumentError(binding, state, index, "Velloc::RefTable");
    }
    out = std::move(ref);
}

template <>
void PopArg<StackVar>(const ObjInternalBase&, lua_State* state, StackVar& out, int index)
{
    // Accepts any type. The result refers to the stack slot and does not keep the value alive. The
    // index is stored as given, so a negative one would mean another slot after a push.
    out = StackVar{state, index};
}

template <>
void PopArg<StackVarFunction>(const ObjInternalBase& binding, lua_State* state,
                              StackVarFunction& out, int index)
{
    // The exact type is required; a table that can be called through its metatable is refused.
    if (lua_type(state, index) != LUA_TFUNCTION)
    {
        ThrowArgumentError(binding, state, index, "StackVarFunction");
    }
    out = StackVarFunction{state, index};
}

template <>
void PopArg<StackVarTable>(const ObjInternalBase& binding, lua_State* state, StackVarTable& out,
                           int index)
{
    if (lua_type(state, index) != LUA_TTABLE)
    {
        ThrowArgumentError(binding, state, index, "StackVarTable");
    }
    out = StackVarTable{state, index};
}

template <>
void PushResult<bool>(lua_State* state, const bool& value)
{
    lua_pushboolean(state, value ? 1 : 0);
}

template <>
void PushResult<int>(lua_State* state, const int& value)
{
    // Integers travel as Lua numbers; a double holds each 32-bit value exactly.
    lua_pushnumber(state, static_cast<lua_Number>(value));
}

template <>
void PushResult<unsigned>(lua_State* state, const unsigned& value)
{
    lua_pushnumber(state, static_cast<lua_Number>(value));
}

template <>
void PushResult<long>(lua_State* state, const long& value)
{
    lua_pushnumber(state, static_cast<lua_Number>(value));
}

template <>
void PushResult<unsigned long>(lua_State* state, const unsigned long& value)
{
    // Cut to 32 bits, the range PopArg<unsigned long> accepts: 0x100000001 is pushed as 1.
    lua_pushnumber(state, static_cast<lua_Number>(static_cast<uint32_t>(value)));
}

template <>
void PushResult<float>(lua_State* state, const float& value)
{
    lua_pushnumber(state, static_cast<lua_Number>(value));
}

template <>
void PushResult<double>(lua_State* state, const double& value)
{
    lua_pushnumber(state, value);
}

template <>
void PushResult<const char*>(lua_State* state, const char* const& value)
{
    if (value == nullptr)
    {
        lua_pushnil(state);
    }
    else
    {
        // Lua makes its own copy, so the caller's buffer may go away afterwards.
        lua_pushstring(state, value);
    }
}
}  // namespace LuaBinding
