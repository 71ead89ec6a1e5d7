/*
 * Applies damage at once, without leaving a running action behind. Execute resolves the inherited
 * target and amount operands, copies the amount and the loaded application type into a
 * DamageAction built for this one run, and lets that object damage each entity concerned. An
 * amount that is no number ends the run before any entity is touched.
 */
#include "game/gamemod/simulation/actions/functional/damagetargetaction.h"

#include "game/gamemod/simulation/actions/damageaction.h"
#include "game/gamemod/simulation/actions/functional/functionalaction.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace FunctionalActions
{
bool DamageTargetAction::Load(AttributesInterface& attributes)
{
    StrengthAction::Load(attributes);
    applicationType = DamageAction::ReadApplicationType(attributes);
    return true;
}

std::unique_ptr<Action> DamageTargetAction::Execute(const ConstOwnerPointer& owner,
                                                    const Target& given,
                                                    const ActionExecuteContext& context) const
{
    const Target victim = ResolveTargetOperand(target, given, context);
    float hit = 0.0f;
    if (!ResolveNumber(amount, context, hit))
    {
        ReportActionProblem("DamageTargetAction invalid damage amount",
                            "DamageTargetAction damage amount must be number type.");
        return nullptr;
    }
    // The ability damage action's description, filled in code: no damage type, no kicker, no
    // death chances, no levelling weapon type.
    DamageAction description;
    // The description lives only for this call, so the loaded action stays unchanged and can be
    // executed again with another amount.
    description.damage = hit;
    description.applicationType = applicationType;
    switch (victim.GetKind())
    {
        case Target::TK_Entity:
            description.DamageEntity(victim.GetEntity(), owner);
            break;
        case Target::TK_Squad:
            // The amount is not divided: with 10 and a squad of four, DamageEntity is called four
            // times with a damage of 10.
            for (Entity* member : GetSquadMembers(victim.GetSquad(), false))
            {
                description.DamageEntity(member, owner);
            }
            break;
        default:
            ReportActionProblem("DamageTargetAction invalid target error",
                                "DamageTargetAction applied to an invalid target, must be entity.");
            break;
    }
    // Null is also the answer after a successful hit, so a caller cannot tell success from a
    // reported problem by it.
    return nullptr;
}
}  // namespace FunctionalActions
