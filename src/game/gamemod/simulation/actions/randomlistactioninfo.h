#pragma once

// Runs one of several weighted lists, chosen with the synchronised random stream ("RLAC"):
// r = draw x total weight, and the first entry whose running sum of weights exceeds r runs.
// An entry of weight 0 is never chosen; a draw that reaches the total (the stream's draw can
// be 1.0) runs nothing.
//
//   <actions\ability\random_list_action> { sub_action_entries = {
//       { weight = 1, actions = { ... } }, { weight = 3, actions = { ... } } } },

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class RandomListActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\random_list_action";

    struct Entry
    {
        ActionList actions;
        float weight = 0.0f;
    };

    bool Load(AttributesInterface& attributes) override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    // Every entry's list accepts the target.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    // Nothing without entries or when the check refuses.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    // The entry a draw in [0, 1] picks; -1 when none qualifies.
    int32_t ChooseEntry(float draw) const;

    std::vector<Entry> entries;
    float totalWeight = 0.0f;
};
