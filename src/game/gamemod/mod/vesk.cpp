/*
 * Runs a scenario's Lua scripts in a cut-down state and ties them to the world. The constructor
 * prepares the state, then LoadScript runs files whose calls register set-up functions and rules,
 * DoGameSetup runs the former and Update the latter. Set-up functions and rules both end in
 * CallProtected, which applies the instruction budget and turns an error into a warning line of
 * the log. A saved game comes back in two stages: LoadRules parses the chunk into members, and
 * RestoreRulesAfterLoad uses them once the scripts have defined their globals again.
 */
#include "game/gamemod/mod/vesk.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/luax.h"
#include "shared/velloc/binding/luabind.h"

#include <cstdio>

namespace
{
// The globals a scenario state never has: files, processes, modules, the debug library, text
// or chunk loading and the environment functions.
constexpr const char* kRemovedGlobals[] = {
    "os",         "io",       "debug",  "require", "package", "module",   "load",
    "loadstring", "loadfile", "dofile", "getfenv", "setfenv", "newproxy", "gcinfo"};
// Includes the terminating zero, so a longer line is cut to 1023 characters.
constexpr size_t kLogLineBytes = 1024;
const fs::ChunkId kRulesChunk("VRUL");
// name length, kind, interval, next
constexpr uint64_t kMinSavedRuleBytes = 4 + 1 + 4 + 4;

// "<folder>/<name>_local.lua" for "<folder>/<name>.<ext>"; "" when the path has no name.
std::string LocalTextPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\:");
    const size_t dot = path.find_last_of('.');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The dot must belong to the name and have something before it. "maps.v1/m01" has its last dot
    // in the folder and ".lua" has it at the start of the name, so both give "".
    if (dot == std::string::npos || dot <= nameStart)
    {
        return std::string();
    }
    // For "maps/m01.lua" the dot is at 8, so "maps/m01" is kept and the result is
    // "maps/m01_local.lua".
    return path.substr(0, dot) + "_local.lua";
}
}  // namespace

// The seed source is a callback, so the world's seed is read at the generator's first draw and not
// here. The world must outlive this object.
Vesk::Vesk(World& world)
    : m_world(world), m_random([&world] { return world.GetRandomSeed(); }), m_state("Vesk", true)
{
    m_state.SetMemoryLimit(kMemoryLimit);
    // Text run into the state from outside a rule (a console line) has the same budget.
    m_state.SetRunBudget(kInstructionBudget);
    InstallScenarioMath(m_state.GetState(), m_random);
    // Scripts reach files only through LoadScript, which runs what the local scan found.
    for (const char* name : kRemovedGlobals)
    {
        m_state.SetNil(name);
    }
    // The rule system gets the step counter and the way to run a rule as callbacks. Both capture
    // this, which is one reason the class can't be copied.
    m_ruleSystem.Init(
        m_state, [this] { return m_world.GetTick(); },
        [this](const Velloc::RefFunction& function, const std::string& name)
        { return CallRule(function, name); });
    m_bindings = {
        LuaBinding::Bind(m_state, "GameSetup_Add", this, &Vesk::GameSetupAdd),
        LuaBinding::Bind(m_state, "World_GetPlayerCount", this, &Vesk::WorldGetPlayerCount),
        LuaBinding::Bind(m_state, "World_GetPlayerIDAt", this, &Vesk::WorldGetPlayerIDAt),
        LuaBinding::Bind(m_state, "World_GetGameTicks", this, &Vesk::WorldGetGameTicks),
        LuaBinding::Bind(m_state, "World_SetGameOver", this, &Vesk::WorldSetGameOver),
        LuaBinding::Bind(m_state, "Player_GetEntityCount", this, &Vesk::PlayerGetEntityCount),
        LuaBinding::Bind(m_state, "Player_IsKilled", this, &Vesk::PlayerIsKilled),
    };
}

Vesk::~Vesk()
{
    // References and bindings go before the state closes.
    m_ruleSystem.Shutdown();
    m_gameSetup.clear();
    m_bindings.clear();
}

bool Vesk::LoadScript(const std::string& path, bool reportErrors)
{
    const std::string local = LocalTextPath(path);
    // Set once around both files. A CallProtected made by a script while it loads finds a limit in
    // force and leaves it alone.
    m_state.SetInstructionLimit(kInstructionBudget);
    bool ok = true;
    // A missing text file is no error. One that exists but fails stops the load, so the main
    // script doesn't run without its texts.
    if (!local.empty() && fs::FilePath::GetFileType(local) == fs::FileTypeFile &&
        !m_state.RunFile(local.c_str(), reportErrors))
    {
        dbTracef("MOD -- Script texts '%s' failed: %s", local.c_str(),
                 m_state.GetLastError().c_str());
        ok = false;
    }
    if (ok && !m_state.RunFile(path.c_str(), reportErrors))
    {
        dbTracef("MOD -- Script '%s' failed: %s", path.c_str(), m_state.GetLastError().c_str());
        ok = false;
    }
    // Reached on failure too, since nothing above returns early. CallProtected takes a limit of 0
    // to mean that no budget is in force, so a limit left behind here would keep later calls from
    // getting their own.
    m_state.SetInstructionLimit(0);
    return ok;
}

