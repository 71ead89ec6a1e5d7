#include "game/gamemod/mod/playercommandservices.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/constructionplanmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/upgradeproductionitem.h"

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

void PlayerCommandServices::ProduceUpgrade(ModPlayer& player, const PropertyBagGroup& upgrade,
                                           bool instant, bool allowUnoffered)
{
    ProductionQueue* queue = player.GetProductionQueue();
    if (queue == nullptr)
    {
        return;
    }
    const ProductionItem* offered =
        queue->FindProductionItem(ProductionItem::PITEM_PlayerUpgrade, &upgrade);
    if (!instant)
    {
        if (offered == nullptr)
        {
            dbTracef("MOD -- player %u: upgrade '%s' is not offered to the player's queue",
                     player.GetID(), upgrade.GetFilename().c_str());
            return;
        }
        const int32_t now = g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
        queue->Enqueue(offered, nullptr, &player, now);
        return;
    }
    // The owner record of the player, with the player that pays and receives it.
    ProductionOwner owner =
        ProductionOwner::Of(ConstOwnerPointer(static_cast<const Player*>(&player)));
    owner.player = &player;
    if (offered != nullptr)
    {
        ProduceInstantly(*offered, owner);
    }
    else if (allowUnoffered)
    {
        ProduceInstantly(PlayerUpgradeProductionItem(&upgrade), owner);
    }
}

void PlayerCommandServices::CancelProduction(ModPlayer& player, uint32_t itemID)
{
    if (ProductionQueue* queue = player.GetProductionQueue())
    {
        queue->CancelItem(static_cast<int32_t>(itemID));
    }
}
