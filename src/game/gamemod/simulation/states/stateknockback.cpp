/*
 * Throws an entity to a landing point and slides it on from there, as a state with four phases:
 * levitate (only when ordered), flight, slide and stand-up. Begin checks and copies the command's
 * data, fits the targets to the ground the entity can stand on and picks the first phase. Each
 * moving phase installs its own dynamics override in the entity's ground dynamics and waits for it
 * to finish. Phases share working copies of the command's values, which can be recalculated in
 * flight. A dead entity may restart its flight, and a slide ends without the stand-up when the
 * entity is not alive.
 */
#include "game/gamemod/simulation/states/stateknockback.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/math/obb.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/knockbackaction.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/controllers/modcontroller.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/crushext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"
#include "game/gamemod/simulation/propertybags/knockbackextinfo.h"
#include "game/gamemod/simulation/propertybags/passtypebag.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/states/overridesynctoken.h"
#include "game/gamemod/simulation/states/statedead.h"
#include "game/gamemod/simulation/states/stateunconscious.h"

namespace
{
// Ten ticks make a second; the conversions the other way in this code multiply by a bare 10, so
// the two must change together.
constexpr float kTickSeconds = 0.1f;
// A squared horizontal distance: a fly target closer than about 0.45 units gives no usable
// direction, and FlightDirection falls back on the entity's heading.
constexpr float kMinFlightDirectionSq = 0.2f;
constexpr float kSlideSpeedFactor = 0.2f;
constexpr float kMinSlideDistance = 0.01f;
// Multiplied with the flight speed to give the slide's seconds, so the cap of 1.5 seconds is
// reached at a speed of 22.5 units a second.
constexpr float kSlideSpeedDivisor = 0.0666667f;  // 1 / 15
constexpr float kMaxSlideSeconds = 1.5f;
constexpr float kMaxSlideDistance = 6.0f;
constexpr float kDominoFlightProgress = 0.25f;
constexpr float kDeathThrowSlideProgress = 0.5f;
constexpr uint32_t kTerrainHeightFlags = 3;
constexpr uint32_t kEveryAttribute = 0xFFFFFFFFu;

// Counters for the whole process: accepted throws, and neighbours successfully knocked over by
// one. They are in neither the saved record nor the sync token, so no simulation decision may rest
// on them.
uint32_t g_knockbacks = 0;
uint32_t g_dominoes = 0;

float TerrainHeight(float x, float z)
{
    // Without a world the ground counts as height 0, so the helpers built on this still give a
    // result.
    return g_World != nullptr
               ? g_World->GetCollisionSystem().QueryTerrainHeight(x, z, kTerrainHeightFlags)
               : 0.0f;
}

Math::Vector3f OnTerrain(Math::Vector3f position)
{
    position.y = TerrainHeight(position.x, position.z);
    return position;
}

float HorizontalDistance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    // The square root is Numbrel's, as are the sine and cosine in FlightDirection. Keep it so: the
    // results reach targets and tick counts that go into the sync token.
    return Numbrel::Sqrt(dx * dx + dz * dz);
}

float Distance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return Numbrel::Sqrt(Math::LengthSq(b - a));
}

bool IsFinite(const Math::Vector3f& v)
{
    // Rejects NaN as well as both infinities. A NaN would pass through later comparisons unnoticed
    // and end up in positions and tick counts.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A position target held inside the world (x and z; the height as given).
void ClampTarget(Target& target)
{
    // Targets of other kinds are left as they are, since they hold no position of their own to
    // clamp.
    if (target.GetKind() == Target::TK_Position)
    {
        Math::Vector3f position = target.GetPosition();
        GroundDynamicsUtils::ClampPositionInsideWorld(position);
        target.SetPosition(position);
    }
}

// The line over the grid from the entity towards the point: the centre of the last cell the
// entity can stand on before the line is blocked; false when its own cell is blocked already.
class LandingTrace : public ILineDrawUse
{
public:
    explicit LandingTrace(const PathingParams& params) : m_params(params) {}
    void Visit(const PathCell& cell, float) override
    {
        if (m_done)
        {
            return;
        }
        // Cells are one unit wide and the grid is centred on the world's origin. With a grid width
        // of 512, cell 0 has its centre at 0.5 - 256 = -255.5.
        const Math::Vector2f centre{
            static_cast<float>(cell.x) + 0.5f -
                0.5f * static_cast<float>(GroundDynamicsUtils::GetGridWidth()),
            static_cast<float>(cell.y) + 0.5f -
                0.5f * static_cast<float>(GroundDynamicsUtils::GetGridHeight())};
        // The first cell visited is the entity's own. If that one fails, the trace ends blocked
        // with nothing found, which the caller reads as a failed trace; if a later one fails, the
        // last good centre is kept.
        if (!StateKnockback::IsStandable(centre, m_params))
        {
            m_done = true;
            m_blocked = true;
            return;
        }
        m_last = centre;
        m_found = true;
    }
    bool IsDone() const override { return m_done; }
    void SetReachedDistance(float) override {}
    // Leaving the map stops the walk but does not count as blocked, so the caller keeps the target
    // it asked for.
    void OnOutOfMap() override { m_done = true; }

    bool found() const { return m_found; }
    bool blocked() const { return m_blocked; }
    const Math::Vector2f& last() const { return m_last; }

private:
    PathingParams m_params;
    Math::Vector2f m_last{0.0f, 0.0f};
    bool m_found = false;
    bool m_blocked = false;
    bool m_done = false;
};

// What the trace did to the target: no standable cell at all, the whole line free (or no trace
// possible), or a new and nearer point written to the output. The output is set only for TR_Moved.
enum TraceResult
{
    TR_Failed,
    TR_Unchanged,
    TR_Moved,
};

TraceResult TraceLandingPoint(const Entity& entity, const Math::Vector3f& target,
                              Math::Vector3f& out)
{
    PathingParams params;
    // Without pathing parameters there is nothing to test cells against, so the target stands as
    // ordered.
    if (!GroundDynamicsUtils::GetEntityPathingParams(&entity, params))
    {
        return TR_Unchanged;
    }
    LandingTrace trace(params);
    // The walk runs from its second point to its first: from the entity out.
    GroundDynamicsUtils::DoWorldLineDraw({target.x, target.z}, entity.GetPosition2D(), trace);
    if (!trace.found())
    {
        return TR_Failed;
    }
    if (!trace.blocked())
    {
        return TR_Unchanged;
    }
    // Only x and z come from the cell; the height is still the target's, and ComputeThrow puts the
    // point on the terrain afterwards.
    out = {trace.last().x, target.y, trace.last().y};
    return TR_Moved;
}
}  // namespace

