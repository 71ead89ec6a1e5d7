#pragma once

// The hot key "prev_primary_selection": the sub-selection one group back, the last group
// before the first (see bindingnextsubselection.h). Widgetless. Main thread.

#include "game/gamemodui/bindings/binding.h"

class BindingPreviousSubselection : public Binding
{
public:
    explicit BindingPreviousSubselection(BindingHost* host);

    // Binding
    void RefreshHotkeys() override;
    void Execute(const BindingUpdateContext& context) override;
};
