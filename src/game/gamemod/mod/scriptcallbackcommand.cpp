/*
 * Carries a call of a named Lua function, with number, boolean and string arguments, as bytes
 * inside a world command, and runs it on the receiving script state. Packing and unpacking must
 * agree byte for byte on one layout: name, argument count, then a type byte and value per
 * argument. Running is a separate step that consults a table of allowed names in the Lua registry,
 * so AllowScriptCallback must have been called on that same state beforehand.
 */
#include "game/gamemod/mod/scriptcallbackcommand.h"

#include <cstring>
#include <utility>

#include <lua.hpp>

#include "engine/corvane/command/customdatakind.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/vesk.h"

namespace
{
constexpr uint8_t kKind = CustomDataKindByte(CustomDataKind::ScriptCallbackData);
// The registry field of the allowed names (a table of name = true).
constexpr const char* kAllowedField = "afl2.scriptcallbacks";

// The length goes into a single byte, so a text over 255 bytes would lose its true length; callers
// compare theirs with the ScriptCallbackCall limits first.
void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Reads forward over bytes it does not own, which must outlive it. Each read checks what is left
// first, and a failed one moves nothing and leaves its output untouched.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Byte(uint8_t& out)
    {
        if (m_at + 1 > m_size)
        {
            return false;
        }
        out = m_data[m_at++];
        return true;
    }
    bool Text(std::string& out, size_t length)
    {
        if (m_at + length > m_size)
        {
            return false;
        }
        out.assign(reinterpret_cast<const char*>(m_data + m_at), length);
        m_at += length;
        return true;
    }
    bool Double(double& out)
    {
        if (m_at + 8 > m_size)
        {
            return false;
        }
        uint64_t bits = 0;
        // Starts from the last byte so that byte 0 ends up lowest, mirroring the shifts in
        // PackScriptCallback. The result does not depend on the machine's byte order.
        for (int i = 7; i >= 0; --i)
        {
            bits = (bits << 8) | m_data[m_at + static_cast<size_t>(i)];
        }
        m_at += 8;
        std::memcpy(&out, &bits, sizeof(out));
        return true;
    }
    bool AtEnd() const { return m_at == m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
}  // namespace

ScriptCallbackArg ScriptCallbackArg::Number(double value)
{
    ScriptCallbackArg arg;
    arg.type = AT_Number;
    arg.number = value;
    return arg;
}

ScriptCallbackArg ScriptCallbackArg::Boolean(bool value)
{
    ScriptCallbackArg arg;
    arg.type = AT_Boolean;
    arg.boolean = value;
    return arg;
}

ScriptCallbackArg ScriptCallbackArg::String(std::string value)
{
    ScriptCallbackArg arg;
    arg.type = AT_String;
    arg.text = std::move(value);
    return arg;
}

bool ScriptCallbackArg::operator==(const ScriptCallbackArg& other) const
{
    if (type != other.type)
    {
        return false;
    }
    switch (type)
    {
        case AT_Number:
            // Compared as doubles, so a NaN argument is unequal even to itself.
            return number == other.number;
        case AT_Boolean:
            return boolean == other.boolean;
        case AT_String:
            return text == other.text;
    }
    return false;
}

// A call of "Go" with one true argument packs into 6 bytes: length 2, the two letters, count 1,
// the type byte and 1. Each refusal returns before the command is touched.
bool PackScriptCallback(WorldCommand& command, const ScriptCallbackCall& call)
{
    if (call.name.empty() || call.name.size() > ScriptCallbackCall::kMaxNameLength ||
        call.arguments.size() > ScriptCallbackCall::kMaxArguments)
    {
        return false;
    }
    std::vector<uint8_t> bytes;
    PutText(bytes, call.name);
    bytes.push_back(static_cast<uint8_t>(call.arguments.size()));
    for (const ScriptCallbackArg& arg : call.arguments)
    {
        bytes.push_back(arg.type);
        switch (arg.type)
        {
            case ScriptCallbackArg::AT_Number:
            {
                uint64_t bits = 0;
                // Copies the bit pattern unchanged, so the number arrives exactly, with no
                // rounding through text.
                std::memcpy(&bits, &arg.number, sizeof(bits));
                for (int i = 0; i < 8; ++i)
                {
                    bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
                }
                break;
            }
            case ScriptCallbackArg::AT_Boolean:
                bytes.push_back(arg.boolean ? 1 : 0);
                break;
            case ScriptCallbackArg::AT_String:
                if (arg.text.size() > ScriptCallbackCall::kMaxStringLength)
                {
                    return false;
                }
                PutText(bytes, arg.text);
                break;
            default:
                return false;
        }
    }
    return command.SetCustomDataRaw(kKind, bytes.data(), bytes.size());
}

// Builds the call in a local and moves it to `out` only after everything has been read, so on
// failure `out` keeps its old content.
bool UnpackScriptCallback(const WorldCommand& command, ScriptCallbackCall& out)
{
    if (command.GetCustomDataKind() != CustomDataKind::ScriptCallbackData)
    {
        return false;
    }
    const WorldCommand::CustomDataBytes& bytes = command.GetCustomData();
    Reader in(bytes.data(), bytes.size());
    ScriptCallbackCall call;
    uint8_t length = 0;
    uint8_t count = 0;
    // The reads depend on the left-to-right order of this condition: each one advances the reader
    // to where the next begins.
    if (!in.Byte(length) || length == 0 || !in.Text(call.name, length) || !in.Byte(count) ||
        count > ScriptCallbackCall::kMaxArguments)
    {
        return false;
    }
    for (uint8_t i = 0; i < count; ++i)
    {
        ScriptCallbackArg arg;
        uint8_t type = 0;
        if (!in.Byte(type))
        {
            return false;
        }
        // Stays false for an unknown type byte, which makes the whole command fail to unpack.
        bool read = false;
        switch (type)
        {
            case ScriptCallbackArg::AT_Number:
                arg.type = ScriptCallbackArg::AT_Number;
                read = in.Double(arg.number);
                break;
            case ScriptCallbackArg::AT_Boolean:
            {
                uint8_t value = 0;
                arg.type = ScriptCallbackArg::AT_Boolean;
                // Only 0 and 1 are accepted, the two values the packer writes.
                read = in.Byte(value) && value <= 1;
                arg.boolean = value != 0;
                break;
            }
            case ScriptCallbackArg::AT_String:
            {
                uint8_t textLength = 0;
                arg.type = ScriptCallbackArg::AT_String;
                read = in.Byte(textLength) && in.Text(arg.text, textLength);
                break;
            }
            default:
                break;
        }
        if (!read)
        {
            return false;
        }
        call.arguments.push_back(std::move(arg));
    }
    // Leftover bytes mean the data does not match its own counts: a seventh byte after the 6-byte
    // example fails here.
    if (!in.AtEnd())
    {
        return false;
    }
    out = std::move(call);
    return true;
}

void AllowScriptCallback(lua_State* state, const std::string& name)
{
    if (state == nullptr || name.empty())
    {
        return;
    }
    lua_getfield(state, LUA_REGISTRYINDEX, kAllowedField);
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        lua_newtable(state);
        // lua_setfield pops the value it stores, so a second reference is pushed to keep the new
        // table on the stack for the lines below.
        lua_pushvalue(state, -1);
        lua_setfield(state, LUA_REGISTRYINDEX, kAllowedField);
    }
    lua_pushboolean(state, 1);
    // The table lies under the boolean just pushed, hence index -2.
    lua_setfield(state, -2, name.c_str());
    lua_pop(state, 1);
}