// The handlers capture this, and the flight and slide overrides hold a pointer to the state, so
// the object must stay at one address for its whole life. Those two overrides are also the ones
// OnOverrideDisplaced acts on; a displaced levitation is ignored there.
StateKnockback::StateKnockback(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateKnockback"),
      m_levitate(controller.GetEntity()),
      m_knockback(controller.GetEntity(), this),
      m_slide(controller.GetEntity(), this)
{
    AddInternalState(
        STATE_LEVITATE, 0, IK_Plain, [this](const Event& event) { return OnLevitate(event); },
        "STATE_LEVITATE");
    AddInternalState(
        STATE_KNOCKBACK, 0, IK_Plain, [this](const Event& event) { return OnKnockback(event); },
        "STATE_KNOCKBACK");
    AddInternalState(
        STATE_SLIDE, 0, IK_Plain, [this](const Event& event) { return OnSlide(event); },
        "STATE_SLIDE");
    AddInternalState(
        STATE_STANDUP, 0, IK_Plain, [this](const Event& event) { return OnStandUp(event); },
        "STATE_STANDUP");
}

std::unique_ptr<BaseState> StateKnockback::Create(EntityController& controller)
{
    return std::make_unique<StateKnockback>(controller);
}

// A point must pass two tests: inside the world and passable for the entity's pathing parameters,
// and free of the block map bits that bar a goal for straight-line movement. When there is no
// block map, the first test decides alone.
bool StateKnockback::IsStandable(const Math::Vector2f& point, const PathingParams& params)
{
    if (!GroundDynamicsUtils::IsPointInsideWorldAndPassable(point, params, false, true, true))
    {
        return false;
    }
    const PathBlockMap* map = PathBlockMap::Instance();
    return map == nullptr ||
           (map->GetImpassBits(GroundDynamicsUtils::WorldToCell(point.x, point.y)) &
            StraightLineDynamics::kGoalImpassBits) == 0;
}

// An entity without pathing parameters counts as not blocked, so Begin leaves its way of finding a
// landing as the command asked.
bool StateKnockback::StandsOnBlockedCell(const Entity& entity)
{
    PathingParams params;
    return GroundDynamicsUtils::GetEntityPathingParams(&entity, params) &&
           !IsStandable(entity.GetPosition2D(), params);
}

int32_t StateKnockback::Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

uint32_t StateKnockback::GetDominoCount()
{
    return g_dominoes;
}

uint32_t StateKnockback::GetKnockbackCount()
{
    return g_knockbacks;
}

// Flight time in whole ticks for an arc from y0 to y1. The apex lies above the higher end by the
// loft times kApexFactor; the square roots of the rise and the drop are added, so a higher loft or
// a deeper fall takes longer. Fractions of a tick are cut off: 1.29 seconds gives 12 ticks. Level
// ends with no loft give 0.
int32_t StateKnockback::ComputeFlyTicks(float y0, float y1, float height)
{
    const float held = std::isfinite(height) ? std::max(height, 0.0f) : 0.0f;
    const float apex = held * kApexFactor + std::max(y0, y1);
    const float a = std::max(apex - y1, 0.0f);
    const float b = std::max(apex - y0, 0.0f);
    const float inner = (Numbrel::Sqrt(a) + Numbrel::Sqrt(b)) * 2.0f * kFlightTimeFactor;
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up here and is never cast to an integer.
    if (!(inner >= 0.0f))
    {
        return 0;
    }
    const float seconds = 2.0f * Numbrel::Sqrt(inner);
    return static_cast<int32_t>(seconds * 10.0f);
}

// Builds the command data for a throw: the landing point held inside the world and on the terrain,
// the flight time, and a slide onward in the same direction. Nothing is tested for passability
// here; ComputeThrow does that when the state begins.
KnockbackData StateKnockback::ComputeKnockbackData(const Entity& entity,
                                                   const Math::Vector3f& destination,
                                                   int32_t levitateTicks, float levitateAngle,
                                                   float height, int32_t extraRagdollTicks,
                                                   float dominoStrength, const Flags& flags)
{
    Math::Vector3f landing = destination;
    GroundDynamicsUtils::ClampPositionInsideWorld(landing);
    landing = OnTerrain(landing);
    const Math::Vector3f& from = entity.GetPosition();
    const int32_t flyTicks = ComputeFlyTicks(from.y, destination.y, height);

    Math::Vector3f slideTarget = landing;
    int32_t slideTicks = 0;
    const float d = HorizontalDistance(from, landing);
    // A throw straight up or in place has no direction to slide in, and dividing by its distance
    // would blow up, so it gets no slide and its slide target stays the landing point.
    if (d >= kMinSlideDistance)
    {
        const float flightSeconds = static_cast<float>(flyTicks) * kTickSeconds;
        const float speed = flightSeconds <= 0.001f ? 0.0f : d / flightSeconds;
        const float slideSeconds = std::min(speed * kSlideSpeedDivisor, kMaxSlideSeconds);
        // Slide time and length grow with the flight's speed, each up to a cap. For 10 units in 10
        // ticks the speed is 10, the slide lasts 10 / 15 = 0.67 seconds, which is 6 ticks, and
        // runs 0.44 * 10 * 0.25 = 1.1 units.
        const float slideDistance =
            std::min(slideSeconds * slideSeconds * speed * 0.25f, kMaxSlideDistance);
        const Math::Vector3f along{(landing.x - from.x) / d, 0.0f, (landing.z - from.z) / d};
        slideTarget = landing + along * slideDistance;
        GroundDynamicsUtils::ClampPositionInsideWorld(slideTarget);
        slideTicks = static_cast<int32_t>(slideSeconds * 10.0f);
    }

    KnockbackData data;
    data.flyTarget.SetPosition(landing);
    data.levitateTicks = levitateTicks;
    data.levitateAngle = levitateAngle;
    data.loft = std::isfinite(height) ? std::max(height, 0.0f) : 0.0f;
    data.flyTicks = flyTicks;
    data.slideTarget.SetPosition(slideTarget);
    data.slideTicks = slideTicks;
    data.extraRagdollTicks = extraRagdollTicks;
    data.dominoStrength = dominoStrength;
    data.findPassableLanding = flags.findPassableLanding;
    data.keepTargets = flags.keepTargets;
    data.overridingPassType = flags.overridingPassType;
    return data;
}

// Packs the throw into an immediate command and hands it on. True means the command was handed
// over, not that the state accepted it. The command object dies when this returns on the direct
// path, which is why Begin keeps its own copy of the data.
bool StateKnockback::StartKnockbackToPosition(const Math::Vector3f& destination,
                                              StateKnockback* state, int32_t levitateTicks,
                                              float levitateAngle, float height,
                                              int32_t extraRagdollTicks, float dominoStrength,
                                              const Flags& flags)
{
    if (state == nullptr || g_World == nullptr || !IsFinite(destination))
    {
        return false;
    }
    Entity& entity = state->GetEntity();
    const KnockbackData data =
        ComputeKnockbackData(entity, destination, levitateTicks, levitateAngle, height,
                             extraRagdollTicks, dominoStrength, flags);
    auto command = std::make_unique<WorldCommand>(CMD_Knockback, WorldCommand::PT_Immediate,
                                                  entity.GetOwnerID());
    command->AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
    if (!PackCustomData(*command, data))
    {
        return false;
    }
    EntityController& controller = state->GetEntityController();
    const BaseState* current = controller.GetStateProcessor().GetCurrentState();
    // A busy current state is not cut off from here; the command then takes the world's route.
    // With an idle state, or none, the entity changes to the knock-back at once.
    if (current != nullptr && current->IsBusy())
    {
        // Made here and carried out here: the world's own command path, past the game world's
        // check of orders that arrive from outside (which refuses CMD_Knockback as a debug
        // command where cheats are not allowed).
        g_World->World::DoCommand(*command);
    }
    else
    {
        controller.GetStateProcessor().ChangeStateNow(state, command.get());
    }
    return true;
}

// Returns false for any number that is not finite and leaves the data untouched in that case.
// Otherwise negative loft and durations become 0 and position targets are pulled inside the world,
// so the code after Begin can rely on durations of at least 0.
bool StateKnockback::SanitiseKnockbackData(KnockbackData& data)
{
    const auto finiteTarget = [](const Target& target)
    { return target.GetKind() != Target::TK_Position || IsFinite(target.GetPosition()); };
    if (!std::isfinite(data.levitateAngle) || !std::isfinite(data.loft) ||
        !std::isfinite(data.dominoStrength) || !finiteTarget(data.flyTarget) ||
        !finiteTarget(data.slideTarget))
    {
        return false;
    }
    data.loft = std::max(data.loft, 0.0f);
    data.levitateTicks = std::max(data.levitateTicks, 0);
    data.flyTicks = std::max(data.flyTicks, 0);
    data.slideTicks = std::max(data.slideTicks, 0);
    data.extraRagdollTicks = std::max(data.extraRagdollTicks, 0);
    ClampTarget(data.flyTarget);
    ClampTarget(data.slideTarget);
    return true;
}

// A knock-back needs the matching custom data and ground dynamics, because every moving phase
// works by an override installed there. The unconscious command is accepted only while this state
// is the current one, so that it can be absorbed during the throw.
bool StateKnockback::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr)
    {
        return false;
    }
    if (command->GetCommandID() == CMD_Knockback)
    {
        return command->GetCustomDataKind() == CustomDataKind::KnockbackData &&
               GroundDynamicsUtils::GetEntityGroundDynamics(&GetEntity()) != nullptr;
    }
    if (command->GetCommandID() == CMD_Unconscious)
    {
        return GetEntityController().GetStateProcessor().GetCurrentState() == this;
    }
    return false;
}

