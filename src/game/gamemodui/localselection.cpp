#include "game/gamemodui/localselection.h"

#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/fatal.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/simulation/gameeventsys.h"

namespace
{
LocalSelection* g_selection = nullptr;
}

LocalSelection& LocalSelection::Instance()
{
    static LocalSelection s_none;
    return g_selection != nullptr ? *g_selection : s_none;
}

void LocalSelection::SetInstance(LocalSelection* selection)
{
    g_selection = selection;
}

const Squad* GetFirstSelectedLocalSquad()
{
#ifndef NDEBUG
    if (GameEventSys::SimulationScope::IsActive())
    {
        dbFatalf("GAME -- The local selection was read inside a simulation step");
    }
#endif
    const ModGameInterface* holder = ModGameInterface::Instance();
    const Player* local = holder != nullptr ? holder->GetLocalPlayer() : nullptr;
    const std::vector<uint32_t> selected = LocalSelection::Instance().GetSelectedSquadIDs();
    if (local == nullptr || selected.empty() || g_World == nullptr)
    {
        return nullptr;
    }
    const Squad* squad = g_World->GetSquadFromID(selected.front());
    return squad != nullptr && squad->GetOwnerID() == local->GetID() ? squad : nullptr;
}
