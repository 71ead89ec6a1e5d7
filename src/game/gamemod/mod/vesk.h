#pragma once

// The scenario's scripting state: one Lua state per match in which the scenario script and the
// win-condition scripts run, with the rules they add and their game set-up functions (run once
// at the start of the match). The state is data-safe: the base, string, table and math
// libraries only, without os, io, debug, require, package, module, load, loadstring, loadfile,
// dofile, getfenv, setfenv and newproxy (no files, no processes, no precompiled chunks), a
// memory limit, and a counted instruction budget for every call into a script (every machine
// stops a runaway rule at the same instruction), so a faulty script fails with a script error
// in the scripting log instead of stopping the match. Its math and tostring give the same
// results on every machine and math.random draws from a generator seeded from the match and
// saved with the rules (veskmath.h). Simulation thread.
//
// Rules (luarulesystem.h) run once per step, in the order added, from the step after the one
// that added them (docs/design/scripting.md). A rule that fails is logged with its name and
// traceback and removed.
//   GameSetup_Add(f)                 f() runs once when the match starts
// Rules of functions with a global name are saved with their schedule and found again by name
// after a load; anonymous ones are not saved.
//
// The scripts also see these functions:
//   World_GetPlayerCount()           the world's players
//   World_GetPlayerIDAt(i)           the id of the i-th player (1-based, ascending id); 0 none
//   World_GetGameTicks()
//   World_SetGameOver()              the match ends at the end of this step
//   Player_GetEntityCount(id)        the entities the player owns in the world; 0 for an
//                                    unknown id
//   Player_IsKilled(id)              true for an unknown id too

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/velloc/luabinding.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/egroupmanager.h"
#include "game/gamemod/mod/luarulesystem.h"
#include "game/gamemod/mod/sgroupmanager.h"
#include "game/gamemod/mod/veskmath.h"

class World;
namespace fs
{
class Chunky;
}

class Vesk
{
public:
    static constexpr size_t kMemoryLimit = 16u << 20;
    static constexpr uint64_t kInstructionBudget = 10'000'000;
    // Version 2 adds the scripts' random generator after the rules.
    static constexpr uint32_t kRulesChunkVersion = 2;
    static constexpr size_t kMaxRuleName = LuaRuleSystem::kMaxRuleName;
    static constexpr size_t kMaxLogLines = 256;
    static constexpr const char* kAnonymous = LuaRuleSystem::kAnonymous;

    enum LogLevel : int
    {
        kLogPlain = 0,
        kLogNotice = 1,
        kLogWarning = 2,
    };
    using RuleKind = LuaRuleSystem::RuleKind;
    using RuleInfo = LuaRuleSystem::RuleInfo;
    static constexpr RuleKind kEveryStep = LuaRuleSystem::kEveryStep;
    static constexpr RuleKind kInterval = LuaRuleSystem::kInterval;
    static constexpr RuleKind kOneShot = LuaRuleSystem::kOneShot;

    explicit Vesk(World& world);
    ~Vesk();
    Vesk(const Vesk&) = delete;
    Vesk& operator=(const Vesk&) = delete;

    Velloc& GetState() { return m_state; }

    // Runs the script file; when a file "<name>_local.lua" stands beside "<name>.<ext>", it
    // runs first (the script's texts). False (traced) when either fails to read or run.
    bool LoadScript(const std::string& path, bool reportErrors);
    // Runs the game set-up functions in the order added; false when one failed (the others
    // still run).
    bool DoGameSetup();
    // One step: every rule due in the order added. A rule that fails is logged and removed.
    void Update();
    size_t GetRuleCount() const { return m_ruleSystem.GetRuleCount(); }
    std::vector<RuleInfo> GetRules() const { return m_ruleSystem.GetRules(); }
    LuaRuleSystem& GetRuleSystem() { return m_ruleSystem; }

    // A line in the scripting log (traced as well; the last kMaxLogLines are kept).
    void LogMessage(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogMessageV(int level, const char* format, va_list arguments)
        __attribute__((format(printf, 3, 0)));
    const std::deque<std::string>& GetLog() const { return m_log; }
    // A fault of a script that cannot go on: a warning line of the log.
    void FatalError(const std::string& text);
    // Told every warning of the log (none: warnings are only logged).
    void SetWarningHandler(std::function<void(const char* text)> handler)
    {
        m_onWarning = std::move(handler);
    }
    // Each rule call logged as a notice.
    void EnableRuleLogging(bool on) { m_ruleLogging = on; }
    bool IsRuleLogging() const { return m_ruleLogging; }

    // A protected call of the function at the top of the stack (below `arguments` values)
    // within the instruction budget; on error the text with its traceback is logged under
    // `name` and false returned. The function and arguments are popped either way.
    bool CallProtected(int arguments, const char* what, const char* name);
    // The same, leaving `results` values on the stack when the call succeeds.
    bool CallProtected(int arguments, int results, const char* what, const char* name);

    // Persistence in a saved game: the chunk "VRUL" with the named rules and their schedule,
    // then the scripts' random generator. LoadRules keeps what it read until
    // RestoreRulesAfterLoad (once the scripts have run again) finds each function by its
    // global name and puts the generator back where it was, whatever the scripts drew while
    // they ran again; a name that finds no function restores no rule and is logged. A chunk
    // of version 1 (without the generator) leaves the generator to seed itself from the
    // match. Damaged data throws fs::Chunky::Exception.
    void SaveRules(fs::Chunky& chunky) const;
    void LoadRules(fs::Chunky& chunky);
    bool HasLoadedRules() const { return m_hasLoadedRules; }
    void RestoreRulesAfterLoad();
    // The scripts' named groups of entities and squads.
    EGroupManager& GetEGroupManager() { return m_egroups; }
    SGroupManager& GetSGroupManager() { return m_sgroups; }
    const VeskRandom& GetRandom() const { return m_random; }

private:
    // Lua functions
    void GameSetupAdd(Velloc::RefFunction function);
    int WorldGetPlayerCount();
    int WorldGetPlayerIDAt(int index);
    int WorldGetGameTicks();
    void WorldSetGameOver();
    int PlayerGetEntityCount(int playerID);
    bool PlayerIsKilled(int playerID);

    // A protected call of the function within the instruction budget; false (logged) on
    // error.
    bool Call(const Velloc::RefFunction& function, const char* what, const char* name);
    // A rule's run, logged.
    bool CallRule(const Velloc::RefFunction& function, const std::string& name);
    std::string NameOf(const Velloc::RefFunction& function) const;

    World& m_world;
    VeskRandom m_random;  // outlives the state, whose math.random reaches it
    Velloc m_state;
    std::vector<LuaBinding::Obj> m_bindings;
    LuaRuleSystem m_ruleSystem;
    std::vector<Velloc::RefFunction> m_gameSetup;
    EGroupManager m_egroups;
    SGroupManager m_sgroups;
    std::deque<std::string> m_log;
    std::function<void(const char* text)> m_onWarning;
    bool m_ruleLogging = false;
    std::vector<RuleInfo> m_loadedRules;
    bool m_hasLoadedRules = false;
    struct SavedRandom
    {
        bool present = false;  // false for a chunk of version 1
        bool seeded = false;
        uint32_t seed = 0;
        uint32_t index = 0;
    };
    SavedRandom m_loadedRandom;
};