bool StateKnockback::HandleCommand(const WorldCommand& command, bool /*queued*/)
{
    // Claims the unconscious command without acting on it, so the throw runs to its end.
    // FinishKnockback then sends the entity to the unconscious state if it is still unconscious.
    return command.GetCommandID() == CMD_Unconscious;
}

// Takes up a new throw. A command that is missing, of another kind, unreadable or not finite gives
// NO_TRANSITION before any member has changed. The calls below depend on their order: the crush
// control reads the copied values, and ComputeThrow changes those copies.
int32_t StateKnockback::Begin(const WorldCommand* command)
{
    KnockbackData data;
    if (command == nullptr || command->GetCommandID() != CMD_Knockback ||
        !UnpackCustomData(*command, data) || !SanitiseKnockbackData(data))
    {
        return NO_TRANSITION;
    }
    m_data = data;
    m_inDeathThrow = false;
    m_abandoned = false;
    m_deferredDeath = false;
    m_crushControl = 0;
    // An entity already on a blocked cell would fail the line trace at its first cell and be
    // thrown nowhere. Searching for the nearest passable point instead lets the throw carry it
    // out.
    if (StandsOnBlockedCell(GetEntity()))
    {
        m_data.findPassableLanding = true;
    }
    const StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController());
    // The mover's own pass type, or -1 without ground dynamics. TakeCrushControl may replace it,
    // so this has to come first.
    m_passType = ground != nullptr ? ground->GetPassType() : -1;
    CopyCommandData();
    TakeCrushControl();
    ComputeThrow();
    ForceTearDownUnpackedWeapons(GetEntity());
    ++g_knockbacks;
    return m_levitateTicks > 0 ? STATE_LEVITATE : STATE_KNOCKBACK;
}

// Fills the working copies from m_data, which keeps the command's targets and durations as they
// were ordered. ComputeThrow shortens the working copies only, so CheckDeathThrow can call this
// again to get the ordered throw back.
void StateKnockback::CopyCommandData()
{
    m_flyTarget = m_data.flyTarget.GetPosition();
    m_levitateTicks = m_data.levitateTicks;
    m_levitateAngle = m_data.levitateAngle;
    m_flyTicks = m_data.flyTicks;
    m_loft = m_data.loft;
    m_slideTicks = m_data.slideTicks;
    m_extraRagdollTicks = m_data.extraRagdollTicks;
    m_dominoStrength = m_data.dominoStrength;
    m_overridingPassType = m_data.overridingPassType;
    m_slideTarget = m_data.slideTarget.GetPosition();
}

