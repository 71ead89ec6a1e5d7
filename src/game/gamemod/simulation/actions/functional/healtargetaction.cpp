/*
 * Resolves the patient and the amount, then runs the first update of a heal state inside Execute,
 * so that update is done before the call returns.
 */
#include "game/gamemod/simulation/actions/functional/healtargetaction.h"

#include "game/gamemod/simulation/actions/functional/functionalaction.h"
#include "game/gamemod/simulation/actions/healactionstate.h"

namespace FunctionalActions
{
std::unique_ptr<Action> HealTargetAction::Execute(const ConstOwnerPointer& owner,
                                                  const Target& given,
                                                  const ActionExecuteContext& context) const
{
    const Target patient = ResolveTargetOperand(target, given, context);
    HealSettings settings;
    settings.type = HealSettings::HT_BoostFixed;
    settings.onlyUnconscious = false;
    // The amount is written straight into the settings. A failed read returns before the heal
    // state is built, so nobody is healed.
    if (!ResolveNumber(amount, context, settings.amount))
    {
        ReportActionProblem("HealTargetAction invalid heal amount",
                            "HealTargetAction heal amount must be number type.");
        return nullptr;
    }
    // A fixed boost heals once, in its first update, and then has nothing to keep running.
    auto state =
        std::make_unique<HealActionState>(OwnerAsTarget(owner), patient, settings, nullptr);
    // True from Update hands the state to the caller as a running action; false destroys it here
    // and returns null.
    return state->Update() ? std::move(state) : nullptr;
}
}  // namespace FunctionalActions
