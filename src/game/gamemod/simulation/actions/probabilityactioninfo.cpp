/*
 * Converts a percentage at load and, on each accepted run, compares it with one synchronised draw
 * to decide whether the whole sub-action list runs. The sub-actions share that single draw rather
 * than each having a chance of its own.
 */
#include "game/gamemod/simulation/actions/probabilityactioninfo.h"

#include "engine/corvane/simconversions.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/fourletterid.h"

namespace
{
const FourLetterID kProbabilityDraw("PBAR");
}  // namespace

bool ProbabilityActionInfo::Load(AttributesInterface& attributes)
{
    float percent = 1.0f;
    prop::GetFloatWithDefault(attributes, "probability", 1.0f, percent);
    // A "probability" of 25 is stored as 0.25.
    probability = PercentageToProbability()(percent);
    LoadActionListInTable(subActions, attributes, ActionInfoRegistry::Global(), "sub_actions");
    return true;
}

bool ProbabilityActionInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, subActions);
    return true;
}

bool ProbabilityActionInfo::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(subActions, callback);
}

std::unique_ptr<Action> ProbabilityActionInfo::Execute(const ConstOwnerPointer& owner,
                                                       const Target& target,
                                                       const ActionExecuteContext&) const
{
    // These tests come before the draw, so a refused target takes no number from the shared
    // stream.
    if (!CheckTarget(owner, target) || g_World == nullptr)
    {
        return nullptr;
    }
    const float draw = g_World->GetRand(kProbabilityDraw);
    // Equality counts as a hit: with 0.25 stored, a draw of 0.25 runs the list and 0.26 does not.
    if (probability >= draw)
    {
        ExecuteActionList(DefaultActionExecuteContext(), subActions, owner, target, 3);
    }
    return nullptr;
}
