#include "game/gamemod/mod/modworldrules.h"

#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"

uint32_t ModWorldRules::GetGameType() const
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? static_cast<uint32_t>(setup->GetRecord().gameType) : 0u;
}

void ModWorldRules::AddResources(uint32_t playerID, const ResourceAmount& amount) const
{
    ModWorld* world = ModWorld::Instance();
    auto* player =
        world != nullptr ? dynamic_cast<ModPlayer*>(world->GetPlayerFromID(playerID)) : nullptr;
    if (player != nullptr)
    {
        player->AddResources(ModPlayer::RK_Refund, amount);
    }
}

bool ModWorldRules::AreCheatCommandsAllowed() const
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr && world->AreCheatCommandsAllowable();
}

int32_t ModWorldRules::GetGameTeamID(uint32_t playerID) const
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetAlliance().GetGameTeamID(playerID) : ModAlliance::kNoTeam;
}
