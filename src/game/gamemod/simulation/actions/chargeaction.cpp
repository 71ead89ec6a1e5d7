/*
 * Runs a squad charge along a straight two-point path and watches it until a member leaves that
 * path. Execute builds the path with MakePath and hands it to a ChargeActionState, whose Begin
 * must follow construction because it gives the first movement orders and runs the start actions.
 * Update counts the start-up down while ApplyPath repeats the order to idle members, then polls
 * CheckAlive until it fails and the end actions run. A state rebuilt by RestoreRunning skips
 * Begin, so its start actions are not run a second time.
 */
#include "game/gamemod/simulation/actions/chargeaction.h"

#include <cmath>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/format.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
constexpr uint32_t kStartPointKind = 1;
constexpr uint32_t kEndPointKind = 3;
// This is a squared length, so a path must be longer than 0.001 m, which keeps MakePath from
// dividing by a length at or near zero.
constexpr float kMinPathLengthSqr = 1e-6f;

bool HasPlace(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind != Target::TK_None && kind != Target::TK_Direction && kind != Target::TK_Player;
}

std::vector<GroundDynamics*> MoversOf(const Squad& squad)
{
    std::vector<GroundDynamics*> movers;
    for (Entity* member : GetSquadMembers(&squad, false))
    {
        // Members without path dynamics are left out, so they get no path and cannot end the
        // charge by standing still.
        if (GroundDynamics* dynamics = GroundDynamicsUtils::GetEntityPathDynamics(*member))
        {
            movers.push_back(dynamics);
        }
    }
    return movers;
}

Math::Vector2f Ground(const Math::Vector3f& position)
{
    // The ground plane is x and z: the 2D y holds the world's z, and height plays no part in the
    // path.
    return {position.x, position.z};
}

bool IsFinite(const SimPathPoint& point)
{
    return std::isfinite(point.position.x) && std::isfinite(point.position.y) &&
           std::isfinite(point.direction.x) && std::isfinite(point.direction.y);
}
}  // namespace

bool ChargeAction::Load(AttributesInterface& attributes)
{
    attributes.EnterTable("action_list");
    LoadActionListInTable(startActions, attributes, ActionInfoRegistry::Global(), "start_actions");
    LoadActionListInTable(endActions, attributes, ActionInfoRegistry::Global(), "end_actions");
    attributes.LeaveTable();
    return true;
}

bool ChargeAction::CheckOwner(const ConstOwnerPointer& owner) const
{
    // An owner can pass here without having an entity; Execute then returns null, since the path
    // starts at the entity's position.
    return IsOwnerValid(owner) || owner.GetEntity() != nullptr;
}

bool ChargeAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    return CheckOwner(owner) && HasPlace(target);
}

bool ChargeAction::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(startActions, callback) && VisitActionList(endActions, callback);
}

bool ChargeAction::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, startActions);
    ValidateActionList(ActionInfoRegistry::Global(), group, endActions);
    return true;
}

std::unique_ptr<Action> ChargeAction::Execute(const ConstOwnerPointer& owner, const Target& target,
                                              const ActionExecuteContext& context) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    const Entity* entity = owner.GetEntity();
    ChargePath path;
    // The end point is fixed from where the target is now; a target that moves later is not
    // followed.
    if (entity == nullptr || !ChargeActionState::MakePath(Ground(entity->GetPosition()),
                                                          Ground(target.GetPosition()), path))
    {
        return nullptr;
    }
    // The state keeps a reference to this description, not a copy, so the description has to
    // outlive it.
    auto state = std::make_unique<ChargeActionState>(OwnerAsTarget(owner), path, *this, context);
    state->Begin();
    return state;
}