bool Vesk::DoGameSetup()
{
    bool ok = true;
    // A set-up function may add further ones; they run too.
    for (size_t i = 0; i < m_gameSetup.size(); ++i)
    {
        // A copy, and a loop by index: the function may call GameSetup_Add, whose push_back can
        // move the vector's elements and would invalidate a reference or iterator.
        const Velloc::RefFunction function = m_gameSetup[i];
        // The call stands before "&& ok" so that it still runs after an earlier failure; the other
        // way round would skip it.
        ok = Call(function, "game set-up", NameOf(function).c_str()) && ok;
    }
    return ok;
}

void Vesk::Update()
{
    m_ruleSystem.RunRules();
}

// The result goes back to the rule system. A failing rule gives two warnings: the error text from
// CallProtected, then the line here about its removal.
bool Vesk::CallRule(const Velloc::RefFunction& function, const std::string& name)
{
    if (m_ruleLogging)
    {
        LogMessage(kLogNotice, "Rule '%s' at step %u", name.c_str(), m_world.GetTick());
    }
    const bool ok = Call(function, "rule", name.c_str());
    if (!ok)
    {
        LogMessage(kLogWarning, "Rule '%s' removed after a script error", name.c_str());
    }
    return ok;
}

std::string Vesk::NameOf(const Velloc::RefFunction& function) const
{
    return m_ruleSystem.NameOf(function);
}

void Vesk::LogMessage(int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogMessageV(level, format, arguments);
    va_end(arguments);
}

void Vesk::LogMessageV(int level, const char* format, va_list arguments)
{
    char buffer[kLogLineBytes];
    // Writes at most the buffer's size including the terminator, so an overlong message is cut,
    // not overrun.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    // The "warning: " prefix goes to the trace alone. The kept line and the handler get the bare
    // text.
    dbTracef("VESK -- %s%s", level >= kLogWarning ? "warning: " : "", buffer);
    m_log.emplace_back(buffer);
    // One line is added per call, so dropping one from the front is enough to hold the log at 256.
    if (m_log.size() > kMaxLogLines)
    {
        m_log.pop_front();
    }
    if (level >= kLogWarning && m_onWarning)
    {
        // Called after the line is stored, so a handler that looks at GetLog finds it there. The
        // pointer is to this call's stack buffer, so a handler that keeps the text must copy it.
        m_onWarning(buffer);
    }
}

void Vesk::FatalError(const std::string& text)
{
    // The text is passed as an argument, not as the format, so a percent sign in a script's
    // message is printed as it is.
    LogMessage(kLogWarning, "%s", text.c_str());
}

