#pragma once

// How a squad reacts to fire ("squad_combat_behaviour_ext", group type 1, not required):
// courage and suppression, retreat, the accuracy wind-up, leash and help distances and the
// squad plans of its attacks.
//
//   squad_combat_behaviour_ext = {
//       can_retreat = true,
//       accuracy_windup = { initial = 0.5, windup = 2 },   -- seconds, kept in ticks
//       suppression = { can_be_suppressed = true, starting_courage = 100,
//                       courage_regen_rate = 10, suppression_resistance = 0.2,
//                       disable_moving_firing_while_suppressed = true,
//                       suppressed_activate_actions = { ... } },
//       weapon_stance = "melee",                           -- 1 for "melee", else 0
//       melee_leash_distance = 60, melee_idle_leash_distance = 500,
//       idle_leash_distance = 0, call_for_help_distance = 30,
//       in_melee_time_override = 0, reveal_self_attacker_time_use = false,
//       reveal_self_attacker_time = 0,
//       plans = { melee_plan = "squad_plan\charge" },
//   }
//
// Every bag of this kind holds the one shared "disable moving firing" weapon modifier, fetched
// from the modifier manager once the blueprints are loaded.

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Modifier;

class SquadCombatBehaviourExtInfo final
    : public PropertyBagTemplate<SquadCombatBehaviourExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The shared modifier every squad of this kind uses to stop firing on the move; null (and a
    // load error) when no modifier manager exists.
    static const Modifier* GetOrCreateDisableMovingFiringModifier(const char* source);

    bool canBeSuppressed = false;
    bool canRetreat = true;
    bool disableMovingFiringWhileSuppressed = true;
    float courageRegenRate = 1.0f;  // per tick
    float startingCourage = 100.0f;
    float suppressionResistance = 0.0f;
    int32_t inMeleeTimeOverride = 0;  // ticks
    ActionList suppressedActivateActions;
    bool revealSelfAttackerTimeUse = false;
    int32_t revealSelfAttackerTime = 0;  // ticks
    const PropertyBagGroup* idleRetaliationPlan = nullptr;
    const PropertyBagGroup* rangedAttackPlan = nullptr;
    const PropertyBagGroup* setupWeaponAttackPlan = nullptr;
    const PropertyBagGroup* meleePlan = nullptr;
    const Modifier* disableMovingFiringModifier = nullptr;
    int32_t weaponStance = 0;  // 1 melee
    float meleeLeashDistance = 60.0f;
    float meleeIdleLeashDistance = 500.0f;
    float idleLeashDistance = 0.0f;
    float callForHelpDistance = 0.0f;
    float accuracyWindupInitial = 1.0f;
    int32_t accuracyWindup = 0;  // ticks
};
