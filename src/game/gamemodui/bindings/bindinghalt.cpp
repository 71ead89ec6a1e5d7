/*
 * Plugs the stop order into the shared core-action button, with CoreActions::CanSquadHalt as the
 * one test for both the button and the order.
 */
#include "game/gamemodui/bindings/bindinghalt.h"

#include "engine/corvane/squad/squad.h"

BindingHalt::BindingHalt(BindingHost* host)
    : BindingCoreAction(host, CoreActions::Button_Stop, "halt")
{
}

bool BindingHalt::IsActive(const BindingUpdateContext& context)
{
    return IsActiveFor(context, &CoreActions::CanSquadHalt);
}

void BindingHalt::Execute(const BindingUpdateContext& context)
{
    // Tested per squad: an active button only means that one of them may stop.
    const SquadGroupTemp squads = CoreActions::SelectAble(
        CoreActions::CollectActingSquads(context),
        [&context](const Squad& squad) { return CoreActions::CanSquadHalt(context, squad); });
    CoreActions::SubmitSingleTargetCommand(context, CoreActions::kStop, false, squads, Target());
}
