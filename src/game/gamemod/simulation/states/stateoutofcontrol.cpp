/*
 * Drives an out-of-control unit along circular arcs until it dies, towards a nearby entity that
 * accepts such runs or else along a random curve. Begin resets the run's fields, then EnterMoving
 * takes away selection and combat and hands the first arc to the ground dynamics. Control then
 * comes back through the DynamicsComplete event, where RunStatus chooses between waiting, another
 * arc and the end, while each update counts down the minimum time. m_forceDeath marks a unit that
 * has no run to make, and m_ended lets the end happen only once. Both are saved along with the
 * remaining ticks.
 */
#include "game/gamemod/simulation/states/stateoutofcontrol.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/speechactions.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/rightofway.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/crushext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/ooctargetext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"
#include "game/gamemod/simulation/propertybags/ooctargetextinfo.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kInvPi = 0.31830987f;
// The rotation rate's modifier.
constexpr uint32_t kEntityModifierRotationRate = 9;
// The time of one tick, the angle of which an arc's points are apart.
constexpr float kTickSeconds = 0.1f;
// Each kind of random draw has its own label: a candidate's chance, the pick among the candidates,
// and the shape of a random run.
const FourLetterID kTargetDraw(0x4F4F4354u);  // 'OOCT'
const FourLetterID kPickDraw(0x4F4F4349u);    // 'OOCI'
const FourLetterID kRunDraw(0x4F4F4350u);     // 'OOCP'

// Null without a controller. Callers test the result, since a unit may lack any of these
// extensions.
template <typename Ext>
Ext* ExtOf(const Entity& entity, int32_t id)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<Ext*>(controller->QI(id)) : nullptr;
}

// A unit with the posture extension is treated as infantry and any other as a vehicle. This
// decides the turning radius, the targets allowed, the starting direction and whether a run may
// begin from a standstill.
bool HasPosture(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr && controller->QI(EXTID_Posture) != nullptr;
}

// The cast gives null for ground dynamics of another class as well as for none, so callers must
// test it.
GroundDynamics* GroundOf(const Entity& entity)
{
    return dynamic_cast<GroundDynamics*>(GroundDynamicsUtils::GetEntityGroundDynamics(&entity));
}

// (a, b) turned by the angle: (a cos + b sin, -a sin + b cos).
Math::Vector2f Turn(const Math::Vector2f& v, float angle)
{
    // A positive angle turns (0, 1) towards (1, 0): a quarter turn gives exactly (1, 0). ArcPath
    // relies on this sense when it picks the side of the circle's centre.
    const float c = Numbrel::Cos(angle);
    const float s = Numbrel::Sin(angle);
    return {v.x * c + v.y * s, -v.x * s + v.y * c};
}

Math::Vector2f Heading2D(const Entity& entity)
{
    // The 2D vectors in this code carry the world's z in their y field.
    return {entity.GetHeading().x, entity.GetHeading().z};
}

// The unit's speed and smallest turning radius; false when it cannot run.
bool RunLimits(const Entity& entity, const OutOfControlInfo& values, float& speed, float& radius)
{
    const MovingExt* moving = ExtOf<MovingExt>(entity, EXTID_Moving);
    if (moving == nullptr || moving->GetCapability() != MovingExt::CAP_Mobile)
    {
        return false;
    }
    speed = moving->GetMaxSpeed();
    const float rate = BlueprintCostModifiers::Instance().ModifyEntityValue(
        BlueprintAccess::Instance().GetValue(entity.GetBlueprint(), "moving_ext", "rotation_rate",
                                             0.0f),
        &entity, kEntityModifierRotationRate);
    if (!(speed > 0.0f) || !(rate > 0.0f))
    {
        return false;
    }
    // Speed over turning rate is the tightest circle at full speed: speed 6 at rate 2 gives radius
    // 3. A vehicle's radius is then scaled, so a factor of 0.5 would let it turn on 1.5.
    radius = speed / rate;
    if (!HasPosture(entity))
    {
        radius *= values.lowestSpeedFromTurnAllowed;
    }
    return radius > 0.0f;
}

