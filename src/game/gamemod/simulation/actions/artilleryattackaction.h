#pragma once

// The artillery attack ("actions\ability\artillery_attack"): the owner entity fires the
// artillery weapon of one hardpoint (a projectile weapon whose projectile flies as artillery)
// at the target's position for a number of salvos; the running state waits until the weapon
// reports its last shot, leaves manual fire, changes or is disabled.
//
//   <actions\ability\artillery_attack> { num_salvo = 4, use_hardpoint = 0,
//                                        disable_parent_hardpoint = false }
//
// "use_hardpoint" 0 and 1 name the hardpoint numbered 0, n names number n - 1 (falling back to
// number 0 when the entity has none of that number). The distance functions of the range test
// live here too.

#include <cstdint>
#include <memory>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Entity;
class Squad;
class Weapon;
class WeaponHardPoint;

class ArtilleryAttackAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\artillery_attack";

    bool Load(AttributesInterface& attributes) override;
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // AQ_Range: the result lowered to the artillery weapon's maximum range (for a squad the
    // smallest over the members that have one); AQ_MinRange: raised to its minimum range (the
    // largest); false when nothing was taken.
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    // An ArtilleryAttackActionState for an entity owner with an artillery weapon on the chosen
    // hardpoint and a target with a position; none otherwise.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // A running state from a saved game (ArtilleryAttackActionState::ReadState).
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    int32_t salvoCount = 1;
    int32_t hardpointNumber = -1;  // -1 the default hardpoint
    bool disableParentHardpoint = false;
};

// The hardpoint the number chooses (the one numbered 0 for -1 or an unknown number); null
// without a combat extension or hardpoints.
WeaponHardPoint* FindArtilleryHardpoint(const Entity& entity, int32_t hardpointNumber);
// The first projectile weapon of that hardpoint whose projectile flies as artillery; null for
// none.
Weapon* FindArtilleryWeapon(const Entity& entity, int32_t hardpointNumber);
Weapon* FindArtilleryWeaponOn(const WeaponHardPoint& hardpoint);
// The owner (an entity, or a squad of which any member can) may fire its artillery at the target
// (or at all, for a null target); a target of kind none or invalid fails.
bool CanFireArtillery(const ConstOwnerPointer& owner, const Target* target,
                      int32_t hardpointNumber);
bool CanEntityFireArtillery(const Target* target, const Entity& entity, int32_t hardpointNumber);

// Squared distances (0 for a missing owner or a target kind without a position).
float DistSqrOwnerToTarget(const ConstOwnerPointer& owner, const Target& target);
float DistSqrEntityToTarget(const Target& target, const Entity* entity);
float DistSqrSquadToTarget(const Target& target, const Squad* squad);
