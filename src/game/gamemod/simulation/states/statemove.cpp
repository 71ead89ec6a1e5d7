/*
 * Carries out one entity's orders to move, face, fidget and halt as a small state machine driven
 * by events. A command is first checked by AcceptsCommand, then Begin turns it into members
 * (target, waypoints, order values) and names the internal state to enter. Entering a walk or a
 * turn hands a request to the entity's dynamics, and the updates poll the dynamics until it is
 * done, fails or must be interrupted by a jump, a lost target or an exit request. The front of
 * m_waypoints is the goal of the current leg, and queued moves are appended behind it while the
 * unit walks. The outcome is left in m_exitState, which is readable once the state is no longer
 * active. The same members feed the save record and the sync token.
 */
#include "game/gamemod/simulation/states/statemove.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/math/vector2helpers.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicspath.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/dynamics/rightofway.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movetypeext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/movingextinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/states/fidgetmoves.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statejump.h"
#include "game/gamemod/simulation/syncvectors.h"

// The queries tell the Move state and its phases by these numbers.
static_assert(kEntityStateMove == ESID_Move && kEntityStateGarrison == ESID_Garrison);
static_assert(kMovePhaseMoveToTarget == StateMove::STATE_MOVETO_TARGET &&
              kMovePhaseFaceTarget == StateMove::STATE_FACE_TARGET);

namespace
{
// As an order's posture this value means that none was asked for: ApplyPosture then leaves the
// posture extension alone and EnterMoveTo does not choose the posture path flag.
constexpr int32_t kPostureNone = 3;
constexpr int32_t kPaceNone = 6;
constexpr float kPi = 3.14159265f;

// Path request flags.
constexpr uint32_t kPathPosture = 0x10;
// EnterMoveTo picks one of posture, fidget and plain and may add avoid to it, so a posture move
// that avoids asks with 0x10 | 0x08 = 0x18.
constexpr uint32_t kPathFidget = 0x20;
constexpr uint32_t kPathPlain = 0x01;
constexpr uint32_t kPathAvoid = 0x08;

// Indexed by the numeric value of the exit state, so the order here has to follow the values of
// the enumerators.
constexpr std::array<const char*, 7> kExitStateNames = {"MES_ReachedTarget",
                                                        "MES_ExitRequested",
                                                        "MES_CantPathToTargetEntity",
                                                        "MES_CantPathToTargetTerrain",
                                                        "MES_CantPathToTargetBuilding",
                                                        "MES_NoTarget",
                                                        "MES_Invalid"};

// The height only has to be finite; the bounds are tested on x and z. Both goals of new moves and
// queued waypoints pass through here.
bool IsFiniteInsideWorld(const Math::Vector3f& position)
{
    return std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z) &&
           GroundDynamicsUtils::IsPointInsideWorld2D({position.x, position.z});
}

// The signed angle (counter-clockwise positive, in -pi..pi) from one unit direction to another.
float SignedAngle(const Math::Vector2f& from, const Math::Vector2f& to)
{
    // An angle above pi is the long way round and becomes the short turn the other way: 4.71
    // (three quarters counter-clockwise) gives 4.71 - 6.28 = -1.57, a quarter clockwise.
    float angle = Math::Vector2AngleCCW(from, to);
    if (angle > kPi)
    {
        angle -= 2.0f * kPi;
    }
    return angle;
}

// Impassability bits of the jump check: a cell that may be jumped, and one that blocks.
constexpr uint8_t kImpassJumpable = 32;
// A cell can carry both bits (48). The obstacle search forbids this one, so such a cell does not
// count as something to jump over.
constexpr uint8_t kImpassBlocked = 16;

// The cells of a line whose impassability bits hold one of `required` (any cell when 0) and
// none of `forbidden`, inside the map: the first (`stopAtFirst`) or the last one's centre.
class FindImpassLineDraw final : public ILineDrawUse
{
public:
    FindImpassLineDraw(uint8_t required, uint8_t forbidden, bool stopAtFirst)
        : m_required(required), m_forbidden(forbidden), m_stopAtFirst(stopAtFirst)
    {
    }
    void Visit(const PathCell& cell, float /*length*/) override
    {
        // Cells off the grid are skipped before the map is asked, so a line that runs over the
        // edge can still match on its inner part.
        if (IsDone() || !GroundDynamicsUtils::IsCellInsideGrid(cell))
        {
            return;
        }
        const PathBlockMap* map = PathBlockMap::Instance();
        // Without a block map the bits are 0: a search that requires a bit then finds nothing,
        // while one that requires none matches any cell inside the grid.
        const uint8_t bits = map != nullptr ? map->GetImpassBits(cell) : 0;
        if ((m_required == 0 || (bits & m_required) != 0) && (bits & m_forbidden) == 0)
        {
            const GroundMovementMaps* maps = GroundMovementMaps::Instance();
            // Overwritten on every match, which is what leaves the last matching cell in m_point
            // when the search does not stop at the first.
            m_point = maps != nullptr ? maps->CentreOf(cell) : GroundMovementMaps{}.CentreOf(cell);
            m_found = true;
        }
    }
    // Once a stop-at-first search has matched, Visit ignores further cells, so the point stays
    // that of the first match even if the same object is used for another line.
    bool IsDone() const override { return m_stopAtFirst && m_found; }
    void SetReachedDistance(float /*distance*/) override {}
    void OnOutOfMap() override {}
    bool Found() const { return m_found; }
    const Math::Vector2f& GetPoint() const { return m_point; }

private:
    uint8_t m_required;
    uint8_t m_forbidden;
    bool m_stopAtFirst;
    bool m_found = false;
    Math::Vector2f m_point;
};

