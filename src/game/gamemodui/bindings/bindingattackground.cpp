/*
 * Runs the attack-ground order from button to command. Execute hands the binding to the host as
 * its targeting binding; UpdateTargetCursor then previews whether the hovered point can be
 * attacked, and OnTargetPicked filters the acting squads and submits the order. Cursor and pick
 * share the minimum-range query, but the cursor asks it for the first active squad alone, while
 * the pick asks it for each candidate squad.
 */
#include "game/gamemodui/bindings/bindingattackground.h"

#include "engine/corvane/squad/squad.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"

BindingAttackGround::BindingAttackGround(BindingHost* host)
    : BindingCoreAction(host, CoreActions::Button_AttackGround, "attackground"),
      m_validCursor(Dictionary::Instance().GetKey("crsr_atk")),
      m_invalidCursor(Dictionary::Instance().GetKey("crsr_dsbld"))
{
}

bool BindingAttackGround::IsActive(const BindingUpdateContext& context)
{
    return IsActiveFor(context, &CoreActions::CanSquadAttackGround);
}

void BindingAttackGround::Execute(const BindingUpdateContext& /*context*/)
{
    if (GetHost() != nullptr)
    {
        GetHost()->SetTargetingBinding(this);
    }
}

void BindingAttackGround::UpdateTargetCursor(const BindingUpdateContext& context)
{
    const SquadGroupTemp& active = context.GetActiveSquads();
    if (active.empty() || active[0] == nullptr)
    {
        SetCursorKey(m_invalidCursor);
        return;
    }
    const CoreActionQueries& queries = GetCoreActionQueries();
    Math::Vector3f hovered;
    // Without a hovered position there is no range to judge, so the cursor stays valid; the short
    // circuit also keeps the unset point out of the range query.
    const bool reachable = !queries.GetHoveredPosition(hovered) ||
                           queries.IsOutsideSetupWeaponMinRange(*active[0], hovered);
    SetCursorKey(reachable ? m_validCursor : m_invalidCursor);
}

bool BindingAttackGround::OnTargetPicked(const BindingUpdateContext& context,
                                         const BindingPick* pick, uint32_t /*entityId*/,
                                         uint8_t hitFlag, uint8_t queueHeld)
{
    if (hitFlag != 1 || pick == nullptr)
    {
        return false;
    }
    // The point under the pointer at the pick is the picked point.
    const Math::Vector3f point = pick->position;
    const CoreActionQueries& queries = GetCoreActionQueries();
    // Range is judged per squad, so a mixed selection still attacks: if one of three able squads
    // is too close to the point, the other two get the order.
    const auto able = [&](const Squad& squad)
    {
        return CoreActions::CanSquadAttackGround(context, squad) &&
               queries.IsOutsideSetupWeaponMinRange(squad, point);
    };
    const SquadGroupTemp squads =
        CoreActions::SelectAble(CoreActions::CollectActingSquads(context), able);
    if (squads.empty())
    {
        return false;
    }
    Target target;
    target.SetPosition(point);
    CoreActions::SubmitSingleTargetCommand(context, CoreActions::kAttack, queueHeld != 0, squads,
                                           target);
    return true;
}
