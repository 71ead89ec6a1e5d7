#include "game/gamemod/mod/playercommandservices.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/constructionplanmanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/upgradeproductionitem.h"

namespace
{
PlayerCommandServices* g_services = nullptr;
}  // namespace

void PlayerCommandServices::ReportPlacementFailure(const ModPlayer& player,
                                                   const PropertyBagGroup& structure,
                                                   const Math::Vector3f& position)
{
    if (ModGameInterface::Instance() == nullptr)
    {
        return;
    }
    // Blueprints stay loaded for the match, so the call may keep one.
    AnimatorDispatch::Instance().IssueCall(
        [playerID = player.GetID(), &structure, position]
        {
            PlayerCommandServices& services = PlayerCommandServices::Instance();
            services.ShowPlacementFeedback(playerID, structure, position);
            services.CuePlacementFailure(playerID, structure, position);
        });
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
    if (OrderStructureConstruction(player, kind, structure, placement.position, placement.heading,
                                   placement.squad.Get(), instant, queued,
                                   placement.entity.Get()) == PlacementOutcome::Failed)
    {
        ReportPlacementFailure(player, structure, placement.position);
    }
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
    // The player's own queue: the player pays and receives it.
    const ProductionOwner owner = queue->GetControllingContext(&player);
    if (offered != nullptr)
    {
        InstantProduce(*offered, owner);
    }
    else if (allowUnoffered)
    {
        InstantProduce(PlayerUpgradeProductionItem(&upgrade), owner);
    }
}

void PlayerCommandServices::CancelProduction(ModPlayer& player, uint32_t itemID)
{
    if (ProductionQueue* queue = player.GetProductionQueue())
    {
        queue->CancelItem(static_cast<int32_t>(itemID));
    }
}
