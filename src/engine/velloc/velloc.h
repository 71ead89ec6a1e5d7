#pragma once

// A Lua 5.1 state with the engine's conveniences: typed access to the globals and to tables
// entered by name or index, deterministic iteration, running text and files, registry
// references, named libraries and the print, alert, register and clear handlers.
//
// Every state opens the base library, with two changes: "print" goes to the print handler, and
// "loadstring", "load", "loadfile" and "dofile" accept source text only (precompiled chunks are
// never loaded, as the loader does not verify them; the file functions read through the file
// layer and never the standard input). The string, table and math libraries are opened on request
// (RegisterLibrary with STDLIB_STRING, STDLIB_TABLE, STDLIB_MATH, or all three by the
// constructor's flag); os, io, debug and package are never opened. The string library's
// pattern functions are our bounded ones (luapattern.h): a pattern that nests too deeply or
// backtracks too long is a script error.
//
// The current table: the getters and setters work on the table last entered with PushTable
// (the globals when none is), and PopTable leaves it again. Tables are read and written raw
// (no metamethods run).
//
// Not thread-safe: one thread at a time uses a state (the global state has a mutex, see
// globallua.h). A Velloc is neither copied nor moved.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <lua.hpp>

class Velloc
{
public:
    static constexpr const char* STDLIB_MATH = "math";
    static constexpr const char* STDLIB_TABLE = "table";
    static constexpr const char* STDLIB_STRING = "string";

    using TextHandler = std::function<void(const char* text)>;
    using NameHandler = std::function<void(const char* name)>;

    // What outlives the state: objects that keep a Link (references, bindings) see `state`
    // become null when the Velloc closes and then do nothing.
    struct Link
    {
        lua_State* state = nullptr;
        Velloc* owner = nullptr;
    };

    // A registry reference to a Lua value; copies take references of their own, and the last
    // one releases it. Use it on the thread that uses the state.
    class RefBase
    {
    public:
        RefBase() = default;
        RefBase(const RefBase& other);
        RefBase(RefBase&& other) noexcept;
        RefBase& operator=(const RefBase& other);
        RefBase& operator=(RefBase&& other) noexcept;
        ~RefBase();

        bool IsNil() const;
        // The registry index (LUA_NOREF when nil).
        int GetIndex() const { return m_index; }
        // The main thread of the state the reference belongs to; null when nil or closed.
        lua_State* GetState() const;
        void Reset();
        // Pushes the referenced value onto `thread` (a thread of the same state); nil when
        // the reference is nil or belongs to another state.
        void Push(lua_State* thread) const;

    protected:
        // References the value at `index` of `thread`; nil for a nil value.
        RefBase(lua_State* thread, int index);

    private:
        std::shared_ptr<Link> m_link;
        int m_index = LUA_NOREF;
    };

    class RefTable : public RefBase
    {
    public:
        RefTable() = default;

    private:
        friend class Velloc;
        using RefBase::RefBase;
    };

    class RefFunction : public RefBase
    {
    public:
        RefFunction() = default;

    private:
        friend class Velloc;
        using RefBase::RefBase;
    };

    // The string and number keys of a table in a fixed order (numbers ascending, then strings
    // by their bytes), taken when IterateBegin is called; other keys are not visited. The
    // table must stay on the stack (current or below) while the iterator is used.
    class Iterator
    {
    public:
        Iterator() = default;

        // The key as text (a number key as Lua writes numbers: "1", "2.5").
        const char* GetName() const;
        bool IsNumberKey() const;
        double GetNumberKey() const;
        // The Lua type of the entry's value (LUA_TNIL when it was removed meanwhile).
        int GetType() const;
        // Pushes the entry's value.
        void PushValue() const;

        Iterator& operator++();
        bool operator==(const Iterator& other) const;
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        friend class Velloc;
        struct Keys
        {
            std::vector<std::variant<double, std::string>> keys;
            std::vector<std::string> names;
        };
        Iterator(const Velloc* owner, int tableIndex, std::shared_ptr<const Keys> keys,
                 size_t position);
        void PushKey() const;

