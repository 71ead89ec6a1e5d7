/*
 * Reads command blueprints out of a Lua table and pairs them by name with the command functions
 * that carry them out. A load runs the file in a temporary Lua state, copies each command's table
 * into a CommandBP and appends the results to the database's list. RegisterFunction needs the
 * blueprint to be there already, and compares its parameters with the function's; where they
 * differ, a FunctionRemap stands in for the function and translates positions at each call. Create
 * and Release count the users of the single instance, which owns the registered functions, while
 * blueprints are shared and can outlive it.
 */
#include "shared/dataconditionaction/commandbpdatabase.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace
{
constexpr const char* kTableName = "CommandBPDatabase";
constexpr const char* kFileName = "config\\CommandBPDatabase.lua";

CommandBPDatabase* g_instance = nullptr;
int32_t g_useCount = 0;

// A null name equals only the empty text. The null test comes first because comparing a
// std::string with a null pointer is undefined.
bool SameText(const char* a, const std::string& b)
{
    return a != nullptr ? b == a : b.empty();
}

// True for an array entry (a whole number key from 1); other entries are traced as invalid
// sections of the table `section`.
bool IsArrayEntry(const Velloc::Iterator& entry, const char* path, const char* section)
{
    // A key that is not a number becomes 0 and so fails the test below. Key 2 passes; 0, -1 and
    // 2.5 are refused.
    const double key = entry.IsNumberKey() ? entry.GetNumberKey() : 0.0;
    if (key >= 1.0 && std::floor(key) == key)
    {
        return true;
    }
    dbTracef("CommandBPDatabase : [%s] %s has an invalid section called '%s'.", path, section,
             entry.GetName());
    return false;
}

// The entry's value as text when it is a string or a number; "" otherwise.
std::string EntryText(Velloc& state, const Velloc::Iterator& entry)
{
    lua_State* lua = state.GetState();
    entry.PushValue();
    std::string text;
    if (lua_type(lua, -1) == LUA_TSTRING || lua_type(lua, -1) == LUA_TNUMBER)
    {
        size_t length = 0;
        // lua_tolstring turns a number into a string in place, which here touches only the pushed
        // value and not the table being walked. The characters must be copied before the pop, as
        // Lua may free the string once it is off the stack.
        const char* chars = lua_tolstring(lua, -1, &length);
        text.assign(chars, length);
    }
    lua_pop(lua, 1);
    return text;
}

// Fills a parameter from the current table.
void ReadParameter(Velloc& state, const char* path, CommandParameterBP& parameter)
{
    state.GetString("name", parameter.name);
    state.GetString("help", parameter.help);
    state.GetString("default", parameter.defaultValue);
    if (state.GetType("values") == LUA_TTABLE && state.PushTable("values"))
    {
        for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
        {
            if (IsArrayEntry(it, path, "values"))
            {
                // An entry that is neither a string nor a number is kept as "", so the later
                // values do not move up.
                parameter.values.push_back(EntryText(state, it));
            }
        }
        state.PopTable();
    }
    state.GetString("value_type", parameter.valueType);
    state.GetString("value_browsepath", parameter.valueBrowsePath);
    state.GetString("value_browsepath_locale", parameter.valueBrowsePathLocale);
    state.GetString("value_browsepath_final", parameter.valueBrowsePathFinal);
}

// Fills a blueprint from the current table; without a string "name" it stays empty.
void ReadCommand(Velloc& state, const char* path, CommandBP& bp)
{
    // A number is not accepted as a name, although Lua could convert it. The caller appends the
    // blueprint even when it stays empty.
    if (state.GetType("name") != LUA_TSTRING)
    {
        return;
    }
    state.GetString("name", bp.name);
    state.GetString("help", bp.help);
    if (state.GetType("parameters") != LUA_TTABLE || !state.PushTable("parameters"))
    {
        return;
    }
    for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        // A refused entry takes no position: parameters under the keys 1, 2 and "extra" give two
        // parameters, at positions 0 and 1.
        if (!IsArrayEntry(it, path, "parameters"))
        {
            continue;
        }
        // Every array entry holds a position; only a table fills it.
        CommandParameterBP& parameter = bp.parameters.emplace_back();
        if (it.GetType() == LUA_TTABLE && state.PushTable(it))
        {
            ReadParameter(state, path, parameter);
            state.PopTable();
        }
    }
    state.PopTable();
}

// Reads the table of a state that ran the file; false (traced) when it has none.
bool ReadDatabase(Velloc& state, const char* path, std::vector<std::shared_ptr<CommandBP>>& out)
{
    if (state.GetType(kTableName) != LUA_TTABLE || !state.PushTable(kTableName))
    {
        dbTracef("CommandBPDatabase : [%s] does not contain [%s].", path, kTableName);
        return false;
    }
    for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        if (!IsArrayEntry(it, path, kTableName))
        {
            continue;
        }
        if (it.GetType() != LUA_TTABLE)
        {
            dbTracef("CommandBPDatabase : [%s] %s has an invalid section called '%s'.", path,
                     kTableName, it.GetName());
            continue;
        }
        auto bp = std::make_shared<CommandBP>();
        // Each successful PushTable is paired with one PopTable, so that the next GetType or
        // PushTable looks in the expected table. An early return added between the two would break
        // this.
        if (state.PushTable(it))
        {
            ReadCommand(state, path, *bp);
            state.PopTable();
        }
        out.push_back(std::move(bp));
    }
    state.PopTable();
    return true;
}

