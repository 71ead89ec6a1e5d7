#pragma once

// Grants bonus attribute points of one category to the target's levelling object, within the
// category's bonus cap; a negative amount takes points away (never below 0).
//
//   <actions\ability\grant_bonus_attribute_points_action> {
//       add_attribute_points = 2, attrib_points_category = "melee" },

#include <cstdint>

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

namespace Leveling
{
class LevelingBase;
}

class GrantBonusAttributePointsAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath =
        "actions\\ability\\grant_bonus_attribute_points_action";

    bool Load(AttributesInterface& attributes) override;
    // True when the target has a levelling object (GetTargetLevelingBase).
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // Adds the points to the target's levelling object when the target check passes; starts
    // no running action.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    void Apply(Leveling::LevelingBase& leveling) const;

    int32_t amount = 0;
    uint32_t category = 5;  // AttributePoints::kNone: adds nothing
};
