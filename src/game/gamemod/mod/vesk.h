#pragma once

// The scenario's scripting state: one Lua state per match in which the win-condition scripts
// run, with the rules they add (run once per step, in the order added) and their game set-up
// functions (run once at the start of the match). The state is data-safe: the base, string,
// table and math libraries only (no files, no processes, no precompiled chunks), a memory
// limit, and an instruction budget for every call into a script, so a faulty script fails
// with a trace instead of stopping the match. Simulation thread.
//
// The scripts see these functions:
//   Rule_Add(f), Rule_Remove(f)      f() runs once per step from the next step on
//   GameSetup_Add(f)                 f() runs once when the match starts
//   World_GetPlayerCount()           the world's players
//   World_GetPlayerIDAt(i)           the id of the i-th player (1-based, ascending id); 0 none
//   World_GetGameTicks()
//   World_SetGameOver()              the match ends at the end of this step
//   Player_GetEntityCount(id)        the entities the player owns in the world; 0 for an
//                                    unknown id
//   Player_IsKilled(id)              true for an unknown id too

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/velloc/luabinding.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/egroupmanager.h"
#include "game/gamemod/mod/sgroupmanager.h"

class World;

class Vesk
{
public:
    static constexpr size_t kMemoryLimit = 16u << 20;
    static constexpr uint64_t kInstructionBudget = 10'000'000;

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
    // One step: every rule in the order added. A rule that fails is traced and removed.
    void Update();
    size_t GetRuleCount() const { return m_rules.size(); }
    // The scripts' named groups of entities and squads.
    EGroupManager& GetEGroupManager() { return m_egroups; }
    SGroupManager& GetSGroupManager() { return m_sgroups; }

private:
    // Lua functions
    void RuleAdd(Velloc::RefFunction function);
    void RuleRemove(const Velloc::RefFunction& function);
    void GameSetupAdd(Velloc::RefFunction function);
    int WorldGetPlayerCount();
    int WorldGetPlayerIDAt(int index);
    int WorldGetGameTicks();
    void WorldSetGameOver();
    int PlayerGetEntityCount(int playerID);
    bool PlayerIsKilled(int playerID);

    // A protected call of the function within the instruction budget; false (traced) on error.
    bool Call(const Velloc::RefFunction& function, const char* what);
    bool SameFunction(const Velloc::RefFunction& a, const Velloc::RefFunction& b);

    struct Rule
    {
        Velloc::RefFunction function;
        bool removed = false;
    };

    World& m_world;
    Velloc m_state;
    std::vector<LuaBinding::Obj> m_bindings;
    std::vector<Rule> m_rules;
    std::vector<Velloc::RefFunction> m_gameSetup;
    int m_updateDepth = 0;
    EGroupManager m_egroups;
    SGroupManager m_sgroups;
};
