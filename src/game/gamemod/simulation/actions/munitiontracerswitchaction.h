#pragma once

// Gives the weapons of the target entity (or of each member of a target squad) other effects
// for a while ("actions\ability\munition_tracer_switch_action"): at the running state's first
// update every weapon on every hardpoint whose blueprint is listed in "weapons" (every weapon
// when the list is empty) of a live, spawned target with a combat extension shows "new_fx"
// instead of its blueprint's "fx". The state ends after "time" seconds (0: it runs until its
// group stops); with "switch_back" the same weapons show their blueprint's effects again then.
//
//   <actions\ability\munition_tracer_switch_action> { time = 2, switch_back = true,
//       weapons = { "weapons\weapon\rifle" },
//       new_fx = { fx_tracer_name = "tracer_incendiary", fx_munition_name = "incendiary" } },

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

class Weapon;

class MunitionTracerSwitchActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\munition_tracer_switch_action";

    // "new_fx" (the weapon blueprint's effect keys), "switch_back" (default false), "time"
    // (seconds 0 to 10000, kept as ticks), "weapons" (weapon blueprints); always true.
    bool Load(AttributesInterface& attributes) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    // The weapons of a live, spawned target entity or of each such member of a target squad
    // that the list names (all of them for an empty list), in member and hardpoint order.
    std::vector<Weapon*> CollectWeapons(const Target& target) const;

    WeaponBag::Fx newFx;
    std::vector<const PropertyBagGroup*> weapons;
    bool switchBack = false;
    uint32_t timeTicks = 0;
};

class MunitionTracerSwitchAction final : public Action
{
public:
    MunitionTracerSwitchAction(const MunitionTracerSwitchActionInfo& info, const Target& owner,
                               const Target& target);

    // With "switch_back", the weapons the target has now show their blueprint's effects again.
    void Stop() override;
    // The first update switches the effects; false once "time" ticks have been counted.
    bool Update() override;
    bool IsAlive() const override { return true; }
    const char* GetName() const override { return "MunitionTracerSwitchAction"; }
    void AppendDebugDetails(std::string& text) const override { text += "weapon set up"; }

private:
    const MunitionTracerSwitchActionInfo& m_info;
    uint32_t m_updates = 0;
    bool m_switched = false;
};
