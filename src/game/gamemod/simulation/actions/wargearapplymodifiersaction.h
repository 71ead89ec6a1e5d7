#pragma once

// Applies modifiers scaled by the wearer's level ("actions\wargear\apply_modifiers"): each
// entry of the level-scaled list gives the modifier for the level (none outside its range),
// applied as an apply-modifiers action would (for good when "permanent", else for "duration").
//
// The level is the wearer's (the owner's) levelling value: its own levelling extension, else
// its squad's, else 0. (Action lists hand no wargear source to their actions, so the wearer
// stands in for it.)
//
//   <actions\wargear\apply_modifiers> { modifiers = { ... }, duration = 0, permanent = false },

#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/modifiers/levelscaledmodifier.h"

class WargearApplyModifiersAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\wargear\\apply_modifiers";

    // "modifiers" (the level-scaled list), "duration" (seconds, 0 to 10000000, default 0),
    // "permanent" (default false); always true.
    bool Load(AttributesInterface& attributes) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    // The modifiers the entries give at the level, in entry order.
    std::vector<const Modifier*> ModifiersForLevel(int32_t level) const;
    // The owner's level as above.
    static int32_t WearerLevel(const ConstOwnerPointer& owner);

    std::vector<LevelScaledModifier> modifiers;
    int32_t duration = 0;  // ticks
    bool permanent = false;
};
