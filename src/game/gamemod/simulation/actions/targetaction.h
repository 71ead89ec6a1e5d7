#pragma once

// The description of an action that runs sub-actions on the squads and entities found around
// its target ("actions\ability\target_action"): at once, or over a duration while the area
// follows the target and picks up newcomers, optionally as a sweep that grows across the area.
// Without an area the sub-actions run on the target alone. The running state is
// TargetActionState.
//
//   <actions\ability\target_action> {
//       area_info = { area_type = "circle", radius = 8 }, do_recalc_targets = true,
//       stationary = false, use_direction = false, die_with_creator = true, duration = 1,
//       sweep_type = "in_to_out", subactions = { ... },
//       targets = { exclude_self = true, prefer_squads = true, entity_type_to_choose = "",
//                   target_info = <types\targets\...> {} } }

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

class TargetAction : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\target_action";

    // The detached flag: a state that outlives its creator runs in the world's updater.
    bool IsTargetAction() const override { return detached; }
    // True with an area; otherwise the validation. A description without a validation (made
    // in code, never loaded) accepts nothing and runs nothing.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    bool CheckOwner(const ConstOwnerPointer&) const override { return true; }
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool Gather(const ConstOwnerPointer&, int32_t, const ActionQueryOutput&, int32_t) const override
    {
        return false;
    }
    // The reader above; true exactly when a validation was read.
    bool Load(AttributesInterface& attributes) override;
    // A TargetActionState updated once at once; none when CheckTarget fails.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // The same without an owner, with the default context and without the check (none without
    // a validation).
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;
    // A running state from a saved game (TargetActionState::ReadState).
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    // Whether a state of this description would never end by itself: recalculating, detached
    // and without a duration.
    bool RunsUnbounded() const { return recalculateTargets && detached && duration < 1; }

    std::unique_ptr<AreaInfo> area;
    std::unique_ptr<TargetValidation> validation;
    bool recalculateTargets = true;
    ActionList subactions;
    int32_t duration = 0;  // ticks, 0 no limit
    bool excludeSelf = true;
    bool preferSquads = true;
    const PropertyBagGroup* entityTypeToChoose = nullptr;
    bool detached = false;
    bool stationary = false;
    bool useDirection = false;
    int32_t sweepMode = SM_None;
};
