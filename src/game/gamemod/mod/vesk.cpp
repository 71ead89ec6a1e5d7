#include "game/gamemod/mod/vesk.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/luax.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// "<folder>/<name>_local.lua" for "<folder>/<name>.<ext>"; "" when the path has no name.
std::string LocalTextPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\:");
    const size_t dot = path.find_last_of('.');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot <= nameStart)
    {
        return std::string();
    }
    return path.substr(0, dot) + "_local.lua";
}
}  // namespace

Vesk::Vesk(World& world) : m_world(world), m_state("Vesk", true)
{
    m_state.SetMemoryLimit(kMemoryLimit);
    // Scripts reach files only through LoadScript, which runs what the local scan found.
    m_state.SetNil("dofile");
    m_state.SetNil("loadfile");
    // Nor does any text become code: saved games and objectives name functions, never source.
    m_state.SetNil("load");
    m_state.SetNil("loadstring");
    m_bindings = {
        LuaBinding::Bind(m_state, "Rule_Add", this, &Vesk::RuleAdd),
        LuaBinding::Bind(m_state, "Rule_Remove", this, &Vesk::RuleRemove),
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
    m_rules.clear();
    m_gameSetup.clear();
    m_bindings.clear();
}

bool Vesk::LoadScript(const std::string& path, bool reportErrors)
{
    const std::string local = LocalTextPath(path);
    m_state.SetInstructionLimit(kInstructionBudget);
    bool ok = true;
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
    m_state.SetInstructionLimit(0);
    return ok;
}

bool Vesk::DoGameSetup()
{
    bool ok = true;
    // A set-up function may add further ones; they run too.
    for (size_t i = 0; i < m_gameSetup.size(); ++i)
    {
        const Velloc::RefFunction function = m_gameSetup[i];
        ok = Call(function, "game set-up") && ok;
    }
    return ok;
}

void Vesk::Update()
{
    ++m_updateDepth;
    // Rules added meanwhile wait for the next step.
    const size_t count = m_rules.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (m_rules[i].removed)
        {
            continue;
        }
        const Velloc::RefFunction function = m_rules[i].function;
        if (!Call(function, "rule"))
        {
            m_rules[i].removed = true;
        }
    }
    --m_updateDepth;
    std::erase_if(m_rules, [](const Rule& rule) { return rule.removed; });
}

void Vesk::RuleAdd(Velloc::RefFunction function)
{
    m_rules.push_back(Rule{std::move(function), false});
}

void Vesk::RuleRemove(const Velloc::RefFunction& function)
{
    for (Rule& rule : m_rules)
    {
        if (!rule.removed && SameFunction(rule.function, function))
        {
            rule.removed = true;
        }
    }
    if (m_updateDepth == 0)
    {
        std::erase_if(m_rules, [](const Rule& rule) { return rule.removed; });
    }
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
    const Player* player =
        playerID > 0 ? m_world.GetPlayerFromID(static_cast<uint32_t>(playerID)) : nullptr;
    return player == nullptr || player->IsKilled();
}

bool Vesk::Call(const Velloc::RefFunction& function, const char* what)
{
    lua_State* state = m_state.GetState();
    function.Push(state);
    std::string error;
    m_state.SetInstructionLimit(kInstructionBudget);
    const bool ok = luax_callprotected(state, 0, 0, &error);
    m_state.SetInstructionLimit(0);
    if (!ok)
    {
        dbTracef("MOD -- A %s of the scenario script failed: %s", what, error.c_str());
    }
    return ok;
}

bool Vesk::SameFunction(const Velloc::RefFunction& a, const Velloc::RefFunction& b)
{
    lua_State* state = m_state.GetState();
    a.Push(state);
    b.Push(state);
    const bool same = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    return same;
}