        const Velloc* m_owner = nullptr;
        int m_table = 0;
        std::shared_ptr<const Keys> m_keys;
        size_t m_position = 0;
    };

    // An empty name is allowed. `openStandardLibraries` opens the string, table and math
    // libraries as well as the base library.
    explicit Velloc(const char* name = "", bool openStandardLibraries = false);
    ~Velloc();
    Velloc(const Velloc&) = delete;
    Velloc& operator=(const Velloc&) = delete;

    lua_State* GetState() const { return m_state; }
    const std::string& GetName() const { return m_name; }
    const std::shared_ptr<Link>& GetLink() const { return m_link; }
    // The Velloc whose main thread is `thread`; null for a coroutine or a foreign state.
    static Velloc* GetLC(lua_State* thread);
    // The Velloc that owns `thread`, coroutines included; null for a foreign state.
    static Velloc* FindOwner(lua_State* thread);

    // Libraries: the STDLIB_ names, or a library registered with LuaLibMan under `name`.
    // The Velloc remembers what it installed and removes it again when it closes.
    bool RegisterLibrary(const char* name);
    bool DeRegisterLibrary(const char* name);
    bool IsLibraryRegistered(const char* name) const;

    // Running source text in the globals. With `reportErrors` a failure goes to the alert
    // handler with its traceback; either way it is kept in GetLastError().
    bool RunString(const char* text, bool reportErrors = true);
    bool RunBuffer(std::string_view text, const char* chunkName, bool reportErrors = true);
    // A file by aliased path (FilePath) or, without an alias, by disk path.
    bool RunFile(const char* path, bool reportErrors = true);
    const std::string& GetLastError() const { return m_lastError; }
    void SetLastError(std::string text) { m_lastError = std::move(text); }

    // The current table
    bool PushTable(const char* name);
    // Creates the table first when the field is absent (not when it holds another value).
    bool PushTable(const char* name, bool createWhenMissing);
    bool PushTable(int index);
    // The table under the integer key, created first when absent.
    bool PushTable(int index, bool createWhenMissing);
    bool PushTable(const Iterator& entry);
    void PushTableGlobals();
    void PopTable();
    size_t GetTableDepth() const { return m_tables.size(); }
    // The stack index of the current table (LUA_GLOBALSINDEX when none is entered).
    int GetCurrentTableIndex() const;

    // Fields of the current table. Getters return false and leave the output alone when the
    // field is missing or of another type; numeric strings count as numbers and numbers as
    // strings, as in Lua.
    bool TableExists(const char* name) const;
    int GetType(const char* name) const;
    int CountEntry() const;  // the length of the current table's array part
    bool GetNumber(const char* name, double& out) const;
    bool GetBoolean(const char* name, bool& out) const;
    bool GetString(const char* name, std::string& out) const;
    bool GetString(const char* name, std::u16string& out) const;  // UTF-8 text as UTF-16
    // Into a buffer of `size` characters: at most size - 1 kept, always terminated.
    bool GetString(const char* name, char* buffer, size_t size) const;
    void SetNumber(const char* name, double value);
    void SetBoolean(const char* name, bool value);
    void SetString(const char* name, std::string_view text);
    void SetString(const char* name, std::u16string_view text);  // stored as UTF-8
    void SetNil(const char* name);
    // Removes a function field of the current table; false (nothing changed) when the field
    // holds no function. The clear handler hears the name.
    bool ClearFunction(const char* name);

    Iterator IterateBegin() const;
    Iterator IterateEnd() const;

    // Registry references. CreateRefTable refers to the table at `index` of `thread` (a thread
    // of a Velloc); CreateRefFunction to the global function `name` or the function at
    // `index`. The result is nil when the value is not of that type.
    static RefTable CreateRefTable(lua_State* thread, int index);
    static RefFunction CreateRefFunction(lua_State* thread, int index);
    RefFunction CreateRefFunction(const char* name);
    RefFunction CreateRefFunction(int index);
    // The global name under which the referenced function is reachable (the first in byte
    // order when there are several); false when it has none.
    bool GetRefFunctionName(const RefBase& ref, char* buffer, size_t size) const;
    bool GetRefFunctionName(const RefBase& ref, std::string& out) const;

