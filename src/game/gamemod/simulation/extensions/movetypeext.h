#pragma once

// A unit's path costs by move type (entity extension 16, on units whose cover table changes
// their speed and that move, while the pathfinding tuning's
// "enable_speed_and_safety_cost_function" is set): the cost weighs the safety of the terrain's
// cover against its speed by the weights of the move type, and the speed multiplier follows the
// cover. A ground unit's dynamics searches its paths with the cost and walks with the
// multiplier; a flying unit's dynamics keeps its own. The cover map is the one the world's
// pathfinding maps hold when the unit is made (none: cover type 0 everywhere).

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"

class Entity;

class MoveTypeExt final : public EntityExtension
{
public:
    explicit MoveTypeExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "MoveTypeExt"; }
    // The base's entries, then "Type: MoveTypeExt" holding the cost's own.
    void GetSyncToken(CRCBlock& block) const override;
    // A load gives the (new) ground dynamics the cost and the multiplier again.
    void OnEvent(const SimEvent& event) override;
    // "MTYX" version 1: the cost's safety and speed weights (floats; a value that is not a
    // number is refused and nothing changes).
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // The cost takes the weights of the move type's bag ("safety_multiplier_for_pathfinding_
    // weights", "speed_multiplier_for_pathfinding_weights"); -1 is the tuning's default move
    // type, and an unknown one leaves the weights as they are. The unit's ground dynamics
    // (made anew after a load) is given the cost and the multiplier again.
    void SetMoveTypeWeights(int32_t moveType);
    const ModPathCost& GetPathCost() const { return m_cost; }

    // The entity's MoveTypeExt, or null.
    static MoveTypeExt* Of(const Entity& entity);

    // What a unit's cost is made of: the cost part of its blueprint's cover table (empty
    // without one), the world's cover map (null without one) and the tuning's path weighting
    // multiplier (1 without a tuning).
    static CoverCostTable CoverTableOf(const Entity& entity);
    static const ICellBytes* WorldCoverMap();
    static float PathWeight();

private:
    static constexpr uint32_t kSaveVersion = 1;

    void AttachToDynamics();

    CoverCostTable m_table;
    ModPathCost m_cost;
    std::shared_ptr<ModSpeedMultiplier> m_multiplier;
};