// Decides whether a candidate may be run at. The random draw comes after the checks on the
// extension and the blueprint, so only candidates that pass those use up a draw. Moving the draw,
// or the checks before it, changes which number each later candidate gets.
bool IsValidRunTarget(const Entity& candidate, const Math::Vector2f& position,
                      const Math::Vector2f& heading, const OutOfControlInfo& values, bool posture)
{
    const OOCTargetExt* ext = OOCTargetExt::Of(candidate);
    if (ext == nullptr || g_World == nullptr ||
        !ext->IsAllowedAt(static_cast<int32_t>(g_World->GetTick())))
    {
        return false;
    }
    const PropertyBagGroup* blueprint = candidate.GetBlueprint();
    const OOCTargetExtInfo* info =
        blueprint != nullptr ? QueryOOCTargetExtInfo(*blueprint) : nullptr;
    if (info == nullptr || !(posture ? info->validForInfantry : info->validForVehicles))
    {
        return false;
    }
    if (g_World->GetRandRange(0.0f, 1.0f, kTargetDraw) > info->chanceToTarget)
    {
        return false;
    }
    const Math::Vector2f offset = candidate.GetPosition2D() - position;
    const float distanceSq = Math::Dot(offset, offset);
    // The minimum distance itself is too near, while the maximum itself still counts. The negated
    // comparison also turns down a distance that is not a number.
    if (!(distanceSq > values.minDistance * values.minDistance) ||
        distanceSq > values.maxDistance * values.maxDistance)
    {
        return false;
    }
    // A vehicle takes only targets level with it or ahead, which keeps its arc to half a turn at
    // most. Infantry may take one behind, because PickTargetRun then reverses the starting
    // direction.
    return posture || Math::Dot(heading, offset) >= 0.0f;
}
}  // namespace

// Finds the circle that leaves start along direction and passes through target. The angle alpha
// between direction and chord gives radius = chord / (2 sin alpha) and an arc of 2 alpha. From (0,
// 0) heading (0, 1) to (10, 10), the chord is 14.14 and alpha a quarter of pi, so the radius is 10
// and the arc a quarter turn. direction must have unit length. `out` is written only on success.
bool ArcThroughPoint(const Math::Vector2f& target, const Math::Vector2f& direction,
                     const Math::Vector2f& start, float minRadius, RunArc& out)
{
    const Math::Vector2f offset = target - start;
    const float length = std::sqrt(Math::Dot(offset, offset));
    if (!(length > 0.0f))
    {
        return false;
    }
    const Math::Vector2f u{offset.x / length, offset.y / length};
    // The clamp keeps rounding from pushing the dot product outside the range of the arc cosine.
    float alpha = Numbrel::Acos(std::clamp(Math::Dot(direction, u), -1.0f, 1.0f));
    // The sign of the cross product tells on which side the target lies. For a target on the other
    // side alpha is mirrored past pi, which clears `side`, and is then mirrored back, so below it
    // lies between 0 and pi again.
    if (direction.y * u.x - direction.x * u.y < 0.0f)
    {
        alpha = 2.0f * kPi - alpha;
    }
    const bool side = alpha <= kPi;
    if (!side)
    {
        alpha = 2.0f * kPi - alpha;
    }
    const float sine = Numbrel::Sin(alpha);
    // A target straight ahead or straight behind has no usable circle, as the radius grows without
    // bound: a chord of 20 at this limit would already need a radius of 100000.
    if (sine < 0.0001f)
    {
        return false;
    }
    const float radius = length * 0.5f / sine;
    // The unit cannot turn this tightly. A target 4 away, square to the side, needs radius 2,
    // which a unit with a minimum of 3 cannot follow.
    if (minRadius > radius)
    {
        return false;
    }
    out.radius = radius;
    out.angle = 2.0f * alpha;
    out.side = side;
    return true;
}

