#pragma once

// Runs its sub-actions on the nearest spot near the target where a unit of the blueprint (its
// footprint widened by "extra_space" metres) would stand free, searched from the target.
//
//   <actions\ability\find_open_space_action> { entity_blueprint = "ebps\\vendrake\\ashkeep",
//       extra_space = 2, pass_type = "passability\\land", subactions = { ... } },
//
// The spot is computed for the check and again when the action runs; no spot, or an owner or
// target without a position (a player), runs nothing.

#include <cstdint>
#include <optional>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/compositeactioninfo.h"

class FindOpenSpaceActionInfo final : public CompositeActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\find_open_space_action";
    static constexpr size_t kMaxNameLength = 127;

    // "subactions", "entity_blueprint" (a name that is no loaded group refuses the load),
    // "extra_space" (0 to 10, default 0) and "pass_type" (an unknown name is reported and
    // left unset).
    bool Load(AttributesInterface& attributes) override;
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // The spot for the owner and the target, at ground height; none when there is none.
    std::optional<Math::Vector3f> FindSpot(const ConstOwnerPointer& owner,
                                           const Target& target) const;
    // The pass type the search uses: the given one, else the blueprint's moving one, else the
    // pathfinding tuning's default (-1 without any).
    int32_t GetPassType() const;

    const PropertyBagGroup* entityBlueprint = nullptr;
    int32_t passType = -1;
    float extraSpace = 0.0f;
};
