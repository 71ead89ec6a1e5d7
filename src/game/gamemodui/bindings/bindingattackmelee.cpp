/*
 * Runs the melee order from button to command: Execute makes this the host's targeting binding,
 * and OnTargetPicked resolves the picked entity, filters the acting squads and submits.
 * CanSquadMelee decides both whether the button is active and which squads receive the order.
 */
#include "game/gamemodui/bindings/bindingattackmelee.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/uigroupconversions.h"

BindingAttackMelee::BindingAttackMelee(BindingHost* host)
    : BindingCoreAction(host, CoreActions::Button_Melee, "attackmelee"),
      m_cursor(Dictionary::Instance().GetKey("atk_melee"))
{
}

bool BindingAttackMelee::IsActive(const BindingUpdateContext& context)
{
    return IsActiveFor(context, &CoreActions::CanSquadMelee);
}

void BindingAttackMelee::Execute(const BindingUpdateContext& /*context*/)
{
    if (GetHost() != nullptr)
    {
        GetHost()->SetTargetingBinding(this);
    }
}

void BindingAttackMelee::UpdateTargetCursor(const BindingUpdateContext& /*context*/)
{
    SetCursorKey(m_cursor);
}

bool BindingAttackMelee::OnTargetPicked(const BindingUpdateContext& context,
                                        const BindingPick* /*pick*/, uint32_t entityId,
                                        uint8_t /*hitFlag*/, uint8_t /*queueHeld*/)
{
    // Stays unset when the id yields no live entity; the command is still submitted then, so a
    // pick on open ground is accepted.
    Target target;
    if (const Entity* entity = GetLiveEntityById(entityId, context.GetWorld()))
    {
        // A squad member stands for its whole squad; an entity without a squad is targeted itself.
        if (const Squad* squad = GetSquadById(entity->GetSquadID(), context.GetWorld()))
        {
            target.SetSquad(*squad);
        }
        else
        {
            target.SetEntity(*entity);
        }
    }
    const SquadGroupTemp squads = CoreActions::SelectAble(
        CoreActions::CollectActingSquads(context),
        [&context](const Squad& squad) { return CoreActions::CanSquadMelee(context, squad); });
    if (squads.empty())
    {
        return false;
    }
    // The fixed false is the queue argument, so a held queue key has no effect here.
    CoreActions::SubmitSingleTargetCommand(context, CoreActions::kMelee, false, squads, target);
    return true;
}
