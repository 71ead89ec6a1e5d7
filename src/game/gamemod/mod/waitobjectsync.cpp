/*
 * Sends the local player's "done" report as a world command and checks the reports collected so
 * far against the world's players. SignalDone does not touch m_players: a report counts only once
 * it has been handed to AddPlayer, the local one included.
 */
#include "game/gamemod/mod/waitobjectsync.h"

#include <algorithm>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/modcommandids.h"

void WaitObjectSync::SignalDone(uint32_t waitID)
{
    const ModGameInterface* holder = ModGameInterface::Instance();
    if (holder == nullptr || holder->GetLocalPlayer() == nullptr ||
        holder->GetCommandInterface() == nullptr)
    {
        return;
    }
    const Player& local = *holder->GetLocalPlayer();
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandPlayer(PCMD_WaitObjectDone, false, &local, local);
    // The wait's ID has to be packed before DoCommand, which takes the command over.
    if (command == nullptr || !PackCustomData(*command, WaitObjectData{waitID}))
    {
        return;
    }
    holder->GetCommandInterface()->DoCommand(std::move(command));
}

bool WaitObjectSync::AllPlayersDone() const
{
    const ModWorld* world = ModWorld::Instance();
    const ModSetup* setup = ModSetup::Instance();
    // With no world there is nobody to wait for, so the waiting event is let go.
    if (world == nullptr)
    {
        return true;
    }
    for (size_t i = 0; i < world->GetPlayerCount(); ++i)
    {
        const Player* player = world->GetPlayerAt(i);
        // A player the set-up has no entry for answers the slot defaults (human).
        const bool human = setup == nullptr || setup->IsPlayerHuman(player->GetID());
        if (!human || player->IsKilled())
        {
            continue;
        }
        // With humans 1 and 2 alive, reports 1, 1 still wait for 2; killing 2 also ends the wait.
        if (std::ranges::find(m_players, player->GetID()) == m_players.end())
        {
            return false;
        }
    }
    return true;
}
