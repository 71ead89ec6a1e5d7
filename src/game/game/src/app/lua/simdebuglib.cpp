#include "game/game/src/app/lua/simdebuglib.h"

#include <memory>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/app/lua/gamelibgameobj.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Runs on the simulation channel, between two steps: the cheat command from the machine's
// first player, handed to the match's command path (so it is synchronised and recorded).
class CheatCommandTask : public TaskInterface::Task
{
public:
    CheatCommandTask(uint32_t player, bool on) : m_player(player), m_on(on) {}
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override
    {
        GameLuaSession* session = LuaGame::GetSession();
        CommandInterface* commands = session != nullptr ? session->GetCommandInterface() : nullptr;
        const Player* player = g_World != nullptr ? g_World->GetPlayerFromID(m_player) : nullptr;
        if (commands == nullptr || player == nullptr)
        {
            return;
        }
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandPlayer(PCMD_CheatAllWeaponsAttackGround, false, player, *player);
        if (command == nullptr || !SetCommandFlagData(*command, m_on ? 1u : 0u))
        {
            return;
        }
        commands->DoCommand(std::move(command));
    }

private:
    uint32_t m_player;
    bool m_on;
};
}  // namespace

LuaDebugSimLib::LuaDebugSimLib()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaDebugSimLib::~LuaDebugSimLib()
{
    LuaLibMan::RemLibrary(kName, this);
}

LuaDebugSimLib& LuaDebugSimLib::Instance()
{
    static LuaDebugSimLib library;
    return library;
}

bool LuaDebugSimLib::Register(Velloc& state)
{
    return RegisterWith(state, LuaGame::IsDeveloper());
}

bool LuaDebugSimLib::RegisterWith(Velloc& state, bool developer)
{
    m_allWeaponAttackGround = false;  // as the match's own switch starts
    if (developer)
    {
        StoreLuaBindingObj(state, LuaBinding::Bind(state, "Weapon_AllWeaponAttackGround", this,
                                                   &LuaDebugSimLib::AllWeaponAttackGround));
    }
    return true;
}

void LuaDebugSimLib::AllWeaponAttackGround()
{
    m_allWeaponAttackGround = !m_allWeaponAttackGround;
    GameLuaSession* session = LuaGame::GetSession();
    uint32_t player = 0;
    // The first slot of the match set-up that plays on this machine sends it.
    for (size_t slot = 0; slot < GameInfo::kMaxPlayers && player == 0; ++slot)
    {
        player = LLGameObj_Game::OrderingPlayer(static_cast<int32_t>(slot));
    }
    if (session == nullptr || player == 0)
    {
        dbTracef("LUA -- Weapon_AllWeaponAttackGround: no match with a player on this machine");
        return;
    }
    session->GetTaskQueue().AddTask(
        std::make_unique<CheatCommandTask>(player, m_allWeaponAttackGround));
}
