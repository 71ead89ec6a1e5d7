#pragma once

// Hurts an entity or every member of a squad: hit points, courage and the death to use when the
// hit kills. Leaves nothing running.
//
//   <actions\ability\damage> { damage = 40, courage_damage = 0, percentage = false,
//       application_type = "apply_damage", damage_type = "...",
//       leveling_weapon_type_damage = "unapplicable", show_health_kicker = false,
//       death_type = { ragdoll = 0.2, gibbing = 0.3 },
//       extreme_kills = { { chance_to_use = 1, extremekill_id = "..." } } },
//
// A negative damage heals, also without a levelling weapon type: kept as designed.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"

class Entity;
class WeaponDamageBag;

class DamageAction : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\damage";

    enum ApplicationType : int32_t
    {
        AT_SimulateWeaponHit = 0,
        AT_ApplyDamage = 1,
        AT_SetHpDamage = 2,
    };
    enum LevelingWeaponType : int32_t
    {
        LW_Range = 0,
        LW_Melee = 1,
        LW_Unapplicable = 2,
    };
    // The death kinds a drawn kill uses.
    enum DeathKind : int32_t
    {
        DK_Normal = 0,
        DK_Ragdoll = 2,
        DK_Gib = 3,
    };

    bool Load(AttributesInterface& attributes) override;
    // "application_type" (the three names ignoring case, default "apply_damage"); an unknown
    // name is a content error and gives AT_ApplyDamage.
    static int32_t ReadApplicationType(const AttributesInterface& attributes);
    // The damage bag of the type; scales ragdoll and gib chances summing above 1 down to 1 and
    // turns the gib chance into the cumulative threshold.
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;
    uint32_t GetExecutionMask() const override { return 2; }
    // Damages the entity, or each member of the squad in member order; any other target is
    // reported. Nothing is left running.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;

    // One victim: alive, spawned and conscious ones only; each draws its death ('DINT').
    void DamageEntity(Entity* victim, const ConstOwnerPointer& owner) const;
    // The death kind of a draw in [0, 1].
    int32_t DeathKindOf(float draw) const;

    const PropertyBagGroup* damageType = nullptr;
    bool showHealthKicker = false;
    float damage = 0.0f;
    float courageDamage = 0.0f;
    bool percentage = false;
    int32_t applicationType = AT_ApplyDamage;
    const WeaponDamageBag* damageBag = nullptr;
    float ragdollChance = 0.0f;
    float gibThreshold = 0.0f;  // the gib chance until validated
    int32_t levelingWeaponType = LW_Unapplicable;
    // The extreme kills a killing hit may end in, for a victim with an extreme death.
    std::vector<ExtremeDeathExtInfo::KillChoice> extremeKills;
};