// The order of the writes is the file format: LoadRules reads the same fields in the same order,
// and a change here needs a new chunk version.
void Vesk::SaveRules(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk(kRulesChunk, kRulesChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    const std::vector<RuleInfo> rules = m_ruleSystem.GetRules();
    // Pointers into the local vector above, which must not change while they are in use. The named
    // rules are gathered first because their count is written ahead of them.
    std::vector<const RuleInfo*> saved;
    for (const RuleInfo& info : rules)
    {
        if (info.name != kAnonymous)
        {
            saved.push_back(&info);
        }
    }
    out.WriteUInt32(static_cast<uint32_t>(saved.size()));
    for (const RuleInfo* info : saved)
    {
        out.WriteString(info->name);
        out.WriteUInt8(info->kind);
        out.WriteUInt32(info->interval);
        out.WriteUInt32(info->next);
    }
    out.WriteUInt8(m_random.IsSeeded() ? 1 : 0);
    out.WriteUInt32(m_random.GetSeed());
    out.WriteUInt32(m_random.GetIndex());
    chunky.PopChunk();
}

void Vesk::LoadRules(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kRulesChunk, kRulesChunkVersion);
    // Version 1 is still accepted; it ends after the rules.
    if (header.GetVersion() != 1 && header.GetVersion() != kRulesChunkVersion)
    {
        throw fs::Chunky::Exception("chunk VRUL of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // The smallest record is 13 bytes, a rule with an empty name: 4 for the length, 1 for the
    // kind, 4 for the interval and 4 for the next step.
    const uint32_t count = chunky.ReadCount(kMinSavedRuleBytes, "scenario rule");
    std::vector<RuleInfo> rules;
    rules.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        RuleInfo info;
        in.ReadString(info.name, kMaxRuleName);
        const uint8_t kind = in.ReadUInt8();
        // Checked before the cast, so a damaged byte doesn't become a kind the rule system has no
        // case for.
        if (kind > kOneShot)
        {
            throw fs::Chunky::Exception("scenario rule of unknown kind " + std::to_string(kind));
        }
        info.kind = static_cast<RuleKind>(kind);
        info.interval = in.ReadUInt32();
        info.next = in.ReadUInt32();
        rules.push_back(std::move(info));
    }
    SavedRandom random;
    // For version 1 random.present stays false, and the restore then leaves the generator alone.
    if (header.GetVersion() >= 2)
    {
        const uint8_t seeded = in.ReadUInt8();
        if (seeded > 1)
        {
            throw fs::Chunky::Exception("scenario random generator of unknown state " +
                                        std::to_string(seeded));
        }
        random.present = true;
        random.seeded = seeded != 0;
        random.seed = in.ReadUInt32();
        random.index = in.ReadUInt32();
    }
    chunky.PopChunk();
    // Members change only after the whole chunk has been read. An exception above leaves whatever
    // was loaded before as it was.
    m_loadedRules = std::move(rules);
    m_loadedRandom = random;
    m_hasLoadedRules = true;
}

// Runs after the scripts, because the lookup by name needs the globals they define. Earlier, the
// names would find nothing and their rules would be dropped with a warning.
void Vesk::RestoreRulesAfterLoad()
{
    for (RuleInfo& info : m_loadedRules)
    {
        // A raw read of the globals: no metamethod runs, and nothing of the save is run.
        Velloc::RefFunction function = m_state.CreateRefFunction(info.name.c_str());
        if (function.IsNil())
        {
            LogMessage(kLogWarning, "'%s' - Could not restore rule on load!", info.name.c_str());
            continue;
        }
        // Moves the info out of the list, so its name must not be used after this line. The list
        // is cleared below.
        m_ruleSystem.AddRestoredRule(std::move(function), std::move(info));
    }
    m_loadedRules.clear();
    if (m_loadedRandom.present)
    {
        m_random.Restore(m_loadedRandom.seeded, m_loadedRandom.seed, m_loadedRandom.index);
    }
    // Back to the empty state, so a second call adds no rule twice and doesn't rewind the
    // generator.
    m_loadedRandom = SavedRandom();
    m_hasLoadedRules = false;
}

void Vesk::GameSetupAdd(Velloc::RefFunction function)
{
    m_gameSetup.push_back(std::move(function));
}

int Vesk::WorldGetPlayerCount()
{
    return static_cast<int>(m_world.GetPlayerCount());
}

int Vesk::WorldGetPlayerIDAt(int index)
{
    // Scripts count from 1: with three players, 1 to 3 map to places 0 to 2, while 0 and 4 return
    // 0. The test for less than 1 comes first, so a negative index isn't cast to a huge unsigned
    // one.
    if (index < 1 || static_cast<size_t>(index) > m_world.GetPlayerCount())
    {
        return 0;
    }
    const Player* player = m_world.GetPlayerAt(static_cast<size_t>(index - 1));
    return player != nullptr ? static_cast<int>(player->GetID()) : 0;
}

int Vesk::WorldGetGameTicks()
{
    return static_cast<int>(m_world.GetTick());
}

void Vesk::WorldSetGameOver()
{
    m_world.SetGameOver();
}

int Vesk::PlayerGetEntityCount(int playerID)
{
    int count = 0;
    // Counts by walking the world's whole entity list, so the cost of each call grows with the
    // entities and not with what the player owns.
    for (const Entity* entity : m_world.GetEntitiesInIdOrder())
    {
        if (entity->GetOwnerID() == static_cast<uint32_t>(playerID))
        {
            ++count;
        }
    }
    return count;
}

bool Vesk::PlayerIsKilled(int playerID)
{
    // Zero and negative ids are turned away before the cast, which would make 4294967295 of -1.
    // They then count as killed, like other ids that find no player.
    const Player* player =
        playerID > 0 ? m_world.GetPlayerFromID(static_cast<uint32_t>(playerID)) : nullptr;
    return player == nullptr || player->IsKilled();
}

bool Vesk::Call(const Velloc::RefFunction& function, const char* what, const char* name)
{
    function.Push(m_state.GetState());
    return CallProtected(0, what, name);
}

bool Vesk::CallProtected(int arguments, const char* what, const char* name)
{
    return CallProtected(arguments, 0, what, name);
}

bool Vesk::CallProtected(int arguments, int results, const char* what, const char* name)
{
    lua_State* state = m_state.GetState();
    std::string error;
    // A call inside another (a rule that sends an event) keeps the outer budget.
    const uint64_t outer = m_state.GetInstructionLimit();
    // Only the outermost call sets and clears the limit. If an inner one cleared it on return, the
    // rest of the outer script would run without a limit.
    if (outer == 0)
    {
        m_state.SetInstructionLimit(kInstructionBudget);
    }
    const bool ok = luax_callprotected(state, arguments, results, &error);
    // Lifted before the error is logged, so a warning handler that calls back into a script starts
    // with a budget of its own.
    if (outer == 0)
    {
        m_state.SetInstructionLimit(0);
    }
    if (!ok)
    {
        LogMessage(kLogWarning, "The %s '%s' of the scenario script failed: %s", what, name,
                   error.c_str());
    }
    return ok;
}