// Every field alike (the absorbed repeated move).
bool IsSameOrder(const MoveTarget& a, const MoveTarget& b)
{
    // The floats are compared exactly on purpose of a strict match: any difference, however small,
    // makes the order a new one that restarts the walk.
    return a.target == b.target && a.approachDistance == b.approachDistance &&
           a.moveType == b.moveType && a.posture == b.posture && a.pace == b.pace &&
           a.speedMultiplier == b.speedMultiplier && a.highwaySize == b.highwaySize &&
           a.suggestionDuration == b.suggestionDuration &&
           a.finalDirection.x == b.finalDirection.x && a.finalDirection.y == b.finalDirection.y &&
           a.keepMoving == b.keepMoving && a.avoid == b.avoid && a.limitedTurn == b.limitedTurn;
}

void PushTargetSection(CRCBlock& block, Dictionary::Key label, const Target& target)
{
    // Each target is written inside its own labelled section, and the push must be matched by the
    // pop or all later entries would land in the wrong section.
    PushCRCSection(block, label);
    target.GetSyncToken(block);
    PopCRCSection(block);
}
}  // namespace

MoveTarget InitMoveTarget(const Target& target)
{
    MoveTarget record;
    record.target = target;
    // The same -1 that Reset puts into an idle order; EnterMoveTo passes it on as it is to the
    // move type weights.
    record.moveType = -1;
    return record;
}

// Understands two payloads: a bare target, which gets the default order values, and a full move
// record. `out` is written only on success, so a caller's record stays as it was when false comes
// back.
bool ReadMoveOrder(const WorldCommand& command, MoveTarget& out)
{
    MoveTarget record;
    if (command.GetCustomDataKind() == CustomDataKind::SingleTargetData)
    {
        Target target;
        if (!UnpackCommandSingleTarget(command, target))
        {
            return false;
        }
        out = InitMoveTarget(target);
        return true;
    }
    if (!UnpackMoveTarget(command, record))
    {
        return false;
    }
    // One bad float refuses the whole order, because these values go on into the path request, the
    // comparison of orders and the sync token. The target's position is not among them; the move
    // paths test it with IsFiniteInsideWorld.
    const float floats[] = {record.approachDistance, record.speedMultiplier,
                            record.suggestionDuration, record.finalDirection.x,
                            record.finalDirection.y};
    for (float value : floats)
    {
        if (!std::isfinite(value))
        {
            dbTracef("SIM -- Refused the move target of command %u: a value is not finite",
                     command.GetCommandID());
            return false;
        }
    }
    out = record;
    return true;
}

StateMove::StateMove(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateMove")
{
    // The callbacks return the number of the next internal state, NO_TRANSITION to stay, or
    // END_STATE to finish the whole state.
    AddInternalState(
        STATE_MOVETO_TARGET, 0, IK_Plain, [this](const Event& event) { return OnMoveTo(event); },
        "STATE_MOVETO_TARGET");
    AddInternalState(
        STATE_WAIT_TO_MOVE, 0, IK_Plain, [this](const Event& event) { return OnWaitToMove(event); },
        "STATE_WAIT_TO_MOVE");
    AddInternalState(
        STATE_FACE_TARGET, 0, IK_Plain, [this](const Event& event) { return OnFaceTarget(event); },
        "STATE_FACE_TARGET");
    // Whether the unit jumps is fixed with its controller, however its states are switched.
    if (controller.HasState(ESID_Jump))
    {
        // The jump runs as a nested state, and OnJump only hears of its end. FindJumpPoint looks
        // the jump state up as well before STATE_JUMP is ever returned.
        AddInternalState(
            STATE_JUMP, ESID_Jump, IK_Nested, [this](const Event& event) { return OnJump(event); },
            "STATE_JUMP");
    }
    AddInternalState(
        STATE_HALT, 0, IK_Plain, [this](const Event& event) { return OnHalt(event); },
        "STATE_HALT");
    Reset();
}

std::unique_ptr<BaseState> StateMove::Create(EntityController& controller)
{
    return std::make_unique<StateMove>(controller);
}

// Takes any number: one outside the table, negative ones included, gives "<unknown>" instead of
// reading past the array.
const char* StateMove::GetMoveExitStateName(int32_t exitState)
{
    return exitState >= 0 && exitState < static_cast<int32_t>(kExitStateNames.size())
               ? kExitStateNames[static_cast<size_t>(exitState)]
               : "<unknown>";
}

int32_t StateMove::GetMoveExitState() const
{
    // While the state runs there is no outcome yet, so MES_Invalid hides the value that Reset or
    // an earlier run left in the member.
    return IsActive() ? MES_Invalid : m_exitState;
}

// Run at construction and at the start of a move, a facing order or a fidget, so nothing of the
// previous order leaks into the new one. m_isStale is not touched here; Begin clears it.
void StateMove::Reset()
{
    m_originalTarget.Reset();
    m_origTargetPos = {0.0f, 0.0f, 0.0f};
    m_target.Reset();
    m_jumpTarget.Reset();
    m_order = MoveTarget();
    m_order.moveType = -1;
    m_order.suggestionDuration = -1.0f;
    m_checkFOW = true;
    m_exitState = MES_NoTarget;
    m_waypoints.clear();
    m_waypointsVisited = 0;
    m_fidgeting = false;
    m_fidgetRight = true;
    m_fidgetDest = {0.0f, 0.0f};
    m_issueHalt = false;
}

int32_t StateMove::GetCapability() const
{
    const auto* moving =
        ExtensionCast<const MovingExt*>(GetEntityController().QIDisabled(EXTID_Moving));
    // The -1 for an entity without the moving extension matches no capability: AcceptsCommand
    // refuses everything, and a running walk or turn goes over to STATE_HALT.
    return moving != nullptr ? moving->GetCapability() : -1;
}

std::vector<uint8_t> StateMove::SaveMembers() const
{
    // Idle, the last run's targets and order are still read (by the squad's formation moves):
    // kept once the state has run.
    if (!IsActive() && m_originalTarget.GetKind() == Target::TK_None)
    {
        return {};
    }
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            // RestoreMembers reads the fields in exactly this order. A field added, removed or
            // moved here must be changed there too, or all that follow are read from the wrong
            // bytes.
            stream.Transfer(m_originalTarget, m_origTargetPos, m_target, m_jumpTarget, m_order,
                            m_checkFOW, m_exitState,
                            savedmembers::Wrap<savedmembers::Point3>(m_waypoints),
                            m_waypointsVisited, m_fidgeting, m_fidgetRight, m_fidgetDest,
                            m_issueHalt, m_isStale);
        });
}