// Fits the working targets and durations to the ground. The slide's end is corrected first, by a
// search or a line trace, and the fly target is then laid on the line towards it. With keepTargets
// set, only the terrain heights and the altitude record are renewed.
void StateKnockback::ComputeThrow()
{
    m_powered = true;
    const Entity& entity = GetEntity();
    const Math::Vector3f& position = entity.GetPosition();
    if (!m_data.keepTargets)
    {
        // The ordered flight length, measured before anything moves; it is the yardstick for both
        // the new fly target and the new flight time.
        const float d = Distance(position, m_flyTarget);
        bool adjust = true;
        if (m_data.findPassableLanding)
        {
            // A throw whose landing is searched for is not powered, so OnKnockback skips the
            // ragdoll timing and the recovering-throw action for it.
            m_powered = false;
            Math::Vector2f found{0.0f, 0.0f};
            if (GroundDynamicsUtils::FindNearestPassablePoint(
                    {m_slideTarget.x, m_slideTarget.z}, entity.GetPosition2D(),
                    GroundDynamicsUtils::GetEntityPathingLayer(&entity),
                    GroundDynamicsUtils::GetEntityPathSize(&entity), &entity, found))
            {
                m_slideTarget = OnTerrain({found.x, m_slideTarget.y, found.y});
            }
            else
            {
                // With no passable point anywhere in reach of the search, the ordered targets and
                // durations stay.
                adjust = false;
            }
        }
        else
        {
            Math::Vector3f traced;
            switch (TraceLandingPoint(entity, m_slideTarget, traced))
            {
                case TR_Failed:
                    // The entity cannot leave its cell, so the slide ends where it stands. The
                    // direction below becomes zero and the fly target falls on the same spot.
                    m_slideTarget = position;
                    break;
                case TR_Unchanged:
                    adjust = false;
                    break;
                case TR_Moved:
                    m_slideTarget = OnTerrain(traced);
                    break;
            }
        }
        if (adjust)
        {
            const float D = Distance(position, m_slideTarget);
            Math::Vector3f u = m_slideTarget - position;
            // Guards the division when the slide's end is practically the entity's own position;
            // the direction then stays near zero.
            if (D > 1e-6f)
            {
                u = u * (1.0f / D);
            }
            // The flight keeps its ordered length unless the way has become shorter than that.
            // Ordered 8 and 10 units free: land at 8 and slide 2. Ordered 8 and only 4 free: land
            // at 4 with nothing left to slide.
            m_flyTarget = d > D ? m_slideTarget : position + u * d;
            if (d > 1.0f)
            {
                const float D2 = Distance(position, m_flyTarget);
                // Flight time shrinks with the distance: 16 ticks for 8 units become 8 ticks for
                // 4. Throws of one unit or less keep their ticks, which also keeps the divisor
                // away from zero.
                m_flyTicks = static_cast<int32_t>(static_cast<float>(m_flyTicks) / d * D2);
                if (m_flyTicks > 0)
                {
                    // The slide runs at a fifth of the flight's speed. On level ground, 8 units in
                    // 16 ticks is 5 a second, so the slide goes at 1 a second and 2 units take 20
                    // ticks. A flight cut to 0 ticks has no speed, and the slide ticks stay as
                    // they were.
                    const float speed =
                        kSlideSpeedFactor * D2 / (static_cast<float>(m_flyTicks) * kTickSeconds);
                    const float slide = Distance(m_flyTarget, m_slideTarget);
                    m_slideTicks = speed > 0.0f ? static_cast<int32_t>(slide / speed * 10.0f) : 0;
                }
            }
        }
    }
    m_flyTarget = OnTerrain(m_flyTarget);
    m_slideTarget = OnTerrain(m_slideTarget);
    // The altitude record restarts at the present height, so the first check after a recalculation
    // sees neither a jump nor a drop.
    m_lastAltitude = m_peakAltitude = HeightAboveTerrain();
}

float StateKnockback::HeightAboveTerrain() const
{
    const Math::Vector3f& position = GetEntity().GetPosition();
    return position.y - TerrainHeight(position.x, position.z);
}

// ---- crush control ----

void StateKnockback::TakeCrushControl()
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    if (m_overridingPassType == -1 || m_data.keepTargets ||
        !BlueprintAccess::Instance().HasBag(blueprint, "crush_ext"))
    {
        return;
    }
    m_crushControl = CC_Controlling;
    EntityController& controller = GetEntityController();
    // An extension that does not exist cannot be enabled: "no crush extension" is read as a
    // disabled one.
    if (controller.QIDisabled(EXTID_Crush) != nullptr && controller.QI(EXTID_Crush) == nullptr)
    {
        controller.SetEnabledExtension(EXTID_Crush, true);
        controller.EnableExtensionExecute(EXTID_Crush);
        // Remembered so that the release disables the extension again only if this state was the
        // one that enabled it.
        m_crushControl |= CC_EnabledByState;
    }
    // With slide ticks ordered, the crush mode outlasts the flight and is released as the slide
    // ends; with none it is released as the flight ends. This looks at the command's slide ticks,
    // before ComputeThrow may change them.
    m_crushControl |= m_slideTicks != 0 ? CC_RestoreAfterSlide : CC_RestoreAfterFlight;
    m_passType = m_overridingPassType;
}

// Sets the mode again on each call. It runs at the flight's start, at the landing and on every
// slide tick, and does nothing once the control has been released.
void StateKnockback::ApplyCrushMode()
{
    if ((m_crushControl & CC_Controlling) == 0)
    {
        return;
    }
    if (auto* crush = ExtensionCast<CrushExt*>(GetEntityController().QI(EXTID_Crush)))
    {
        // The crush level the overriding pass type stands for, as a jump's is.
        const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
        const PropertyBagGroup* passType =
            manager != nullptr && m_overridingPassType >= 0
                ? manager->GetGroup(PassTypeBag::kGroupType,
                                    static_cast<uint32_t>(m_overridingPassType))
                : nullptr;
        crush->SetCrushMode(CrushLevelFromPassType(passType));
        crush->RefreshExecution();
    }
}

// Undoes the crush control if the given bit is among those held, so each phase can call it on exit
// with its own bit. AbandonThrow passes all the held bits and so always matches. Clearing the
// field makes later calls do nothing.
void StateKnockback::ReleaseCrushControl(uint32_t bit)
{
    if ((m_crushControl & CC_Controlling) == 0 || (m_crushControl & bit) == 0)
    {
        return;
    }
    EntityController& controller = GetEntityController();
    if (auto* crush = ExtensionCast<CrushExt*>(controller.QI(EXTID_Crush)))
    {
        // The mode is reset while the extension is still enabled, since QI is what fetches it;
        // only after that is it disabled.
        crush->ResetCrushMode();
        crush->RefreshExecution();
    }
    if ((m_crushControl & CC_EnabledByState) != 0)
    {
        controller.DisableExtensionExecute(EXTID_Crush);
        controller.SetEnabledExtension(EXTID_Crush, false);
    }
    m_crushControl = 0;
}

