#pragma once

// Runs an action list on every unit of one kind a player owns: the units of one entity
// blueprint, of one squad blueprint, or of one unit type (exactly one filter applies, in that
// order of preference). With "apply_to_future_units" the running filter also watches the
// players and runs the list on matching units that appear later. Every action the list leaves
// running is kept by the filter's own updater (FilterActionState), so stopping the filter (the
// upgrade is removed) stops and undoes all of them.
//
//   <actions\upgrade\filter_action> {
//       squad_type = "sbps\\rifle_line", apply_to_future_units = true,
//       apply_to_local_player = true, target_info = <types\targets\all> {},
//       actions = { <actions\ability\apply_modifiers_action> { ... } },
//   },

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

class Entity;
class PropertyBagGroup;

class FilterAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\filter_action";
    static constexpr size_t kMaxNameLength = 255;

    enum FilterKind : int32_t
    {
        FK_None = 0,
        FK_EntityBlueprint = 1,
        FK_SquadBlueprint = 2,
        FK_UnitType = 3,
    };

    // The warnings of unknown names and of more than one filter go to the content log; false
    // without a target validation.
    bool Load(AttributesInterface& attributes) override;
    // With "apply_to_future_units" the owner must have a player.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;

    FilterKind GetFilterKind() const;
    // Whether an entity qualifies under the entity blueprint or unit-type filter.
    bool MatchesEntity(const Entity& entity) const;

    bool applyToFutureUnits = false;
    bool applyToLocalPlayer = true;
    ActionList actions;
    const PropertyBagGroup* entityBlueprint = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
    int32_t unitType = -1;
    std::unique_ptr<TargetValidation> validation;
};