// The weights are otherwise set only when a walk is entered, so a state restored in mid-run has to
// apply them again from the restored order.
void StateMove::OnRestored()
{
    MoveTypeExt* moveType = MoveTypeExt::Of(GetEntity());
    if (IsActive() && moveType != nullptr)
    {
        moveType->SetMoveTypeWeights(m_order.moveType);
    }
}

bool StateMove::RestoreMembers(std::span<const uint8_t> bytes)
{
    Target originalTarget;
    Math::Vector3f origTargetPos;
    Target target;
    Target jumpTarget;
    MoveTarget order;
    bool checkFOW = true;
    int32_t exitState = 0;
    std::vector<savedmembers::Point3> waypoints;
    int32_t visited = 0;
    bool fidgeting = false;
    bool fidgetRight = true;
    Math::Vector2f fidgetDest;
    bool issueHalt = false;
    bool isStale = false;
    // The first lambda reads into locals and the second copies them to the members, so reading by
    // itself does not alter the state.
    return savedmembers::ReadRecord(
        bytes, "move state",
        [&](WorldCommandReadStream& stream)
        {
            stream.Transfer(originalTarget, origTargetPos, target, jumpTarget, order, checkFOW,
                            exitState, waypoints, visited, fidgeting, fidgetRight, fidgetDest,
                            issueHalt, isStale);
            if (visited < 0 || static_cast<size_t>(visited) > waypoints.size())
            {
                stream.Fail();
            }
        },
        [&]
        {
            m_originalTarget = originalTarget;
            m_origTargetPos = origTargetPos;
            m_target = target;
            m_jumpTarget = jumpTarget;
            m_order = order;
            m_checkFOW = checkFOW;
            m_exitState = exitState;
            m_waypoints = savedmembers::Unwrap<Math::Vector3f>(waypoints);
            m_waypointsVisited = visited;
            m_fidgeting = fidgeting;
            m_fidgetRight = fidgetRight;
            m_fidgetDest = fidgetDest;
            m_issueHalt = issueHalt;
            m_isStale = isStale;
        });
}

StraightLineDynamics* StateMove::GetGroundDynamics() const
{
    return StraightLineDynamics::OfMover(GetEntityController());
}

bool StateMove::AcceptsCommand(const WorldCommand* command) const
{
    // The capability decides what can be ordered: a mobile unit takes all the commands below, an
    // immobile one may only face and halt, and any other known capability leaves just the halt.
    const int32_t capability = GetCapability();
    if (command == nullptr || capability < 0)
    {
        return false;
    }
    const uint32_t id = command->GetCommandID();
    if (id == CMD_Halt)
    {
        return true;
    }
    const bool unrestricted = capability == MovingExt::CAP_Mobile;
    const bool faceOnly = capability == MovingExt::CAP_Immobile;
    if (id == CMD_Fidget)
    {
        // FindFidgetPosition may change the side it is given, so a copy is passed; a mere query
        // must not alter which side comes next.
        bool right = m_fidgetRight;
        Math::Vector2f at;
        return unrestricted && FindFidgetPosition(GetEntity(), right, at);
    }
    const bool moveKind = id == CMD_DefaultAction || id == CMD_Move;
    if (!(unrestricted && moveKind) && !((unrestricted || faceOnly) && id == CMD_Face))
    {
        return false;
    }
    MoveTarget record;
    if (!ReadMoveOrder(*command, record))
    {
        return false;
    }
    const Target::Kind kind = record.target.GetKind();
    if (kind == Target::TK_None || kind == Target::TK_Invalid)
    {
        return false;
    }
    // A move goal has to lie inside the world, whereas a facing order uses its target only for a
    // direction and is not held to the bounds.
    return id == CMD_Face || IsFiniteInsideWorld(record.target.GetPosition());
}