StateOutOfControl::StateOutOfControl(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateOutOfControl")
{
    AddInternalState(
        STATE_MOVING, 0, IK_Plain, [this](const Event& event) { return OnMoving(event); },
        "STATE_MOVING");
}

// The controller holds a pointer to this observer, so it has to be removed before the object goes
// away.
StateOutOfControl::~StateOutOfControl()
{
    Detach();
}

std::unique_ptr<BaseState> StateOutOfControl::Create(EntityController& controller)
{
    return std::make_unique<StateOutOfControl>(controller);
}

// m_attached pairs each registration with one removal, so entering, leaving, restoring and
// destroying may call Attach and Detach in any order without registering twice.
void StateOutOfControl::Attach()
{
    if (!m_attached)
    {
        GetEntityController().AttachModObserver(this, ModEvent::ModEvent_DynamicsComplete);
        m_attached = true;
    }
}

void StateOutOfControl::Detach()
{
    if (m_attached)
    {
        GetEntityController().DetachModObserver(this);
        m_attached = false;
    }
}

// Answers true to every command except the two death commands, and does nothing with it, so orders
// do not change the run.
bool StateOutOfControl::HandleCommand(const WorldCommand& command, bool /*queued*/)
{
    const uint32_t id = command.GetCommandID();
    return id != CMD_Death && id != CMD_InstantDeath;
}

// The state cannot be started by a command, only by code that passes null. A blueprint without the
// death record gives a minimum time of 0, so the first run to complete is also the last. The flags
// are cleared here because EnterMoving may set m_forceDeath.
int32_t StateOutOfControl::Begin(const WorldCommand* command)
{
    if (command != nullptr)
    {
        return NO_TRANSITION;
    }
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const ExtremeDeathExtInfo* death =
        blueprint != nullptr ? QueryExtremeDeathExtInfo(*blueprint) : nullptr;
    m_minTicksLeft = death != nullptr ? death->minOOCTime : 0;
    m_forceDeath = false;
    m_ended = false;
    return STATE_MOVING;
}

// The random run is tried only when no target run can be made. PickTargetRun leaves the path empty
// on failure, so the second attempt starts clean.
bool StateOutOfControl::BuildRun(SimPath& path)
{
    return PickTargetRun(GetEntity(), path) || PickRandomRun(GetEntity(), path);
}

void StateOutOfControl::EnterMoving()
{
    Entity& entity = GetEntity();
    EntityController& controller = GetEntityController();
    entity.ClearEntityFlag(Entity::EF_Selectable);
    if (HealthExt* health = ExtOf<HealthExt>(entity, EXTID_Health))
    {
        // This floor stays until EndOutOfControl sets it back to 0 just before the kill.
        health->SetInvulnerableBelow(0.001f, 5);
        controller.EnableExtensionExecute(EXTID_Health);
    }
    Attach();
    if (CombatExt* combat = ExtOf<CombatExt>(entity, EXTID_Combat))
    {
        combat->SetExecuteEnabled(false);
    }
    AnimatorDispatch::Instance().FireEvent(entity.GetID(), "OutOfControl");
    AnimatorDispatch::Instance().SetState(entity.GetID(), dca::GetKey("out_of_control_state"),
                                          dca::GetKey("on"), 0.0f);
    SimPath path;
    // With no run to make, the unit is only marked here. The next update or completed dynamics
    // step ends it, so the kill does not happen in the middle of entering the state.
    if (!BuildRun(path))
    {
        m_forceDeath = true;
        return;
    }
    if (GroundDynamics* ground = GroundOf(entity))
    {
        // A vehicle that stands still has no motion to carry on with and is marked to die, while
        // infantry may start running from rest. The kicker event below is therefore sent only for
        // a unit that really sets off.
        if (!HasPosture(entity) && ground->GetCurrentSpeed() == 0.0f)
        {
            m_forceDeath = true;
            return;
        }
        const OutOfControlInfo* values = GetOutOfControlInfo(&entity);
        GameEventSys* events = GameEventSys::Instance();
        if (events != nullptr && values != nullptr)
        {
            const Player* owner =
                g_World != nullptr ? g_World->GetPlayerFromID(entity.GetOwnerID()) : nullptr;
            Target self;
            self.SetEntity(entity);
            events->SendEvent(KickerGameEvent(owner, self, values->kicker));
        }
        ground->RequestFollowPath(path, 0);
    }
    if (CrushExt* crush = ExtOf<CrushExt>(entity, EXTID_Crush))
    {
        // The first setting is passed back as it stands, so only the second one changes.
        crush->SetCrushInfantry(crush->GetCrushInfantry(), true);
    }
}

int32_t StateOutOfControl::OnMoving(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            EnterMoving();
            return NO_TRANSITION;
        case SEV_Update:
            // Stops at 0. Until then a finished arc is followed by another, and afterwards
            // RunStatus lets the unit end.
            if (m_minTicksLeft > 0)
            {
                --m_minTicksLeft;
            }
            if (RightOfWay::GetRightOfWayPriority(GetEntity()) > 1)
            {
                RightOfWay::DoRightOfWay(GetEntity());
            }
            // A unit that could not start a run dies here, whether or not its dynamics
            // ever completes a step.
            if (m_forceDeath && !m_ended && GetEntity().IsAliveAndSpawned())
            {
                EndOutOfControl();
            }
            return NO_TRANSITION;
        case SEV_Exit:
            // Drops the path still being followed, so that the run does not go on after the state
            // has ended.
            if (GroundDynamics* ground = GroundOf(GetEntity()))
            {
                ground->ResetMovement();
            }
            Detach();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// Runs when the dynamics complete a step, and either leaves the unit moving, gives it a new arc or
// ends it.
void StateOutOfControl::OnModEvent(const ModEvent& event)
{
    if (event.kind != ModEvent::ModEvent_DynamicsComplete || !IsActive() || m_ended)
    {
        return;
    }
    Entity& entity = GetEntity();
    // Since m_ended returns above, a unit found dead here was not killed by EndOutOfControl. One
    // whose blueprint has posture leaves the state, and any other stays in it.
    if (!entity.IsAliveAndSpawned())
    {
        const PropertyBagGroup* blueprint = entity.GetBlueprint();
        if (blueprint != nullptr && QueryPostureExtInfo(*blueprint) != nullptr)
        {
            RequestExit();
        }
        return;
    }
    int32_t status = RunStatus();
    // The new arc starts from the unit's present position and heading. If none can be built,
    // status keeps its value and the test below ends the unit, even though minimum time is left.
    if (status == RS_RunAgain)
    {
        SimPath path;
        GroundDynamics* ground = GroundOf(entity);
        if (BuildRun(path) && ground != nullptr)
        {
            ground->RequestFollowPath(path, 0);
            status = RS_Moving;
        }
    }
    if (status != RS_Moving)
    {
        EndOutOfControl();
    }
}

// The order of the checks matters: a forced death or a lost ability to move outranks a path still
// being followed, and the minimum time counts only once the dynamics have stopped. Blocked and
// done are told apart here, but OnModEvent ends the unit for both.
int32_t StateOutOfControl::RunStatus() const
{
    const Entity& entity = GetEntity();
    if (m_forceDeath)
    {
        return RS_Done;
    }
    const MovingExt* moving = ExtOf<MovingExt>(entity, EXTID_Moving);
    if (moving == nullptr || moving->GetCapability() != MovingExt::CAP_Mobile ||
        (!(moving->GetMaxSpeed() > 0.0f) && !HasPosture(entity)))
    {
        return RS_Done;
    }
    const GroundDynamics* ground = GroundOf(entity);
    if (ground == nullptr)
    {
        return RS_Done;
    }
    const int32_t sub = ground->GetSubState();
    if (sub == GroundDynamics::SS_FollowingPath || sub == GroundDynamics::SS_Halting ||
        sub == GroundDynamics::SS_NextSector)
    {
        return RS_Moving;
    }
    if (m_minTicksLeft <= 0)
    {
        return sub == GroundDynamics::SS_WaitBlocked ? RS_Blocked : RS_Done;
    }
    return RS_RunAgain;
}

void StateOutOfControl::EndOutOfControl()
{
    if (m_ended)
    {
        return;
    }
    // Set before the actions and the kill, so that a call coming back in through either of them
    // does nothing.
    m_ended = true;
    Entity& entity = GetEntity();
    if (const OutOfControlInfo* values = GetOutOfControlInfo(&entity))
    {
        Target target;
        target.SetEntity(entity);
        // The end-of-path actions run while the unit is still alive, with the unit itself as both
        // owner and target.
        ExecuteActionList(DefaultActionExecuteContext(), values->endOfPathActions,
                          ConstOwnerPointer(&entity), target, 3);
    }
    if (HealthExt* health = ExtOf<HealthExt>(entity, EXTID_Health))
    {
        // The floor from EnterMoving is removed first, so that it cannot hold up the kill.
        health->SetInvulnerableBelow(0.0f, 0);
        health->Kill(HealthExt::DK_Ragdoll, nullptr, nullptr, true, false);
    }
}

// Builds an arc to a chosen target and marks that target only once the path exists. It fails if
// the unit cannot run, no candidate qualifies or the circle is too tight, and then leaves the path
// empty.
bool StateOutOfControl::PickTargetRun(Entity& entity, SimPath& path)
{
    const OutOfControlInfo* values = GetOutOfControlInfo(&entity);
    float speed = 0.0f;
    float radius = 0.0f;
    if (values == nullptr || !RunLimits(entity, *values, speed, radius))
    {
        return false;
    }
    const bool posture = HasPosture(entity);
    const Math::Vector2f p = entity.GetPosition2D();
    const Math::Vector2f h = Heading2D(entity);
    Entity* target = FindRunTarget(entity, p, h, *values, posture);
    if (target == nullptr)
    {
        return false;
    }
    const Math::Vector2f goal = target->GetPosition2D();
    Math::Vector2f d = h;
    // Infantry with the target behind sets off opposite to its heading, so the arc is never more
    // than half a turn.
    if (posture && Math::Dot(h, goal - p) < 0.0f)
    {
        d = {-h.x, -h.y};
    }
    RunArc arc;
    if (ArcThroughPoint(goal, d, p, radius, arc) &&
        ArcPath(path, arc.radius, speed, arc.angle, arc.side, p, d, posture))
    {
        if (OOCTargetExt* ext = OOCTargetExt::Of(*target))
        {
            MarkOOCTargetChosen(*ext);
        }
        return true;
    }
    path.Clear();
    return false;
}

Entity* StateOutOfControl::FindRunTarget(const Entity& runner, const Math::Vector2f& position,
                                         const Math::Vector2f& heading,
                                         const OutOfControlInfo& values, bool posture)
{
    if (g_World == nullptr)
    {
        return nullptr;
    }
    // The search circle is shifted ahead of a vehicle and a little behind infantry. With a maximum
    // distance of 20, its centre lies 10 ahead or 5 behind. It reaches past the maximum on that
    // side, and IsValidRunTarget drops those hits.
    const float reach = values.maxDistance * (posture ? -0.25f : 0.5f);
    const Math::Vector2f centre{position.x + heading.x * reach, position.y + heading.y * reach};
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    g_World->GetCollisionSystem().QueryEntities(Math::Circlef{centre, values.maxDistance},
                                                kTargetMask, hits, &runner);
    // Each candidate may use up a random draw, so the hits need a fixed order. Sorting by entity
    // ID keeps the outcome independent of the order in which the collision system returns them.
    std::sort(hits.begin(), hits.end(),
              [](const CollisionSystem::Hit& a, const CollisionSystem::Hit& b)
              { return a.entity->GetID() < b.entity->GetID(); });
    std::vector<Entity*> candidates;
    for (const CollisionSystem::Hit& hit : hits)
    {
        if (IsValidRunTarget(*hit.entity, position, heading, values, posture))
        {
            candidates.push_back(hit.entity);
        }
    }
    if (candidates.empty())
    {
        return nullptr;
    }
    const uint32_t pick = g_World->GetRandMax(static_cast<uint32_t>(candidates.size()), kPickDraw);
    // The minimum keeps the index inside the list even if the draw equals the count.
    return candidates[std::min<size_t>(pick, candidates.size() - 1)];
}

// Builds a random arc from draws taken in a fixed order: curvature, length, side. They share one
// label, so changing their order changes the run.
bool StateOutOfControl::PickRandomRun(Entity& entity, SimPath& path)
{
    const OutOfControlInfo* values = GetOutOfControlInfo(&entity);
    float speed = 0.0f;
    float radius = 0.0f;
    if (values == nullptr || g_World == nullptr || !RunLimits(entity, *values, speed, radius))
    {
        return false;
    }
    // The smallest radius is the unit's own limit or, if larger, the one whose half circle is as
    // long as the minimum distance: 15.7 gives about 5.
    const float c = std::max(radius, values->minDistance * kInvPi);
    if (!(c > 0.0f))
    {
        return false;
    }
    const bool posture = HasPosture(entity);
    const Math::Vector2f p = entity.GetPosition2D();
    Math::Vector2f d = Heading2D(entity);
    if (posture)
    {
        // Infantry runs off opposite to the way it faces, while a vehicle carries on along its
        // heading.
        d = {-d.x, -d.y};
    }
    // Both draws take low + u (high - low), also where low lies above high.
    const float curvature = g_World->GetRandRange(1.0f / c, 0.01f, kRunDraw);
    // Drawing the curvature rather than the radius favours tight curves. With c = 5 it lies
    // between 0.2 and 0.01, so the radius runs from 5 to 100, but the middle value of 0.105
    // already means about 9.5.
    const float arcRadius = 1.0f / curvature;
    float length = values->minDistance +
                   g_World->GetRandRange(values->minDistance, values->maxDistance, kRunDraw);
    float angle = length / arcRadius;
    // Limits how far the unit turns: 20 along a radius of 5 is 4 radians, which a limit of 3 cuts
    // to a length of 15.
    if (angle > values->maxTurnAngle)
    {
        angle = values->maxTurnAngle;
        length = angle * arcRadius;
    }
    if (!(angle > 0.0f) || !(length > 0.0f))
    {
        return false;
    }
    const bool side = g_World->GetRandMax(2, kRunDraw) != 0;
    return ArcPath(path, arcRadius, speed, angle, side, p, d, posture);
}

// Appends an arc with one point per tick of travel, plus the start and the exact end. Speed 6 on
// radius 3 covers 0.2 radians a tick, so an arc of 1.5 gets the start, seven points from 0.2 to
// 1.4 and one at 1.5. Both callers pass a positive angle.
bool StateOutOfControl::ArcPath(SimPath& path, float radius, float speed, float angle, bool side,
                                const Math::Vector2f& start, const Math::Vector2f& direction,
                                bool posture)
{
    const float step = kTickSeconds * speed / radius;
    // A zero radius or speed gives a step that is infinite, zero or not a number, and the loop
    // below could not use it.
    if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(angle))
    {
        return false;
    }
    const size_t before = path.GetSize();
    // A bound on the points reserved: an arc of one tick per point, at most a full turn.
    const float wanted = std::min(angle / step, 100000.0f);
    path.Reserve(before + static_cast<size_t>(wanted) + 3);
    // The centre lies a quarter turn from the direction, on the chosen side. The spoke runs from
    // the centre back to the start, and turning it by the signed angle gives each point of the
    // arc.
    const Math::Vector2f n = side ? Math::Vector2f{direction.y, -direction.x}
                                  : Math::Vector2f{-direction.y, direction.x};
    const Math::Vector2f centre{start.x + n.x * radius, start.y + n.y * radius};
    const Math::Vector2f spoke{-n.x * radius, -n.y * radius};
    const float sign = side ? 1.0f : -1.0f;

    SimPathPoint first;
    first.position = start;
    first.direction = direction;
    // Infantry's first point carries the posture change, and the points after it are plain run
    // points.
    first.flags = posture ? kPostureChangeKind : kRunPointKind;
    first.extra = posture ? kPostureChangeEntry : 0;
    path.Append(first);
    const auto add = [&](float phi)
    {
        const Math::Vector2f offset = Turn(spoke, sign * phi);
        SimPathPoint point;
        point.position = {centre.x + offset.x, centre.y + offset.y};
        point.direction = Turn(direction, sign * phi);
        point.flags = kRunPointKind;
        if (!GroundDynamicsUtils::IsPointInsideWorld2D(point.position))
        {
            return false;
        }
        path.Append(point);
        return true;
    };
    bool inside = true;
    for (uint32_t k = 1; inside && k <= static_cast<uint32_t>(wanted) + 1; ++k)
    {
        const float phi = static_cast<float>(k) * step;
        if (!(phi < angle))
        {
            break;
        }
        // The first point outside the world ends the arc, and the end point is then left out too.
        // A run at a target may thus stop short of it and still count as a success.
        inside = add(phi);
    }
    if (inside)
    {
        add(angle);
    }
    // More than the start must have been added for this to be a run. The last point kept, wherever
    // the arc was cut, carries the end mark.
    if (path.GetSize() - before > 1)
    {
        path.Back().flags |= kEndOfRunFlag;
        return true;
    }
    // Only the start point was added, so the path is rebuilt from the points it held before the
    // call.
    SimPath kept;
    kept.Reserve(before);
    for (size_t i = 0; i < before; ++i)
    {
        kept.Append(path[i]);
    }
    path.Swap(kept);
    return false;
}

// An inactive state saves nothing, and RestoreMembers accepts the empty record as valid. The order
// of the three values must match the one read there.
std::vector<uint8_t> StateOutOfControl::SaveMembers() const
{
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord([&](WorldCommandWriteStream& stream)
                                     { stream.Transfer(m_forceDeath, m_minTicksLeft, m_ended); });
}

bool StateOutOfControl::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    bool forceDeath = false;
    int32_t ticks = 0;
    bool ended = false;
    // The values are read into locals and copied to the members together in the second callback,
    // so reading alone does not change the state.
    return savedmembers::ReadRecord(
        bytes, "out-of-control state",
        [&](WorldCommandReadStream& stream) { stream.Transfer(forceDeath, ticks, ended); },
        [&]
        {
            m_forceDeath = forceDeath;
            m_minTicksLeft = ticks;
            m_ended = ended;
        });
}

// The saved record does not hold the observer registration. Without attaching again, a restored
// run would get no completion events and could not go on to its next arc.
void StateOutOfControl::OnRestored()
{
    if (IsActive())
    {
        Attach();
    }
}

// The core part goes in before the state's own value, and a checksum depends on that order, so all
// machines that compare it must keep the same one.
void StateOutOfControl::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_forceDeath = keyedCRCEntry::s_dictionary.GetKey("ForceDeath");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    AddCRCValue(block, s_forceDeath, m_forceDeath);
    PopCRCSection(block);
}
