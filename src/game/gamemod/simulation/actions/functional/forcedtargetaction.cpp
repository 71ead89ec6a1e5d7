/*
 * Load reads two operands, each with a reserved key as its default, and Execute resolves them on
 * each run. The executer falls back to the owner and the aim to the target passed in, and what the
 * executer turns out to be picks the branch. An entity has its combat extension changed directly,
 * while a squad gets an immediate world command under its owner's ID. Nothing is left running
 * afterwards, so the result is null on every path.
 */
#include "game/gamemod/simulation/actions/functional/forcedtargetaction.h"

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/functionalaction.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/modcommandids.h"

namespace FunctionalActions
{
bool ForcedTargetAction::Load(AttributesInterface& attributes)
{
    executer = ReadKeyOrExpression("executer", attributes, GetReservedKeys().executer);
    target = ReadKeyOrExpression("target", attributes, GetReservedKeys().target);
    return true;
}

std::unique_ptr<Action> ForcedTargetAction::Execute(const ConstOwnerPointer& owner,
                                                    const Target& given,
                                                    const ActionExecuteContext& context) const
{
    const ContextMap* environment = context.GetEnvironment().get();
    Target who;
    // An executer that resolves to an empty target is no executer (reported below).
    if (!GetTargetValue(executer, environment, who))
    {
        who = OwnerAsTarget(owner);
    }
    // A target that resolves counts even when it is empty: it stops the executer.
    Target aim;
    // Only a failed lookup falls back to the given target. An empty target that did resolve has to
    // survive, because the squad branch turns it into a stop.
    if (!GetTargetValue(target, environment, aim))
    {
        aim = given;
    }
    if (const Entity* entity = who.GetEntity())
    {
        // An entity without a combat extension is passed over quietly and never reaches the error
        // below.
        if (CombatExt* combat = CombatExt::Of(*entity))
        {
            combat->SetTarget(aim, true, true);  // changes nothing when it is the forced one
        }
        return nullptr;
    }
    const Squad* squad = who.GetSquad();
    if (squad == nullptr || g_World == nullptr)
    {
        ReportActionProblem("ForcedTargetAction invalid target error",
                            "ForcedTargetAction applied to an invalid target, must be squad.");
        return nullptr;
    }
    const bool stop = aim.GetKind() == Target::TK_None;
    WorldCommand command(stop ? SCMD_Stop : SCMD_Attack, WorldCommand::PT_Immediate,
                         squad->GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    // A stop needs only its receiver; target data goes with an attack.
    if (!stop)
    {
        SetCommandSingleTargetData(command, aim);
    }
    g_World->DoCommand(command);
    return nullptr;
}
}  // namespace FunctionalActions