// Appends the blueprints of a state that ran the file (`ran`); false (traced, nothing
// appended) when it did not run or has no table.
bool AppendFromState(Velloc& state, bool ran, const char* path,
                     std::vector<std::shared_ptr<CommandBP>>& blueprints)
{
    if (!ran)
    {
        dbTracef("CommandBPDatabase : [%s] is not a proper .lua file.", path);
        return false;
    }
    // Collected apart from the database's list, which is touched only once the whole table has
    // been read.
    std::vector<std::shared_ptr<CommandBP>> read;
    if (!ReadDatabase(state, path, read))
    {
        return false;
    }
    // New blueprints go behind those of earlier loads. As lookups take the first match, a name
    // that was loaded before keeps its earlier blueprint.
    blueprints.insert(blueprints.end(), read.begin(), read.end());
    return true;
}
}  // namespace

std::shared_ptr<CommandBP> MakePlaceholderCommandBP(const char* name, int32_t parameterCount)
{
    auto bp = std::make_shared<CommandBP>();
    bp->name = name != nullptr ? name : "";
    // This text is also the mark of a placeholder: the action reader compares help with it to
    // decide whether unknown parameter names may keep their stored position.
    bp->help = kPlaceholderHelp;
    // A count of zero or less gives no parameters.
    for (int32_t i = 0; i < parameterCount; ++i)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "Parameter %d", static_cast<int>(i));
        bp->parameters.emplace_back().name = text;
    }
    return bp;
}

// -------------------------------------------------------------------------------------------
// FunctionRemap

FunctionRemap::FunctionRemap(std::shared_ptr<const CommandBP> bp, dca::CommandFunction* function)
    : m_bp(std::move(bp)), m_function(function)
{
    // Both pointers are used at once and must not be null. The two tables are filled by name, with
    // -1 where the other side lacks it. With blueprint parameters (a, b) and function parameters
    // (b, c), m_bpToFunction becomes {-1, 0} and m_functionToBp {1, -1}. Where a name occurs
    // twice, the first match is taken, so the tables need not be exact inverses.
    const int32_t functionCount = m_function->GetParameterCount();
    m_bpToFunction.assign(m_bp->parameters.size(), -1);
    for (size_t i = 0; i < m_bp->parameters.size(); ++i)
    {
        for (int32_t j = 0; j < functionCount; ++j)
        {
            if (SameText(m_function->GetParameterName(j), m_bp->parameters[i].name))
            {
                m_bpToFunction[i] = j;
                break;
            }
        }
    }
    // A negative count is taken as zero here, since the cast to size_t would turn it into a huge
    // length.
    m_functionToBp.assign(functionCount > 0 ? static_cast<size_t>(functionCount) : 0u, -1);
    for (size_t j = 0; j < m_functionToBp.size(); ++j)
    {
        const char* name = m_function->GetParameterName(static_cast<int32_t>(j));
        for (size_t i = 0; i < m_bp->parameters.size(); ++i)
        {
            if (SameText(name, m_bp->parameters[i].name))
            {
                m_functionToBp[j] = static_cast<int32_t>(i);
                break;
            }
        }
    }
}

FunctionRemap::~FunctionRemap()
{
    delete m_function;
}

int32_t FunctionRemap::GetParameterCount() const
{
    // The count and the names are the blueprint's, not the wrapped function's, so callers see the
    // layout in which actions store their arguments.
    return static_cast<int32_t>(m_bpToFunction.size());
}

const char* FunctionRemap::GetParameterName(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_bp->parameters.size())
    {
        return "";
    }
    return m_bp->parameters[static_cast<size_t>(index)].name.c_str();
}

void FunctionRemap::Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                            dca::Data* data)
{
    dca::CommandCall remapped;
    // Of the incoming call only the command is carried over; the context is the one passed as an
    // argument. The remap pointer refers to this object's own table, so the object must live until
    // the wrapped call returns.
    remapped.command = call.command;
    remapped.context = &context;
    remapped.remap = &m_functionToBp;
    m_function->Execute(remapped, lateness, context, data);
}

void FunctionRemap::SetByteOption(uint8_t option)
{
    m_function->SetByteOption(option);
}

bool FunctionRemap::ModifiesContext() const
{
    return m_function->ModifiesContext();
}

// -------------------------------------------------------------------------------------------
// CommandBPDatabase

