#include "game/gamemod/mod/playercommandservices.h"

#include "game/gamemod/mod/constructionplanmanager.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"

namespace
{
PlayerCommandServices* g_services = nullptr;
}

PlayerCommandServices& PlayerCommandServices::Instance()
{
    static PlayerCommandServices s_default;
    return g_services != nullptr ? *g_services : s_default;
}

void PlayerCommandServices::SetInstance(PlayerCommandServices* services)
{
    g_services = services;
}

void PlayerCommandServices::PlaceStructure(ModPlayer& player, int32_t kind,
                                           const PropertyBagGroup& structure,
                                           const StructurePlacementData& placement, bool instant,
                                           bool queued)
{
    OrderStructureConstruction(player, kind, structure, placement.position, placement.heading,
                               placement.squad.Get(), instant, queued, placement.entity.Get());
}