// True means that the command is dealt with here and the running walk goes on; false leaves it to
// the caller, also where a flag has been set on the way.
bool StateMove::HandleCommand(const WorldCommand& command, bool queued)
{
    const uint32_t id = command.GetCommandID();
    const bool moveKind = id == CMD_Move || id == CMD_DefaultAction;
    // A queued move becomes a waypoint of a running walk; behind a facing order or a halt it
    // waits in the queue instead (as a waypoint there it would never be walked).
    const bool walking =
        GetCurrentState() == STATE_MOVETO_TARGET || GetCurrentState() == STATE_WAIT_TO_MOVE;
    if (moveKind && queued && walking)
    {
        MoveTarget record;
        if (ReadMoveOrder(command, record) && record.target.IsSet())
        {
            const Math::Vector3f point = record.target.GetPosition();
            if (IsFiniteInsideWorld(point))
            {
                // Only the position is kept. The leg to it is walked with the posture, pace, speed
                // and other values of the order already running, and an entity target is not
                // followed.
                m_waypoints.push_back(point);
            }
            else
            {
                dbTracef("SIM -- Entity %u dropped a queued move outside the world",
                         GetEntity().GetID());
            }
        }
        // Absorbed even when the payload was unreadable or the point was dropped, so a bad queued
        // move does not disturb the walk.
        return true;
    }
    // Repeating the running order must not restart its path. With two or more waypoints left the
    // repeat is not absorbed, since a direct order is then meant to replace the queued legs too.
    if (id == CMD_Move && !queued && m_waypoints.size() < 2 &&
        GetCurrentState() == STATE_MOVETO_TARGET)
    {
        MoveTarget record;
        if (ReadMoveOrder(command, record))
        {
            MoveTarget running = m_order;
            // StartMove cleared the target inside m_order, so the original one is put back into a
            // copy; otherwise no repeat would ever compare equal. m_target would not do, as it
            // changes along the way.
            running.target = m_originalTarget;
            if (IsSameOrder(record, running))
            {
                return true;
            }
        }
        return false;
    }
    if (id == CMD_Evacuate && !queued)
    {
        // Only a mark: the evacuation itself is not absorbed. The mark lasts until the next Begin.
        m_isStale = true;
    }
    return false;
}

uint32_t StateMove::DefaultCommand(const Entity* /*target*/, const Math::Vector3f& position) const
{
    // The height plays no part, and 0 stands for no command.
    return std::isfinite(position.x) && std::isfinite(position.z) ? CMD_Move : 0u;
}

// Returns the internal state to enter, or NO_TRANSITION when the command gives nothing to do.
int32_t StateMove::Begin(const WorldCommand* command)
{
    m_isStale = false;
    if (command == nullptr)
    {
        return NO_TRANSITION;
    }
    const uint32_t id = command->GetCommandID();
    MoveTarget record;
    switch (id)
    {
        case CMD_DefaultAction:
        case CMD_Move:
            if (!ReadMoveOrder(*command, record))
            {
                m_exitState = MES_CantPathToTargetTerrain;
                return NO_TRANSITION;
            }
            return StartMove(record);
        case CMD_Face:
            if (!ReadMoveOrder(*command, record))
            {
                return NO_TRANSITION;
            }
            // Of a facing order only the target and the turn limit are taken over; the other
            // values are the defaults that Reset has just put in.
            Reset();
            m_target = record.target;
            m_order.limitedTurn = record.limitedTurn;
            return STATE_FACE_TARGET;
        case CMD_Halt:
            // Tells OnHalt to stop the dynamics actively. A halt reached because the unit lost its
            // mobility comes without this flag and only waits for the dynamics to be idle.
            m_issueHalt = true;
            return STATE_HALT;
        case CMD_Fidget:
        {
            Reset();
            bool right = m_fidgetRight;
            Math::Vector2f at;
            if (!FindFidgetPosition(GetEntity(), right, at))
            {
                return NO_TRANSITION;
            }
            // The side is turned round for the fidget after this one, starting from the side that
            // was found possible, which may differ from the one asked for.
            m_fidgetRight = !right;
            m_fidgetDest = at;
            // The spot goes to the centre of its pathfinding cell (one-unit cells centred on the
            // map), then inside the world.
            Math::Vector3f goal{at.x, GetEntity().GetPosition().y, at.y};
            const PathCell cell = GroundDynamicsUtils::WorldToCell(at.x, at.y);
            if (g_World != nullptr && GroundDynamicsUtils::IsCellInsideGrid(cell))
            {
                // With a playable width of 512 the cell 266 has its centre at 266 + 0.5 - 256 =
                // 10.5 in world coordinates.
                goal.x = static_cast<float>(cell.x) + 0.5f - g_World->GetPlayableWidth() * 0.5f;
                goal.z = static_cast<float>(cell.y) + 0.5f - g_World->GetPlayableLength() * 0.5f;
            }
            GroundDynamicsUtils::ClampPositionInsideWorld(goal);
            m_target.SetPosition(goal);
            // A single waypoint makes the arrival end the state, as for a plain move.
            // m_originalTarget stays unset, which sets a fidget apart from an ordered move.
            m_waypoints.push_back(goal);
            m_fidgeting = true;
            return STATE_MOVETO_TARGET;
        }
        default:
            return NO_TRANSITION;
    }
}