bool CommandBPDatabase::Create(const char* dataFolder)
{
    if (g_instance == nullptr)
    {
        auto* database = new CommandBPDatabase();
        // The folder is joined as it stands, so it must end with a separator: "data\" gives
        // "data\config\CommandBPDatabase.lua".
        const std::string path = std::string(dataFolder != nullptr ? dataFolder : "") + kFileName;
        if (!database->Load(path.c_str()))
        {
            delete database;
            return false;
        }
        // Set only after a successful load, so a failed Create leaves neither an instance nor a
        // count behind, and the next call tries again. Once an instance exists, the folder
        // argument is ignored.
        g_instance = database;
    }
    ++g_useCount;
    return true;
}

void CommandBPDatabase::Release()
{
    if (g_useCount == 0)
    {
        return;
    }
    if (--g_useCount == 0)
    {
        // Pointers obtained from Instance or FindFunction end here. Clearing the instance lets a
        // later Create load the file anew.
        delete g_instance;
        g_instance = nullptr;
    }
}

CommandBPDatabase* CommandBPDatabase::Instance()
{
    return g_instance;
}

CommandBPDatabase::~CommandBPDatabase()
{
    for (FunctionEntry& entry : m_functions)
    {
        delete entry.function;
    }
}

bool CommandBPDatabase::Load(const char* path)
{
    const char* name = path != nullptr ? path : "";
    Velloc state("");
    const bool ran = VellocSave::LoadLua(state, name, VellocSave::Mode::Data);
    return AppendFromState(state, ran, name, m_blueprints);
}

bool CommandBPDatabase::LoadText(const char* text, const char* chunkName)
{
    const char* name = chunkName != nullptr ? chunkName : "";
    Velloc state("");
    const bool ran =
        text != nullptr && VellocSave::LoadLuaText(state, text, name, VellocSave::Mode::Data);
    return AppendFromState(state, ran, name, m_blueprints);
}

std::shared_ptr<const CommandBP> CommandBPDatabase::FindCommandBP(const char* name) const
{
    for (const auto& bp : m_blueprints)
    {
        if (SameText(name, bp->name))
        {
            return bp;
        }
    }
    return nullptr;
}

std::shared_ptr<const CommandBP> CommandBPDatabase::AddPlaceholder(const char* name,
                                                                   int32_t parameterCount)
{
    // No check is made for an existing name, so callers look it up first. The placeholder sits
    // behind the loaded blueprints, and later lookups of the name return it with the parameter
    // count given here.
    m_blueprints.push_back(MakePlaceholderCommandBP(name, parameterCount));
    return m_blueprints.back();
}

int32_t CommandBPDatabase::RegisterFunction(const char* name, dca::CommandFunction* function)
{
    const char* text = name != nullptr ? name : "";
    if (function == nullptr)
    {
        // Id 0 means failure, which is why m_nextId starts at 1.
        return 0;
    }
    std::shared_ptr<const CommandBP> bp = FindCommandBP(text);
    if (bp == nullptr)
    {
        delete function;
        dbTracef("CommandBPDatabase - Unable to register function [%s] due to missing CommandBP.",
                 text);
        return 0;
    }
    // Count, names and order must all agree for the function to be used directly; the same names
    // in another order still need the remap.
    bool matches = function->GetParameterCount() == static_cast<int32_t>(bp->parameters.size());
    for (size_t i = 0; matches && i < bp->parameters.size(); ++i)
    {
        matches =
            SameText(function->GetParameterName(static_cast<int32_t>(i)), bp->parameters[i].name);
    }
    if (!matches)
    {
        function = new FunctionRemap(bp, function);
    }
    const int32_t id = m_nextId++;
    for (FunctionEntry& entry : m_functions)
    {
        if (entry.name == text)
        {
            // The replaced function is deleted and its id stops matching. If one owner registered
            // a name as id 1 and a second as id 2, the first one's UnregisterFunction with id 1
            // leaves the second's function in place.
            delete entry.function;
            entry.function = function;
            entry.id = id;
            return id;
        }
    }
    m_functions.push_back({text, function, id});
    return id;
}

void CommandBPDatabase::UnregisterFunction(const char* name, int32_t id)
{
    if (id == 0)
    {
        return;
    }
    for (auto it = m_functions.begin(); it != m_functions.end(); ++it)
    {
        if (SameText(name, it->name))
        {
            if (it->id == id)
            {
                delete it->function;
                // The erase invalidates the iterator, so the loop must not continue. It has no
                // need to, since RegisterFunction keeps one entry per name.
                m_functions.erase(it);
            }
            return;
        }
    }
}

dca::CommandFunction* CommandBPDatabase::FindFunction(const char* name) const
{
    for (const FunctionEntry& entry : m_functions)
    {
        if (SameText(name, entry.name))
        {
            // The database keeps ownership. The pointer holds until the name is registered again
            // or unregistered, or the database is deleted; it is the FunctionRemap where one was
            // needed.
            return entry.function;
        }
    }
    return nullptr;
}
