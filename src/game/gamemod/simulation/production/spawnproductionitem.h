#pragma once

// The production item of a squad a producer spawns (item kind 1): it takes the sum of its
// loadout's entity build times (at least one tick), waits the producer's post-spawn delay after
// the build, and on completion spawns the squad beside the producer for the producer's owner
// and sends it to the producer's rally point.

#include <memory>
#include <vector>

#include "game/gamemod/simulation/production/productionitem.h"

class SpawnProductionItem final : public ProductionItem
{
public:
    explicit SpawnProductionItem(const PropertyBagGroup* squadBlueprint)
        : m_squadBlueprint(squadBlueprint)
    {
    }

    Kind GetKind() const override { return PITEM_Spawn; }
    const PropertyBagGroup* GetBlueprint() const override { return m_squadBlueprint; }
    int32_t GetBuildTime(const ProductionOwner& owner) const override;
    int32_t GetPostProductionDelay(const ProductionOwner& owner) const override;
    // The loadout's cost and population.
    ResourceAmount GetCost(const ProductionOwner& owner) const override;
    PopulationPair GetPopulationCost(const ProductionOwner& owner) const override;
    // A producer that is an entity with an owner: anything else has no valid owner (14).
    int32_t CanProduce(const ProductionOwner& owner) const override;
    int32_t Complete(const ProductionOwner& owner) const override;

private:
    const PropertyBagGroup* m_squadBlueprint;
};

// The default producible lists: a spawn item for each squad of an entity's "spawner_ext"
// squad table.
void BuildSpawnItems(const ConstOwnerPointer& owner,
                     std::vector<std::unique_ptr<ProductionItem>>& out);
