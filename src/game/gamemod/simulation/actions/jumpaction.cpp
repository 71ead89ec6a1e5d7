/*
 * Turns a jump order for a squad into a world command instead of moving the squad itself. The
 * owner check feeds the target check, and execution repeats both before it computes a destination.
 * The request is compared with a jump already waiting for the squad, and only a new destination is
 * sent. Range queries are answered from the same loaded jump settings, so no running action is
 * kept.
 */
#include "game/gamemod/simulation/actions/jumpaction.h"

#include <algorithm>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/pendingsquadcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/squadjumpext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/squadleashqueries.h"

namespace
{
// A direction or a player names no point on the map, so CheckTarget must refuse these kinds before
// it reads a position.
bool HasLanding(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind != Target::TK_None && kind != Target::TK_Direction && kind != Target::TK_Player;
}
}  // namespace

bool JumpAction::Load(AttributesInterface& attributes)
{
    std::string order;
    prop::GetStringWithDefault(attributes, "jump_order", "", kMaxOrderLength, order);
    jumpOrder = base::EqualsNoCase(order, "leader_first")  ? 1
                : base::EqualsNoCase(order, "leader_last") ? 2
                                                           : 0;
    // ReadJumpInfo reads from the table entered here; LeaveTable has to follow so that the caller
    // gets the attributes back at the level it passed in.
    attributes.EnterTable("jump_info");
    ReadJumpInfo(jumpInfo, attributes);
    attributes.LeaveTable();
    return true;
}

bool JumpAction::CheckOwner(const ConstOwnerPointer& owner) const
{
    const SquadJumpExt* jump = SquadJumpExt::OfSquad(owner.GetSquad());
    return jump != nullptr && jump->CanJump();
}

bool JumpAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    if (!CheckOwner(owner) || !HasLanding(target))
    {
        return false;
    }
    const Math::Vector3f landing = target.GetPosition();
    return CanSquadJumpTo(owner.GetSquad(), &landing);
}

bool JumpAction::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                        const ActionQueryOutput& output, int32_t) const
{
    if (queryKind == AQ_Range && std::holds_alternative<ActionRangeQuery*>(output))
    {
        ActionRangeQuery* query = std::get<ActionRangeQuery*>(output);
        // Only ever lowers the range: with a maximum jump of 30, a result of 50 becomes 30 and one
        // of 20 stays.
        query->result = std::min(query->result, jumpInfo.jumpDistanceMax);
        return true;
    }
    if (queryKind == AQ_MinRange && std::holds_alternative<ActionRangeQuery*>(output))
    {
        // A squad that jumps needs at least 3 metres.
        ActionRangeQuery* query = std::get<ActionRangeQuery*>(output);
        // An owner without the jump extension leaves the minimum as it was, but the query still
        // counts as answered. With the extension, 1 becomes 3 and 5 stays 5.
        if (query != nullptr && SquadJumpExt::OfSquad(owner.GetSquad()) != nullptr)
        {
            query->result = std::max(query->result, 3.0f);
        }
        return true;
    }
    return false;
}

const WorldCommand* JumpAction::FindPendingJump(const Squad& squad)
{
    return FindPendingSquadCommand(squad, SCMD_Jump);
}

std::unique_ptr<Action> JumpAction::Execute(const ConstOwnerPointer& owner, const Target& target,
                                            const ActionExecuteContext& context) const
{
    if (!CheckTarget(owner, target) || g_World == nullptr)
    {
        return nullptr;
    }
    Squad* squad = owner.GetSquad();
    const Target direction = FunctionalActions::GetContextDirectionTarget(context);
    Math::Vector3f destination = target.GetPosition();
    if (direction.GetKind() == Target::TK_Direction)
    {
        // With the target at x = 30 and a direction of x = 5, the squad lands at x = 25.
        destination = destination - direction.GetPosition();
    }
    // Clamping follows the shift, which can push the point over the edge, and precedes the
    // comparison below, since the destinations of earlier orders were clamped as well.
    GroundDynamicsUtils::ClampPositionInsideWorld(destination);
    JumpData request;
    request.target.SetPosition(destination);
    request.jumpInfo = jumpInfo;
    request.jumpOrder = jumpOrder;
    request.useMeleeLeapActions = false;
    request.skipFacing = jumpInfo.skipFacing;
    if (const WorldCommand* pending = FindPendingJump(*squad))
    {
        JumpData waiting;
        // Only the positions are compared, and exactly. A request with another jump order or other
        // jump settings but the same destination is dropped too.
        if (GetCommandJumpData(*pending, waiting) &&
            waiting.target.GetPosition() == request.target.GetPosition())
        {
            return nullptr;
        }
    }
    WorldCommand command(SCMD_Jump, WorldCommand::PT_Immediate, squad->GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    // The command is sent only if the jump data could be stored in it.
    if (SetCommandJumpData(command, request))
    {
        g_World->DoCommand(command);
    }
    return nullptr;
}
