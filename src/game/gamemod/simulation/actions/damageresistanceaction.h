#pragma once

// Changes how much damage of one damage type the target's entities take, for good or for a set
// time: the amount is added to each entity's resistance total of that type.
//
//   <actions\ability\damage_resistance_action> { amount = 0.25, damage_type = "...",
//                                                duration = 10 },

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class WeaponDamageBag;

class DamageResistanceAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\damage_resistance_action";

    // "amount" (-100 to 100, default 0), "damage_type" (a blueprint name; none when no
    // blueprint has it) and "duration" (0 to 10000000 seconds, default 0: permanent).
    bool Load(AttributesInterface& attributes) override;
    // False for nothing, a gone object or a position; otherwise whether the owner is valid.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;
    uint32_t GetExecutionMask() const override { return 2; }
    // Adds the resistance; with a duration a DamageResistanceCommandState takes it back when it
    // ends.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // Without an owner: nothing happens.
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;

    float amount = 0.0f;
    const PropertyBagGroup* damageType = nullptr;
    int32_t duration = 0;
};

// The bag of the damage type (none without one) gains `amount` on the target entity or on each
// member of the target squad that has a controller and a health extension; other kinds: nothing.
void AddDamageResistanceToTarget(const PropertyBagGroup* damageType, const Target& target,
                                 float amount);
