#include "engine/corvane/world.h"

#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/platform/fpu.h"
#include "engine/util/crc/synccheck.h"

World* g_World = nullptr;

World::World()
{
    g_World = this;
}

World::~World()
{
    if (g_World == this)
    {
        g_World = nullptr;
    }
}

void World::Simulate()
{
    if (Plat::Fpu::CheckAndRestore())
    {
        dbTracef("SIM -- Floating-point state was changed before step %u; restored", GetTick() + 1);
    }
    OnSimulate();
    AdvanceTick();
    if (IsGameOver() && !m_gameOverReported)
    {
        m_gameOverReported = true;
        OnGameOver();
    }
}

bool World::SimulatePre(bool newGame)
{
    const bool result = OnSimulatePre(newGame);
    OnSimulatePrePostEntities();
    OnSimulatePreEnd(newGame);
    return result;
}

void World::SimulatePost(bool gameEnded)
{
    OnSimulatePost(gameEnded);
}

void World::DoCommand(const WorldCommand& command)
{
    for (const WorldCommand::Receiver& receiver : command.GetReceivers())
    {
        WorldCommandReceiver* target = GetReceiverFromID(receiver.type, receiver.id);
        if (target != nullptr)
        {
            target->AcceptCommand(command);
        }
    }
}

WorldCommandReceiver* World::GetReceiverFromID(uint32_t type, uint32_t id)
{
    if (type == WorldCommandReceiver::RT_Player)
    {
        return GetPlayerFromID(id);
    }
    return nullptr;
}

void World::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("World");

    PushCRCSection(block, s_section);
    GetSimSyncToken(block);
    GetPlayerSyncToken(block);
    PopCRCSection(block);
}

void World::OnPlayerAdded(Player& player)
{
    OnAddPlayer(player);
}

void World::OnPlayerRemoved(Player& player)
{
    OnRmvPlayer(player);
}