// Resets first and validates afterwards, so a refused goal also wipes the previous order and
// leaves only the exit state to tell why.
int32_t StateMove::StartMove(const MoveTarget& record)
{
    Reset();
    const Math::Vector3f goal = record.target.GetPosition();
    if (!record.target.IsSet() || !IsFiniteInsideWorld(goal))
    {
        m_exitState = MES_CantPathToTargetTerrain;
        return NO_TRANSITION;
    }
    m_target = record.target;
    m_originalTarget = record.target;
    m_order = record;
    // The target lives on in m_target, which changes with the legs, and in m_originalTarget, which
    // does not; a third copy would have to be kept in step.
    m_order.target.Reset();
    // Losing sight matters only for a target that can be out of view; a fixed position is walked
    // to regardless of the fog.
    m_checkFOW = record.target.GetKind() != Target::TK_Position;
    m_origTargetPos = goal;
    m_waypoints.push_back(goal);
    return STATE_MOVETO_TARGET;
}

void StateMove::ApplyPosture() const
{
    if (m_order.posture == kPostureNone)
    {
        return;
    }
    if (auto* posture = ExtensionCast<PostureExt*>(GetEntityController().QI(EXTID_Posture)))
    {
        posture->SetMoveDestination(static_cast<uint32_t>(m_order.posture),
                                    static_cast<uint32_t>(m_order.pace),
                                    m_order.suggestionDuration);
    }
}

void StateMove::RestorePosture() const
{
    if (auto* posture = ExtensionCast<PostureExt*>(GetEntityController().QI(EXTID_Posture)))
    {
        // Withdraws the suggestion that ApplyPosture made. It runs on leaving a walk or a turn,
        // also when the order named no posture.
        posture->SetMoveDestination(kPostureNone, kPaceNone, -1.0f);
    }
}

void StateMove::StopDynamics() const
{
    if (EntityDynamics* dynamics = GetEntityController().GetDynamics())
    {
        dynamics->ResetMovement();
    }
}

// OnMoveTo asks this at its updates, during the walk and once the dynamics has stopped; a false
// ends the move with MES_NoTarget. An unset or invalid target fails before any weapon is
// considered.
bool StateMove::IsMoveTargetUsable() const
{
    const Target::Kind kind = m_target.GetKind();
    if (kind == Target::TK_None || kind == Target::TK_Invalid)
    {
        return false;
    }
    // A squad engages the goal when its members fire without set-up, or when a member's
    // deployed weapon can fire at it from where it stands, turning if it must.
    if (const Squad* squad = GetEntitySquad(GetEntity()))
    {
        return CanSquadAttackTargetFromSetup(squad, m_target, true);
    }
    return CanEntityFireWithoutSetup(&GetEntity(), true, false);
}

// Looks along the way ahead for the first jumpable obstacle within reach, then beyond it for the
// furthest free cell. `landing` is written only when both are found.
bool StateMove::FindJumpPoint(Math::Vector3f& landing) const
{
    // Asked at every step of a move: the blueprint's answer first, since most movers cannot
    // jump, and the state list (a walk over every state) only for those that can.
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const MovingExtInfo* info = blueprint != nullptr ? QueryMovingExtInfo(*blueprint) : nullptr;
    if (info == nullptr || !info->jumpingEnabled || info->burrowMode ||
        GetEntityController().QIState(ESID_Jump) == nullptr)
    {
        return false;
    }
    const auto* moving = ExtensionCast<const MovingExt*>(GetEntityController().QI(EXTID_Moving));
    if (moving == nullptr)
    {
        return false;
    }
    const float speed = moving->GetMaxSpeed();
    // The look-ahead is a distance made from time: at speed 5 and 0.6 seconds it is 3 units. A
    // unit with no speed or no look-ahead time never jumps.
    float budget = speed * info->lookAheadTime;
    if (!(budget > 0.0f))
    {
        return false;
    }
    // The way ahead: the ground path from its current point, else the line to the goal.
    std::vector<Math::Vector2f> way{GetEntity().GetPosition2D()};
    if (const auto* ground = dynamic_cast<const GroundDynamics*>(GetGroundDynamics()))
    {
        const SimPath& path = ground->GetPathState().GetPath();
        // Begins at the current waypoint, so parts of the path already walked are not searched.
        // The entity's own position is the first point of the line.
        for (size_t i = path.GetCurrentWaypoint(); i < path.GetSize(); ++i)
        {
            way.push_back(path[i].position);
        }
    }
    else
    {
        const Math::Vector3f goal = m_target.GetPosition();
        way.push_back({goal.x, goal.z});
    }
    FindImpassLineDraw obstacle(kImpassJumpable, kImpassBlocked, true);
    Math::Vector2f direction;
    for (size_t i = 0; i + 1 < way.size() && budget > 0.0f; ++i)
    {
        const Math::Vector2f step = way[i + 1] - way[i];
        const float length = std::sqrt(step.x * step.x + step.y * step.y);
        // Two equal points have no direction; skipping them avoids a division by zero and keeps
        // the direction of the segment before.
        if (!(length > 0.0f))
        {
            continue;
        }
        direction = step * (1.0f / length);
        // With 3 units of budget and segments of 2 and 4, the first is searched whole, leaving 1,
        // and the second is cut after 1 unit. The budget then turns negative and ends the loop.
        const Math::Vector2f end = length > budget ? way[i] + direction * budget : way[i + 1];
        GroundDynamicsUtils::DoWorldLineDraw(way[i], end, obstacle);
        if (obstacle.Found())
        {
            break;
        }
        budget -= length;
    }
    if (!obstacle.Found())
    {
        return false;
    }
    // No bit is required and the search does not stop early, so it keeps the last clear cell, even
    // if further obstacles lie between. It follows the direction of the segment on which the
    // obstacle was met.
    FindImpassLineDraw free(0, kImpassJumpable | kImpassBlocked, false);
    const Math::Vector2f from = obstacle.GetPoint();
    GroundDynamicsUtils::DoWorldLineDraw(from, from + direction * (speed * info->postObstacleTime),
                                         free);
    if (!free.Found())
    {
        return false;
    }
    // Only x and z are worked out here; the height is left at zero.
    landing = {free.GetPoint().x, 0.0f, free.GetPoint().y};
    return true;
}

