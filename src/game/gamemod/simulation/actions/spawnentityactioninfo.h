#pragma once

// Spawns an entity of a blueprint at the target's place (moved by an offset), optionally for a
// limited time (SpawnEntityAction), then runs its spawn actions on it.
//
//   <actions\ability\spawn_entity> { entity_blueprint = "ebps\\vendrake\\ember_beacon",
//       duration = 12, player_owned = true, use_facing = "use_executer_dir", facing = 90,
//       facing_variation = 15, offset_pos = { x = 0, y = 4 }, clear_area = "crush_light",
//       passability_validation = "passability\\infantry", load_executor = false,
//       add_to_target_squad = false, spawn_with_level_of_executor = false,
//       entity_is_serializable = true, spawn_actions = { ... } },
//
// The place must be passable for the blueprint when a passability group is named, and clear of
// entities outside squads within the blueprint's clearance radius (the larger half extent of its
// simulation box) unless they are passable for the "clear_area" crush class ("crush_off"
// accepts none; no "clear_area", every one). The spawned entity belongs to the owner's player
// with "player_owned", else to the shooter's player of an owning projectile, else to no player
// (the target squad's player when it joins that squad). The heading draws its variation from the
// synchronised stream ("SPFC"). Entities spawn complete: the construction data mark no blueprint
// to be placed as a site.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Entity;

class SpawnEntityActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\spawn_entity";
    static constexpr size_t kMaxNameLength = 127;

    enum FacingMode : int32_t
    {
        FM_ExecuterDirection = 0,
        FM_InputDirection = 1,
        FM_None = 2,
    };
    // The crush class of "clear_area": which entities outside squads may stand on the place.
    enum ClearanceClass : int32_t
    {
        CC_CrushOff = 0,
        CC_CrushLight = 1,
        CC_CrushMedium = 2,
        CC_CrushHeavy = 3,
        CC_None = 4,
    };

    // "entity_blueprint" that names no entity blueprint: the content warning "Invalid entity
    // (%s) in SpawnEntityAction." and the load fails. An unknown "use_facing" ("Invalid
    // useFacingType %s") keeps no facing; an unknown "passability_validation" ("WARNING:
    // Invalid pass_type \"%s\"!") tests no passability.
    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    // The spawn-place test; the owner is not looked at.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;
    // AQ_Population: adds the blueprint's population cost to the totals (and lists it);
    // always false.
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    // The running action when the duration is not 0.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    // Whether the place (x, z) passes the passability and clearance tests.
    bool IsPlaceFree(const Math::Vector2f& place) const;

    const PropertyBagGroup* entityBlueprint = nullptr;
    bool serializable = true;
    int32_t durationTicks = 10;
    bool playerOwned = false;
    bool addToTargetSquad = false;
    bool spawnWithLevelOfExecutor = false;
    float facing = 0.0f;           // radians
    float facingVariation = 0.0f;  // radians
    int32_t facingMode = FM_None;
    Math::Vector2f offset{0.0f, 0.0f};
    bool loadExecutor = false;
    int32_t clearanceClass = CC_None;
    int32_t passType = -1;  // a passability group's id, -1 none
    ActionList spawnActions;

private:
    // The spawn; the new entity, or null when nothing was spawned.
    Entity* Spawn(const ConstOwnerPointer& owner, const Target& target,
                  const ActionExecuteContext& context) const;
};