// ---- death throw, abandoning, domino ----

bool StateKnockback::QualifiesForDeathThrow() const
{
    const Entity& entity = GetEntity();
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const HealthExtInfo* health = blueprint != nullptr && blueprint->IsLoadComplete()
                                      ? QueryHealthExtInfo(*blueprint)
                                      : nullptr;
    return !entity.HasEntityFlag(Entity::EF_Alive) && health != nullptr && health->deathRagdoll &&
           !health->unconsciousEnabled;
}

// Turns a flight into a death throw when the entity dies within kDeathThrowWindow ticks of
// take-off. The ordered targets are restored and kept as they are, and the flight starts again
// from the present position with its full duration. It happens once per throw.
void StateKnockback::CheckDeathThrow()
{
    if (m_inDeathThrow || !QualifiesForDeathThrow() || Now() - m_startTick > kDeathThrowWindow)
    {
        return;
    }
    CopyCommandData();
    // Set before ComputeThrow so that it does not shorten the restored targets again.
    m_data.keepTargets = true;
    m_inDeathThrow = true;
    ComputeThrow();
    const int32_t now = Now();
    // The override is already installed, so it is set up in place and not installed anew.
    m_knockback.Setup(GetEntity().GetPosition(), m_flyTarget, now, now + m_flyTicks, m_loft);
    m_phaseStart = now;
    m_phaseEnd = now + m_flyTicks;
    if (std::fabs(GetEntity().GetPosition().y - m_flyTarget.y) > kAbandonLandingHeight)
    {
        AbandonThrow();
    }
}

// Hands the body's look to the full ragdoll and gives up crush control. It acts once per throw;
// from then on the flight stops tracking altitude, no longer knocks over neighbours and skips its
// closing ragdoll action.
void StateKnockback::AbandonThrow()
{
    if (m_abandoned)
    {
        return;
    }
    m_abandoned = true;
    // The full ragdoll is the body's look; the simulation keeps its own course.
    AnimatorDispatch::Instance().FireEvent(GetEntity().GetID(), "System\\sync_kill\\ragdoll_full");
    ReleaseCrushControl(m_crushControl);
}

// Knocks over the entities met on the step from the present position to the given one. A throw
// without domino strength, or a step shorter than about 0.001 units, does nothing.
void StateKnockback::KnockOverNeighbours(const Math::Vector3f& position)
{
    Entity& entity = GetEntity();
    if (m_dominoStrength < 1e-6f || g_World == nullptr ||
        Math::LengthSq(position - entity.GetPosition()) <= 1e-6f)
    {
        return;
    }
    const Math::Vector3f& from = entity.GetPosition();
    const Math::Vector3f& size = entity.GetSize();
    Math::OBBf box;
    // One box covers the whole step, so a fast throw does not skip what lies between two ticks.
    // Moving from x 0 to 2 with a size of 1, the centre is 1 and the extent 2, which covers -1 to
    // 3.
    box.centre = (from + position) * 0.5f;
    box.extents[0] = size.x + std::fabs(position.x - from.x) * 0.5f;
    box.extents[1] = size.y + std::fabs(position.y - from.y) * 0.5f;
    box.extents[2] = size.z + std::fabs(position.z - from.z) * 0.5f;
    const Player* owner = g_World->GetPlayerFromID(entity.GetOwnerID());
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    g_World->GetCollisionSystem().QueryEntities(box, kEveryAttribute, hits, &entity);
    // The owner's allies (the owner among them) are not knocked over.
    const auto allied = [&](const Entity& other)
    {
        const Player* theirs = g_World->GetPlayerFromID(other.GetOwnerID());
        // If either owner cannot be found, the two do not count as allies and the neighbour may be
        // knocked over.
        return owner != nullptr && theirs != nullptr &&
               g_World->QueryRelationship(*owner, *theirs) == WorldBase::REL_Ally;
    };
    // Neighbours are handled by ascending entity id, so the order in which the throws start does
    // not depend on the order the collision query returns.
    std::sort(hits.begin(), hits.end(),
              [](const CollisionSystem::Hit& a, const CollisionSystem::Hit& b)
              { return a.entity->GetID() < b.entity->GetID(); });
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const KnockbackExtInfo* own = blueprint != nullptr && blueprint->IsLoadComplete()
                                      ? QueryKnockbackExtInfo(*blueprint)
                                      : nullptr;
    // The strength passed on is scaled by this entity's own factor, so a chain can die out:
    // strength 10 with a factor of 0.5 hands on 5. Without the info the strength is passed on
    // whole.
    const float reduction = own != nullptr ? own->dominoStrengthFactor : 1.0f;
    for (const CollisionSystem::Hit& hit : hits)
    {
        Entity* other = hit.entity;
        if (other == nullptr || allied(*other) ||
            !CanBeKnockedBack(*other, KnockbackSettings::KT_Domino))
        {
            continue;
        }
        const PropertyBagGroup* theirs = other->GetBlueprint();
        const KnockbackExtInfo* info = theirs != nullptr && theirs->IsLoadComplete()
                                           ? QueryKnockbackExtInfo(*theirs)
                                           : nullptr;
        // The neighbour is tested against the full strength, not the reduced one, and must be
        // beaten outright: a strength equal to the threshold does not topple it.
        if (info == nullptr || !(m_dominoStrength > info->dominoStrengthThreshold))
        {
            continue;
        }
        KnockbackSettings settings = info->dominoKnockback;
        settings.dominoStrength = m_dominoStrength * reduction;
        // The position before the step is passed as the origin of the neighbour's throw.
        if (KnockbackAction::StartKnockback(*other, settings, from))
        {
            ++g_dominoes;
        }
    }
}

// Settles what follows the throw. A deferred death comes first and rules out the rest; otherwise
// an entity that is unconscious by now goes over to the unconscious state.
void StateKnockback::FinishKnockback()
{
    Entity& entity = GetEntity();
    if (m_deferredDeath)
    {
        m_deferredDeath = false;
        // Through the step list, which runs it right after the controllers' pass: carried out
        // here, inside this state's own handler, the dead state would be left again as soon as
        // the handler ends this state.
        if (g_World != nullptr)
        {
            g_World->QueueStepCommand(*StateDead::MakeDeathCommand(entity, false));
        }
        return;
    }
    if (IsEntityUnconscious(&entity))
    {
        StateUnconscious::GoUnconscious(
            static_cast<StateUnconscious*>(GetEntityController().QIState(ESID_Unconscious)), false);
    }
}

// ---- helpers ----

