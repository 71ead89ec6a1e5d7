#pragma once

// The production item of a squad a producer spawns (item kind 1): it takes the sum of its
// loadout's entity build times and its default upgrades' times, each through the player's
// modifiers (0 produces at once), waits the producer's post-spawn delay after
// the build, begins only while its population fits, and on completion checks the squad's
// requirements and availability, spawns the squad where GetSpawnPlacement puts it for the
// order's player, tells GE_BuildSquadComplete and sends it to the producer's rally point. A first
// failed completion for the population or squad cap tells GE_PopulationCapReached or
// GE_SquadCapReached.

#include <memory>
#include <vector>

#include "game/gamemod/simulation/production/productionitem.h"

class Entity;
class Player;
class Squad;

// The ticks a squad of the blueprint takes to build: per loadout entry with "cost_ext" its
// time through the player's unit build-time modifier times "num", truncated, plus each
// default upgrade's time through the player's upgrade-time modifier, truncated (no player: no
// modifiers).
int32_t GetSquadBuildTime(const Player* player, const PropertyBagGroup* squadBlueprint);

class SpawnProductionItem final : public ProductionItem
{
public:
    explicit SpawnProductionItem(const PropertyBagGroup* squadBlueprint)
        : m_squadBlueprint(squadBlueprint)
    {
    }

    Kind GetKind() const override { return PITEM_Spawn; }
    uint32_t GetKindName() const override { return kSpawnKindName; }
    const PropertyBagGroup* GetBlueprint() const override { return m_squadBlueprint; }
    int32_t GetBuildTime(const ProductionOwner& owner) const override;
    int32_t GetPostProductionCount(const ProductionOwner& owner) const override;
    // The loadout's cost and population.
    ResourceAmount GetCost(const ProductionOwner& owner) const override;
    PopulationPair GetPopulationCost(const ProductionOwner& owner) const override;
    // The squads of the blueprint the player may still field; -1 without a limit.
    int32_t GetMaxCount(const ProductionOwner& owner) const override;
    // The squad blueprint's "squad_requirement_ext", then each loadout entity's
    // "requirement_ext", all for the reasons of the mask.
    bool CheckRequirements(const ProductionOwner& owner, int32_t mask) const override;
    // The unmet requirements of the same lists, in the same order.
    void CollectUnmetRequirements(const ProductionOwner& owner, RequirementVector& out,
                                  int32_t limit) const override;
    // The squad blueprint's "squad_ui_ext" record.
    const UIInfoData* GetUIInfo() const override;
    // A producer that is an entity whose blueprint spawns squads ("spawner_ext"), owned or
    // not: anything else has no valid owner (14).
    int32_t CanProduce(const ProductionOwner& owner, bool instant) const override;
    // 8 while the population does not fit.
    int32_t CanBegin(const ProductionOwner& owner, bool instant) const override;
    int32_t Complete(const ProductionOwner& owner, const Math::Vector3f* location,
                     bool instant) const override;
    void OnCompleteFailed(const ProductionOwner& owner, bool first, int32_t code) const override;

    // Where a squad of the blueprint appears for the producer, and whether it gets a facing
    // direction (else it faces the rally point): at the producer itself when it spawns at the
    // map entry point; else at the first spawn marker of its art (the human points for a squad
    // that enters holds, the vehicle points for others), facing the marker's forward direction
    // on the ground; else at a free slot of its hold or its own position, moved to where the
    // way to the rally point leaves its footprint.
    bool GetSpawnPlacement(const Entity& producer, const Math::Vector3f& rally, Math::Vector3f& at,
                           Math::Vector2f& facing) const;
    // The squad placed at `at` for the owner's player, facing the direction when one is given,
    // else the facing point; null without a loadout, a player or room.
    Squad* SpawnSquad(const ProductionOwner& owner, const Math::Vector3f& at,
                      const Math::Vector3f& facingPoint,
                      const Math::Vector2f* facingDirection) const;

private:
    const PropertyBagGroup* m_squadBlueprint;
};

// The default producible lists: a spawn item for each squad of an entity's "spawner_ext"
// squad table.
void BuildSpawnItems(const ConstOwnerPointer& owner,
                     std::vector<std::unique_ptr<ProductionItem>>& out);
