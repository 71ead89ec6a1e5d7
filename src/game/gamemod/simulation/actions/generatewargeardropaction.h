#pragma once

// Drops a wargear item where the owner entity stands
// ("actions\ability\generate_wargear_drop_action"): in campaign games only, for the world's first
// player when the entity is neither its own nor an ally's. The item is picked among the drop types
// by "wargear_drop_probabilities" (one weight per drop type) for the entity's level; the pick
// belongs to the mod, which installs it (SetWargearDropSelector; without one nothing drops).
//
//   <actions\ability\generate_wargear_drop_action> {
//       wargear_drop_probabilities = { infantry_drop = 0.2, boss = 1 } },

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Player;

// A wargear for the player from the weights (one per drop type) for a unit of the level, or null.
using WargearDropSelector = const PropertyBagGroup* (*)(const Player& player,
                                                        const std::vector<float>& weights,
                                                        int32_t level);
void SetWargearDropSelector(WargearDropSelector selector);

class GenerateWargearDropAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\generate_wargear_drop_action";

    // One weight per drop type, keyed by the type's name (default 0); always true.
    bool Load(AttributesInterface& attributes) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    std::vector<float> probabilities;  // by drop type
};
