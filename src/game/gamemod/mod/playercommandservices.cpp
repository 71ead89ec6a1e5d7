#include "game/gamemod/mod/playercommandservices.h"

#include <memory>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/constructionplanmanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/upgradeproductionitem.h"
#include "shared/assist/taskinterface.h"

namespace
{
PlayerCommandServices* g_services = nullptr;

// A failed placement told to the HUD by the presentation update (channel 0). Blueprints stay
// loaded for the match, so the task may keep one.
class PlacementFailureTask : public TaskInterface::Task
{
public:
    PlacementFailureTask(uint32_t playerID, const PropertyBagGroup& structure,
                         const Math::Vector3f& position)
        : m_playerID(playerID), m_structure(structure), m_position(position)
    {
    }
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        PlayerCommandServices& services = PlayerCommandServices::Instance();
        services.ShowPlacementFeedback(m_playerID, m_structure, m_position);
        services.CuePlacementFailure(m_playerID, m_structure, m_position);
    }

private:
    uint32_t m_playerID;
    const PropertyBagGroup& m_structure;
    Math::Vector3f m_position;
};
}  // namespace

void PlayerCommandServices::ReportPlacementFailure(const ModPlayer& player,
                                                   const PropertyBagGroup& structure,
                                                   const Math::Vector3f& position)
{
    const ModGameInterface* holder = ModGameInterface::Instance();
    if (holder != nullptr && holder->GetTaskInterface() != nullptr)
    {
        holder->GetTaskInterface()->AddTask(
            std::make_unique<PlacementFailureTask>(player.GetID(), structure, position));
    }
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
