/*
 * Drives the retreat button and its two hot keys for the selection's acting squads. IsActive works
 * out the button's state and reports whether a squad may retreat; Execute gathers the eligible
 * squads again and sends them one command, queued or immediate.
 */
#include "game/gamemodui/bindings/bindingretreatbutton.h"

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/platform/input.h"
#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandrequests.h"
#include "game/scaleform/sfbutton.h"

BindingRetreatButton::BindingRetreatButton(BindingHost* host)
    : BindingCoreAction(host, CoreActions::Button_Retreat, "retreat")
{
    // The base constructor cannot reach this class's override, so the call here is what adds the
    // second key.
    RefreshHotkeys();
}

void BindingRetreatButton::RefreshHotkeys()
{
    BindingCoreAction::RefreshHotkeys();
    AppendHotkey("retreat_queue");
}

bool BindingRetreatButton::IsActive(const BindingUpdateContext& context)
{
    // Worked out first and set once: hidden unless an acting squad is there to show it for,
    // enabled by the first squad that may retreat.
    bool shown = false;
    // Kept apart from shown: acting squads that may not retreat leave the button visible but
    // disabled, and the binding inactive.
    bool able = false;
    const bool orderable = !GetCoreActionQueries().IsSurvivalGame() && context.CanCommand() &&
                           context.GetSelectedEntity() == nullptr;
    if (orderable)
    {
        for (const Squad* squad : SelectionKeys::CollectActingSquads(context))
        {
            if (squad == nullptr)
            {
                continue;
            }
            // Set before the retreat test. With three squads of which only the second may retreat,
            // both flags are true after the second and the third is not tested.
            shown = true;
            if (SelectionKeys::CanSquadRetreat(context, *squad))
            {
                able = true;
                break;
            }
        }
    }
    if (SFButton* button = GetCoreButton())
    {
        button->SetVisible(shown);
        if (shown)
        {
            // Set only while shown, so a hidden button keeps its former enabled state.
            button->SetEnabled(able);
        }
    }
    return able;
}

void BindingRetreatButton::Execute(const BindingUpdateContext& context)
{
    // Collected afresh because IsActive stops at the first eligible squad and keeps no list.
    SquadGroupTemp squads;
    for (Squad* squad : SelectionKeys::CollectActingSquads(context))
    {
        if (squad != nullptr && SelectionKeys::CanSquadRetreat(context, *squad))
        {
            squads.push_back(squad);
        }
    }
    if (squads.empty())
    {
        return;
    }
    // The key state decides, not which of the two keys matched.
    const bool queued =
        Plat::Input::IsKeyPressed(static_cast<Plat::InputKey>(CommandRequestQueue::kQueueKey));
    CoreActions::SubmitSquadCommand(
        context, WorldDoCommandSquads(SelectionKeys::kRetreat, queued,
                                      CoreActions::GetLocalPlayer(context), squads));
}