// The only place that requests a path for a walk, so a change of target takes effect only when
// this state is entered again.
void StateMove::EnterMoveTo()
{
    if (MoveTypeExt* moveType = MoveTypeExt::Of(GetEntity()))
    {
        moveType->SetMoveTypeWeights(m_order.moveType);
    }
    ApplyPosture();
    uint32_t flags = kPathPlain;
    // A posture outranks a fidget: with both, the fidget flag is not sent.
    if (m_order.posture != kPostureNone)
    {
        flags = kPathPosture;
    }
    else if (m_fidgeting)
    {
        flags = kPathFidget;
    }
    if (m_order.avoid)
    {
        flags |= kPathAvoid;
    }
    StraightLineDynamics* ground = GetGroundDynamics();
    if (ground == nullptr)
    {
        if (EntityDynamics* dynamics = GetEntityController().GetDynamics())
        {
            // Dynamics of another kind get the bare target; approach distance, speed multiplier
            // and final direction have no effect on them.
            dynamics->RequestMove(m_target);
        }
        return;
    }
    ground->RequestGroundPath(m_target, m_order.approachDistance, flags, m_order.speedMultiplier,
                              m_order.highwaySize, m_order.finalDirection, -1, m_order.keepMoving);
}

int32_t StateMove::OnMoveTo(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            EnterMoveTo();
            return NO_TRANSITION;
        case SEV_ExitRequested:
            // Only stops the movement. The state ends at a later update, when the dynamics no
            // longer reports moving and the exit request is looked at.
            StopDynamics();
            return NO_TRANSITION;
        case SEV_Exit:
            StopDynamics();
            RestorePosture();
            return NO_TRANSITION;
        case SEV_Update:
            break;
        default:
            return NO_TRANSITION;
    }
    // The capability can change during the walk, so it is read at each update and not just when
    // the order is accepted.
    if (GetCapability() != MovingExt::CAP_Mobile)
    {
        return STATE_HALT;
    }
    // Units that do not give way (melee right of way, large footprints) clear the way ahead.
    if (GroundDynamicsUtils::GetEntityMovementClass(&GetEntity()) > 1)
    {
        RightOfWay::DoRightOfWay(GetEntity());
    }
    const EntityDynamics* dynamics = GetEntityController().GetDynamics();
    const int32_t status =
        dynamics != nullptr ? dynamics->GetMoveResult() : EntityDynamics::MR_Arrived;
    if (status == EntityDynamics::MR_Moving)
    {
        if (!IsMoveTargetUsable())
        {
            StopDynamics();
            m_target.Reset();
            m_exitState = MES_NoTarget;
            return END_STATE;
        }
        Math::Vector3f landing;
        if (FindJumpPoint(landing))
        {
            m_jumpTarget.Reset();
            // Kept for the save record and the sync token; the jump itself gets its landing point
            // through SetNextJump.
            m_jumpTarget.SetPosition(landing);
            StopDynamics();
            const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
            // Neither this pointer nor the blueprint's moving info is tested, because
            // FindJumpPoint returns true only after finding both. That check must stay ahead of
            // this code.
            auto* jump = static_cast<StateJump*>(GetEntityController().QIState(ESID_Jump));
            jump->SetNextJump(landing, QueryMovingExtInfo(*blueprint)->jumpInfo);
            return STATE_JUMP;
        }
        if (const Entity* entity = m_target.GetEntity())
        {
            // Up to an approach distance of 1 the waypoint follows the moving target, so it holds
            // the last position seen. With a larger distance it stays where the target was when
            // ordered.
            if (m_order.approachDistance <= 1.0f && !m_waypoints.empty())
            {
                m_waypoints.front() = entity->GetPosition();
            }
            const Player* owner =
                g_World != nullptr ? g_World->GetPlayerFromID(GetEntity().GetOwnerID()) : nullptr;
            if (m_checkFOW && owner != nullptr && !g_World->IsEntityVisible(*entity, *owner))
            {
                // The target has gone out of the owner's sight: the unit walks on to the
                // remembered waypoint instead of following an entity it cannot see. The wait lets
                // the dynamics come to rest before the new path is requested.
                StopDynamics();
                m_target.Reset();
                if (!m_waypoints.empty())
                {
                    m_target.SetPosition(m_waypoints.front());
                }
                return STATE_WAIT_TO_MOVE;
            }
        }
        return NO_TRANSITION;
    }
    // From here on the dynamics has stopped. The order of the tests decides the outcome reported:
    // a missing target comes before an exit request, and that before an arrival at the same
    // update.
    if (!IsMoveTargetUsable())
    {
        m_target.Reset();
        m_exitState = MES_NoTarget;
        return END_STATE;
    }
    if (IsExitRequested())
    {
        m_exitState = MES_ExitRequested;
        return END_STATE;
    }
    if (status == EntityDynamics::MR_Arrived)
    {
        // With waypoints A and B, arriving at A erases it, counts one visited and heads for B; at
        // B only one is left and the move is complete.
        if (m_waypoints.size() < 2)
        {
            m_exitState = MES_ReachedTarget;
            return END_STATE;
        }
        m_waypoints.erase(m_waypoints.begin());
        ++m_waypointsVisited;
        m_target.Reset();
        m_target.SetPosition(m_waypoints.front());
        // The state names itself so that it is entered anew, because only EnterMoveTo requests the
        // path to the next waypoint.
        return STATE_MOVETO_TARGET;
    }
    if (status == EntityDynamics::MR_CannotReach)
    {
        const StraightLineDynamics* ground = GetGroundDynamics();
        switch (ground != nullptr ? ground->GetFailReason() : 0)
        {
            case StraightLineDynamics::FR_Terrain:
                m_exitState = MES_CantPathToTargetTerrain;
                break;
            case StraightLineDynamics::FR_Building:
                m_exitState = MES_CantPathToTargetBuilding;
                break;
            case StraightLineDynamics::FR_Entity:
                m_exitState = MES_CantPathToTargetEntity;
                break;
            default:
                m_exitState = MES_Invalid;
                break;
        }
        if (GameEventSys* events = GameEventSys::Instance())
        {
            const Player* owner =
                g_World != nullptr ? g_World->GetPlayerFromID(GetEntity().GetOwnerID()) : nullptr;
            // The failure is also announced as a game event naming the owner and the entity; the
            // owner can be null here when there is no world.
            events->SendEvent(EntityGameEvent(kGameEventCantPath, owner, GetEntity().GetID(), 0));
        }
        return END_STATE;
    }
    return NO_TRANSITION;
}

