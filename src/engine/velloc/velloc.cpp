/*
 * Creates and owns one Lua state, replaces the base functions that print or load code, opens
 * libraries, runs source text and moves values between C++ and Lua tables. A registry key leads
 * from a thread back to its Velloc, and the allocator's user data is the Runtime that holds the
 * memory and instruction limits. Field access works on the current table, the last entry of
 * m_tables, or on the globals when that list is empty; a successful PushTable is paired with a
 * PopTable. References share a Link that is cleared before the state closes, after which they read
 * as nil.
 */
#include "engine/velloc/velloc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "engine/base/utf.h"
#include "engine/debug/fatal.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/luapattern.h"
#include "engine/velloc/luastackguard.h"
#include "engine/velloc/luax.h"
#include "engine/velloc/vellocfile.h"

// Memory accounting and the run limits of one state; the allocator's user data.
struct Velloc::Runtime
{
    // Bytes now held by the state, kept by Allocate from the sizes that Lua passes in.
    size_t used = 0;
    // Zero means no limit, here and for instructionLimit.
    size_t limit = 0;
    uint64_t instructionLimit = 0;
    // Signed, because the hook subtracts whole steps and may take it below zero.
    int64_t budget = 0;
    // Once set, it stays set until SetInstructionLimit is called again, and the hook raises an
    // error each time it runs.
    bool exhausted = false;
    // Allowance that the outermost ProtectedRun starts with when no instruction limit is set; zero
    // means none.
    uint64_t runBudget = 0;
    int protectedDepth = 0;          // protected calls into the state now running
    bool refusedAllocation = false;  // since the last full collection
    // After a collection cycle ends the collector rests until the heap has grown by the pause
    // factor; a step asked for before that would start the next cycle at once.
    size_t restUntil = 0;
};

