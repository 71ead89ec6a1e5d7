#pragma once

// What the composite descriptions share: one sub-action list (read under the key the class
// names), checked, visited, gathered and validated as a whole.

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class CompositeActionInfo : public ActionInfo
{
public:
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;

    ActionList subActions;

protected:
    void LoadSubActions(AttributesInterface& attributes, const char* key);
};
