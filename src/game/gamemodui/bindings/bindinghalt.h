#pragma once

// The stop button of the core actions (core_btn00, key "halt"): shown and enabled while an
// acting squad may stop; its Execute stops every acting squad that may, at once.

#include "game/gamemodui/bindings/bindingcoreactions.h"

class BindingHalt : public BindingCoreAction
{
public:
    explicit BindingHalt(BindingHost* host);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    // SCMD_Stop, not queued, with empty single-target data; nothing without an able squad.
    void Execute(const BindingUpdateContext& context) override;
};