std::unique_ptr<Action> ChargeAction::RestoreRunning(const Target& owner, const Target&,
                                                     fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const int32_t countdown = in.ReadInt32();
    // A negative count would never equal 0, the value at which CheckAlive stops the remaining
    // movers, and a count above 10 would stretch the start-up.
    if (countdown < 0 || countdown > ChargeActionState::kStartUpTicks)
    {
        throw fs::Chunky::Exception("ChargeActionState: a start-up count beyond its ticks");
    }
    ChargePath path;
    for (SimPathPoint& point : path)
    {
        point.position.x = in.ReadFloat();
        point.position.y = in.ReadFloat();
        point.direction.x = in.ReadFloat();
        point.direction.y = in.ReadFloat();
        // A NaN or infinity is refused here, before ApplyPath could pass it on to the movement
        // code.
        if (!IsFinite(point))
        {
            throw fs::Chunky::Exception("ChargeActionState: a path point that is not a number");
        }
    }
    // The kinds are not saved because they follow from the position in the array: start first, end
    // second.
    path[0].flags = kStartPointKind;
    path[1].flags = kEndPointKind;
    const ActionExecuteContext context = ActionExecuteContext::ReadSaved(chunky);
    auto state = std::make_unique<ChargeActionState>(owner, path, *this, context, countdown);
    state->GetUpdater().Load(chunky);
    return state;
}

ChargeActionState::ChargeActionState(const Target& owner, const ChargePath& path,
                                     const ChargeAction& info, const ActionExecuteContext& context,
                                     int32_t countdown)
    : SubActionState("ChargeActionState", owner, Target(), context),
      m_countdown(countdown),
      m_path(path),
      m_info(info)
{
}

bool ChargeActionState::MakePath(const Math::Vector2f& from, const Math::Vector2f& to,
                                 ChargePath& path)
{
    const float dx = to.x - from.x;
    const float dz = to.y - from.y;
    const float lengthSqr = dx * dx + dz * dz;
    // The comparison is negated so that a NaN distance fails as well; testing for less or equal
    // would let it through.
    if (!(lengthSqr > kMinPathLengthSqr))
    {
        return false;
    }
    const float length = std::sqrt(lengthSqr);
    // From (0, 0) to (3, 4) the squared length is 25, the length 5 and the direction (0.6, 0.8),
    // which both points share.
    const Math::Vector2f direction{dx / length, dz / length};
    path[0] = SimPathPoint{from, direction, kStartPointKind, 0.0f, 0};
    path[1] = SimPathPoint{to, direction, kEndPointKind, 0.0f, 0};
    return true;
}

bool ChargeActionState::GetExecuter(Entity*& entity, Squad*& squad) const
{
    const Target& owner = GetOwner();
    const Target::Kind kind = owner.GetKind();
    if (kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        return false;
    }
    // Both conversions run for either kind, because callers need the entity for the start position
    // and the squad for its movers. On false either pointer may be null, so callers must not use
    // them.
    entity = ConvertTarget(TKD_Entity, owner).GetEntity();
    squad = ConvertTarget(TKD_Squad, owner).GetSquad();
    return entity != nullptr && squad != nullptr && squad->GetController() != nullptr;
}

void ChargeActionState::ApplyPath(bool force)
{
    Entity* entity = nullptr;
    Squad* squad = nullptr;
    if (!GetExecuter(entity, squad))
    {
        return;
    }
    ChargePath path = m_path;
    // A forced order uses the stored path. Otherwise the start moves to the entity's current
    // position while the end stays; once the two are 0.001 m or less apart MakePath fails and no
    // order is repeated.
    if (!force && !MakePath(Ground(entity->GetPosition()), m_path[1].position, path))
    {
        return;
    }
    SimPath route;
    route.Reserve(path.size());
    for (const SimPathPoint& point : path)
    {
        route.Append(point);
    }
    for (GroundDynamics* dynamics : MoversOf(*squad))
    {
        if (force || !dynamics->IsFollowingPath())
        {
            dynamics->RequestFollowPath(route, -1);
        }
    }
}

bool ChargeActionState::IsAlive() const
{
    Entity* entity = nullptr;
    Squad* squad = nullptr;
    if (!GetExecuter(entity, squad))
    {
        return false;
    }
    // During the start-up idle movers are tolerated, because a requested path may not have been
    // taken up yet; testing them at once could end the charge before it began.
    if (m_countdown > 0)
    {
        return true;
    }
    for (const GroundDynamics* dynamics : MoversOf(*squad))
    {
        if (!dynamics->IsFollowingPath())
        {
            return false;
        }
    }
    return true;
}

