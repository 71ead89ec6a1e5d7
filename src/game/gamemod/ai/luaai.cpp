#include "game/gamemod/ai/luaai.h"

#include <memory>

#include <lua.hpp>

#include "engine/debug/trace.h"
#include "engine/velloc/lualibman.h"
#include "game/gamemod/ai/ailuacapture.h"
#include "game/gamemod/ai/ailuamilitary.h"
#include "game/gamemod/ai/ailuatactics.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// The registry key of the scenario's choices: [player id] = bool, and "all" = bool.
constexpr const char* kChoices = "AI.scenarioChoices";
constexpr const char* kAll = "all";

// The choices table of the state of the running call, made when missing; pushed.
void PushChoices(lua_State* state)
{
    lua_getfield(state, LUA_REGISTRYINDEX, kChoices);
    if (lua_istable(state, -1))
    {
        return;
    }
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, kChoices);
}

lua_State* CallingState()
{
    lua_State* state = LuaBinding::GetContext();
    if (state == nullptr)
    {
        ThrowLuaBindingException("aiinterface: no calling state");
    }
    return state;
}

uint32_t PlayerIdOf(const ModPlayer* player)
{
    if (player == nullptr)
    {
        ThrowLuaBindingException(
            "Invalid parameter %d (type expected=%s, received=%s) in function %s", 1, "ModPlayer*",
            "nil", "aiinterface");
    }
    return player->GetID();
}

bool IsAIPlayer(ModPlayer* player)
{
    return LuaAI::IsComputerPlayer(PlayerIdOf(player));
}

void Enable(ModPlayer* player, bool enable)
{
    const uint32_t id = PlayerIdOf(player);
    lua_State* state = CallingState();
    PushChoices(state);
    lua_pushboolean(state, enable ? 1 : 0);
    lua_rawseti(state, -2, static_cast<int>(id));
    lua_pop(state, 1);
    if (AIPlayer* host = AIPlayer::FindAIPlayer(static_cast<int32_t>(id)))
    {
        host->SetEnabled(enable);
    }
}

void EnableAll(bool enable)
{
    lua_State* state = CallingState();
    // The choice for all replaces every single one.
    lua_newtable(state);
    lua_pushboolean(state, enable ? 1 : 0);
    lua_setfield(state, -2, kAll);
    lua_setfield(state, LUA_REGISTRYINDEX, kChoices);
    for (AIPlayer* host : AIPlayer::GetRegisteredHosts())
    {
        host->SetEnabled(enable);
    }
}

bool IsEnabled(ModPlayer* player)
{
    const uint32_t id = PlayerIdOf(player);
    Velloc* owner = Velloc::FindOwner(CallingState());
    return owner != nullptr && LuaAI::IsEnabledByScenario(*owner, id);
}

std::unique_ptr<LuaAI> g_library;
}  // namespace

LuaAI::LuaAI()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaAI::~LuaAI()
{
    LuaLibMan::RemLibrary(kName, this);
}

bool LuaAI::Register(Velloc& state)
{
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "AI_IsAIPlayer", &IsAIPlayer));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "AI_Enable", &Enable));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "AI_EnableAll", &EnableAll));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "AI_IsEnabled", &IsEnabled));
    return true;
}

bool LuaAI::IsComputerPlayer(uint32_t playerId)
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr)
    {
        return false;
    }
    const ModSetupRecord& record = setup->GetRecord();
    for (const ModPlayerMapEntry& entry : record.playerMap)
    {
        if (entry.simID == playerId && entry.setupIndex < record.slots.size())
        {
            const ModSlot& slot = record.slots[entry.setupIndex];
            return !slot.Human && !slot.Referee;
        }
    }
    return false;
}

bool LuaAI::GetScenarioChoice(Velloc& state, uint32_t playerId, bool& enabled)
{
    lua_State* lua = state.GetState();
    bool chosen = false;
    lua_getfield(lua, LUA_REGISTRYINDEX, kChoices);
    if (lua_istable(lua, -1))
    {
        lua_rawgeti(lua, -1, static_cast<int>(playerId));
        lua_getfield(lua, -2, kAll);
        // The single choice (-2) before the choice for all (-1).
        for (int index : {-2, -1})
        {
            if (!chosen && lua_isboolean(lua, index))
            {
                enabled = lua_toboolean(lua, index) != 0;
                chosen = true;
            }
        }
        lua_pop(lua, 2);
    }
    lua_pop(lua, 1);
    return chosen;
}

bool LuaAI::IsEnabledByScenario(Velloc& state, uint32_t playerId)
{
    if (!IsComputerPlayer(playerId))
    {
        return false;
    }
    bool enabled = !IsCampaignGame();
    GetScenarioChoice(state, playerId, enabled);
    return enabled;
}

namespace AILibraries
{
void Register()
{
    if (g_library == nullptr)
    {
        g_library = std::make_unique<LuaAI>();
    }
    AIUtilLibrary::Install();
    dbTracef("AI -- Libraries '%s' and '%s' installed (found: %d)", LuaAI::kName,
             AIUtilLibrary::kName, LuaLibMan::FindLibrary(LuaAI::kName) != nullptr ? 1 : 0);
}

void Unregister()
{
    AIUtilLibrary::Uninstall();
    AIMilitaryLibrary::Uninstall();
    AITacticsLibrary::Uninstall();
    AICaptureLibrary::Uninstall();
    g_library.reset();
}
}  // namespace AILibraries
