/*
 * Applies a colour scheme to the units a target stands for. Load stores the operands, and Execute
 * resolves the target against the running context, then sends one request per entity through the
 * AnimatorDispatch singleton. The work ends there, so no Action is handed back to be run further.
 */
#include "game/gamemod/simulation/actions/functional/setteamcolouraction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/functionalaction.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"

namespace FunctionalActions
{
bool SetTeamColourAction::Load(AttributesInterface& attributes)
{
    target = ReadTargetValue("target", attributes, Target());
    prop::GetStringWithDefault(attributes, "chapter_name", kDefaultChapterName,
                               kMaxChapterNameLength, chapterName);
    return true;
}

std::unique_ptr<Action> SetTeamColourAction::Execute(const ConstOwnerPointer&, const Target& given,
                                                     const ActionExecuteContext& context) const
{
    // The given target is the fallback when the operand yields none, so the check below judges the
    // final result of both.
    const Target coloured = ResolveTargetOperand(target, given, context);
    if (coloured.GetEntity() == nullptr && coloured.GetSquad() == nullptr)
    {
        // Any other kind, such as a position or player, is reported and changes nothing.
        ReportActionProblem(
            "SetTeamColourAction invalid target error",
            "SetTeamColourAction applied to an invalid target, must be entity or squad.");
        return nullptr;
    }
    for (const Entity* entity : GetTargetEntities(coloured))
    {
        AnimatorDispatch::Instance().SetTeamColour(entity->GetID(), chapterName);
    }
    return nullptr;
}
}  // namespace FunctionalActions
