/*
 * Resolves a target and an amount from the action context and applies the amount to the energy
 * extension of the target's squad. The change happens inside Execute, which returns null on each
 * path, so no running action is left to update.
 */
#include "game/gamemod/simulation/actions/functional/changeenergytargetaction.h"

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/actions/functional/functionalaction.h"
#include "game/gamemod/simulation/actions/functional/valuegetter.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"

namespace FunctionalActions
{
std::unique_ptr<Action> ChangeEnergyTargetAction::Execute(const ConstOwnerPointer&,
                                                          const Target& given,
                                                          const ActionExecuteContext& context) const
{
    const Target unit = ResolveTargetOperand(target, given, context);
    float change = 0.0f;
    if (!ResolveNumber(amount, context, change))
    {
        ReportActionProblem("ChangeEnergyTargetAction invalid energy amount",
                            "ChangeEnergyTargetAction amount must be number type.");
        return nullptr;
    }
    // The amount is resolved before this test, so a bad amount is reported even for a target that
    // cannot take energy. Only exact zero is dropped; a negative change goes on to AddEnergy.
    if (change == 0.0f ||
        (unit.GetKind() != Target::TK_Entity && unit.GetKind() != Target::TK_Squad))
    {
        return nullptr;
    }
    const Squad* squad = GetTargetSquad(unit);
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    auto* energy = controller != nullptr
                       ? ExtensionCast<SquadEnergyExt*>(controller->QI(SEXTID_Energy))
                       : nullptr;
    if (energy != nullptr)
    {
        energy->AddEnergy(change);
    }
    return nullptr;
}
}  // namespace FunctionalActions