namespace
{
// Registry keys (their addresses)
char kOwnerKey;
// Keys a table that maps the name of each built-in global to the value it was registered with;
// IsBuiltinGlobal compares against it.
char kBuiltinsKey;

constexpr int kHookStep = 1000;  // instructions between two limit checks

// The allocator that Lua calls for all memory of the state. A new size of zero frees, a smaller or
// equal size shrinks, and anything else grows and is checked against the limit. The running total
// changes by the difference of the two sizes, so oldSize must be what Lua was last granted for the
// block.
void* Allocate(void* userData, void* block, size_t oldSize, size_t newSize)
{
    auto* runtime = static_cast<Velloc::Runtime*>(userData);
    if (newSize == 0)
    {
        std::free(block);
        runtime->used -= oldSize;
        return nullptr;
    }
    if (newSize <= oldSize)
    {
        // Lua relies on shrinking never failing; the old block is large enough.
        void* shrunk = std::realloc(block, newSize);
        if (shrunk == nullptr)
        {
            return block;
        }
        runtime->used -= oldSize - newSize;
        return shrunk;
    }
    const size_t growth = newSize - oldSize;
    if (runtime->limit != 0)
    {
        // Outside a protected call a refused allocation would end in Panic, so engine code may go
        // past the limit by the reserve. Scripts under a ProtectedRun get the plain limit and see
        // an ordinary memory error.
        const size_t limit = runtime->protectedDepth > 0
                                 ? runtime->limit
                                 : runtime->limit + Velloc::kEngineReserveBytes;
        // Reaching the limit exactly is allowed: with a limit of 1000 and 900 in use, a growth of
        // 100 passes and 101 is refused.
        if (runtime->used + growth > limit)
        {
            // Remembered so that the next outermost ProtectedRun collects garbage before it
            // starts.
            runtime->refusedAllocation = true;
            return nullptr;
        }
    }
    void* grown = std::realloc(block, newSize);
    if (grown == nullptr)
    {
        return nullptr;
    }
    runtime->used += growth;
    return grown;
}

// All threads of a state share one allocator, so this works from a coroutine as well. The cast
// holds only for states created with Allocate.
Velloc::Runtime* GetRuntime(lua_State* thread)
{
    void* userData = nullptr;
    lua_getallocf(thread, &userData);
    return static_cast<Velloc::Runtime*>(userData);
}

// Lua calls this when an error is raised with no protected call around it.
int Panic(lua_State* thread)
{
    const char* message = lua_tostring(thread, -1);
    dbFatalf("LUA -- unprotected error: %s", message != nullptr ? message : "(no message)");
}

void CountHook(lua_State* thread, lua_Debug*)
{
    Velloc::Runtime* runtime = GetRuntime(thread);
    // A coroutine inherits the hook from the thread that creates it and keeps it when
    // SetInstructionLimit(0) removes the hook from the main thread, so a zero limit can still
    // arrive here.
    if (runtime->instructionLimit == 0)
    {
        return;
    }
    if (!runtime->exhausted)
    {
        // The budget is charged in whole steps, so a limit is rounded up to the next thousand:
        // with 1500 the first check leaves 500, the second leaves -500, and the error comes after
        // about 2000 instructions.
        runtime->budget -= kHookStep;
        if (runtime->budget > 0)
        {
            return;
        }
        // From now on every instruction fails, so a pcall in the script cannot go on looping.
        runtime->exhausted = true;
        lua_sethook(thread, CountHook, LUA_MASKCOUNT, 1);
    }
    luaL_error(thread, "instruction limit exceeded");
}

// print: the arguments through tostring, separated by tabs, to the print handler.
int BasePrint(lua_State* thread)
{
    const int count = lua_gettop(thread);
    // From here the function looked up as tostring sits at count + 1, above the arguments, and the
    // text built so far sits on top of it. The lookup is made on each call, so a script's own
    // tostring is used.
    lua_getglobal(thread, "tostring");
    const bool haveToString = lua_isfunction(thread, -1);
    lua_pushliteral(thread, "");
    for (int i = 1; i <= count; ++i)
    {
        if (haveToString)
        {
            lua_pushvalue(thread, count + 1);
            lua_pushvalue(thread, i);
            lua_call(thread, 1, 1);
            if (!lua_isstring(thread, -1))
            {
                return luaL_error(thread, "'tostring' must return a string to 'print'");
            }
        }
        else if (lua_isstring(thread, i))
        {
            lua_pushvalue(thread, i);
        }
        else
        {
            lua_pushstring(thread, luaL_typename(thread, i));
        }
        if (i > 1)
        {
            // The tab goes between the text so far and the new piece, and the three are joined
            // into one, so print(1, "a") gives "1", a tab and "a".
            lua_pushliteral(thread, "\t");
            lua_insert(thread, -2);
            lua_concat(thread, 3);
        }
        else
        {
            lua_concat(thread, 2);
        }
    }
    const Velloc* owner = Velloc::FindOwner(thread);
    const char* text = lua_tostring(thread, -1);
    try
    {
        // An exception from the handler is stopped and traced here, so it does not pass on into
        // the script's print call.
        if (owner != nullptr)
        {
            owner->Print(text);
        }
    }
    catch (...)
    {
        dbTracef("LUA -- the print handler failed");
    }
    return 0;
}

// Turns a load status into the results of Lua's load functions: the compiled function alone, or
// nil followed by the message that was on top.
int LoadResult(lua_State* thread, int status)
{
    if (status == 0)
    {
        return 1;
    }
    lua_pushnil(thread);
    lua_insert(thread, -2);
    return 2;
}

// loadstring (text [, chunk name]): source text only.
int BaseLoadString(lua_State* thread)
{
    size_t size = 0;
    const char* text = luaL_checklstring(thread, 1, &size);
    // Without a name the text itself names the chunk, as RunString does too.
    const char* chunkName = luaL_optstring(thread, 2, text);
    return LoadResult(thread, luax_loadtext(thread, text, size, chunkName));
}

struct PieceReader
{
    bool first = true;
};

// Called by lua_load each time it wants more text: it runs the script's reader function from slot
// 1 and hands over the string it returns. A nil result ends the chunk.
const char* ReadPiece(lua_State* thread, void* userData, size_t* size)
{
    auto* reader = static_cast<PieceReader*>(userData);
    luaL_checkstack(thread, 2, "too many nested functions");
    lua_pushvalue(thread, 1);
    lua_call(thread, 0, 1);
    if (lua_isnil(thread, -1))
    {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(thread, -1))
    {
        luaL_error(thread, "reader function must return a string");
    }
    // Slot 3 keeps a reference to the piece. Without it the string could be collected while
    // lua_load is still reading from the returned pointer.
    lua_replace(thread, 3);
    const char* piece = lua_tolstring(thread, 3, size);
    // The signature can only stand at the start of a chunk, so only the first piece that is not
    // empty is tested.
    if (reader->first && *size > 0)
    {
        reader->first = false;
        if (piece[0] == LUA_SIGNATURE[0])
        {
            luaL_error(thread, "precompiled chunks are not accepted");
        }
    }
    return piece;
}

// load (reader function [, chunk name]): source text only.
int BaseLoad(lua_State* thread)
{
    const char* chunkName = luaL_optstring(thread, 2, "=(load)");
    luaL_checktype(thread, 1, LUA_TFUNCTION);
    // Fixes the layout that ReadPiece relies on: the reader function in slot 1, the name in slot
    // 2, and slot 3 for the current piece.
    lua_settop(thread, 3);
    PieceReader reader;
    return LoadResult(thread, lua_load(thread, ReadPiece, &reader, chunkName));
}

// Loads the named file (aliased or disk path) as source text; 0 or the Lua status with the
// message on the stack.
int LoadSourceFile(lua_State* thread, const char* path)
{
    std::string text;
    std::string error;
    if (!velloc::ReadSourceFile(path, velloc::kMaxSourceBytes, text, error))
    {
        lua_pushstring(thread, error.c_str());
        return LUA_ERRFILE;
    }
    // The leading "@" tells Lua that the name is a file, so error messages show the path instead
    // of quoting it as source text.
    const std::string chunkName = std::string("@") + path;
    return luax_loadtext(thread, text.data(), text.size(), chunkName.c_str());
}

// loadfile (file name): source text only, and never the standard input.
int BaseLoadFile(lua_State* thread)
{
    const char* path = luaL_checkstring(thread, 1);
    return LoadResult(thread, LoadSourceFile(thread, path));
}

// dofile (file name): runs it and returns what it returns; source text only.
int BaseDoFile(lua_State* thread)
{
    const char* path = luaL_checkstring(thread, 1);
    // Leaving just the path on the stack makes the count below right: with three results the top
    // is 4, and 4 - 1 are returned.
    lua_settop(thread, 1);
    if (LoadSourceFile(thread, path) != 0)
    {
        // The message from LoadSourceFile is on top and becomes the error value.
        return lua_error(thread);
    }
    lua_call(thread, 0, LUA_MULTRET);
    return lua_gettop(thread) - 1;
}

// Opens a library by calling its opener as a Lua function with the name as argument, and drops
// whatever it returns.
void CallOpener(lua_State* thread, lua_CFunction opener, const char* name)
{
    lua_pushcfunction(thread, opener);
    lua_pushstring(thread, name);
    lua_call(thread, 1, 0);
}

bool IsExactInt(double value, int& out)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The test must come before the cast, which is undefined for values an int cannot hold.
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
    {
        return false;
    }
    const int converted = static_cast<int>(value);
    // Refuses fractions: 3.0 gives 3, while 3.5 converts to 3, differs from the input and fails.
    // `out` is left as it was on failure.
    if (static_cast<double>(converted) != value)
    {
        return false;
    }
    out = converted;
    return true;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

Velloc::Velloc(const char* name, bool openStandardLibraries)
    : m_name(name != nullptr ? name : ""), m_runtime(std::make_unique<Runtime>())
{
    // The runtime has to exist already, because lua_newstate allocates through it at once.
    m_state = lua_newstate(Allocate, m_runtime.get());
    if (m_state == nullptr)
    {
        dbFatalf("LUA -- cannot create the Lua state '%s'", m_name.c_str());
    }
    lua_atpanic(m_state, Panic);
    m_link = std::make_shared<Link>();
    m_link->state = m_state;
    m_link->owner = this;

    lua_pushlightuserdata(m_state, &kOwnerKey);
    lua_pushlightuserdata(m_state, this);
    lua_rawset(m_state, LUA_REGISTRYINDEX);
    // This table must be in the registry before OpenBase, whose last step fills it.
    lua_pushlightuserdata(m_state, &kBuiltinsKey);
    lua_newtable(m_state);
    lua_rawset(m_state, LUA_REGISTRYINDEX);

    OpenBase();
    if (openStandardLibraries)
    {
        RegisterLibrary(STDLIB_STRING);
        RegisterLibrary(STDLIB_TABLE);
        RegisterLibrary(STDLIB_MATH);
    }
}

Velloc::~Velloc()
{
    while (!m_libraries.empty())
    {
        // A copy is needed, as DeRegisterLibrary erases the list's own string while still using
        // the name. Libraries go in reverse order of registration, while the state is still open.
        const std::string name = m_libraries.back();
        DeRegisterLibrary(name.c_str());
        // Makes sure that each round shortens the list, so the loop ends.
        if (!m_libraries.empty() && m_libraries.back() == name)
        {
            m_libraries.pop_back();
        }
    }
    // The link is cleared before lua_close, so references that outlive the state, or are released
    // by finalizers while it closes, count as nil and leave the registry alone. The runtime is a
    // member and is still there for the allocator during the close.
    m_link->state = nullptr;
    m_link->owner = nullptr;
    lua_close(m_state);
}

void Velloc::OpenBase()
{
    // The order matters: Lua's own base library comes first, then the replacements overwrite five
    // of its functions, and only then are the globals recorded. The replacements therefore count
    // as the built-in values.
    CallOpener(m_state, luaopen_base, "");
    lua_pushcfunction(m_state, BasePrint);
    lua_setfield(m_state, LUA_GLOBALSINDEX, "print");
    lua_pushcfunction(m_state, BaseLoadString);
    lua_setfield(m_state, LUA_GLOBALSINDEX, "loadstring");
    lua_pushcfunction(m_state, BaseLoad);
    lua_setfield(m_state, LUA_GLOBALSINDEX, "load");
    lua_pushcfunction(m_state, BaseLoadFile);
    lua_setfield(m_state, LUA_GLOBALSINDEX, "loadfile");
    lua_pushcfunction(m_state, BaseDoFile);
    lua_setfield(m_state, LUA_GLOBALSINDEX, "dofile");
    RememberBuiltins();
}

// Every global present now (the base library) counts as built in.
void Velloc::RememberBuiltins()
{
    lua_pushlightuserdata(m_state, &kBuiltinsKey);
    lua_rawget(m_state, LUA_REGISTRYINDEX);
    const int builtins = lua_gettop(m_state);
    lua_pushnil(m_state);
    while (lua_next(m_state, LUA_GLOBALSINDEX) != 0)
    {
        // Duplicates the key below the value, so lua_rawset uses up one key and the value and
        // leaves the other key for lua_next.
        lua_pushvalue(m_state, -2);
        lua_insert(m_state, -2);
        lua_rawset(m_state, builtins);
    }
    lua_pop(m_state, 1);
}

bool Velloc::IsStandardLibraryName(const char* name) const
{
    return std::strcmp(name, STDLIB_MATH) == 0 || std::strcmp(name, STDLIB_TABLE) == 0 ||
           std::strcmp(name, STDLIB_STRING) == 0;
}

bool Velloc::OpenStandardLibrary(const char* name)
{
    lua_CFunction opener = nullptr;
    if (std::strcmp(name, STDLIB_MATH) == 0)
    {
        opener = luaopen_math;
    }
    else if (std::strcmp(name, STDLIB_TABLE) == 0)
    {
        opener = luaopen_table;
    }
    else
    {
        // The remaining case is the string library, so callers must have checked the name with
        // IsStandardLibraryName first.
        opener = luaopen_string;
    }
    CallOpener(m_state, opener, name);
    if (opener == luaopen_string)
    {
        // Has to follow the opener, since it replaces functions in the string table that the
        // opener creates.
        velloc::InstallBoundedPatterns(m_state);
    }
    // The library's table counts as built in.
    lua_pushlightuserdata(m_state, &kBuiltinsKey);
    lua_rawget(m_state, LUA_REGISTRYINDEX);
    lua_pushstring(m_state, name);
    lua_pushstring(m_state, name);
    lua_rawget(m_state, LUA_GLOBALSINDEX);
    lua_rawset(m_state, -3);
    lua_pop(m_state, 1);
    return true;
}

// Tells whether a global still holds the value it was registered with. The name alone is not
// enough: a script that assigns its own function to `print` makes that entry count as not built
// in.
bool Velloc::IsBuiltinGlobal(int keyIndex, int valueIndex) const
{
    // Negative indices are made absolute because the pushes below would shift them: with a top of
    // 5, -2 becomes 4. Pseudo-indices such as LUA_REGISTRYINDEX do not move and are kept.
    keyIndex = keyIndex < 0 && keyIndex > LUA_REGISTRYINDEX ? lua_gettop(m_state) + 1 + keyIndex
                                                            : keyIndex;
    valueIndex = valueIndex < 0 && valueIndex > LUA_REGISTRYINDEX
                     ? lua_gettop(m_state) + 1 + valueIndex
                     : valueIndex;
    lua_pushlightuserdata(m_state, &kBuiltinsKey);
    lua_rawget(m_state, LUA_REGISTRYINDEX);
    lua_pushvalue(m_state, keyIndex);
    lua_rawget(m_state, -2);
    const bool builtin = !lua_isnil(m_state, -1) && lua_rawequal(m_state, -1, valueIndex) != 0;
    lua_pop(m_state, 2);
    return builtin;
}

// Works for the main thread and for coroutines, since they share one registry. A state without the
// key gives nil there, and so a null pointer.
Velloc* Velloc::FindOwner(lua_State* thread)
{
    if (thread == nullptr)
    {
        return nullptr;
    }
    lua_pushlightuserdata(thread, &kOwnerKey);
    lua_rawget(thread, LUA_REGISTRYINDEX);
    auto* owner = static_cast<Velloc*>(lua_touserdata(thread, -1));
    lua_pop(thread, 1);
    return owner;
}

// Unlike FindOwner this accepts the main thread only; a coroutine gives null although it has an
// owner.
Velloc* Velloc::GetLC(lua_State* thread)
{
    Velloc* owner = FindOwner(thread);
    return owner != nullptr && owner->m_state == thread ? owner : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Libraries

bool Velloc::RegisterLibrary(const char* name)
{
    if (name == nullptr || *name == '\0')
    {
        return false;
    }
    bool registered = false;
    // Standard names are handled first, so a library registered with LuaLibMan under one of these
    // names is not looked up.
    if (IsStandardLibraryName(name))
    {
        registered = OpenStandardLibrary(name);
    }
    else
    {
        LuaLibrary* library = LuaLibMan::FindLibrary(name);
        if (library == nullptr)
        {
            dbTracef("LUA -- state '%s': no Lua library named '%s'", m_name.c_str(), name);
            return false;
        }
        registered = library->Register(*this);
    }
    // Registering a library again runs its opener or Register again but lists the name only once.
    if (registered && !IsLibraryRegistered(name))
    {
        m_libraries.emplace_back(name);
    }
    return registered;
}

bool Velloc::DeRegisterLibrary(const char* name)
{
    if (name == nullptr)
    {
        return false;
    }
    const auto found = std::find(m_libraries.begin(), m_libraries.end(), name);
    // The name leaves the list whether or not the steps below succeed. The erase destroys the
    // list's own string, so `name` must not point into m_libraries.
    if (found != m_libraries.end())
    {
        m_libraries.erase(found);
    }
    if (IsStandardLibraryName(name))
    {
        // Only the global is removed; a script that kept the table in another variable can go on
        // using it.
        lua_pushnil(m_state);
        lua_setfield(m_state, LUA_GLOBALSINDEX, name);
        return true;
    }
    LuaLibrary* library = LuaLibMan::FindLibrary(name);
    if (library == nullptr)
    {
        dbTracef("LUA -- state '%s': no Lua library named '%s'", m_name.c_str(), name);
        return false;
    }
    return library->Unregister(*this);
}

bool Velloc::IsLibraryRegistered(const char* name) const
{
    return name != nullptr &&
           std::find(m_libraries.begin(), m_libraries.end(), name) != m_libraries.end();
}

// ---------------------------------------------------------------------------------------------
// Running

bool Velloc::RunBuffer(std::string_view text, const char* chunkName, bool reportErrors)
{
    std::string error;
    bool ran = false;
    {
        // The guard drops the loader's message as well, so the text is copied into `error` inside
        // this block. The alert handler below then runs with the stack already restored.
        const LuaStackGuard guard(m_state);
        if (luax_loadtext(m_state, text.data(), text.size(), chunkName) != 0)
        {
            const char* message = lua_tostring(m_state, -1);
            error = message != nullptr ? message : "(no message)";
        }
        else
        {
            ran = luax_callprotected(m_state, 0, 0, &error);
        }
    }
    if (!ran)
    {
        // Only failures write the last error; a successful run leaves the earlier text in place.
        m_lastError = error;
        if (reportErrors)
        {
            Alert(error.c_str());
        }
    }
    return ran;
}

bool Velloc::RunString(const char* text, bool reportErrors)
{
    if (text == nullptr)
    {
        return false;
    }
    return RunBuffer(text, text, reportErrors);
}

bool Velloc::RunFile(const char* path, bool reportErrors)
{
    std::string text;
    std::string error;
    if (path == nullptr || !velloc::ReadSourceFile(path, velloc::kMaxSourceBytes, text, error))
    {
        m_lastError = path == nullptr ? "no file name" : error;
        if (reportErrors)
        {
            Alert(m_lastError.c_str());
        }
        return false;
    }
    const std::string chunkName = std::string("@") + path;
    return RunBuffer(text, chunkName.c_str(), reportErrors);
}

// ---------------------------------------------------------------------------------------------
// The current table

int Velloc::GetCurrentTableIndex() const
{
    // Either a pseudo-index or an absolute stack index; neither shifts when values are pushed,
    // which the callers rely on.
    return m_tables.empty() ? LUA_GLOBALSINDEX : m_tables.back();
}

void Velloc::PushField(const char* name) const
{
    // Reads raw, so an __index metamethod on the table is not run and a missing field gives nil.
    const int table = GetCurrentTableIndex();
    lua_pushstring(m_state, name);
    lua_rawget(m_state, table);
}

// Takes the value from the top of the stack and stores it raw in the current table. The key has to
// be moved below the value, because lua_rawset expects that order.
void Velloc::SetField(const char* name)
{
    const int table = GetCurrentTableIndex();
    lua_pushstring(m_state, name);
    lua_insert(m_state, -2);
    lua_rawset(m_state, table);
}

bool Velloc::PushTable(const char* name)
{
    return PushTable(name, false);
}

bool Velloc::PushTable(const char* name, bool createWhenMissing)
{
    if (name == nullptr)
    {
        return false;
    }
    PushField(name);
    // Only a missing field is created. A field that holds, say, a number is left alone and the
    // call fails.
    if (lua_isnil(m_state, -1) && createWhenMissing)
    {
        lua_pop(m_state, 1);
        lua_newtable(m_state);
        // A second reference is pushed because SetField uses one up; the other stays on the stack
        // as the new current table.
        lua_pushvalue(m_state, -1);
        SetField(name);
    }
    if (!lua_istable(m_state, -1))
    {
        lua_pop(m_state, 1);
        return false;
    }
    // The table itself stays on the stack and only its slot is recorded. Code that runs before the
    // matching PopTable must not remove that slot or anything below it.
    m_tables.push_back(lua_gettop(m_state));
    return true;
}

bool Velloc::PushTable(int index)
{
    lua_rawgeti(m_state, GetCurrentTableIndex(), index);
    if (!lua_istable(m_state, -1))
    {
        lua_pop(m_state, 1);
        return false;
    }
    m_tables.push_back(lua_gettop(m_state));
    return true;
}

bool Velloc::PushTable(int index, bool createWhenMissing)
{
    const int table = GetCurrentTableIndex();
    lua_rawgeti(m_state, table, index);
    if (lua_isnil(m_state, -1) && createWhenMissing)
    {
        lua_pop(m_state, 1);
        lua_newtable(m_state);
        lua_pushvalue(m_state, -1);
        lua_rawseti(m_state, table, index);
    }
    if (!lua_istable(m_state, -1))
    {
        lua_pop(m_state, 1);
        return false;
    }
    m_tables.push_back(lua_gettop(m_state));
    return true;
}

bool Velloc::PushTable(const Iterator& entry)
{
    // An iterator holds a stack index of its own state, so one that belongs to another Velloc is
    // refused.
    if (entry.m_owner != this || entry == IterateEnd())
    {
        return false;
    }
    entry.PushValue();
    if (!lua_istable(m_state, -1))
    {
        lua_pop(m_state, 1);
        return false;
    }
    m_tables.push_back(lua_gettop(m_state));
    return true;
}

void Velloc::PushTableGlobals()
{
    lua_pushvalue(m_state, LUA_GLOBALSINDEX);
    m_tables.push_back(lua_gettop(m_state));
}

void Velloc::PopTable()
{
    if (m_tables.empty())
    {
        dbTracef("LUA -- state '%s': PopTable without a table", m_name.c_str());
        return;
    }
    const int index = m_tables.back();
    m_tables.pop_back();
    // The slot may be gone already if the stack was cut back below it. Otherwise it is removed by
    // index, so values pushed above the table survive and move down by one.
    if (index <= lua_gettop(m_state))
    {
        lua_remove(m_state, index);
    }
}

bool Velloc::TableExists(const char* name) const
{
    return GetType(name) == LUA_TTABLE;
}

int Velloc::GetType(const char* name) const
{
    if (name == nullptr)
    {
        return LUA_TNIL;
    }
    PushField(name);
    const int type = lua_type(m_state, -1);
    lua_pop(m_state, 1);
    return type;
}

int Velloc::CountEntry() const
{
    // Counts the array part by Lua's length rule and not the named fields: {10, 20, x = 1} gives
    // 2.
    return static_cast<int>(lua_objlen(m_state, GetCurrentTableIndex()));
}

bool Velloc::GetNumber(const char* name, double& out) const
{
    if (name == nullptr)
    {
        return false;
    }
    PushField(name);
    // Lua's conversion applies, so a string such as "12" is accepted and read as 12. On failure
    // `out` keeps its value, as in the other getters.
    const bool found = lua_isnumber(m_state, -1) != 0;
    if (found)
    {
        out = lua_tonumber(m_state, -1);
    }
    lua_pop(m_state, 1);
    return found;
}

bool Velloc::GetBoolean(const char* name, bool& out) const
{
    if (name == nullptr)
    {
        return false;
    }
    PushField(name);
    // Strict, unlike GetNumber: only true and false count, not numbers or strings.
    const bool found = lua_isboolean(m_state, -1);
    if (found)
    {
        out = lua_toboolean(m_state, -1) != 0;
    }
    lua_pop(m_state, 1);
    return found;
}

bool Velloc::GetString(const char* name, std::string& out) const
{
    if (name == nullptr)
    {
        return false;
    }
    PushField(name);
    const bool found = lua_isstring(m_state, -1) != 0;
    if (found)
    {
        size_t size = 0;
        // A number is converted in place, but only in the copy on the stack; the table keeps its
        // number. The size is passed on, so zero bytes inside the text are kept.
        const char* text = lua_tolstring(m_state, -1, &size);
        out.assign(text, size);
    }
    lua_pop(m_state, 1);
    return found;
}

bool Velloc::GetString(const char* name, std::u16string& out) const
{
    std::string text;
    if (!GetString(name, text))
    {
        return false;
    }
    out = base::Utf8ToUtf16(text);
    return true;
}

bool Velloc::GetString(const char* name, char* buffer, size_t size) const
{
    if (buffer == nullptr || size == 0)
    {
        return false;
    }
    std::string text;
    if (!GetString(name, text))
    {
        return false;
    }
    // Cuts by bytes and keeps one for the terminator: "hello" in a buffer of 4 becomes "hel". The
    // call still returns true when the text was cut.
    const size_t kept = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = '\0';
    return true;
}

void Velloc::SetNumber(const char* name, double value)
{
    if (name == nullptr)
    {
        return;
    }
    lua_pushnumber(m_state, value);
    SetField(name);
}

void Velloc::SetBoolean(const char* name, bool value)
{
    if (name == nullptr)
    {
        return;
    }
    lua_pushboolean(m_state, value ? 1 : 0);
    SetField(name);
}

void Velloc::SetString(const char* name, std::string_view text)
{
    if (name == nullptr)
    {
        return;
    }
    lua_pushlstring(m_state, text.data(), text.size());
    SetField(name);
}

void Velloc::SetString(const char* name, std::u16string_view text)
{
    // The temporary UTF-8 string lives until the call returns, which is long enough because
    // lua_pushlstring copies the text.
    SetString(name, std::string_view(base::Utf16ToUtf8(text)));
}

void Velloc::SetNil(const char* name)
{
    if (name == nullptr)
    {
        return;
    }
    lua_pushnil(m_state);
    SetField(name);
}

bool Velloc::ClearFunction(const char* name)
{
    // A null name has type nil here, so it returns false and does not reach SetNil or the handler.
    if (GetType(name) != LUA_TFUNCTION)
    {
        return false;
    }
    SetNil(name);
    // Runs after the removal, so a handler that looks the name up finds it gone.
    NotifyClear(name);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Iteration

Velloc::Iterator::Iterator(const Velloc* owner, int tableIndex, std::shared_ptr<const Keys> keys,
                           size_t position)
    : m_owner(owner), m_table(tableIndex), m_keys(std::move(keys)), m_position(position)
{
}

// Copies the keys up front, so the table may be changed during the walk and the order is fixed:
// numbers ascending, then strings in byte order. Keys of other types, such as booleans or tables,
// are left out. Only keys are copied; the values are read from the table when asked for.
Velloc::Iterator Velloc::IterateBegin() const
{
    const int table = GetCurrentTableIndex();
    auto keys = std::make_shared<Iterator::Keys>();
    std::vector<double> numbers;
    std::vector<std::string> strings;
    lua_pushnil(m_state);
    while (lua_next(m_state, table) != 0)
    {
        if (lua_type(m_state, -2) == LUA_TNUMBER)
        {
            numbers.push_back(lua_tonumber(m_state, -2));
        }
        else if (lua_type(m_state, -2) == LUA_TSTRING)
        {
            size_t size = 0;
            const char* text = lua_tolstring(m_state, -2, &size);
            strings.emplace_back(text, size);
        }
        lua_pop(m_state, 1);
    }
    std::sort(numbers.begin(), numbers.end());
    std::sort(strings.begin(), strings.end());
    for (const double number : numbers)
    {
        char text[32];
        // The printed form serves as the entry's name: 3 gives "3" and 0.5 gives "0.5". The exact
        // number is kept beside it for the lookup.
        std::snprintf(text, sizeof(text), "%.14g", number);
        keys->keys.emplace_back(number);
        keys->names.emplace_back(text);
    }
    for (std::string& text : strings)
    {
        // The name is copied before the move on the next step empties the string. Both lists grow
        // together, so one position serves for the two.
        keys->names.push_back(text);
        keys->keys.emplace_back(std::move(text));
    }
    return Iterator(this, table, std::move(keys), 0);
}

Velloc::Iterator Velloc::IterateEnd() const
{
    // Having no key list marks the end, so no keys are gathered for the comparison.
    return Iterator(this, GetCurrentTableIndex(), nullptr, 0);
}

const char* Velloc::Iterator::GetName() const
{
    if (!m_keys || m_position >= m_keys->names.size())
    {
        return "";
    }
    return m_keys->names[m_position].c_str();
}

bool Velloc::Iterator::IsNumberKey() const
{
    return m_keys && m_position < m_keys->keys.size() &&
           std::holds_alternative<double>(m_keys->keys[m_position]);
}

double Velloc::Iterator::GetNumberKey() const
{
    return IsNumberKey() ? std::get<double>(m_keys->keys[m_position]) : 0.0;
}

void Velloc::Iterator::PushKey() const
{
    // The position is not checked here; callers must make sure that it lies within the keys.
    lua_State* state = m_owner->GetState();
    const auto& key = m_keys->keys[m_position];
    if (std::holds_alternative<double>(key))
    {
        lua_pushnumber(state, std::get<double>(key));
    }
    else
    {
        const std::string& text = std::get<std::string>(key);
        lua_pushlstring(state, text.data(), text.size());
    }
}

void Velloc::Iterator::PushValue() const
{
    lua_State* state = m_owner->GetState();
    if (!m_keys || m_position >= m_keys->keys.size())
    {
        lua_pushnil(state);
        return;
    }
    // Reads the table through its stack index, so the iterator is usable only while that table
    // stays in its slot. An entry removed since IterateBegin reads as nil.
    PushKey();
    lua_rawget(state, m_table);
}

int Velloc::Iterator::GetType() const
{
    if (m_owner == nullptr)
    {
        return LUA_TNIL;
    }
    PushValue();
    const int type = lua_type(m_owner->GetState(), -1);
    lua_pop(m_owner->GetState(), 1);
    return type;
}

Velloc::Iterator& Velloc::Iterator::operator++()
{
    // Stops at the end, so further increments do nothing.
    if (m_keys && m_position < m_keys->keys.size())
    {
        ++m_position;
    }
    return *this;
}

bool Velloc::Iterator::operator==(const Iterator& other) const
{
    const bool atEnd = !m_keys || m_position >= m_keys->keys.size();
    const bool otherAtEnd = !other.m_keys || other.m_position >= other.m_keys->keys.size();
    // All end positions are equal, whatever their key list, so a walked iterator matches
    // IterateEnd. Otherwise both must share one key list: two separate IterateBegin calls on the
    // same filled table do not compare equal.
    if (atEnd || otherAtEnd)
    {
        return atEnd == otherAtEnd;
    }
    return m_keys == other.m_keys && m_position == other.m_position;
}

// ---------------------------------------------------------------------------------------------
// References

Velloc::RefBase::RefBase(lua_State* thread, int index)
{
    Velloc* owner = FindOwner(thread);
    if (owner == nullptr || lua_isnoneornil(thread, index))
    {
        return;
    }
    // luaL_ref pops the value it stores, so a copy is pushed and the caller's stack stays as it
    // was.
    lua_pushvalue(thread, index);
    m_index = luaL_ref(thread, LUA_REGISTRYINDEX);
    m_link = owner->m_link;
}

Velloc::RefBase::RefBase(const RefBase& other)
{
    *this = other;
}

Velloc::RefBase::RefBase(RefBase&& other) noexcept
    : m_link(std::move(other.m_link)), m_index(other.m_index)
{
    // Without this, both objects would release the same registry slot.
    other.m_index = LUA_NOREF;
}

Velloc::RefBase& Velloc::RefBase::operator=(const RefBase& other)
{
    if (this == &other)
    {
        return *this;
    }
    Reset();
    if (other.IsNil())
    {
        return *this;
    }
    lua_State* state = other.m_link->state;
    // The copy gets a registry slot of its own for the same value, so either reference can be
    // released without affecting the other.
    lua_rawgeti(state, LUA_REGISTRYINDEX, other.m_index);
    m_index = luaL_ref(state, LUA_REGISTRYINDEX);
    m_link = other.m_link;
    return *this;
}

Velloc::RefBase& Velloc::RefBase::operator=(RefBase&& other) noexcept
{
    if (this != &other)
    {
        Reset();
        m_link = std::move(other.m_link);
        m_index = other.m_index;
        other.m_index = LUA_NOREF;
    }
    return *this;
}

Velloc::RefBase::~RefBase()
{
    Reset();
}

bool Velloc::RefBase::IsNil() const
{
    // The last test makes references to a destroyed state count as nil, because its destructor
    // clears the shared link.
    return m_index == LUA_NOREF || m_index == LUA_REFNIL || !m_link || m_link->state == nullptr;
}

lua_State* Velloc::RefBase::GetState() const
{
    return IsNil() ? nullptr : m_link->state;
}

void Velloc::RefBase::Reset()
{
    if (!IsNil())
    {
        luaL_unref(m_link->state, LUA_REGISTRYINDEX, m_index);
    }
    m_link.reset();
    m_index = LUA_NOREF;
}

void Velloc::RefBase::Push(lua_State* thread) const
{
    // A slot number means something only in its own registry; in another state it could name an
    // unrelated value, so nil is pushed instead.
    if (IsNil() || FindOwner(thread) != m_link->owner)
    {
        lua_pushnil(thread);
        return;
    }
    lua_rawgeti(thread, LUA_REGISTRYINDEX, m_index);
}

Velloc::RefTable Velloc::CreateRefTable(lua_State* thread, int index)
{
    if (thread == nullptr || !lua_istable(thread, index))
    {
        return RefTable();
    }
    return RefTable(thread, index);
}

Velloc::RefFunction Velloc::CreateRefFunction(lua_State* thread, int index)
{
    if (thread == nullptr || !lua_isfunction(thread, index))
    {
        return RefFunction();
    }
    return RefFunction(thread, index);
}

Velloc::RefFunction Velloc::CreateRefFunction(const char* name)
{
    if (name == nullptr)
    {
        return RefFunction();
    }
    // Looks in the globals whatever the current table is.
    lua_pushstring(m_state, name);
    lua_rawget(m_state, LUA_GLOBALSINDEX);
    RefFunction ref = CreateRefFunction(m_state, -1);
    lua_pop(m_state, 1);
    return ref;
}

Velloc::RefFunction Velloc::CreateRefFunction(int index)
{
    return CreateRefFunction(m_state, index);
}

bool Velloc::GetRefFunctionName(const RefBase& ref, std::string& out) const
{
    return luax_getrefname(m_state, ref, out);
}

bool Velloc::GetRefFunctionName(const RefBase& ref, char* buffer, size_t size) const
{
    std::string name;
    if (buffer == nullptr || size == 0 || !GetRefFunctionName(ref, name))
    {
        return false;
    }
    const size_t kept = std::min(name.size(), size - 1);
    std::memcpy(buffer, name.data(), kept);
    buffer[kept] = '\0';
    return true;
}

// ---------------------------------------------------------------------------------------------
// Handlers

void Velloc::SetOnPrint(TextHandler handler, bool alsoTrace)
{
    m_onPrint = std::move(handler);
    m_printAlsoTraces = alsoTrace;
}

void Velloc::SetOnAlert(TextHandler handler, bool alsoTrace)
{
    m_onAlert = std::move(handler);
    m_alertAlsoTraces = alsoTrace;
}

void Velloc::Print(const char* text) const
{
    text = text != nullptr ? text : "";
    // Without a handler the text always goes to the trace log; with one, only if SetOnPrint asked
    // for both.
    if (!m_onPrint || m_printAlsoTraces)
    {
        dbTracef("LUA -- %s", text);
    }
    if (m_onPrint)
    {
        m_onPrint(text);
    }
}

void Velloc::Alert(const char* text) const
{
    text = text != nullptr ? text : "";
    if (!m_onAlert || m_alertAlsoTraces)
    {
        dbTracef("LUA -- error in state '%s': %s", m_name.c_str(), text);
    }
    if (m_onAlert)
    {
        m_onAlert(text);
    }
}

void Velloc::NotifyRegister(const char* name) const
{
    if (m_onRegister)
    {
        m_onRegister(name);
    }
}

void Velloc::NotifyClear(const char* name) const
{
    if (m_onClear)
    {
        m_onClear(name);
    }
}

// ---------------------------------------------------------------------------------------------
// Memory and limits

void Velloc::DoGarbageCollectionNow(bool full)
{
    // The heap's growth (in per cent) at which the collector starts its next cycle: Lua's
    // default pause, which no state here changes.
    constexpr size_t kPausePercent = 200;
    // A full collection always runs. The step does nothing while the heap is below the resting
    // size, and when it does not finish a cycle that size is left unchanged, so the next call goes
    // on with the work.
    if (full)
    {
        lua_gc(m_state, LUA_GCCOLLECT, 0);
    }
    else if (m_runtime->used < m_runtime->restUntil || lua_gc(m_state, LUA_GCSTEP, 0) == 0)
    {
        return;
    }
    // With 5,000,000 bytes in use the next cycle waits for 10,000,000. Dividing first keeps the
    // product small at the cost of rounding down: 1050 gives 2000.
    m_runtime->restUntil = m_runtime->used / 100 * kPausePercent;
}

size_t Velloc::GetMemoryUsed() const
{
    return m_runtime->used;
}

void Velloc::SetMemoryLimit(size_t bytes)
{
    m_runtime->limit = bytes;
}

size_t Velloc::GetMemoryLimit() const
{
    return m_runtime->limit;
}

void Velloc::SetInstructionLimit(uint64_t instructions)
{
    m_runtime->instructionLimit = instructions;
    // Each call refills the budget and ends the exhausted state, even when the limit is the same
    // as before. A script that ran out cannot continue until this happens.
    m_runtime->exhausted = false;
    // Capped because the budget is signed; a larger value would turn negative and end the run at
    // the first check.
    m_runtime->budget = static_cast<int64_t>(std::min<uint64_t>(instructions, INT64_MAX));
    if (instructions == 0)
    {
        lua_sethook(m_state, nullptr, 0, 0);
    }
    else
    {
        lua_sethook(m_state, CountHook, LUA_MASKCOUNT, kHookStep);
    }
}

uint64_t Velloc::GetInstructionLimit() const
{
    return m_runtime->instructionLimit;
}

void Velloc::SetRunBudget(uint64_t instructions)
{
    m_runtime->runBudget = instructions;
}

uint64_t Velloc::GetRunBudget() const
{
    return m_runtime->runBudget;
}

Velloc::ProtectedRun::ProtectedRun(lua_State* thread) : m_owner(FindOwner(thread))
{
    if (m_owner == nullptr)
    {
        return;
    }
    Runtime& runtime = *m_owner->m_runtime;
    // Only the outermost run collects and starts a budget. Nested protected calls draw on the same
    // budget, so a script cannot gain more instructions by calling back through the engine.
    if (runtime.protectedDepth == 0)
    {
        if (runtime.refusedAllocation)
        {
            runtime.refusedAllocation = false;
            // Lua reports a refused allocation as an error without collecting first, so the
            // garbage may still be there. Clearing it now keeps the next run from failing over
            // memory that is no longer used.
            lua_gc(m_owner->m_state, LUA_GCCOLLECT, 0);
        }
        // A limit set through SetInstructionLimit takes precedence and is not refilled for each
        // run.
        if (runtime.instructionLimit == 0 && runtime.runBudget != 0)
        {
            m_owner->SetInstructionLimit(runtime.runBudget);
            m_startedBudget = true;
        }
    }
    ++runtime.protectedDepth;
}

Velloc::ProtectedRun::~ProtectedRun()
{
    if (m_owner == nullptr)
    {
        return;
    }
    // Must match the constructor's increment, or Allocate would go on applying the wrong limit.
    --m_owner->m_runtime->protectedDepth;
    // Only the run that started the budget removes it, so a nested run leaves the outer one
    // limited.
    if (m_startedBudget)
    {
        m_owner->SetInstructionLimit(0);
    }
}

// ---------------------------------------------------------------------------------------------
// Typed reads

bool VellocGetInt(const Velloc& state, const char* name, int& out)
{
    double number = 0.0;
    // Numeric strings pass through GetNumber, so "12" gives 12, while 12.5 is refused and leaves
    // `out` unchanged.
    return state.GetNumber(name, number) && IsExactInt(number, out);
}

bool VellocGetFloat(const Velloc& state, const char* name, float& out)
{
    double number = 0.0;
    if (!state.GetNumber(name, number))
    {
        return false;
    }
    // Rounds to the nearest float, so large whole numbers can change: 16777217 becomes 16777216.
    out = static_cast<float>(number);
    return true;
}

bool VellocGetBool(const Velloc& state, const char* name, bool& out)
{
    if (state.GetBoolean(name, out))
    {
        return true;
    }
    // A number is accepted as well: 0 gives false and any other gives true. The type is tested
    // exactly, so the string "1" is refused although GetNumber would convert it.
    if (state.GetType(name) != LUA_TNUMBER)
    {
        return false;
    }
    double number = 0.0;
    state.GetNumber(name, number);
    out = number != 0.0;
    return true;
}

bool VellocGetString(const Velloc& state, const char* name, char* buffer, size_t size)
{
    return state.GetString(name, buffer, size);
}