bool IsScriptCallbackAllowed(lua_State* state, const std::string& name)
{
    if (state == nullptr || name.empty())
    {
        return false;
    }
    lua_getfield(state, LUA_REGISTRYINDEX, kAllowedField);
    bool allowed = false;
    if (lua_istable(state, -1))
    {
        lua_getfield(state, -1, name.c_str());
        // A name that was never registered reads as nil, which converts to false.
        allowed = lua_toboolean(state, -1) != 0;
        lua_pop(state, 1);
    }
    // Removes the table, or the nil found in its place, so the stack ends as it began on both
    // paths.
    lua_pop(state, 1);
    return allowed;
}

bool RunScriptCallback(Vesk& vesk, const ScriptCallbackCall& call)
{
    lua_State* state = vesk.GetState().GetState();
    if (!IsScriptCallbackAllowed(state, call.name))
    {
        vesk.LogMessage(Vesk::kLogWarning, "Script callback '%s' was never given as a callback",
                        call.name.c_str());
        return false;
    }
    // The function is looked up at the time of the call, so a global redefined since it was
    // allowed runs in its new form, and one since cleared is caught below.
    lua_getglobal(state, call.name.c_str());
    if (!lua_isfunction(state, -1))
    {
        lua_pop(state, 1);
        vesk.LogMessage(Vesk::kLogWarning, "Script callback '%s' names no function",
                        call.name.c_str());
        return false;
    }
    // Lua expects the function first and its arguments above it in order, so this loop must follow
    // the lookup and push exactly one value per argument to match the count passed on.
    for (const ScriptCallbackArg& arg : call.arguments)
    {
        switch (arg.type)
        {
            case ScriptCallbackArg::AT_Number:
                lua_pushnumber(state, arg.number);
                break;
            case ScriptCallbackArg::AT_Boolean:
                lua_pushboolean(state, arg.boolean ? 1 : 0);
                break;
            case ScriptCallbackArg::AT_String:
                // Pushed with its length, so zero bytes inside the text survive.
                lua_pushlstring(state, arg.text.data(), arg.text.size());
                break;
        }
    }
    return vesk.CallProtected(static_cast<int>(call.arguments.size()), "callback",
                              call.name.c_str());
}
