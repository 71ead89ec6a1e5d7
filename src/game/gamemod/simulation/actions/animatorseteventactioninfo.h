#pragma once

// Fires an animator event on every animator of the target; leaves nothing running.

#include <memory>

#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class AnimatorSetEventActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\animator_set_event";

    // "event_name"; false (with a warning naming the key) when it is absent or empty.
    bool Load(AttributesInterface& attributes) override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    dca::Key event = dca::Key::INVALID;
};
