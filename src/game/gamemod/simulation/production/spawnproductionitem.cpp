#include "game/gamemod/simulation/production/spawnproductionitem.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/actions/squadpopulation.h"
#include "game/gamemod/simulation/blueprintaccess.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/spawnhelpers.h"

namespace
{
// Far enough in front of the producer to leave its footprint.
constexpr float kSpawnDistance = 6.0f;
constexpr float kMaxTicks = 1.0e6f;

const Entity* Producer(const ProductionOwner& owner)
{
    return owner.owner.GetKind() == OwnerPointer::OP_Entity ? owner.owner.GetEntity() : nullptr;
}
}  // namespace

int32_t SpawnProductionItem::GetBuildTime(const ProductionOwner&) const
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    float ticks = 0.0f;
    for (const SquadLoadoutEntry& entry : access.GetSquadLoadout(m_squadBlueprint))
    {
        const float time =
            access.GetValue(entry.entityBlueprint, "cost_ext", "time_cost/time", 0.0f);
        if (std::isfinite(time) && time > 0.0f && entry.num > 0)
        {
            ticks += time * static_cast<float>(entry.num);
        }
    }
    return static_cast<int32_t>(std::clamp(ticks, 1.0f, kMaxTicks));
}

int32_t SpawnProductionItem::GetPostProductionDelay(const ProductionOwner& owner) const
{
    const Entity* producer = Producer(owner);
    const SpawnerExtInfo* spawner = producer != nullptr && producer->GetBlueprint() != nullptr
                                        ? QuerySpawnerExtInfo(*producer->GetBlueprint())
                                        : nullptr;
    return spawner != nullptr ? std::max(spawner->postSpawnDelay, 0) : 0;
}

ResourceAmount SpawnProductionItem::GetCost(const ProductionOwner&) const
{
    return GetSquadLoadoutCost(m_squadBlueprint, nullptr);
}

PopulationPair SpawnProductionItem::GetPopulationCost(const ProductionOwner&) const
{
    PopulationPair population;
    GetSquadPopulation(population, m_squadBlueprint, nullptr);
    return population;
}

int32_t SpawnProductionItem::CanProduce(const ProductionOwner& owner) const
{
    const Entity* producer = Producer(owner);
    return producer != nullptr && producer->GetOwnerID() != Player::InvalidID &&
                   m_squadBlueprint != nullptr
               ? PR_Allowed
               : PR_NoValidOwner;
}

int32_t SpawnProductionItem::Complete(const ProductionOwner& owner) const
{
    Entity* producer = const_cast<Entity*>(Producer(owner));
    if (producer == nullptr || producer->GetOwnerID() == Player::InvalidID)
    {
        return PR_NoValidOwner;
    }
    const Math::Matrix43f placement = GetEntityPlacement(*producer);
    const Math::Vector3f forward = placement.Row(2);
    const Math::Vector3f at = producer->GetPosition() + forward * kSpawnDistance;
    const Math::Vector3f facing = at + forward * kSpawnDistance;
    Squad* squad =
        SpawnSquadAt(m_squadBlueprint, producer->GetOwnerID(), 0, at, facing, nullptr,
                     BlueprintAccess::Instance().GetSquadLoadout(m_squadBlueprint), false);
    if (squad == nullptr)
    {
        return PR_NotAvailable;
    }
    if (EntityController* controller = producer->GetController())
    {
        if (auto* queue = dynamic_cast<ProductionQueueExt*>(controller->QI(EXTID_ProductionQueue)))
        {
            queue->SendSquadToRallyPoint(*squad);
        }
    }
    return PR_Allowed;
}

void BuildSpawnItems(const ConstOwnerPointer& owner,
                     std::vector<std::unique_ptr<ProductionItem>>& out)
{
    const Entity* entity = owner.GetKind() == OwnerPointer::OP_Entity ? owner.GetEntity() : nullptr;
    const SpawnerExtInfo* spawner = entity != nullptr && entity->GetBlueprint() != nullptr
                                        ? QuerySpawnerExtInfo(*entity->GetBlueprint())
                                        : nullptr;
    if (spawner == nullptr)
    {
        return;
    }
    for (const PropertyBagGroup* squad : spawner->squadTable)
    {
        out.push_back(std::make_unique<SpawnProductionItem>(squad));
    }
}
