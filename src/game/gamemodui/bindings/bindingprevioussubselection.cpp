/*
 * Moves the sub-selection one step back on a hot key by passing the current selection to
 * SubselectionSteps::Step with false.
 */
#include "game/gamemodui/bindings/bindingprevioussubselection.h"

#include "game/gamemodui/bindings/bindingnextsubselection.h"
#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/newselectioncl.h"

BindingPreviousSubselection::BindingPreviousSubselection(BindingHost* host) : Binding(host)
{
    // A virtual call inside a constructor runs this class's own version, even for a derived
    // object.
    RefreshHotkeys();
}

void BindingPreviousSubselection::RefreshHotkeys()
{
    SetHotkey("prev_primary_selection");
}

void BindingPreviousSubselection::Execute(const BindingUpdateContext& context)
{
    NewSelectionCL* selection = GetSelectionKeyQueries().GetSelection();
    // Without a local player or a selection the key does nothing.
    if (context.GetLocalPlayer() != nullptr && selection != nullptr)
    {
        SubselectionSteps::Step(*selection, false);
    }
}
