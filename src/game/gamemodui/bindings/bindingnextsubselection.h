#pragma once

// The hot keys "next_primary_selection" and "prev_primary_selection": the sub-selection steps
// through the groups of the selection (each squad's units one group, each loose unit its own),
// in the selection's order and round again. With the advanced sub-selection on, the whole
// selection is one more step between the last group and the first. Widgetless. Main thread.

#include <cstddef>
#include <vector>

#include "game/gamemodui/bindings/binding.h"

class NewSelectionCL;
class Visual;

namespace SubselectionSteps
{
// Moves the selection control's sub-selection one group on (forward) or back.
void Step(NewSelectionCL& selection, bool forward);
}  // namespace SubselectionSteps

class BindingNextSubselection : public Binding
{
public:
    explicit BindingNextSubselection(BindingHost* host);

    // Binding
    void RefreshHotkeys() override;
    // With a local player and a selection: the next group, the first one after the last.
    void Execute(const BindingUpdateContext& context) override;
};