// Bridges the gap between stopping for a lost target and the new path. An exit request ends it at
// once, as nothing is under way that has to be wound up.
int32_t StateMove::OnWaitToMove(const Event& event)
{
    if (event.type == SEV_ExitRequested)
    {
        return END_STATE;
    }
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    const StraightLineDynamics* ground = GetGroundDynamics();
    const bool idle = ground != nullptr ? ground->IsIdle() : true;
    return idle ? STATE_MOVETO_TARGET : NO_TRANSITION;
}

// Works out the direction to face and requests it once; later movement of the target does not
// change the turn. Without ground dynamics nothing is requested and OnFaceTarget ends at its next
// update.
void StateMove::EnterFaceTarget()
{
    ApplyPosture();
    StraightLineDynamics* ground = GetGroundDynamics();
    if (ground == nullptr || !m_target.IsSet())
    {
        return;
    }
    const Entity& entity = GetEntity();
    const Math::Vector3f goal = m_target.GetPosition();
    const Math::Vector3f at = entity.GetPosition();
    Math::Vector2f wanted;
    Math::Vector2NormalizeSafe({goal.x - at.x, goal.z - at.z}, wanted);
    // A rotation rate of zero would be divided by below, so such a unit gets the full direction
    // without a limit.
    if (m_order.limitedTurn && ground->GetRotationRate() > 0.0f)
    {
        // The turn goes towards the target, by the part of the angle the entity can turn in
        // the allowed time (the pathfinding tuning's "limited_turn_time", seconds).
        Math::Vector2f heading;
        Math::Vector2NormalizeSafe({entity.GetHeading().x, entity.GetHeading().z}, heading);
        const float angle = SignedAngle(heading, wanted);
        const float needed = Numbrel::Fabs(angle) / ground->GetRotationRate();
        const float allowed =
            BlueprintAccess::Instance().GetTuningValue("pathfinding", "limited_turn_time", 1.0f);
        // The second test keeps the division from meeting zero when the tuned time is negative and
        // the unit already faces its target.
        if (needed > allowed && needed > 0.0f)
        {
            // A turn of 2 radians at 1 radian per second needs 2 seconds; with 1 second allowed it
            // is cut to 2 * 1 / 2 = 1 radian. The sign of the angle is kept, so the side turned to
            // stays the same.
            const float turn = angle * allowed / needed;
            const float c = Numbrel::Cos(turn);
            const float s = Numbrel::Sin(turn);
            // A counter-clockwise rotation of the heading, matching the sign convention of
            // SignedAngle: the heading (1, 0) turned by 1 radian becomes about (0.54, 0.84).
            wanted = {heading.x * c - heading.y * s, heading.x * s + heading.y * c};
        }
    }
    ground->RequestFacing(wanted);
}

int32_t StateMove::OnFaceTarget(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            EnterFaceTarget();
            return NO_TRANSITION;
        case SEV_ExitRequested:
            StopDynamics();
            return NO_TRANSITION;
        case SEV_Exit:
            StopDynamics();
            RestorePosture();
            return NO_TRANSITION;
        case SEV_Update:
            break;
        default:
            return NO_TRANSITION;
    }
    const int32_t capability = GetCapability();
    if (capability != MovingExt::CAP_Mobile && capability != MovingExt::CAP_Immobile)
    {
        return STATE_HALT;
    }
    const StraightLineDynamics* ground = GetGroundDynamics();
    // A unit that already faces the target is not turning, so the order ends at the first update
    // that sees this.
    if (IsExitRequested() || !m_target.IsSet() || ground == nullptr || !ground->IsTurning())
    {
        return END_STATE;
    }
    return NO_TRANSITION;
}

// Waits for the nested jump to report that it is done; an exit request made in mid-air is answered
// only after the landing.
int32_t StateMove::OnJump(const Event& event)
{
    if (event.type != SEV_News || !event.done)
    {
        return NO_TRANSITION;
    }
    if (!m_target.IsSet())
    {
        m_exitState = MES_NoTarget;
        return END_STATE;
    }
    if (IsExitRequested())
    {
        m_exitState = MES_ExitRequested;
        return END_STATE;
    }
    // m_target was left alone by the jump, so the walk goes on to the same goal with a path
    // requested from the landing place.
    return STATE_MOVETO_TARGET;
}

