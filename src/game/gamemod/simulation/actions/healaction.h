#pragma once

// Restores hit points to the entities a target stands for: continuously, a number of hit points
// per tick until nothing is left to heal, or once as a fixed or relative boost.
//
//   <actions\ability\heal_action> { heal_type = "health_boost_percentage", amount = 50,
//                                   only_unconscious = false, target_info = <types\...> {} },

#include <cstdint>
#include <memory>
#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

struct HealSettings
{
    enum Type : int32_t
    {
        HT_ToFullHealth = 0,     // "heal_to_full_health": amount per tick
        HT_BoostFixed = 1,       // "health_boost_fixed": hit points once
        HT_BoostPercentage = 2,  // "health_boost_percentage": a fraction of the maximum once
    };
    int32_t type = HT_ToFullHealth;
    float amount = 0.0f;
    bool onlyUnconscious = false;
};

class HealAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\heal_action";

    // "only_unconscious", "heal_type" (an unknown name is a content error and heals to full),
    // "amount" (type 0: 1 to 1000 per second, default 1; type 1: 0 to 10000, default 1; type 2:
    // 0 to 100 percent, default 100) and the validation "target_info".
    bool Load(AttributesInterface& attributes) override;
    // True when the target stands for at least one healable entity.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // A HealActionState, without a check first.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // A saved game's running action, as Execute left it.
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    HealSettings settings;
    std::unique_ptr<TargetValidation> validation;
};

// The healable entities the target stands for, in order: an entity itself, the members of a
// squad, a player's entities in id order (the securing group of a strategic point joins when
// the point's extension keeps one). An entity is healable
// while alive and spawned, with a health extension below its maximum, not under construction,
// passing the validation (when given) and unconscious when only unconscious ones are healed.
std::vector<Entity*> CollectHealTargets(const Target& target, const ConstOwnerPointer& owner,
                                        const TargetValidation* validation,
                                        const HealSettings& settings);
