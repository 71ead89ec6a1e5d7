/*
 * Runs Lua text inside a state, and turns the state's globals or a single table into Lua text or a
 * binary chunk and back. The loaders gather the text and then go through RunText, which adds
 * limits and a filtered environment in Data mode. Savers copy Lua values into a VellocValue, sort
 * it and write from that copy; chunk loaders read and check a whole VellocValue before any of it
 * reaches Lua. Fail records an error text and raises the alert.
 */
#include "engine/velloc/vellocsave.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/velloc/luastackguard.h"
#include "engine/velloc/luax.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocvalue.h"

namespace
{
// Names a data file does not see.
const char* const kHiddenFromData[] = {
    "os",       "io",   "debug",      "package", "require", "module",   "dofile",
    "loadfile", "load", "loadstring", "getfenv", "setfenv", "newproxy",
};

bool IsHiddenFromData(const char* name)
{
    for (const char* hidden : kHiddenFromData)
    {
        if (std::strcmp(name, hidden) == 0)
        {
            return true;
        }
    }
    return false;
}

// __index of the data environment (environment, key); up-value 1 is the globals table.
int DataEnvironmentIndex(lua_State* state)
{
    // Only real strings are compared: lua_tostring would turn a number key into a string in place,
    // and the raw lookup below would then miss _G[1].
    if (lua_type(state, 2) == LUA_TSTRING)
    {
        const char* name = lua_tostring(state, 2);
        if (std::strcmp(name, "_G") == 0)
        {
            // Giving back the environment itself keeps _G.os as hidden as plain os; the real
            // globals table would show it.
            lua_pushvalue(state, 1);
            return 1;
        }
        if (IsHiddenFromData(name))
        {
            // Nil even if the globals hold a value under this name, including one the data file
            // has just assigned.
            lua_pushnil(state);
            return 1;
        }
    }
    lua_pushvalue(state, 2);
    lua_rawget(state, lua_upvalueindex(1));
    return 1;
}

// An empty table that reads through to the globals (hiding the names above) and writes to
// them; its metatable cannot be read or replaced from Lua.
void PushDataEnvironment(lua_State* state)
{
    lua_newtable(state);
    lua_newtable(state);
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    lua_pushcclosure(state, DataEnvironmentIndex, 1);
    lua_setfield(state, -2, "__index");
    // With a table as __newindex, plain assignments land in the globals and leave the environment
    // without that key, so later reads still pass through the __index function.
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    lua_setfield(state, -2, "__newindex");
    // Any value but nil locks the metatable: getmetatable returns this false and setmetatable
    // raises an error.
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    lua_setmetatable(state, -2);
}

void Fail(Velloc& state, const std::string& error)
{
    state.SetLastError(error);
    state.Alert(error.c_str());
}

// The saveable globals as one table, in the fixed key order.
bool GlobalsToValue(Velloc& state, VellocValue& out, std::string& error)
{
    lua_State* lua = state.GetState();
    LuaStackGuard guard(lua);
    VellocValue globals = VellocValue::Table();
    bool ok = true;
    lua_pushnil(lua);
    while (lua_next(lua, LUA_GLOBALSINDEX) != 0)
    {
        const int keyType = lua_type(lua, -2);
        const int valueType = lua_type(lua, -1);
        // Functions and other types are passed over here because FromLua fails on them, and one
        // global function would then stop the whole save.
        const bool saveable =
            (keyType == LUA_TSTRING || keyType == LUA_TNUMBER || keyType == LUA_TBOOLEAN) &&
            (valueType == LUA_TSTRING || valueType == LUA_TNUMBER || valueType == LUA_TBOOLEAN ||
             valueType == LUA_TTABLE);
        if (saveable && !state.IsBuiltinGlobal(-2, -1))
        {
            VellocValue key;
            VellocValue value;
            if (!VellocValue::FromLua(lua, -2, key, error) ||
                !VellocValue::FromLua(lua, -1, value, error))
            {
                // The key and value are still on the stack at this point; the guard's restore
                // below drops them.
                ok = false;
                break;
            }
            globals.Add(std::move(key), std::move(value));
        }
        lua_pop(lua, 1);
    }
    guard.LuaStackGuardRestore();
    if (!ok)
    {
        return false;
    }
    // lua_next promises no order, so sorting is what makes equal globals save as equal bytes.
    globals.SortEntries();
    out = std::move(globals);
    return true;
}

struct PushJob
{
    const VellocValue* value;
    bool intoGlobals;
};

// Runs as a C function under a protected call because VellocValue::Push raises Lua errors, for
// instance when memory or stack runs out. Returns the built table as its one result, or copies its
// entries into the globals and returns nothing.
int PushProtected(lua_State* state)
{
    const auto* job = static_cast<const PushJob*>(lua_touserdata(state, 1));
    job->value->Push(state);
    if (!job->intoGlobals)
    {
        return 1;
    }
    // The whole table is built before the first global changes.
    lua_pushnil(state);
    while (lua_next(state, -2) != 0)
    {
        // The stack goes from table, key, value to table, key, key, value: the raw set uses up the
        // upper pair and the lower key stays for lua_next. Globals the table does not name keep
        // their values.
        lua_pushvalue(state, -2);
        lua_insert(state, -2);
        lua_rawset(state, LUA_GLOBALSINDEX);
    }
    return 0;
}

bool PushValue(Velloc& state, const VellocValue& value, bool intoGlobals)
{
    lua_State* lua = state.GetState();
    PushJob job{&value, intoGlobals};
    lua_pushcfunction(lua, PushProtected);
    lua_pushlightuserdata(lua, &job);
    std::string error;
    if (!luax_callprotected(lua, 1, intoGlobals ? 0 : 1, &error))
    {
        Fail(state, "cannot restore a saved Lua table: " + error);
        return false;
    }
    return true;
}

// Reads and checks the chunk into a local value and moves it to `out` last, so a bad chunk leaves
// `out` as it was.
bool ReadChunk(Velloc& state, fs::Chunky& chunky, VellocValue& out)
{
    const size_t depth = chunky.GetDepth();
    try
    {
        const fs::Chunky::ChunkHeader header =
            chunky.ReadDataChunk(VellocSave::kChunkId, VellocSave::kChunkVersion);
        if (header.GetVersion() != VellocSave::kChunkVersion)
        {
            throw fs::Chunky::Exception("saved Lua table: unknown version " +
                                        std::to_string(header.GetVersion()));
        }
        fs::ByteStreamAdapter& adapter = chunky.GetAdapter();
        VellocValue value = VellocValue::Read(adapter);
        if (value.GetType() != VellocValue::Type::Table)
        {
            throw fs::Chunky::Exception("saved Lua table: the chunk holds no table");
        }
        if (adapter.GetStream().Remaining() != 0)
        {
            throw fs::Chunky::Exception("saved Lua table: bytes after the table");
        }
        chunky.PopChunk();
        out = std::move(value);
        return true;
    }
    catch (const fs::ByteStream::Exception& error)
    {
        // Leave the chunk again so the caller's reader stays usable.
        try
        {
            // Pops only the levels entered since the call began. A second exception here is
            // swallowed so that the first error is the one reported.
            while (chunky.GetDepth() > depth)
            {
                chunky.PopChunk();
            }
        }
        catch (const fs::ByteStream::Exception&)
        {
        }
        Fail(state, error.what());
        return false;
    }
}

bool WriteChunk(Velloc& state, fs::Chunky& chunky, const VellocValue& value)
{
    try
    {
        chunky.WriteDataChunk(VellocSave::kChunkId, VellocSave::kChunkVersion);
        value.Write(chunky.GetAdapter());
        chunky.PopChunk();
        return true;
    }
    catch (const fs::ByteStream::Exception& error)
    {
        Fail(state, std::string("cannot write a saved Lua table: ") + error.what());
        return false;
    }
}

// Limits of a data run, restored when it ends.
class DataRunLimits
{
public:
    // Allows the file kDataMemoryLimit on top of what the state already uses, but never more than
    // a limit already set, where 0 means none. With 10 MiB in use the limit becomes 74 MiB; an
    // earlier limit of 70 MiB would stay at 70.
    explicit DataRunLimits(Velloc& state)
        : m_state(state),
          m_memoryLimit(state.GetMemoryLimit()),
          m_instructionLimit(state.GetInstructionLimit())
    {
        size_t limit = state.GetMemoryUsed() + VellocSave::kDataMemoryLimit;
        if (m_memoryLimit != 0)
        {
            limit = std::min(limit, m_memoryLimit);
        }
        state.SetMemoryLimit(limit);
        state.SetInstructionLimit(VellocSave::kDataInstructionLimit);
    }
    ~DataRunLimits()
    {
        m_state.SetInstructionLimit(m_instructionLimit);
        m_state.SetMemoryLimit(m_memoryLimit);
    }
    DataRunLimits(const DataRunLimits&) = delete;
    DataRunLimits& operator=(const DataRunLimits&) = delete;

private:
    Velloc& m_state;
    size_t m_memoryLimit;
    uint64_t m_instructionLimit;
};

// Common end of the three loaders. The inner scope closes before Fail, so the alert handler runs
// with the stack and the limits restored.
bool RunText(Velloc& state, std::string_view text, const char* chunkName, VellocSave::Mode mode)
{
    lua_State* lua = state.GetState();
    std::string error;
    bool ran = false;
    {
        const LuaStackGuard guard(lua);
        std::unique_ptr<DataRunLimits> limits;
        if (mode == VellocSave::Mode::Data)
        {
            // Made before the text is compiled, so that memory used by compiling counts too.
            limits = std::make_unique<DataRunLimits>(state);
        }
        if (luax_loadtext(lua, text.data(), text.size(), chunkName) != 0)
        {
            const char* message = lua_tostring(lua, -1);
            error = message != nullptr ? message : "(no message)";
        }
        else
        {
            if (mode == VellocSave::Mode::Data)
            {
                // The environment is set before the chunk runs. Functions the chunk creates
                // inherit it, so they keep seeing the filtered names even when called later.
                PushDataEnvironment(lua);
                lua_setfenv(lua, -2);
            }
            ran = luax_callprotected(lua, 0, 0, &error);
        }
    }
    if (!ran)
    {
        Fail(state, error);
    }
    return ran;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Loading

bool VellocSave::LoadLuaText(Velloc& state, std::string_view text, const char* chunkName, Mode mode)
{
    // Lua shows the rest of a name starting with '=' as it is, and takes one starting with '@' as
    // a file name; without a name, messages here begin with '?'.
    return RunText(state, text, chunkName != nullptr ? chunkName : "=?", mode);
}

bool VellocSave::LoadLua(Velloc& state, const char* path, Mode mode)
{
    std::string text;
    std::string error;
    if (path == nullptr || !velloc::ReadSourceFile(path, velloc::kMaxSourceBytes, text, error))
    {
        Fail(state, path == nullptr ? std::string("no file name") : error);
        return false;
    }
    const std::string chunkName = std::string("@") + path;
    return RunText(state, text, chunkName.c_str(), mode);
}

bool VellocSave::LoadLua(Velloc& state, fs::ByteStream& stream, const char* chunkName, Mode mode)
{
    std::string text;
    std::string error;
    const std::string name = chunkName != nullptr ? chunkName : "?";
    if (!velloc::ReadSourceStream(stream, velloc::kMaxSourceBytes, text, error))
    {
        Fail(state, "'" + name + "': " + error);
        return false;
    }
    return RunText(state, text, ("@" + name).c_str(), mode);
}

// ---------------------------------------------------------------------------------------------
// Lua text

bool VellocSave::SaveLuaText(Velloc& state, std::string& out)
{
    VellocValue globals;
    std::string error;
    if (!GlobalsToValue(state, globals, error))
    {
        Fail(state, "cannot save the Lua tables: " + error);
        return false;
    }
    std::string text;
    for (const VellocValue::Entry& entry : globals.GetEntries())
    {
        // AppendKeyText writes an identifier without brackets, which after _G would give _Gname,
        // so identifiers get their own branch. Other keys become _G[1] or _G["end"]; these lines
        // load in either mode, as Data mode supplies a _G too.
        if (entry.key.GetType() == VellocValue::Type::String &&
            VellocValue::IsIdentifier(entry.key.AsString()))
        {
            text += entry.key.AsString();
        }
        else
        {
            text += "_G";
            entry.key.AppendKeyText(text);
        }
        text += " = ";
        entry.value.AppendText(text, 0);
        text += '\n';
    }
    out = std::move(text);
    return true;
}

bool VellocSave::SaveLua(Velloc& state, fs::ByteStream& stream)
{
    std::string text;
    if (!SaveLuaText(state, text))
    {
        return false;
    }
    if (stream.Write(text.data(), text.size()) != text.size())
    {
        Fail(state, "cannot write the Lua tables to the stream");
        return false;
    }
    return true;
}

bool VellocSave::SaveLua(Velloc& state, const char* path)
{
    std::string text;
    if (path == nullptr || !SaveLuaText(state, text))
    {
        return false;
    }
    std::string error;
    if (!velloc::WriteFileReplacing(path, text, error))
    {
        Fail(state, error);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Chunks

bool VellocSave::SaveGlobals(Velloc& state, fs::Chunky& chunky)
{
    VellocValue globals;
    std::string error;
    if (!GlobalsToValue(state, globals, error))
    {
        Fail(state, "cannot save the Lua tables: " + error);
        return false;
    }
    return WriteChunk(state, chunky, globals);
}

bool VellocSave::LoadGlobals(Velloc& state, fs::Chunky& chunky)
{
    VellocValue globals;
    // If the chunk is bad, && stops before PushValue and no global changes.
    return ReadChunk(state, chunky, globals) && PushValue(state, globals, true);
}

bool VellocSave::SaveTable(Velloc& state, int index, fs::Chunky& chunky)
{
    lua_State* lua = state.GetState();
    // FromLua would accept a lone number or string, but ReadChunk takes back nothing except a
    // table.
    if (!lua_istable(lua, index))
    {
        Fail(state, "cannot save a Lua table: the value is no table");
        return false;
    }
    VellocValue table;
    std::string error;
    if (!VellocValue::FromLua(lua, index, table, error))
    {
        Fail(state, "cannot save a Lua table: " + error);
        return false;
    }
    table.SortEntries();
    return WriteChunk(state, chunky, table);
}

bool VellocSave::LoadTable(Velloc& state, fs::Chunky& chunky)
{
    VellocValue table;
    return ReadChunk(state, chunky, table) && PushValue(state, table, false);
}