int32_t StateMove::OnHalt(const Event& event)
{
    if (event.type == SEV_Enter)
    {
        if (m_issueHalt)
        {
            if (StraightLineDynamics* ground = GetGroundDynamics())
            {
                ground->Halt();
            }
            // Cleared after use, so that a later halt caused by lost mobility does not stop the
            // dynamics a second time.
            m_issueHalt = false;
        }
        return NO_TRANSITION;
    }
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    const StraightLineDynamics* ground = GetGroundDynamics();
    // The halt lasts until the unit has come to rest, not just until the order is given.
    return ground == nullptr || ground->IsIdle() ? END_STATE : NO_TRANSITION;
}

void StateMove::AppendDebugString(std::string& text) const
{
    char line[160];
    const StraightLineDynamics* ground = GetGroundDynamics();
    // snprintf cuts the text at the buffer's size; the strings of varying length are appended to
    // `text` directly instead.
    std::snprintf(line, sizeof(line), " Speed: %.3f   ",
                  ground != nullptr ? static_cast<double>(ground->GetMovementData().speed) : 0.0);
    text += line;
    if (ground != nullptr)
    {
        std::string own;
        ground->AppendDebugString(own);
        text += " GroundDynamics(" + own + ") \n";
    }
    text += " originalTarget:" + m_originalTarget.GetDebugString();
    text += " target:" + m_target.GetDebugString();
    std::snprintf(line, sizeof(line), " AP(%.1f), is_stale(%s), MoveExitState(%s), moveType(%d)",
                  static_cast<double>(m_order.approachDistance), m_isStale ? "true" : "false",
                  GetMoveExitStateName(GetMoveExitState()), static_cast<int>(m_order.moveType));
    text += line;
}

void StateMove::GetSyncToken(CRCBlock& block) const
{
    // The labels are looked up once and kept in statics, since the token is built again and again.
    static const auto key = [](const char* label)
    { return keyedCRCEntry::s_dictionary.GetKey(label); };
    static const Dictionary::Key s_origPos = key("origTargetPos");
    static const Dictionary::Key s_ap = key("AP");
    static const Dictionary::Key s_checkFOW = key("CheckFOW");
    static const Dictionary::Key s_count = key("NrWaypoints");
    static const Dictionary::Key s_visited = key("WaypointsVisited");
    static const Dictionary::Key s_waypoint = key("Waypoint: ");
    static const Dictionary::Key s_exit = key("ExitState");
    static const Dictionary::Key s_fidgeting = key("Fidgeting");
    static const Dictionary::Key s_fidgetRight = key("FidgetRight");
    static const Dictionary::Key s_fidgetDest = key("FidgetDest");
    static const Dictionary::Key s_halt = key("IssHalt");
    static const Dictionary::Key s_posture = key("Dest Post");
    static const Dictionary::Key s_pace = key("Des Pace");
    static const Dictionary::Key s_duration = key("Sugg Dur");
    static const Dictionary::Key s_speed = key("Speed Mult");
    static const Dictionary::Key s_highway = key("Highway Size");
    static const Dictionary::Key s_finalDir = key("OptFinDir");

    PushCRCSection(block, GetSectionKey());
    static const Dictionary::Key s_originalTarget =
        keyedCRCEntry::s_dictionary.GetKey("OriginalTarget");
    static const Dictionary::Key s_target = keyedCRCEntry::s_dictionary.GetKey("Target");
    static const Dictionary::Key s_jumpTarget = keyedCRCEntry::s_dictionary.GetKey("JumpTarget");
    PushTargetSection(block, s_originalTarget, m_originalTarget);
    PushTargetSection(block, s_target, m_target);
    PushTargetSection(block, s_jumpTarget, m_jumpTarget);
    AddCRCVector(block, s_origPos, m_origTargetPos);
    // The number of waypoints goes in ahead of the list, whose entries all share one label and are
    // told apart by their order alone.
    AddCRCValues(block, CRCField{s_ap, m_order.approachDistance}, CRCField{s_checkFOW, m_checkFOW},
                 CRCField{s_count, static_cast<int32_t>(m_waypoints.size())},
                 CRCField{s_visited, m_waypointsVisited});
    for (const Math::Vector3f& waypoint : m_waypoints)
    {
        AddCRCVector(block, s_waypoint, waypoint);
    }
    AddCRCValues(block, CRCField{s_exit, m_exitState}, CRCField{s_fidgeting, m_fidgeting},
                 CRCField{s_fidgetRight, m_fidgetRight});
    AddCRCVector(block, s_fidgetDest, m_fidgetDest);
    // The order's move type and its keepMoving, avoid and limitedTurn flags are not added here,
    // nor is m_isStale, so a difference in them does not show directly in these entries.
    AddCRCValues(block, CRCField{s_halt, m_issueHalt}, CRCField{s_posture, m_order.posture},
                 CRCField{s_pace, m_order.pace}, CRCField{s_duration, m_order.suggestionDuration},
                 CRCField{s_speed, m_order.speedMultiplier},
                 CRCField{s_highway, m_order.highwaySize});
    AddCRCVector(block, s_finalDir, m_order.finalDirection);
    GetCoreSyncToken(block);
    PopCRCSection(block);
}
