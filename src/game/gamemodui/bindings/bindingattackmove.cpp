/*
 * Turns one pick into either of two orders. Execute makes this the host's targeting binding;
 * OnTargetPicked first tries a direct attack on the picked entity and falls back to an attack-move
 * toward the picked point. Target, command code and squad list are filled together by whichever
 * branch applies, and the submit at the end uses them as a set.
 */
#include "game/gamemodui/bindings/bindingattackmove.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/uigroupconversions.h"

BindingAttackMove::BindingAttackMove(BindingHost* host)
    : BindingCoreAction(host, CoreActions::Button_AttackMove, "attack"),
      m_cursor(Dictionary::Instance().GetKey("atk_mv"))
{
}

bool BindingAttackMove::IsActive(const BindingUpdateContext& context)
{
    return IsActiveFor(context, &CoreActions::CanSquadAttackMove);
}

void BindingAttackMove::Unbind()
{
    ReleaseHotkeyWidgets();
    Binding::Unbind();
}

void BindingAttackMove::Execute(const BindingUpdateContext& /*context*/)
{
    if (GetHost() != nullptr)
    {
        GetHost()->SetTargetingBinding(this);
    }
}

void BindingAttackMove::UpdateTargetCursor(const BindingUpdateContext& /*context*/)
{
    SetCursorKey(m_cursor);
}

bool BindingAttackMove::OnTargetPicked(const BindingUpdateContext& context, const BindingPick* pick,
                                       uint32_t entityId, uint8_t hitFlag, uint8_t queueHeld)
{
    // Collected once, so both attempts filter the same squads.
    const CoreActions::ActingSquads acting = CoreActions::CollectActingSquads(context);
    Target target;
    uint32_t code = CoreActions::kAttack;
    SquadGroupTemp squads;
    if (const Entity* entity = GetLiveEntityById(entityId, context.GetWorld()))
    {
        if (const Squad* squad = GetSquadById(entity->GetSquadID(), context.GetWorld()))
        {
            target.SetSquad(*squad);
        }
        else
        {
            target.SetEntity(*entity);
        }
        squads = CoreActions::SelectAble(
            acting, [&](const Squad& squad)
            { return CoreActions::CanSquadAttackEntity(context, squad, *entity); });
    }
    // Reached with no live entity, or with one that none of the acting squads can attack. Clicking
    // such a unit therefore becomes an attack-move to the point under it, provided the pick hit
    // something.
    if (squads.empty() && hitFlag != 0 && pick != nullptr)
    {
        // A copy, because the clamp changes the point in place and the pick is const.
        Math::Vector3f point = pick->position;
        GetCoreActionQueries().ClampPositionInsideWorld(point);
        target.SetPosition(point);
        code = CoreActions::kAttackMove;
        squads =
            CoreActions::SelectAble(acting, [&context](const Squad& squad)
                                    { return CoreActions::CanSquadAttackMove(context, squad); });
    }
    // Returning false leaves the pick unhandled, with no command submitted and nothing traced.
    if (squads.empty())
    {
        return false;
    }
    CoreActions::SubmitSingleTargetCommand(context, code, queueHeld != 0, squads, target);
    // The lookup may return null, so the trace falls back to "unnamed".
    const char* name = ModWorld::GetWorldCommandName(code);
    dbTracef(
        "UI -- command card: command %u (%s) for %d squads at frame %u", code,
        name != nullptr ? name : "unnamed", static_cast<int>(squads.size()),
        context.GetWorld() != nullptr ? static_cast<unsigned>(context.GetWorld()->GetTick()) : 0u);
    return true;
}
