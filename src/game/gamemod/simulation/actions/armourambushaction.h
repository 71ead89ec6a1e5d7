#pragma once

// Sets an ambush: every entity of the owner's player whose type data list the identifying
// unit type gets its camouflage extension switched on. One that stands in cover where it can
// hide ("can_camouflage" of the cover tuning) also lies in wait: it and its squad are stopped,
// its camouflage counts one activation more, and its squad's hold-fire count goes to 0.
//
//   <actions\ability\armour_ambush> { identifying_type = "heavy_armour" },

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ArmourAmbushAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\armour_ambush";
    static constexpr size_t kMaxNameLength = 255;

    uint32_t GetExecutionMask() const override { return 1; }
    // "identifying_type": a unit-class name, kept as its index (-1 for a name the family lacks).
    bool Load(AttributesInterface& attributes) override;
    bool CheckTarget(const ConstOwnerPointer&, const Target&) const override { return true; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t identifyingType = -1;
};