void StateKnockback::SetWeaponsDisabled(bool disabled) const
{
    if (auto* combat = ExtensionCast<CombatExt*>(GetEntityController().QI(EXTID_Combat)))
    {
        combat->SetWeaponsDisabled(disabled);
    }
}

// Clears whatever override the ground dynamics hold, whoever installed it. Phases use it as they
// take over or finish; on leaving the state ReleaseOwnOverride is used instead.
void StateKnockback::RemoveOverride() const
{
    if (StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController()))
    {
        ground->SetDynamicsOverride(nullptr);
    }
}

// Clears the override only if it is one of this state's three, so that one installed by someone
// else in the meantime survives the exit.
void StateKnockback::ReleaseOwnOverride() const
{
    StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController());
    const DynamicsOverride* installed =
        ground != nullptr ? ground->GetInstalledOverride() : nullptr;
    if (installed != nullptr &&
        (installed == &m_levitate || installed == &m_knockback || installed == &m_slide))
    {
        ground->SetDynamicsOverride(nullptr);
    }
}

// A pointer cannot go into a saved game, so the running override is written as a number, with 0
// for none or for one this state does not own. OverrideOfIndex is the reverse; the numbers must
// agree there and in the range check of RestoreMembers.
int32_t StateKnockback::InstalledOverrideIndex() const
{
    const StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController());
    const DynamicsOverride* installed =
        ground != nullptr ? ground->GetInstalledOverride() : nullptr;
    if (installed == nullptr)
    {
        return 0;
    }
    return installed == &m_levitate    ? 1
           : installed == &m_knockback ? 2
           : installed == &m_slide     ? 3
                                       : 0;
}

DynamicsOverride* StateKnockback::OverrideOfIndex(int32_t index)
{
    switch (index)
    {
        case 1:
            return &m_levitate;
        case 2:
            return &m_knockback;
        case 3:
            return &m_slide;
        default:
            return nullptr;
    }
}

std::vector<uint8_t> StateKnockback::SaveMembers() const
{
    // An inactive state has nothing worth keeping and writes an empty record.
    if (!IsActive())
    {
        return {};
    }
    const int32_t installed = InstalledOverrideIndex();
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            // The order of the members is the layout of the record. RestoreMembers lists the same
            // ones in the same order, so a member added, dropped or moved here has to change there
            // too.
            stream.Transfer(m_data, m_inDeathThrow, m_abandoned, m_startTick, m_passType,
                            m_lastAltitude, m_peakAltitude, m_flyTarget, m_levitateTicks,
                            m_levitateAngle, m_flyTicks, m_loft, m_slideTarget, m_slideTicks,
                            m_extraRagdollTicks, m_dominoStrength, m_overridingPassType, m_powered,
                            m_deferredDeath, m_crushControl, m_stateEndTick, m_phaseStart,
                            m_phaseEnd, m_levitate, m_knockback, m_slide, installed);
        });
}

bool StateKnockback::RestoreMembers(std::span<const uint8_t> bytes)
{
    int32_t installed = 0;
    // One generic lambda serves both the writing and the reading stream, so the two cannot drift
    // apart.
    const auto transfer = [&](auto& stream)
    {
        stream.Transfer(m_data, m_inDeathThrow, m_abandoned, m_startTick, m_passType,
                        m_lastAltitude, m_peakAltitude, m_flyTarget, m_levitateTicks,
                        m_levitateAngle, m_flyTicks, m_loft, m_slideTarget, m_slideTicks,
                        m_extraRagdollTicks, m_dominoStrength, m_overridingPassType, m_powered,
                        m_deferredDeath, m_crushControl, m_stateEndTick, m_phaseStart, m_phaseEnd,
                        m_levitate, m_knockback, m_slide, installed);
    };
    const bool read = savedmembers::ReadRecordInPlace(
        bytes, "knock-back state", [&](WorldCommandWriteStream& stream) { transfer(stream); },
        [&](WorldCommandReadStream& stream) { transfer(stream); },
        [&] { return installed >= 0 && installed <= 3; });
    // Only noted here; OnRestored does the installing. A failed read leaves 0, so nothing is
    // installed.
    m_restoredOverride = read ? installed : 0;
    return read;
}

void StateKnockback::OnRestored()
{
    // The unit's dynamics took up the override as it ran; it runs on with this one.
    if (DynamicsOverride* override = OverrideOfIndex(m_restoredOverride))
    {
        InstallOverride(override);
    }
    m_restoredOverride = 0;
}

void StateKnockback::InstallOverride(DynamicsOverride* override) const
{
    if (StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController()))
    {
        // The slot passes through null even when the same override goes back in.
        ground->SetDynamicsOverride(nullptr);
        ground->SetDynamicsOverride(override);
    }
}

bool StateKnockback::IsOverrideFinished(const DynamicsOverride& override) const
{
    return override.IsFinished();
}

// The unit direction on the ground towards the fly target, turned by the levitate angle on
// request. When the target is too near, the heading is returned as it is, without the turn, and a
// heading with hardly any horizontal part gives way to +z.
Math::Vector3f StateKnockback::FlightDirection(bool turned) const
{
    const Entity& entity = GetEntity();
    Math::Vector3f d{m_flyTarget.x - entity.GetPosition().x, 0.0f,
                     m_flyTarget.z - entity.GetPosition().z};
    if (Math::LengthSq(d) >= kMinFlightDirectionSq)
    {
        d = d * (1.0f / Numbrel::Sqrt(Math::LengthSq(d)));
        if (turned)
        {
            const float c = Numbrel::Cos(m_levitateAngle);
            const float s = Numbrel::Sin(m_levitateAngle);
            // A turn about the vertical axis that takes +x towards +z: for a quarter turn (1, 0,
            // 0) becomes (0, 0, 1).
            d = {d.x * c - d.z * s, 0.0f, d.x * s + d.z * c};
        }
        return d;
    }
    const Math::Vector3f forward = entity.GetHeading();
    if (forward.x * forward.x + forward.z * forward.z < 1e-6f)
    {
        return {0.0f, 0.0f, 1.0f};
    }
    return forward;
}

void StateKnockback::SetThrown(const char* state) const
{
    AnimatorDispatch::Instance().SetState(GetEntity().GetID(), dca::GetKey("thrown"),
                                          dca::GetKey(state), 0.0f);
}

void StateKnockback::SetAnimatorValue(const char* name, float value) const
{
    AnimatorDispatch::Instance().SetVariable(GetEntity().GetID(), name, value, false);
}

