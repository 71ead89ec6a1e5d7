/*
 * Turns melee decisions into world commands and reads a member's progress back from its move
 * state. The order functions build a command for a group of one, pack the target into it and pass
 * it to the world at once. If building or packing fails, or there is no world, the order is
 * dropped and the caller is not told. The move queries share one lookup of the move state, so they
 * can tell a running walk, a failed one and one that has to be ordered again apart.
 */
#include "game/gamemod/simulation/states/meleeorders.h"

#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/statemelee.h"
#include "game/gamemod/simulation/states/statemove.h"

namespace
{
const StateMove* MoveStateOf(const Entity& member)
{
    const EntityController* controller = member.GetController();
    return controller != nullptr ? ExtensionCast<const StateMove*>(controller->QIState(ESID_Move))
                                 : nullptr;
}

bool Targets(const StateMove& move, const Entity& target)
{
    return move.GetTarget().GetKind() == Target::TK_Entity &&
           move.GetTarget().GetObjectID() == target.GetID();
}

bool EndedWithoutPath(const StateMove& move)
{
    // A running move counts as MES_Invalid.
    const int32_t exit = move.GetMoveExitState();
    // This is a range test, so it relies on the pathless exit states staying next to each other in
    // the enum.
    return exit >= StateMove::MES_CantPathToTargetEntity &&
           exit <= StateMove::MES_CantPathToTargetBuilding;
}

// Null for a finished move as well, so a standing member is walking neither to its target nor
// elsewhere.
const StateMove* RunningMove(const Entity& member)
{
    const StateMove* move = MoveStateOf(member);
    return move != nullptr && move->IsActive() ? move : nullptr;
}

void Carry(WorldCommand& command)
{
    if (g_World != nullptr)
    {
        g_World->DoCommand(command);
    }
}
}  // namespace

Entity* GetMeleeOpponent(const Entity& member)
{
    if (const MeleeExt* melee = MeleeExt::Of(member))
    {
        if (Entity* target = melee->GetTarget())
        {
            return target;
        }
    }
    // Reached also when the melee extension exists but holds no target.
    const CombatExt* combat = CombatExt::Of(member);
    return combat != nullptr ? combat->GetPrimaryTarget().GetEntity() : nullptr;
}

bool IsPostureLocked(const Entity& member)
{
    const EntityController* controller = member.GetController();
    const auto* posture = controller != nullptr
                              ? ExtensionCast<const PostureExt*>(controller->QI(EXTID_Posture))
                              : nullptr;
    return posture != nullptr && posture->GetDecisionDelay() > 0;
}

bool IsInSyncKill(const Entity& member)
{
    const StateMelee* melee = StateMelee::OfRunning(member);
    return melee != nullptr && melee->GetSyncKillType() != nullptr;
}

bool IsMeleeOrderLocked(const Entity& member)
{
    return IsPostureLocked(member) || IsInSyncKill(member);
}

void OrderMeleeAttack(const Entity& member, const Entity& opponent)
{
    std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_MeleeAttack, {member.GetID()});
    Target target;
    target.SetEntity(opponent);
    // The optional has to be tested first, since the packing call dereferences it.
    if (command.has_value() && SetCommandSingleTargetData(*command, target))
    {
        Carry(*command);
    }
}

void OrderMeleeMove(const Entity& member, const Entity* opponent, const Math::Vector3f& point)
{
    std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_Move, {member.GetID()});
    Target target;
    if (opponent != nullptr)
    {
        // An entity target carries the id that IsWalkingTo and HasFailedToReach compare; a move to
        // a point never matches them. The point is ignored when an opponent is given.
        target.SetEntity(*opponent);
    }
    else
    {
        target.SetPosition(point);
    }
    if (command.has_value() && PackMoveTarget(*command, InitMoveTarget(target)))
    {
        Carry(*command);
    }
}

void OrderMeleeFace(const Entity& member, const Math::Vector3f& position)
{
    std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_Face, {member.GetID()});
    Target target;
    target.SetPosition(position);
    if (command.has_value() && PackMoveTarget(*command, InitMoveTarget(target)))
    {
        Carry(*command);
    }
}

bool IsWalkingTo(const Entity& member, const Entity& target)
{
    const StateMove* move = RunningMove(member);
    return move != nullptr && move->GetTarget().GetKind() == Target::TK_Entity &&
           move->GetTarget().GetObjectID() == target.GetID();
}

bool IsWalkingElsewhere(const Entity& member, const Entity* target)
{
    const StateMove* move = RunningMove(member);
    // With a null target any running move counts as elsewhere.
    return move != nullptr && (target == nullptr || !IsWalkingTo(member, *target));
}

bool HasFailedToReach(const Entity& member, const Entity& target)
{
    const StateMove* move = MoveStateOf(member);
    // The target is compared too, so a failure to reach some other entity does not count against
    // this one.
    return move != nullptr && Targets(*move, target) && EndedWithoutPath(*move);
}

bool MemberNeedsNewMove(const Entity& member, const Entity& target)
{
    const StateMove* move = MoveStateOf(member);
    if (move == nullptr)
    {
        return true;
    }
    // The comparison is exact, so any difference from a plain move, however small, asks for a new
    // order even while the member is already walking to the target.
    if (move->GetOrder().approachDistance != 0.0f || move->GetOrder().speedMultiplier != 1.0f ||
        !Targets(*move, target))
    {
        return true;
    }
    // A move that ended for want of a path gives false, as a running one does, so it is not
    // ordered again on this answer. Callers have to ask HasFailedToReach to tell the two apart.
    return !EndedWithoutPath(*move) && !move->IsActive();
}
