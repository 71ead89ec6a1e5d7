/*
 * Hands a unit to another player in one immediate step. Execute resolves the unit, the new owner
 * and the recolour flag from the functional environment, then leaves the change itself to
 * ChangeTargetOwner. It returns null on each path, so nothing keeps running afterwards.
 */
#include "game/gamemod/simulation/actions/functional/changeowneraction.h"

#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/actions/changeownershipaction.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/functionalaction.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"

namespace FunctionalActions
{
bool ChangeOwnerAction::Load(AttributesInterface& attributes)
{
    target = ReadTargetValue("target", attributes, Target());
    player = ReadTargetValue("player", attributes, Target());
    changeTeamColour = ReadBoolValue("change_team_colour", attributes);
    return true;
}

std::unique_ptr<Action> ChangeOwnerAction::Execute(const ConstOwnerPointer&, const Target& given,
                                                   const ActionExecuteContext& context) const
{
    const ContextMapPtr& environment = context.GetEnvironment();
    if (!environment || g_World == nullptr)
    {
        ReportActionProblem("ChangeOwnerAction invalid context",
                            "ChangeOwnerAction must be inside a functional action environment.");
        return nullptr;
    }
    const Target changed = ResolveTargetOperand(target, given, context);
    // ResolveValue answers a missing operand with an invalid value instead of null, so the result
    // can be dereferenced below without a check.
    const ValuePtr who = ResolveValue(player, *environment);
    const Player* newOwner = nullptr;
    if (who->IsNumber())
    {
        newOwner = g_World->GetPlayerFromID(static_cast<uint32_t>(who->GetInt()));
    }
    else if (who->GetKind() == Value::VK_Target && who->GetTarget().IsSet())
    {
        // The target need not be a player itself; the conversion asks for the player that belongs
        // to it.
        newOwner = ConvertTarget(TKD_Player, who->GetTarget()).GetPlayer();
    }
    else
    {
        ReportActionProblem("ChangeOwnerAction invalid player error",
                            "ChangeOwnerAction expected a target with owner, or a player ID.");
        // After the report the action still goes on, with the player of the given target as the
        // new owner. An unset target value also ends here.
        newOwner = ConvertTarget(TKD_Player, given).GetPlayer();
    }
    // The flag stays false when the operand is missing or names an absent variable, so recolouring
    // has to be asked for.
    bool recolour = false;
    GetBoolValue(changeTeamColour, environment.get(), recolour);
    // The kind is tested after the player is resolved, so one run can report both a bad player and
    // a bad target.
    const Target::Kind kind = changed.GetKind();
    if (kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        ReportActionProblem("ChangeOwnerAction invalid target error",
                            "ChangeOwnerAction applied to an invalid target, must be unit.");
        return nullptr;
    }
    ChangeTargetOwner(newOwner, changed, recolour);
    return nullptr;
}
}  // namespace FunctionalActions