bool ChargeActionState::CheckAlive()
{
    if (IsAlive())
    {
        return true;
    }
    Entity* entity = nullptr;
    Squad* squad = nullptr;
    // IsAlive fails either because the executer is gone or because a mover left its path. Only the
    // second case leaves a squad whose movers can be stopped, so the executer is looked up again.
    if (m_countdown == 0 && GetExecuter(entity, squad))
    {
        for (GroundDynamics* dynamics : MoversOf(*squad))
        {
            if (dynamics->IsFollowingPath())
            {
                dynamics->ResetMovement();
            }
        }
    }
    return false;
}

void ChargeActionState::Begin()
{
    // The count is still at its start here, so only a missing executer fails this test. The state
    // then gives no orders but still runs its start-up down in Update before it ends.
    if (!CheckAlive())
    {
        return;
    }
    // The path goes out before the start actions, so they run on a squad that already has its
    // orders.
    ApplyPath(true);
    StartOn(m_info.startActions, GetContext(), false, GetOwner());
}

bool ChargeActionState::Update()
{
    // This comes before both phases, so running start actions advance during the start-up, during
    // the charge and on the update that ends it.
    GetUpdater().Update();
    if (m_countdown > 0)
    {
        if (CheckAlive())
        {
            ApplyPath(false);
        }
        // The count falls even when the executer is missing. From 10, the first ten updates return
        // true here, the tenth leaving 0, and the eleventh is the first that can end the charge.
        --m_countdown;
        return true;
    }
    if (CheckAlive())
    {
        return true;
    }
    const ConstOwnerPointer owner = TargetAsOwner(GetOwner());
    // The end actions need an entity or squad to run on; when both are gone the state ends without
    // them.
    if (owner.GetEntity() != nullptr || owner.GetSquad() != nullptr)
    {
        ExecuteActionList(GetContext(), m_info.endActions, owner, GetOwner(), 3);
    }
    return false;
}

void ChargeActionState::AppendDebugDetails(std::string& text) const
{
    // The lines name the reasons for which GetExecuter can fail, except a squad without a
    // controller, which is not reported.
    const Target::Kind kind = GetOwner().GetKind();
    if (kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        text += "  Invalid Target Executer.\n";
    }
    const Entity* entity = ConvertTarget(TKD_Entity, GetOwner()).GetEntity();
    const Squad* squad = ConvertTarget(TKD_Squad, GetOwner()).GetSquad();
    if (entity == nullptr)
    {
        text += "  Missing Entity Executer.\n";
    }
    if (squad == nullptr)
    {
        text += "  Missing Squad Executer.\n";
    }
    if (entity != nullptr && squad != nullptr)
    {
        const PropertyBagGroup* entityBlueprint = entity->GetBlueprint();
        const PropertyBagGroup* squadBlueprint = squad->GetBlueprint();
        text += db::Format("  Executer: Entity(%d, %s), Squad(%d, %s)\n",
                           static_cast<int>(entity->GetID()),
                           entityBlueprint != nullptr ? entityBlueprint->GetFilename().c_str() : "",
                           static_cast<int>(squad->GetID()),
                           squadBlueprint != nullptr ? squadBlueprint->GetFilename().c_str() : "");
    }
    SubActionState::AppendDebugDetails(text);
}

void ChargeActionState::SaveState(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // RestoreRunning reads in exactly this order: the count, four floats for each point, the
    // context, then the updater. A change here needs the same change there, or the later values
    // are misread.
    out.WriteInt32(m_countdown);
    for (const SimPathPoint& point : m_path)
    {
        out.WriteFloat(point.position.x);
        out.WriteFloat(point.position.y);
        out.WriteFloat(point.direction.x);
        out.WriteFloat(point.direction.y);
    }
    GetContext().Save(chunky);
    GetUpdater().Save(chunky);
}