    // Handlers (none: print and alert texts are traced). `alsoTrace` traces the text as well.
    void SetOnPrint(TextHandler handler, bool alsoTrace);
    void SetOnAlert(TextHandler handler, bool alsoTrace);
    // Told the Lua name of every function bound or cleared through the binding layer.
    void SetOnRegister(NameHandler handler) { m_onRegister = std::move(handler); }
    void SetOnClear(NameHandler handler) { m_onClear = std::move(handler); }
    void Print(const char* text) const;
    void Alert(const char* text) const;
    void NotifyRegister(const char* name) const;
    void NotifyClear(const char* name) const;

    // A full collection, or one incremental step of the collector; the step does nothing while
    // the collector rests between two cycles (the heap has not grown enough since the last one
    // ended), so calling it often does not keep the collector running.
    void DoGarbageCollectionNow(bool full);
    // Memory and run limits. The limits apply to the Lua code run while they are set (the
    // table loader sets them around a data file); 0 means none.
    size_t GetMemoryUsed() const;
    void SetMemoryLimit(size_t bytes);
    size_t GetMemoryLimit() const;
    // Counts virtual-machine instructions from now on; the Lua code running when the budget
    // is spent fails with "instruction limit exceeded" and cannot catch that error.
    void SetInstructionLimit(uint64_t instructions);
    uint64_t GetInstructionLimit() const;
    // The instruction budget of each outermost protected call into the state made while no
    // instruction limit is set (a state whose callers set none, such as the global one);
    // 0 means none.
    void SetRunBudget(uint64_t instructions);
    uint64_t GetRunBudget() const;

    // Bytes the engine's own pushes outside a protected call may use beyond the memory limit.
    static constexpr size_t kEngineReserveBytes = 1u << 20;

    // Marks a protected call into the state for its lifetime (luax_callprotected makes one;
    // a foreign state is left alone). Inside, the memory limit binds exactly; outside, the
    // engine's pushes may use the reserve beyond it, so a full state gives the script a
    // memory error and never the engine an unprotected one. The outermost run starts the run
    // budget and, when an allocation was refused since the last full collection, collects
    // the garbage first (once, not at every allocation).
    class ProtectedRun
    {
    public:
        explicit ProtectedRun(lua_State* thread);
        ~ProtectedRun();
        ProtectedRun(const ProtectedRun&) = delete;
        ProtectedRun& operator=(const ProtectedRun&) = delete;

    private:
        Velloc* m_owner;
        bool m_startedBudget = false;
    };

    // Globals installed by the state itself (the base and standard libraries): the table
    // writer leaves them out.
    bool IsBuiltinGlobal(int keyIndex, int valueIndex) const;

    // Memory accounting and run limits (internal).
    struct Runtime;

private:
    void OpenBase();
    bool OpenStandardLibrary(const char* name);
    void RememberBuiltins();
    // Pushes the field `name` of the current table.
    void PushField(const char* name) const;
    void SetField(const char* name);  // value on top
    bool IsStandardLibraryName(const char* name) const;

    std::string m_name;
    std::unique_ptr<Runtime> m_runtime;
    lua_State* m_state = nullptr;
    std::shared_ptr<Link> m_link;
    std::vector<int> m_tables;  // absolute stack indices of the entered tables
    std::vector<std::string> m_libraries;
    std::string m_lastError;

    TextHandler m_onPrint;
    TextHandler m_onAlert;
    bool m_printAlsoTraces = false;
    bool m_alertAlsoTraces = false;
    NameHandler m_onRegister;
    NameHandler m_onClear;
};

// Typed reads of a field of the current table, with Lua's conversions; false and the output
// untouched when the field is missing, of another type or (for integers) not an exact integer
// of the target range.
bool VellocGetInt(const Velloc& state, const char* name, int& out);
bool VellocGetFloat(const Velloc& state, const char* name, float& out);
bool VellocGetBool(const Velloc& state, const char* name, bool& out);
bool VellocGetString(const Velloc& state, const char* name, char* buffer, size_t size);