namespace
{
float PhaseFraction(int32_t now, int32_t start, int32_t end)
{
    // A phase of no length counts as complete, which also avoids dividing by zero. Otherwise tick
    // 105 in a phase from 100 to 120 gives 0.25, and ticks outside the phase are held at 0 or 1.
    if (end <= start)
    {
        return 1.0f;
    }
    return std::clamp(static_cast<float>(now - start) / static_cast<float>(end - start), 0.0f,
                      1.0f);
}
}  // namespace

// ---- internal states ----

int32_t StateKnockback::OnLevitate(const Event& event)
{
    Entity& entity = GetEntity();
    const int32_t now = Now();
    switch (event.type)
    {
        case SEV_Enter:
        {
            SetWeaponsDisabled(true);
            RemoveOverride();
            entity.SetHeading(FlightDirection(true));
            m_levitate.Setup(now, now + m_levitateTicks, m_loft);
            InstallOverride(&m_levitate);
            m_phaseStart = now;
            m_phaseEnd = now + m_levitateTicks;
            SetAnimatorValue("thrown_fly_progress", 0.0f);
            const float distance = HorizontalDistance(entity.GetPosition(), m_flyTarget);
            // A distance of zero is reported to the animator as 1.
            SetAnimatorValue("thrown_fly_distance", distance > 0.0f ? distance : 1.0f);
            SetThrown("fly");
            return NO_TRANSITION;
        }
        case SEV_Update:
            if (m_levitate.IsFinished())
            {
                RemoveOverride();
                return STATE_KNOCKBACK;
            }
            SetAnimatorValue("thrown_fly_progress", PhaseFraction(now, m_phaseStart, m_phaseEnd));
            return NO_TRANSITION;
        case SEV_Exit:
            SetAnimatorValue("thrown_fly_progress", 1.0f);
            if (!m_knockback.IsFinished())
            {
                SetThrown("off");
            }
            SetWeaponsDisabled(false);
            // Only when the whole state ends is the override released here; when the flight
            // follows, its own entry replaces it.
            if (event.nextState == END_STATE)
            {
                ReleaseOwnOverride();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t StateKnockback::OnKnockback(const Event& event)
{
    Entity& entity = GetEntity();
    const int32_t now = Now();
    switch (event.type)
    {
        case SEV_Enter:
        {
            SetWeaponsDisabled(true);
            // The start of the window in which CheckDeathThrow may still turn this into a death
            // throw. Levitation does not count towards it.
            m_startTick = now;
            RemoveOverride();
            entity.SetHeading(FlightDirection(false));
            m_knockback.Setup(entity.GetPosition(), m_flyTarget, now, now + m_flyTicks, m_loft);
            InstallOverride(&m_knockback);
            m_phaseStart = now;
            m_phaseEnd = now + m_flyTicks;
            ApplyCrushMode();
            SetAnimatorValue("thrown_fly_progress", 0.0f);
            const float distance = HorizontalDistance(entity.GetPosition(), m_flyTarget);
            SetAnimatorValue("thrown_fly_distance", distance > 0.0f ? distance : 1.0f);
            SetThrown("fly");
            if (m_powered)
            {
                // Times for the animator, in seconds from take-off. With 12 flight, 6 slide and 4
                // extra ticks, poweredStartTime is 1.2 and ragdollEndTime is (4 + 6 + 12 + 5) / 10
                // = 2.7.
                SetAnimatorValue("poweredStartTime", static_cast<float>(m_flyTicks) * kTickSeconds);
                SetAnimatorValue(
                    "ragdollEndTime",
                    static_cast<float>(m_extraRagdollTicks + m_slideTicks + m_flyTicks + 5) *
                        kTickSeconds);
                AnimatorDispatch::Instance().StartAction(
                    entity.GetID(), "System\\sync_kill\\ragdoll_recovering_throw_start", 0, 0.0f, 0,
                    0);
            }
            return NO_TRANSITION;
        }
        case SEV_Update:
        {
            // Must come before the finish test below, since it may start the flight over and move
            // its end.
            CheckDeathThrow();
            if (!m_abandoned)
            {
                const float altitude = HeightAboveTerrain();
                // A death throw is abandoned when the height above the terrain jumps between two
                // ticks or falls too far below its peak, as when the body passes over a ledge.
                // Heights are recorded for ordinary flights too, so that there are values to
                // compare with.
                if (m_inDeathThrow &&
                    (std::fabs(altitude - m_lastAltitude) > kAbandonAltitudeChange ||
                     m_peakAltitude - altitude > kAbandonDropBelowPeak))
                {
                    AbandonThrow();
                }
                m_lastAltitude = altitude;
                m_peakAltitude = std::max(m_peakAltitude, altitude);
            }
            if (m_knockback.IsFinished())
            {
                RemoveOverride();
                // The slide is prepared here and not on entering STATE_SLIDE, and it starts from
                // where the entity really came down. Unlike the flight's Setup, this one takes
                // durations, not an end tick.
                m_slide.Setup(entity.GetPosition(), m_slideTarget, now, m_slideTicks,
                              m_extraRagdollTicks);
                InstallOverride(&m_slide);
                m_phaseStart = now;
                // The extra ragdoll ticks are not part of the phase, so the slide's progress stays
                // at 1 once the slide ticks are over.
                m_phaseEnd = now + m_slideTicks;
                ApplyCrushMode();
                SetAnimatorValue("thrown_slide_progress", 0.0f);
                SetAnimatorValue("thrown_slide_distance",
                                 HorizontalDistance(entity.GetPosition(), m_slideTarget));
                SetThrown("slide");
                return STATE_SLIDE;
            }
            const float fraction = PhaseFraction(now, m_phaseStart, m_phaseEnd);
            // Neighbours are left alone for the first quarter of the flight. In a flight of 12
            // ticks, tick 3 is exactly 0.25 and does not count yet; it starts at tick 4.
            if (!m_abandoned && fraction > kDominoFlightProgress)
            {
                KnockOverNeighbours(m_knockback.GetNext());
            }
            SetAnimatorValue("thrown_fly_progress", fraction);
            return NO_TRANSITION;
        }
        case SEV_Exit:
            SetAnimatorValue("thrown_fly_progress", 1.0f);
            // An unfinished override means the flight was cut short, so the thrown pose is
            // switched off. After a landing the animator is already on "slide" and must be left
            // there.
            if (!m_knockback.IsFinished())
            {
                SetThrown("off");
            }
            ReleaseCrushControl(CC_RestoreAfterFlight);
            AnimatorDispatch::Instance().StartAction(entity.GetID(), "trigger_bodyfall", 0, 0.0f, 0,
                                                     0);
            if (!m_abandoned)
            {
                AnimatorDispatch::Instance().StartAction(
                    entity.GetID(), "System\\sync_kill\\ragdoll_end", 0,
                    static_cast<float>(m_extraRagdollTicks + m_slideTicks + 5) * kTickSeconds, 0,
                    0);
            }
            SetWeaponsDisabled(false);
            if (event.nextState == END_STATE)
            {
                ReleaseOwnOverride();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// Runs the slide OnKnockback has already set up. Entry goes through the same steps as an update,
// so a slide that is finished at once moves on without waiting a tick.
int32_t StateKnockback::OnSlide(const Event& event)
{
    Entity& entity = GetEntity();
    const int32_t now = Now();
    if (event.type == SEV_Exit)
    {
        SetAnimatorValue("thrown_slide_progress", 1.0f);
        if (!m_slide.IsFinished())
        {
            SetThrown("off");
        }
        ReleaseCrushControl(CC_RestoreAfterSlide);
        SetWeaponsDisabled(false);
        if (event.nextState == END_STATE)
        {
            ReleaseOwnOverride();
        }
        return NO_TRANSITION;
    }
    if (event.type == SEV_Enter)
    {
        SetWeaponsDisabled(true);
    }
    else if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    ApplyCrushMode();
    if (m_slide.IsFinished())
    {
        // Only a living entity stands up. For a dead one the state ends here, after
        // FinishKnockback has passed on a deferred death.
        if (entity.HasEntityFlag(Entity::EF_Alive))
        {
            return STATE_STANDUP;
        }
        FinishKnockback();
        return END_STATE;
    }
    const float fraction = PhaseFraction(now, m_phaseStart, m_phaseEnd);
    // Past the middle of the slide, a dead entity that qualifies for a death throw goes over to
    // the full ragdoll; by this phase the flight is no longer restarted.
    if (fraction > kDeathThrowSlideProgress && !m_abandoned && QualifiesForDeathThrow())
    {
        AbandonThrow();
    }
    KnockOverNeighbours(m_slide.GetNext());
    SetAnimatorValue("thrown_slide_progress", fraction);
    return NO_TRANSITION;
}

int32_t StateKnockback::OnStandUp(const Event& event)
{
    Entity& entity = GetEntity();
    switch (event.type)
    {
        case SEV_Enter:
        {
            // An unconscious entity gets no get-up animation; the next update sees the same
            // condition and ends the state.
            if (IsEntityUnconscious(&entity))
            {
                return NO_TRANSITION;
            }
            const PropertyBagGroup* blueprint = entity.GetBlueprint();
            const KnockbackExtInfo* info = blueprint != nullptr && blueprint->IsLoadComplete()
                                               ? QueryKnockbackExtInfo(*blueprint)
                                               : nullptr;
            // Entering at tick 200 with 15 stand-up ticks gives 215, and the first update at or
            // after that tick ends the state. Without the info the wait is 0.
            m_stateEndTick = Now() + (info != nullptr ? info->standUpTicks : 0);
            SetThrown("getup");
            SetWeaponsDisabled(true);
            return NO_TRANSITION;
        }
        case SEV_Update:
            // A deferred death or unconsciousness cuts the stand-up short, and FinishKnockback
            // then acts on it.
            if (!m_deferredDeath && !IsEntityUnconscious(&entity) && Now() < m_stateEndTick)
            {
                return NO_TRANSITION;
            }
            FinishKnockback();
            return END_STATE;
        case SEV_Exit:
            SetThrown("off");
            SetWeaponsDisabled(false);
            if (event.nextState == END_STATE)
            {
                ReleaseOwnOverride();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// Moves the targets by the same offset as the displaced override, so the rest of the throw keeps
// its shape. In flight both targets shift; during the slide only the slide's end is left to shift.
void StateKnockback::OnOverrideDisplaced(DynamicsOverride& override, const Math::Vector3f&,
                                         const Math::Vector3f& offset)
{
    if (&override == &m_knockback)
    {
        m_flyTarget = m_flyTarget + offset;
        m_slideTarget = m_slideTarget + offset;
        // The targets have been fitted to the ground already. Keeping them stops ComputeThrow from
        // searching or tracing again, so it only puts them on the terrain and restarts the
        // altitude record.
        m_data.keepTargets = true;
        ComputeThrow();
    }
    else if (&override == &m_slide)
    {
        m_slideTarget = m_slideTarget + offset;
        m_data.keepTargets = true;
        ComputeThrow();
    }
}

// Feeds the state's values into the sync checksum. Checksums agree only when the same values go in
// in the same order, so a change here has to reach every peer alike. Signed values are cast bit
// for bit: a pass type of -1 goes in as 4294967295.
void StateKnockback::GetSyncToken(CRCBlock& block) const
{
    OverrideSyncToken token(block, "StateKnockback");
    GetCoreSyncToken(block);
    token.Value("m_knockbackStartTimeTicks", static_cast<uint32_t>(m_startTick));
    token.Value("m_passType", static_cast<uint32_t>(m_passType));
    token.Value("m_inDeathThrow", m_inDeathThrow);
    token.Value("m_abandonedThrowForFullRagdoll", m_abandoned);
    token.Value("m_lastActualAltitude", m_lastAltitude);
    token.Value("m_peakAltitude", m_peakAltitude);
    token.Value("m_levitateDuration", static_cast<uint32_t>(m_levitateTicks));
    token.Value("m_levitateAngle", m_levitateAngle);
    token.Vector("m_flyTargetPosition", m_flyTarget);
    token.Value("m_flyDuration", static_cast<uint32_t>(m_flyTicks));
    token.Value("m_loft", m_loft);
    token.Vector("m_slideTargetPosition", m_slideTarget);
    token.Value("m_slideDuration", static_cast<uint32_t>(m_slideTicks));
    token.Value("m_dominoStrength", m_dominoStrength);
    token.Value("m_StateEndTime", static_cast<uint32_t>(m_stateEndTick));
    token.Value("m_deferredDeathCommand", m_deferredDeath);
    token.Value("m_overridingPassType", static_cast<uint32_t>(m_overridingPassType));
    token.Value("m_controllingCrushMode", m_crushControl);
    // The flight and slide overrides add their own values after the state's; the levitation is
    // represented only by its duration and angle above.
    m_knockback.GetSyncToken(block);
    m_slide.GetSyncToken(block);
}
