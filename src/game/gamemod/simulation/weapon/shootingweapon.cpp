/*
 * Runs a gun's cycle as a state machine: set up, idle, wind up, fire, wind down, reload, cool down
 * and tear down. Update handles disabling and tear-down requests, refreshes the targets and the
 * aim point, turns the mount and then lets StepState advance the state, so the firing steps read a
 * tracking result from the same tick. EndBurst fixes the waits as absolute end times that the
 * later steps, Idle included, compare with Now(). Angles are degrees in the mount's own frame,
 * built by InitWeaponCoord. Random draws come from the world's synchronised stream, so their
 * number and order must be the same on every machine.
 */
#include "game/gamemod/simulation/weapon/shootingweapon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/fatal.h"
#include "engine/debug/format.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/fidgetmoves.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/weapon/hitresolution.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"
#include "game/gamemod/simulation/weapon/weaponeffects.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kDegreesToRadians = 0.017453292f;
// In degrees; below this difference two angles count as equal, which spares CompareTracking and
// RotateToward further work.
constexpr float kAngleEpsilon = 1e-6f;
constexpr uint32_t kSetupWeaponModifier = 29;
constexpr uint32_t kReloadModifier = 2;
constexpr uint32_t kHorizontalSpeedModifier = 9;
constexpr uint32_t kVerticalSpeedModifier = 10;

// The same bits: a repeat of the same input, told apart from a merely equal one (-0 and 0).
static_assert(sizeof(Math::Vector3f) == 3 * sizeof(float));
bool SameVector(const Math::Vector3f& a, const Math::Vector3f& b)
{
    // The assertion above rules out padding, so the byte compare sees nothing but the three
    // floats.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A target can be set and still count as none: an Invalid one is treated the same as one that was
// not given.
bool IsNoTarget(const Target& target)
{
    const Target::Kind kind = target.GetKind();  // a look-up of the object: asked once
    return kind == Target::TK_None || kind == Target::TK_Invalid;
}

// A vector turned about a unit axis by the angle (radians), right-handed.
Math::Vector3f Rotate(const Math::Vector3f& v, const Math::Vector3f& axis, float angle)
{
    // Rodrigues' formula. The axis must have unit length, otherwise the result is scaled as well
    // as turned.
    const float c = Numbrel::Cos(angle);
    const float s = Numbrel::Sin(angle);
    return v * c + Math::Cross(axis, v) * s + axis * (Math::Dot(axis, v) * (1.0f - c));
}

// The entity's frame: Z its heading, Y up, X completing a right-handed frame.
void EntityAxes(const Entity& entity, Math::Vector3f axes[3])
{
    const Math::Vector3f& h = entity.GetHeading();
    axes[2] = h;
    axes[1] = {0.0f, 1.0f, 0.0f};
    // This is up cross heading: a heading of (0, 0, 1) gives X = (1, 0, 0). The three axes are
    // orthonormal as long as the heading is level and of unit length, and GetAimAngles relies on
    // that when it uses dot products to go the other way.
    axes[0] = {h.z, 0.0f, -h.x};
}

// Turns a direction without moving it; a caller that wants a point adds the entity's position
// itself, as GetMuzzleFrame does for the muzzle origin.
Math::Vector3f ToWorld(const Entity& entity, const Math::Vector3f& local)
{
    Math::Vector3f axes[3];
    EntityAxes(entity, axes);
    return axes[0] * local.x + axes[1] * local.y + axes[2] * local.z;
}

// Corrects by one turn at most, so 270 becomes -90 but 600 would still be out of range. That is
// enough for the difference of two angles that both lie within -180 to 180.
float WrapDegrees(float angle)
{
    if (angle > 180.0f)
    {
        return angle - 360.0f;
    }
    if (angle < -180.0f)
    {
        return angle + 360.0f;
    }
    return angle;
}
}  // namespace

// The mount starts at the blueprint's rest angles. A weapon that needs setting up starts torn down
// with the tear-down request raised, and StepTornDown keeps it there until the request is cleared;
// any other weapon keeps the state the base gave it.
ShootingWeapon::ShootingWeapon(EntityController& controller,
                               const CombatExtInfo::WeaponEntry& entry,
                               const CombatExtInfo::HardpointInfo& hardpoint)
    : Weapon(controller, entry, hardpoint)
{
    InitWeaponCoord();
    if (const WeaponBag* bag = GetWeaponBag())
    {
        m_horizonRotation = bag->tracking.restHorizontal;
        m_verticalRotation = bag->tracking.restVertical;
        if (bag->HasSetup())
        {
            m_teardownRequest = 1;
            SetWeaponState(WS_TornDown);
        }
    }
}

// Builds the mount's frame in the owner's space from the blueprint entry. A zero heading falls
// back to straight ahead. Heading (0, 0, 1) gives X = (1, 0, 0) and Y = (0, 1, 0), the owner's own
// axes.
void ShootingWeapon::InitWeaponCoord()
{
    m_origin = GetEntry().origin;
    Math::Vector3f z = GetEntry().heading;
    z = Math::LengthSq(z) > 0.0f ? Math::Normalized(z) : Math::Vector3f{0.0f, 0.0f, 1.0f};
    Math::Vector3f up{0.0f, 1.0f, 0.0f};
    // A vertical heading is parallel to the usual up vector, and their cross product would be zero
    // with nothing to normalise. Another up vector is used there: heading (0, 1, 0) with up (0, 0,
    // -1) gives X = (1, 0, 0).
    if (z.x == 0.0f && z.y == 1.0f && z.z == 0.0f)
    {
        up = {0.0f, 0.0f, -1.0f};
    }
    else if (z.x == 0.0f && z.y == -1.0f && z.z == 0.0f)
    {
        up = {0.0f, 0.0f, 1.0f};
    }
    m_axes[2] = z;
    m_axes[0] = Math::Normalized(Math::Cross(up, z));
    m_axes[1] = Math::Normalized(Math::Cross(z, m_axes[0]));
    m_aimMemo.valid = false;  // worked out on the mount it had
}

// Enable, pause, set-up

void ShootingWeapon::SetPaused(bool paused)
{
    Weapon::SetPaused(paused);
    // A torn-down weapon keeps its state, because Idle leads straight to firing and would let it
    // skip its set-up. End times are left alone, so StepIdle picks up whatever wait is still open.
    if (paused && GetWeaponState() != WS_TornDown)
    {
        SetWeaponState(WS_Idle);
        ReturnToRest();
    }
}

bool ShootingWeapon::IsEnabled() const
{
    const float sum = SumEnableCount(kEnableRangedModifier) + SumEnableCount(kEnableModifier);
    // For a weapon that is not melee the base's test sums these same two counts.
    const bool base = IsMelee() ? Weapon::IsEnabled() : GetEnabledFlag() && sum >= 0.0f;
    // With the base test passed, a sum of zero is enough; with the flag clear, a positive sum can
    // still switch the weapon on. For a ranged weapon, flag set and sum -1 is disabled, flag clear
    // and sum 1 is enabled, flag clear and sum 0 is disabled.
    return base ? sum >= 0.0f : sum > 0.0f;
}

// Jumps to the end of a tear-down without spending its ticks. The request has to stay raised,
// since StepTornDown would otherwise begin a set-up on its next step.
void ShootingWeapon::ForceTornDown()
{
    RequestAnimState(2);
    ReturnToRest();
    SetWeaponState(WS_TornDown);
    m_teardownRequest = 1;
    SetOwnerTurnRateOverride(false, 0.0f);
}

// Jumps to the end of a set-up. StepSetup is bypassed, so its turn-rate override is repeated here;
// clearing the request keeps the next Update from tearing the weapon down again.
void ShootingWeapon::ForceSetUp()
{
    RequestAnimState(1);
    ReturnToRest();
    SetWeaponState(WS_Idle);
    m_teardownRequest = 0;
    const WeaponBag* bag = GetWeaponBag();
    if (bag != nullptr && bag->setupRotationRate > 0.0f)
    {
        SetOwnerTurnRateOverride(true, bag->setupRotationRate);
    }
}

// Const because it changes the owner's moving extension and nothing in the weapon. An owner
// without that extension is left as it is. Tearing down must undo what setting up did, so both
// paths come through here.
void ShootingWeapon::SetOwnerTurnRateOverride(bool enabled, float rate) const
{
    if (auto* moving = ExtensionCast<MovingExt*>(GetController().QI(EXTID_Moving)))
    {
        moving->SetRotationRateOverride(enabled, rate);
        moving->ApplyTurnRateOverride();
    }
}

float ShootingWeapon::GetSetupProgress() const
{
    const float m =
        GetWeaponBag() != nullptr
            ? ModifyValue(static_cast<float>(GetWeaponBag()->setupTime), kSetupWeaponModifier)
            : 0.0f;
    if (GetWeaponState() != WS_Setup || m == 0.0f)
    {
        return 1.0f;
    }
    // The share of the set-up already done: 12 ticks left of 30 gives 0.6. The total is worked out
    // anew with the current modifiers while the ticks left were fixed at the start, so the
    // quotient can leave the range and is clamped.
    return std::clamp(1.0f - static_cast<float>(m_setupTicks) / m, 0.0f, 1.0f);
}

// Counts up as GetSetupProgress does, and answers 1 outside the tear-down or when it takes no
// time, which also avoids dividing by zero.
float ShootingWeapon::GetTeardownProgress() const
{
    const float m = GetTeardownTicks();
    if (GetWeaponState() != WS_TearDown || m == 0.0f)
    {
        return 1.0f;
    }
    return std::clamp(1.0f - static_cast<float>(m_teardownTicks) / m, 0.0f, 1.0f);
}

// Runs downwards, unlike the two above: it is the share of the reload still to come. With the
// wind-down ending at 100 and the reload at 120, tick 105 gives 0.75 and tick 120 gives 0; outside
// that span it answers 1.
float ShootingWeapon::GetReloadProgress() const
{
    const int32_t now = Now();
    if (m_winddownEndTime < now && now <= m_reloadEndTime && m_winddownEndTime != m_reloadEndTime)
    {
        return 1.0f - static_cast<float>(now - m_winddownEndTime) /
                          static_cast<float>(m_reloadEndTime - m_winddownEndTime);
    }
    return 1.0f;
}

// Draws how many bursts fit between two reloads and remembers the result for GetLastAmmoFraction.
// Without a blueprint nothing is drawn and the remembered value stays.
int32_t ShootingWeapon::RollReloadFrequency()
{
    const WeaponBag* bag = GetWeaponBag();
    if (bag == nullptr)
    {
        return 0;
    }
    m_lastReloadFrequency = bag->RollReloadFrequency(*g_World);
    return m_lastReloadFrequency;
}

float ShootingWeapon::GetAmmoFraction()
{
    // Drawing outside the step would desynchronise the stream: callers outside the simulation
    // use GetLastAmmoFraction.
    if (!GameEventSys::SimulationScope::IsActive())
    {
        dbFatalf("SIM -- GetAmmoFraction draws from the synchronised stream outside the step");
    }
    // Each call draws afresh and replaces the remembered frequency, so adding or removing a call
    // shifts the later draws of the stream. With 3 bursts left and a frequency of 6 the answer is
    // 0.5.
    const int32_t frequency = RollReloadFrequency();
    return frequency == 0 ? 0.0f
                          : static_cast<float>(m_burstsUntilReload) / static_cast<float>(frequency);
}

// Reads the frequency of the last draw without drawing, which makes it usable from presentation
// code. A frequency of zero, as before the first draw, answers 0 instead of dividing by it.
float ShootingWeapon::GetLastAmmoFraction() const
{
    return m_lastReloadFrequency == 0 ? 0.0f
                                      : static_cast<float>(m_burstsUntilReload) /
                                            static_cast<float>(m_lastReloadFrequency);
}

// Targets and aim

int32_t ShootingWeapon::CheckTarget(const Target& target) const
{
    // The first failing test decides the code returned. The firing arc and the cover test come on
    // top of CheckTargetFrom because they depend on how the owner stands now, not on a position
    // passed in.
    const int32_t code =
        CheckTargetFrom(GetController().GetEntity().GetPosition(), target, false, false);
    if (code != AT_CanAttack)
    {
        return code;
    }
    if (!IsInFiringArc(target.GetPosition()))
    {
        return AT_OutsideArc;
    }
    if (CannotShootFromCover(GetController().GetEntity()))
    {
        return AT_NoLineOfFire;
    }
    return AT_CanAttack;
}

// Tests the target as if the owner stood at the given position: range and line of sight are
// measured from there, while the owner supplies its player, its relationships and its height. The
// firing arc is not part of the answer, so CanAttack here does not mean the mount can turn that
// far.
int32_t ShootingWeapon::CheckTargetFrom(const Math::Vector3f& position, const Target& target,
                                        bool skipAttackable, bool skipVisibility) const
{
    const Target::Kind kind = target.GetKind();
    if (kind == Target::TK_None || kind == Target::TK_Invalid)
    {
        return AT_InvalidTarget;
    }
    const Entity& owner = GetController().GetEntity();
    if (!skipAttackable && !CanEntityTargetWithAttack(target, &owner, !IgnoresRelationship()))
    {
        return AT_InvalidTarget;
    }
    if (!IsTargetInRange(position, target))
    {
        return AT_OutOfRange;
    }
    if (!skipVisibility)
    {
        const Player* player = g_World->GetPlayerFromID(owner.GetOwnerID());
        // Visibility is asked for entities and squads; a target of another kind, such as a
        // position, goes straight on to the line of sight.
        if (kind == Target::TK_Entity &&
            !IsEntityVisibleToPlayer(player, target.GetEntity(), true, false))
        {
            return AT_NoLineOfFire;
        }
        if (kind == Target::TK_Squad &&
            !IsSquadVisibleToPlayer(player, target.GetSquad(), false, true, false))
        {
            return AT_NoLineOfFire;
        }
    }
    return HasLineOfSight(position, target) ? AT_CanAttack : AT_NoLineOfFire;
}

bool ShootingWeapon::IsInFiringArc(const Math::Vector3f& position) const
{
    const WeaponBag* bag = GetWeaponBag();
    if (bag == nullptr)
    {
        return true;
    }
    float h = 0.0f;
    float v = 0.0f;
    GetAimAngles(position, h, v);
    const float c = bag->fireConeHalfAngle;
    // The fire cone widens the arc on both sides: with limits -45 and 45 and a half angle of 5, a
    // target at 48 degrees passes and one at 51 does not. The vertical angle is not tested;
    // CompareTracking deals with the vertical stops.
    return bag->tracking.maxLeft - c <= h && h <= bag->tracking.maxRight + c;
}

bool ShootingWeapon::HasLineOfSight(const Math::Vector3f& position, const Target& target) const
{
    const WeaponBag* bag = GetWeaponBag();
    if (bag != nullptr && bag->ignoreLOS)
    {
        return true;
    }
    const Entity& owner = GetController().GetEntity();
    Math::Vector3f start = position;
    start.y += owner.GetSize().y * 2.0f;  // the owner's height along its up axis
    // CheckLineOfFire answers whether something is in the way, hence the negation.
    return !CheckLineOfFire(&owner, start, target, nullptr);
}

// Gives the angles, in degrees, from the mount to a world point: horizontal is positive towards
// the mount's X axis, vertical is positive upwards. The mount's turn limits are not applied. The
// result is true on both paths.
bool ShootingWeapon::GetAimAngles(const Math::Vector3f& point, float& horizontal,
                                  float& vertical) const
{
    const Entity& owner = GetController().GetEntity();
    // The memo is keyed on the bits of the point and of the owner's position and heading, so a hit
    // returns exactly what a fresh calculation would. The mount's frame is an input too but not in
    // the key; code that changes it must clear the memo, as InitWeaponCoord does.
    if (m_aimMemo.valid && SameVector(m_aimMemo.point, point) &&
        SameVector(m_aimMemo.position, owner.GetPosition()) &&
        SameVector(m_aimMemo.heading, owner.GetHeading()))
    {
        horizontal = m_aimMemo.horizontal;
        vertical = m_aimMemo.vertical;
        return true;
    }
    Math::Vector3f axes[3];
    EntityAxes(owner, axes);
    const Math::Vector3f world = point - owner.GetPosition();
    const Math::Vector3f entity{Math::Dot(world, axes[0]), Math::Dot(world, axes[1]),
                                Math::Dot(world, axes[2])};
    const Math::Vector3f d = entity - m_origin;
    const float x = Math::Dot(d, m_axes[0]);
    const float y = Math::Dot(d, m_axes[1]);
    const float z = Math::Dot(d, m_axes[2]);
    const float ground = x * x + z * z;
    // The point lies on the mount's vertical axis, where no horizontal direction exists and the
    // division below would be by zero.
    if (ground <= 1.1920929e-7f)
    {
        horizontal = 0.0f;
    }
    else
    {
        // Acos covers 0 to 180 and loses the side, which the sign of x restores: x = -1, z = 1
        // gives 45 and then -45. The clamp catches a quotient that rounding pushed just past 1,
        // for which the arc cosine is undefined.
        horizontal =
            Numbrel::Acos(std::clamp(z / Numbrel::Sqrt(ground), -1.0f, 1.0f)) * kRadiansToDegrees;
        if (x < 0.0f)
        {
            horizontal = -horizontal;
        }
    }
    const float length = Numbrel::Sqrt(x * x + y * y + z * z);
    vertical = length < 0.01f
                   ? 0.0f
                   : Numbrel::Asin(std::clamp(y / length, -1.0f, 1.0f)) * kRadiansToDegrees;
    m_aimMemo = {true, point, owner.GetPosition(), owner.GetHeading(), horizontal, vertical};
    return true;
}

// The point is filled in whenever there is a target, with the offset added if one is chosen. The
// return value says whether that offset was there, so false does not mean the point is useless;
// without a target the point is zero.
bool ShootingWeapon::GetTargetPoint(Math::Vector3f& point) const
{
    const Target& current = GetActualTarget();
    if (IsNoTarget(current))
    {
        point = {};
        return false;
    }
    point = current.GetPosition();
    if (m_hasPositionOnTarget)
    {
        point = point + m_positionOnTarget;
    }
    return m_hasPositionOnTarget;
}

int32_t ShootingWeapon::CompareTracking(float h, float v) const
{
    const WeaponBag* bag = GetWeaponBag();
    const float c = bag != nullptr ? bag->fireConeHalfAngle : 0.0f;
    const float maxDown = bag != nullptr ? bag->tracking.maxDown : -90.0f;
    const float maxUp = bag != nullptr ? bag->tracking.maxUp : 90.0f;
    const float dh = h - m_horizonRotation;
    const float dv = v - m_verticalRotation;
    if (std::fabs(dh) <= kAngleEpsilon && std::fabs(dv) <= kAngleEpsilon)
    {
        return TR_Aimed;
    }
    // The horizontal error is judged first, so a mount that is off on both axes reports
    // Horizontal. Inside the cone the error is tolerated and the vertical axis decides.
    if (std::fabs(dh) > c)
    {
        return TR_Horizontal;
    }
    // A mount resting on its vertical stop counts as aimed when the target lies beyond the stop,
    // because it cannot get any closer. With maxDown -10 and the mount at -10, a target at -25 is
    // accepted; otherwise the result would stay Vertical and the weapon would not fire.
    if ((m_verticalRotation > v && m_verticalRotation <= maxDown) ||
        (v > m_verticalRotation && m_verticalRotation >= maxUp))
    {
        return TR_Aimed;
    }
    return std::fabs(dv) > c ? TR_Vertical : TR_Aimed;
}

// Leaves both angles untouched when there is no target, so the caller must initialise them. It
// compares without turning the mount.
int32_t ShootingWeapon::ComputeTrackingResult(float& horizontal, float& vertical) const
{
    Math::Vector3f point;
    if (IsNoTarget(GetActualTarget()))
    {
        return TR_None;
    }
    GetTargetPoint(point);
    GetAimAngles(point, horizontal, vertical);
    return CompareTracking(horizontal, vertical);
}

// Turns the mount by one tick's worth towards the wanted angles, both axes at once, and keeps it
// within the blueprint's limits. The result is judged after the turn, so the tick that brings the
// target into the cone already counts as aimed.
int32_t ShootingWeapon::RotateToward(float h, float v)
{
    if (std::fabs(h - m_horizonRotation) <= kAngleEpsilon &&
        std::fabs(v - m_verticalRotation) <= kAngleEpsilon)
    {
        return TR_Aimed;
    }
    const WeaponBag* bag = GetWeaponBag();
    if (bag == nullptr)
    {
        return CompareTracking(h, v);
    }
    const WeaponBag::Tracking& t = bag->tracking;
    const float sv = ModifyValue(t.speedVertical, kVerticalSpeedModifier);
    m_verticalRotation += std::clamp(v - m_verticalRotation, -sv, sv);
    m_verticalRotation = std::clamp(m_verticalRotation, t.maxDown, t.maxUp);
    const bool fullCircle = t.maxRight - t.maxLeft >= 360.0f;
    float d = h - m_horizonRotation;
    // A mount that can turn all the way round takes the short way: from 170 to -170 the raw
    // difference of -340 becomes 20. At a speed of 15 it reaches 185, which is wrapped to -175. A
    // limited mount must not do this, since the short way could lead through its blocked sector.
    if (fullCircle)
    {
        d = WrapDegrees(d);
    }
    const float sh = ModifyValue(t.speedHorizontal, kHorizontalSpeedModifier);
    m_horizonRotation += std::clamp(d, -sh, sh);
    m_horizonRotation = fullCircle ? WrapDegrees(m_horizonRotation)
                                   : std::clamp(m_horizonRotation, t.maxLeft, t.maxRight);
    return CompareTracking(h, v);
}

// Picks where an idle mount looks, in order of preference: a close enemy of the squad, then the
// mean of the direction away from the squad and the direction of the running move. Whatever is
// missing falls back to the blueprint's rest angle. The limits are left to RotateToward.
void ShootingWeapon::ComputeRestAngles(float& horizontal, float& vertical) const
{
    const WeaponBag* bag = GetWeaponBag();
    horizontal = bag != nullptr ? bag->tracking.restHorizontal : 0.0f;
    vertical = bag != nullptr ? bag->tracking.restVertical : 0.0f;
    if (bag == nullptr || !bag->trackWhenIdle)
    {
        return;
    }
    const Entity& owner = GetController().GetEntity();
    const Squad* squad = GetEntitySquad(owner);
    // The nearest close enemy of the squad, the first found of equal distance, is watched.
    const auto* controller = squad != nullptr
                                 ? dynamic_cast<const ModSquadController*>(squad->GetController())
                                 : nullptr;
    if (controller != nullptr && g_World != nullptr)
    {
        const Entity* nearest = nullptr;
        float best = 0.0f;
        for (uint32_t id : controller->GetCloseEnemies().GetIDs())
        {
            // The list holds ids, and an entity may be gone by now; such an id is skipped.
            const Entity* enemy = g_World->GetEntityFromID(id);
            if (enemy == nullptr)
            {
                continue;
            }
            const float d = Math::LengthSq(enemy->GetPosition() - owner.GetPosition());
            if (nearest == nullptr || d < best)
            {
                nearest = enemy;
                best = d;
            }
        }
        if (nearest != nullptr)
        {
            GetAimAngles(nearest->GetPosition(), horizontal, vertical);
            return;
        }
    }
    float a = horizontal;
    if (squad != nullptr)
    {
        Target squadTarget;
        squadTarget.SetSquad(*squad);
        // The squad's position mirrored through the owner, so looking at it means looking
        // outwards. An owner at x = 10 with the squad at x = 8 looks towards x = 12.
        const Math::Vector3f mirrored = owner.GetPosition() * 2.0f - squadTarget.GetPosition();
        const Math::Vector3f offset = mirrored - owner.GetPosition();
        // An owner standing almost on the squad's position has no outward direction, so the rest
        // angle is kept.
        if (Math::LengthSq(offset) >= 0.1f)
        {
            float ignored = 0.0f;
            GetAimAngles(mirrored, a, ignored);
            // Folds a direction behind the mount to the front on the same side: 150 becomes 30 and
            // -120 becomes -60.
            if (a > 90.0f)
            {
                a = 180.0f - a;
            }
            else if (a < -90.0f)
            {
                a = -180.0f - a;
            }
            a = std::clamp(a, -90.0f, 90.0f);
        }
    }
    // The guide: where the owner's running move takes it.
    float b = horizontal;
    const EntityController* ownController = owner.GetController();
    const auto* move = ownController != nullptr && GetEntityStateID(owner) == ESID_Move
                           ? static_cast<const StateMove*>(ownController->QIState(ESID_Move))
                           : nullptr;
    // Counts only while the move is still running, that is while it has no exit state yet and
    // still has a target.
    if (move != nullptr && move->GetMoveExitState() == StateMove::MES_Invalid &&
        move->GetTarget().IsSet())
    {
        float ignored = 0.0f;
        GetAimAngles(move->GetTarget().GetPosition(), b, ignored);
    }
    // With an outward direction of 40 and a move direction of 0 the mount looks to 20. When
    // neither was found both values are the rest angle, and so is their mean.
    horizontal = (a + b) * 0.5f;
}

// Chooses the point on the target that the weapon aims at. Before a shot, a point already chosen
// is kept while it lies in the firing arc. After a shot it is dropped and chosen again, unless the
// blueprint holds one point for the whole burst.
void ShootingWeapon::UpdatePositionOnTarget(bool afterShot)
{
    const WeaponBag* bag = GetWeaponBag();
    if (afterShot)
    {
        if (bag != nullptr && bag->updateTargetPerBurst)
        {
            return;
        }
        m_hasPositionOnTarget = false;
    }
    const Target& current = GetActualTarget();
    if (m_hasPositionOnTarget && !IsNoTarget(current) &&
        IsInFiringArc(current.GetPosition() + m_positionOnTarget))
    {
        return;
    }
    Entity* e = GetAttackTargetEntity();
    // With no entity to hit, or one whose squad is in a hold, the aim is the target's own
    // position, stored as a zero offset that still counts as chosen.
    if (e == nullptr || IsEntitySquadInHold(e))
    {
        m_hasPositionOnTarget = true;
        m_positionOnTarget = {};
        return;
    }
    Math::Vector3f point;
    if (GetWeaponHitPosition(*e, GetController().GetEntity(), point))
    {
        // Kept relative to the entity, so the aim point moves along with it between updates.
        m_positionOnTarget = point - e->GetPosition();
        m_hasPositionOnTarget = true;
    }
    else
    {
        // Nothing was found to hit; the flag stays clear so that the next call tries again, and
        // GetTargetPoint falls back to the target's position meanwhile.
        m_hasPositionOnTarget = false;
    }
}

// The way back from GetAimAngles: turns the mount's present angles into world directions and gives
// the muzzle's origin. At zero angles, forward is the mount's Z axis and right its X axis.
void ShootingWeapon::GetMuzzleFrame(Math::Vector3f& forward, Math::Vector3f& right,
                                    Math::Vector3f& origin) const
{
    const float a = m_horizonRotation * kDegreesToRadians;
    Math::Vector3f f{Numbrel::Sin(a), 0.0f, Numbrel::Cos(a)};
    const Math::Vector3f r{Numbrel::Cos(a), 0.0f, -Numbrel::Sin(a)};
    // The angle is negated because a right-handed turn about the X axis takes Z downwards, while a
    // positive vertical angle means up.
    f = Rotate(f, r, -m_verticalRotation * kDegreesToRadians);
    const auto toEntity = [this](const Math::Vector3f& v)
    { return m_axes[0] * v.x + m_axes[1] * v.y + m_axes[2] * v.z; };
    const Entity& owner = GetController().GetEntity();
    forward = ToWorld(owner, toEntity(f));
    right = ToWorld(owner, toEntity(r));
    origin = owner.GetPosition() + ToWorld(owner, m_origin);
}

void ShootingWeapon::SetTarget(const Weapon& previous)
{
    // Taking over from another shooting weapon, the mount starts at that weapon's angles instead
    // of its own last ones, clamped because the two blueprints may allow different ranges.
    if (const auto* shooting = dynamic_cast<const ShootingWeapon*>(&previous))
    {
        if (const WeaponBag* bag = GetWeaponBag())
        {
            m_horizonRotation = std::clamp(shooting->m_horizonRotation, bag->tracking.maxLeft,
                                           bag->tracking.maxRight);
            m_verticalRotation = std::clamp(shooting->m_verticalRotation, bag->tracking.maxDown,
                                            bag->tracking.maxUp);
        }
    }
    Weapon::SetTarget(previous);
}

// Takes the angles as given, without the blueprint's limits; the caller is expected to stay within
// them.
void ShootingWeapon::SetRotation(float horizontal, float vertical)
{
    m_horizonRotation = horizontal;
    m_verticalRotation = vertical;
}

void ShootingWeapon::ResetCurrentTarget()
{
    g_World->LogControl(FourLetterID("WCCT"));
    SetActualTarget(Target());
}

// The cycle

void ShootingWeapon::Update()
{
    const WeaponBag* bag = GetWeaponBag();
    if (bag == nullptr)
    {
        return;
    }
    const Entity& owner = GetController().GetEntity();
    // 1. Disabled by the enable counts or the flag
    if (GetWeaponState() != WS_Disabled && !IsEnabled())
    {
        ReturnToRest();
        SetWeaponState(WS_Disabled);
        // With the request raised, a weapon that has a set-up stays torn down after it is enabled
        // again, until the request is cleared. A weapon without one gets the request cleared,
        // since it has nothing to tear down.
        m_teardownRequest = bag->HasSetup() ? 1 : 0;
    }
    // 2. Tear-down asked for
    const int32_t state = GetWeaponState();
    if (m_teardownRequest == 1 && state != WS_Disabled && state != WS_TearDown &&
        state != WS_TornDown)
    {
        m_setupTicks = 0;
        SetOwnerTurnRateOverride(false, 0.0f);
        RotateToward(bag->tracking.restHorizontal, bag->tracking.restVertical);
        m_teardownTicks = static_cast<int32_t>(GetTeardownTicks());
        // A tear-down that takes no time finishes at once, without the animation or the posture
        // delay.
        if (m_teardownTicks < 1)
        {
            ReturnToRest();
            SetWeaponState(WS_TornDown);
        }
        else if (state == WS_Setup)
        {
            // A set-up cut short does not play a tear-down; it falls straight back to torn down.
            // The posture's decision delay, raised by StepTornDown for the set-up, is cleared with
            // it.
            ForceTornDown();
            if (PostureExt* posture = GetEntityPostureExt(&owner))
            {
                posture->SetDecisionDelay(0);
            }
        }
        else
        {
            RequestAnimState(2);
            SetWeaponState(WS_TearDown);
            if (PostureExt* posture = GetEntityPostureExt(&owner))
            {
                posture->RaiseDecisionDelay(static_cast<uint32_t>(m_teardownTicks));
            }
        }
    }
    // 3. and 4. Targets and the aim point
    UpdateTargets(true);
    // During a burst StepFiring alone updates the aim point, after each shot. Updating it here too
    // could move it between shots.
    if (GetWeaponState() != WS_Firing)
    {
        UpdatePositionOnTarget(false);
    }
    // 5. Tracking
    const int32_t now = GetWeaponState();
    // In these states the mount stands still and reports no tracking, which also keeps StepIdle
    // from starting a wind-up while the owner moves with a weapon that cannot fire on the move.
    if (now == WS_Disabled || now == WS_Setup || now == WS_TearDown || now == WS_TornDown ||
        (IsEntityMoving(&owner) && CannotFireWhileMoving()))
    {
        m_trackingResult = TR_None;
    }
    else
    {
        float h = 0.0f;
        float v = 0.0f;
        int32_t result = ComputeTrackingResult(h, v);
        if (CanWeaponEntityUseDirectFire(owner))
        {
            result = RotateToward(h, v);
        }
        if (result != TR_Aimed && result != TR_None)
        {
            // A burst without tracking keeps the mount where it is and reports it as aimed;
            // otherwise StepFiring would end the burst as soon as the target left the cone.
            result = m_burstTicks != 0 && !bag->allowTracking ? TR_Aimed : RotateToward(h, v);
        }
        if (IsNoTarget(GetActualTarget()))
        {
            result = TR_None;
        }
        m_trackingResult = result;
    }
    // 6. The state's step
    StepState();
    // 7. Animator angles
    if (owner.GetActor() != nullptr)
    {
        // The animator is told when an angle has changed since it was last sent. The cached angles
        // belong to the sync token and the saved state, so this must stay part of the simulation
        // step.
        if (m_horizonRotation != m_cachedHorizonRotation &&
            bag->trackHorizontal != dca::Key::INVALID)
        {
            AnimatorDispatch::Instance().SetVariable(
                owner.GetID(), dca::GetString(bag->trackHorizontal), m_horizonRotation, false);
            m_cachedHorizonRotation = m_horizonRotation;
        }
        if (m_verticalRotation != m_cachedVerticalRotation &&
            bag->trackVertical != dca::Key::INVALID)
        {
            AnimatorDispatch::Instance().SetVariable(
                owner.GetID(), dca::GetString(bag->trackVertical), m_verticalRotation, false);
            m_cachedVerticalRotation = m_verticalRotation;
        }
    }
}

// Advances the present state by one tick. Several steps go on into the next state's step at once,
// so a wait of zero ticks costs no extra tick.
void ShootingWeapon::StepState()
{
    switch (GetWeaponState())
    {
        case WS_Disabled:
            StepDisabled();
            break;
        case WS_Setup:
            StepSetup();
            break;
        case WS_TearDown:
            if (m_teardownTicks > 0)
            {
                --m_teardownTicks;
            }
            if (m_teardownTicks <= 0)
            {
                RequestAnimState(3);
                SetWeaponState(WS_TornDown);
            }
            break;
        case WS_TornDown:
            StepTornDown();
            break;
        case WS_Idle:
            StepIdle();
            break;
        case WS_PostIdleDelay:
            if (m_postIdleDelayTicks >= 1)
            {
                --m_postIdleDelayTicks;
            }
            if (m_postIdleDelayTicks <= 0)
            {
                SetWeaponState(WS_Idle);
            }
            break;
        case WS_Windup:
            StepWindup();
            break;
        case WS_Firing:
            StepFiring();
            break;
        case WS_Winddown:
            StepWinddown();
            break;
        case WS_Reload:
            StepReload();
            break;
        case WS_Cooldown:
            StepCooldown();
            break;
        case WS_HoldingFire:
            StepHoldingFire();
            break;
        default:
            break;
    }
}

// A weapon with a set-up comes back torn down and waits there for the request to clear. One
// without goes through Setup with zero ticks, so StepSetup still brings it to rest and draws its
// bursts until reload in this same tick.
void ShootingWeapon::StepDisabled()
{
    if (!IsEnabled())
    {
        return;
    }
    if (GetWeaponBag()->HasSetup())
    {
        SetWeaponState(WS_TornDown);
        return;
    }
    m_setupTicks = 0;
    SetWeaponState(WS_Setup);
    StepSetup();
}

// Counts down, then finishes on the call that finds zero. StepTornDown calls it in the tick it
// starts: 3 ticks leave 2 at once, then 1, then 0, and the weapon is ready three ticks after the
// start.
void ShootingWeapon::StepSetup()
{
    if (m_setupTicks > 0)
    {
        --m_setupTicks;
        return;
    }
    const WeaponBag* bag = GetWeaponBag();
    if (bag != nullptr && bag->setupRotationRate > 0.0f)
    {
        SetOwnerTurnRateOverride(true, bag->setupRotationRate);
    }
    ReturnToRest();
    SetWeaponState(WS_Idle);
    m_burstsUntilReload = RollReloadFrequency();
}

void ShootingWeapon::StepTornDown()
{
    if (m_teardownRequest == 1)
    {
        return;
    }
    m_teardownTicks = 0;
    // The set-up time is fixed here with the modifiers in force now; a later change of modifier
    // does not alter the ticks still to go.
    m_setupTicks = static_cast<int32_t>(
        ModifyValue(static_cast<float>(GetWeaponBag()->setupTime), kSetupWeaponModifier));
    SetWeaponState(WS_Setup);
    if (m_setupTicks >= 1)
    {
        if (PostureExt* posture = GetEntityPostureExt(&GetController().GetEntity()))
        {
            posture->RaiseDecisionDelay(static_cast<uint32_t>(m_setupTicks));
        }
        RequestAnimState(1);
    }
    StepSetup();
}

// Needs a blueprint, which it dereferences unchecked. The aim point should be up to date first, as
// the callers see to by calling UpdatePositionOnTarget before it.
void ShootingWeapon::PlayActionTargetFx() const
{
    Math::Vector3f aim;
    GetTargetPoint(aim);
    WeaponEffects::Instance().PlayWeaponActionTargetFx(GetController().GetEntity(), aim,
                                                       *GetWeaponBag(), GetFx());
}

void ShootingWeapon::StartWindup()
{
    m_windupTicks = GetWeaponBag()->windUp;
    UpdatePositionOnTarget(false);
    PlayActionTargetFx();
    RequestAnimState(4);
    SetWeaponState(WS_Windup);
    StepWindup();
}

void ShootingWeapon::StepIdle()
{
    if (IsHoldingFire())
    {
        ReturnToRest();
        SetWeaponState(WS_HoldingFire);
        return;
    }
    const int32_t now = Now();
    // The end times outlive the state: a weapon sent to Idle by a pause or a forced set-up goes
    // back to the wait that is still open. With a reload ending at 150, a weapon idle at 130 still
    // reloads for 20 ticks.
    if (now < m_winddownEndTime)
    {
        SetWeaponState(WS_Winddown);
        StepWinddown();
        return;
    }
    if (now < m_reloadEndTime)
    {
        RequestAnimState(5);
        SetWeaponState(WS_Reload);
        StepReload();
        return;
    }
    if (now < m_coolDownEndTime)
    {
        RequestAnimState(6);
        SetWeaponState(WS_Cooldown);
        StepCooldown();
        return;
    }
    // Both conditions are needed: the mount points at the target and the stored firing solution
    // allows the attack. A mount still turning matches neither this case nor the next and simply
    // waits in Idle.
    if (m_trackingResult == TR_Aimed && GetPreviousFiringSolution() == AT_CanAttack)
    {
        if (m_postIdleDelayTicks > 0)
        {
            SetWeaponState(WS_PostIdleDelay);
        }
        else
        {
            StartWindup();
        }
        return;
    }
    if (m_trackingResult == TR_None)
    {
        float h = 0.0f;
        float v = 0.0f;
        ComputeRestAngles(h, v);
        RotateToward(h, v);
        ReturnToRest();
        const int32_t delay = GetWeaponBag()->postIdleDelay;
        // Drawn while there is no target and kept until one appears, when it is spent in
        // PostIdleDelay before the wind-up. The check for zero prevents a new draw while an
        // earlier delay is unspent.
        if (m_postIdleDelayTicks == 0 && delay > 0)
        {
            m_postIdleDelayTicks = static_cast<int32_t>(
                g_World->GetRandMax(static_cast<uint32_t>(delay), FourLetterID("WDUP")));
        }
    }
}

void ShootingWeapon::StepWindup()
{
    if (m_windupTicks > 0)
    {
        --m_windupTicks;
        return;
    }
    // The target was lost during the wind-up. The weapon still goes through EndBurst, so the
    // wind-down, any reload and the cooldown follow as after a fired burst.
    if (m_trackingResult != TR_Aimed || GetPreviousFiringSolution() != AT_CanAttack)
    {
        EndBurst();
        return;
    }
    const WeaponBag* bag = GetWeaponBag();
    // Without a burst in the blueprint this stands for one tick with one shot.
    m_burstTicks = 1;
    m_burstFirePerTick = 1.0f;
    m_burstFireRemainder = 0.0f;
    if (bag->hasBurst)
    {
        const float ticks =
            g_World->GetRandRange(static_cast<float>(bag->burstTimeMin),
                                  static_cast<float>(bag->burstTimeMax), FourLetterID("WPN4"));
        // The drawn length loses its fraction, 18.7 becoming 18, and is at least one tick so that
        // a burst gets to fire.
        m_burstTicks = std::max(1, static_cast<int32_t>(ticks));
        m_burstFirePerTick = bag->rateOfFire;
        m_burstHitPatternBracket =
            bag->scatter.randomizeStartingPatternBracket
                ? static_cast<int32_t>(g_World->GetRandRange(-20.0f, 0.0f, FourLetterID("BSCC")))
                : 0;
        if (m_burstFirePerTick < 1.0f)
        {
            // Gives a slow weapon its first shot on the first tick. At a rate of 0.25 the
            // remainder starts at 0.75, so tick 1 reaches 1 and fires; the remainder then builds
            // up from 0 and the next shot falls on tick 5.
            m_burstFireRemainder = 1.0f - m_burstFirePerTick;
        }
    }
    UpdatePositionOnTarget(false);
    PlayActionTargetFx();
    RequestAnimState(4);
    // StepFiring is not called here: the first shot comes with the next Update, after the mount
    // has tracked again.
    SetWeaponState(WS_Firing);
}

void ShootingWeapon::StepFiring()
{
    if (IsHoldingFire() || m_trackingResult != TR_Aimed ||
        GetPreviousFiringSolution() != AT_CanAttack)
    {
        EndBurst();
        return;
    }
    // Returning before the tick is counted means a held tick costs nothing of the burst; it goes
    // on at full length once the mount lets go.
    if (GetHardPoint() != nullptr && GetHardPoint()->IsStrikeHeld())
    {
        return;  // the mount holds its shots this tick
    }
    const bool projectile = GetWeaponKind() == WK_Projectile;
    // A projectile weapon fires its whole volley in one tick. Others fire the whole part of rate
    // plus remainder: at 2.5 a tick the first tick fires 2 and keeps 0.5, the second reaches 3 and
    // fires 3.
    int32_t shots =
        projectile ? GetWeaponBag()->projectilesPerShot
                   : static_cast<int32_t>(std::floor(m_burstFireRemainder + m_burstFirePerTick));
    if (IsManualFire())
    {
        // Manual fire has a fixed number of rounds: the tick fires no more than are left, and the
        // rest is handed back. With 5 left and 3 shots due, 2 remain.
        shots = std::min(shots, static_cast<int32_t>(GetRoundsToFire()));
        FireRounds(GetRoundsToFire() - static_cast<uint32_t>(shots));
    }
    m_burstFireRemainder = m_burstFirePerTick + m_burstFireRemainder - static_cast<float>(shots);
    bool fired = false;
    for (int32_t i = 0; i < shots; ++i)
    {
        if (Fire(i, shots))
        {
            fired = true;
            CountShotFired();
        }
        UpdatePositionOnTarget(true);
    }
    --m_burstTicks;
    if (fired)
    {
        // Once per tick however many shots were fired, while CountShotFired runs for each shot
        // that Fire reports as made.
        NotifyShotFired();
    }
    // Dropping the aim point makes the next burst choose its own, even when the blueprint holds
    // one point for a whole burst.
    if (m_burstTicks <= 0 || projectile)
    {
        m_burstTicks = 0;
        m_hasPositionOnTarget = false;
        EndBurst();
    }
}

void ShootingWeapon::EndBurst()
{
    const WeaponBag* bag = GetWeaponBag();
    // The count is lowered later, in StepWinddown, so a value of 1 means the burst just ended was
    // the last before the reload. A minimum frequency of zero stands for a weapon that does not
    // reload.
    const bool reloadNow = m_burstsUntilReload <= 1 && bag->reloadFrequencyMin != 0;
    const int32_t now = Now();
    m_winddownEndTime = now + bag->windDown;
    int32_t reload = 0;
    if (reloadNow)
    {
        const float a =
            std::trunc(ModifyValue(static_cast<float>(bag->reloadTimeMin), kReloadModifier));
        const float b =
            std::trunc(ModifyValue(static_cast<float>(bag->reloadTimeMax), kReloadModifier));
        // The bounds are cut to whole ticks before the draw: between 30 and 50, a draw of 0.5
        // gives 40. No draw is made when no reload is due, so this condition must come out the
        // same on every machine.
        reload = static_cast<int32_t>(g_World->GetRand(FourLetterID("WPN1")) * (b - a) + a);
    }
    // The three waits lie end to end: at tick 200 with a wind-down of 5, a reload of 40 and a
    // cooldown of 15 they end at 205, 245 and 260. Without a reload its end coincides with the
    // wind-down's, and StepWinddown skips it.
    m_reloadEndTime = m_winddownEndTime + reload;
    m_coolDownEndTime = m_reloadEndTime + GetCooldownTicks();
    // Despite its name this holds a length, the cooldown with its modifiers at this moment, and
    // not a point in time. StepCooldown compares against it.
    m_currentBaseCoolDownEndTime =
        static_cast<int32_t>(ModifyValue(static_cast<float>(bag->cooldown), kCooldownModifier));
    SetWeaponState(WS_Winddown);
    StepWinddown();
}

void ShootingWeapon::StepWinddown()
{
    const int32_t now = Now();
    if (now < m_winddownEndTime)
    {
        return;
    }
    const Entity& owner = GetController().GetEntity();
    if (IsHoldingFire() && !CanWeaponEntityUseDirectFire(owner))
    {
        ReturnToRest();
        SetWeaponState(WS_HoldingFire);
        return;
    }
    // The burst is counted here, once its wind-down is over, and the count stops at zero.
    m_burstsUntilReload = m_burstsUntilReload - 1 > 0 ? m_burstsUntilReload - 1 : 0;
    if (now < m_reloadEndTime)
    {
        // The target is let go for the reload, so the weapon has to find one again afterwards.
        ResetCurrentTarget();
        RequestAnimState(5);
        SetWeaponState(WS_Reload);
        StepReload();
    }
    else if (now < m_coolDownEndTime)
    {
        RequestAnimState(6);
        if (ShouldFidgetNow(owner, *this))
        {
            // The soldier steps aside while it waits; every machine sends the same order.
            const std::unique_ptr<WorldCommand> fidget = WorldDoCommandEntity(
                CMD_Fidget, false, g_World->GetPlayerFromID(owner.GetOwnerID()), owner);
            if (fidget != nullptr)
            {
                g_World->QueueStepCommand(*fidget);
            }
        }
        SetWeaponState(WS_Cooldown);
        StepCooldown();
    }
    else
    {
        SetWeaponState(WS_Idle);
        ReturnToRest();
    }
}

void ShootingWeapon::StepReload()
{
    if (IsHoldingFire() && !CanWeaponEntityUseDirectFire(GetController().GetEntity()))
    {
        // The end times are wiped because StepIdle would otherwise resume the dropped reload or
        // cooldown once the weapon may fire again.
        m_winddownEndTime = 0;
        m_reloadEndTime = 0;
        m_coolDownEndTime = 0;
        m_currentBaseCoolDownEndTime = 0;
        ReturnToRest();
        SetWeaponState(WS_HoldingFire);
        return;
    }
    const int32_t now = Now();
    if (m_winddownEndTime <= now && now < m_reloadEndTime)
    {
        return;
    }
    // The reload is complete, so a new number of bursts is drawn before the cooldown, which starts
    // in this same tick.
    m_burstsUntilReload = RollReloadFrequency();
    RequestAnimState(6);
    SetWeaponState(WS_Cooldown);
    StepCooldown();
}

void ShootingWeapon::StepCooldown()
{
    const int32_t now = Now();
    if (m_reloadEndTime <= now && now < m_coolDownEndTime)
    {
        const int32_t m = static_cast<int32_t>(
            ModifyValue(static_cast<float>(GetWeaponBag()->cooldown), kCooldownModifier));
        // A difference means that a modifier changed the cooldown's length after it was scheduled;
        // otherwise the end time stays as EndBurst set it.
        if (m != m_currentBaseCoolDownEndTime)
        {
            float f = 1.0f;
            if (m_reloadEndTime < now && now <= m_coolDownEndTime &&
                m_reloadEndTime != m_coolDownEndTime)
            {
                f = 1.0f - static_cast<float>(now - m_reloadEndTime) /
                               static_cast<float>(m_coolDownEndTime - m_reloadEndTime);
            }
            m_coolDownEndTime =
                m_reloadEndTime + static_cast<int32_t>(static_cast<float>(GetCooldownTicks()) * f);
            m_currentBaseCoolDownEndTime = m;
        }
    }
    const bool running = now < m_coolDownEndTime;
    // A weapon holding its fire drops the rest of its cooldown, unless its owner can use direct
    // fire: then the cooldown runs to its end first.
    if (IsHoldingFire() && !(CanWeaponEntityUseDirectFire(GetController().GetEntity()) && running))
    {
        m_winddownEndTime = 0;
        m_reloadEndTime = 0;
        m_coolDownEndTime = 0;
        m_currentBaseCoolDownEndTime = 0;
        ReturnToRest();
        SetWeaponState(WS_HoldingFire);
        return;
    }
    if (running)
    {
        return;
    }
    // With the target still in the sights the next wind-up starts straight from here, without Idle
    // and its delay.
    if (m_trackingResult == TR_Aimed && GetPreviousFiringSolution() == AT_CanAttack)
    {
        RequestAnimState(4);
        m_windupTicks = GetWeaponBag()->windUp;
        SetWeaponState(WS_Windup);
        StepWindup();
        return;
    }
    ReturnToRest();
    SetWeaponState(WS_Idle);
    StepIdle();
}

// Texts and the sync token

void ShootingWeapon::GetDebugString(std::string& text) const
{
    text += "Ranged weapon:\n";
    Weapon::GetDebugString(text);
    text += db::Format(" h:%.2f v:%.2f", static_cast<double>(m_horizonRotation),
                       static_cast<double>(m_verticalRotation));
}

void ShootingWeapon::AppendStateDebug(std::string& text) const
{
    // A tick is shown as a tenth of a second.
    const auto seconds = [](int32_t ticks) { return static_cast<double>(ticks) * 0.1; };
    const int32_t now = Now();
    switch (GetWeaponState())
    {
        case WS_Disabled:
            text += "Disabled";
            break;
        case WS_Setup:
            text += db::Format("Setup(%.1fs)", seconds(m_setupTicks));
            break;
        case WS_TearDown:
            text += db::Format("TearDown(%.1fs)", seconds(m_teardownTicks));
            break;
        case WS_TornDown:
            text += "Torn Down";
            break;
        case WS_Idle:
            text += "Idle";
            break;
        case WS_PostIdleDelay:
            text += "PostIdleDelay";
            break;
        case WS_Windup:
            text += db::Format("Windup(%.1fs)", seconds(m_windupTicks));
            break;
        case WS_Firing:
            text += db::Format("Firing(%.1fs)", seconds(m_burstTicks));
            break;
        case WS_Winddown:
            // The end time may already have passed when the text is made, and a negative wait is
            // shown as zero.
            text += db::Format("Winddown(%.1fs)", seconds(std::max(m_winddownEndTime - now, 0)));
            break;
        case WS_Reload:
            text += db::Format("Reload(%.1fs)", seconds(m_reloadEndTime - now));
            break;
        case WS_Cooldown:
            text += db::Format("Cooldown(%.1fs)", seconds(std::max(m_coolDownEndTime - now, 0)));
            break;
        case WS_HoldingFire:
            text += "Holding Fire";
            break;
        default:
            text += "Unknown State!";
            break;
    }
    Weapon::AppendStateDebug(text);
}

void ShootingWeapon::GetSyncToken(CRCBlock& block) const
{
    // Each vector is its three components under the one label.
    static const CRCRun s_run{"Current Tracking Result",
                              "HorizonRotation",
                              "VerticalRotation",
                              "CachedHorizonRotation",
                              "CachedVerticalRotation",
                              "Origin",
                              "Origin",
                              "Origin",
                              "WeaponCoord X Axis",
                              "WeaponCoord X Axis",
                              "WeaponCoord X Axis",
                              "WeaponCoord Y Axis",
                              "WeaponCoord Y Axis",
                              "WeaponCoord Y Axis",
                              "WeaponCoord Z Axis",
                              "WeaponCoord Z Axis",
                              "WeaponCoord Z Axis",
                              "SetupTicks",
                              "TearDownTicks",
                              "CoolDownEndTime",
                              "CurrentBaseCoolDownEndTime",
                              "ReloadEndTime",
                              "WinddownEndTime",
                              "PostIdleDelayTicks",
                              "BurstsUntilReload",
                              "HasPositionOnTarget",
                              "PositionOnTarget.x",
                              "PositionOnTarget.y",
                              "PositionOnTarget.z",
                              "BurstTicks",
                              "BurstFirePerTick",
                              "BurstFireRemainder",
                              "BurstHitPatternBracket"};
    Weapon::GetSyncToken(block);
    // The values must match the labels above in number and order; a field added to one list
    // belongs in the same place in the other.
    s_run.Add(block, m_trackingResult, m_horizonRotation, m_verticalRotation,
              m_cachedHorizonRotation, m_cachedVerticalRotation, m_origin.x, m_origin.y, m_origin.z,
              m_axes[0].x, m_axes[0].y, m_axes[0].z, m_axes[1].x, m_axes[1].y, m_axes[1].z,
              m_axes[2].x, m_axes[2].y, m_axes[2].z, m_setupTicks, m_teardownTicks,
              m_coolDownEndTime, m_currentBaseCoolDownEndTime, m_reloadEndTime, m_winddownEndTime,
              m_postIdleDelayTicks, static_cast<uint32_t>(m_burstsUntilReload),
              m_hasPositionOnTarget, m_positionOnTarget.x, m_positionOnTarget.y,
              m_positionOnTarget.z, static_cast<uint32_t>(m_burstTicks), m_burstFirePerTick,
              m_burstFireRemainder, m_burstHitPatternBracket);
}

// Persistence

void ShootingWeapon::SaveState(fs::ByteStreamAdapter& out) const
{
    // The order of the writes is the format: LoadState reads the same fields in the same order, so
    // a change here needs the same change there. The mount's origin and axes are left out, since
    // the constructor builds them from the blueprint entry.
    Weapon::SaveState(out);
    out.WriteInt32(m_trackingResult);
    out.WriteFloat(m_horizonRotation);
    out.WriteFloat(m_verticalRotation);
    out.WriteFloat(m_cachedHorizonRotation);
    out.WriteFloat(m_cachedVerticalRotation);
    for (const int32_t value : {m_setupTicks, m_teardownTicks, m_windupTicks, m_coolDownEndTime,
                                m_currentBaseCoolDownEndTime, m_reloadEndTime, m_winddownEndTime,
                                m_postIdleDelayTicks, m_burstsUntilReload, m_burstTicks,
                                m_burstHitPatternBracket, m_teardownRequest, m_lastReloadFrequency})
    {
        out.WriteInt32(value);
    }
    out.WriteBool(m_hasPositionOnTarget);
    out.WriteFloat(m_positionOnTarget.x);
    out.WriteFloat(m_positionOnTarget.y);
    out.WriteFloat(m_positionOnTarget.z);
    out.WriteFloat(m_burstFirePerTick);
    out.WriteFloat(m_burstFireRemainder);
}

void ShootingWeapon::LoadState(fs::ByteStreamAdapter& in)
{
    Weapon::LoadState(in);
    // A stored value outside the enumeration is brought back into its range, so later comparisons
    // meet a known result.
    m_trackingResult = std::clamp(in.ReadInt32(), 0, static_cast<int32_t>(TR_None));
    m_horizonRotation = in.ReadFloat();
    m_verticalRotation = in.ReadFloat();
    m_cachedHorizonRotation = in.ReadFloat();
    m_cachedVerticalRotation = in.ReadFloat();
    for (int32_t* value : {&m_setupTicks, &m_teardownTicks, &m_windupTicks, &m_coolDownEndTime,
                           &m_currentBaseCoolDownEndTime, &m_reloadEndTime, &m_winddownEndTime,
                           &m_postIdleDelayTicks, &m_burstsUntilReload, &m_burstTicks,
                           &m_burstHitPatternBracket, &m_teardownRequest, &m_lastReloadFrequency})
    {
        *value = in.ReadInt32();
    }
    m_hasPositionOnTarget = in.ReadBool();
    m_positionOnTarget.x = in.ReadFloat();
    m_positionOnTarget.y = in.ReadFloat();
    m_positionOnTarget.z = in.ReadFloat();
    m_burstFirePerTick = in.ReadFloat();
    m_burstFireRemainder = in.ReadFloat();
    // A burst fires 1 or the blueprint's rate of shots a tick and carries less than one shot
    // over; its pattern bracket walks within the blueprint's brackets or the start draw's -20.
    // Anything else would fire without bound or overflow the shot count and the bracket.
    const WeaponBag* bag = GetWeaponBag();
    // At least 1, because StepWindup uses one shot a tick for a weapon without a burst, whatever
    // its rate. A blueprint rate of 0.25 therefore still admits a stored 1.
    const float rate = bag != nullptr ? std::max(bag->rateOfFire, 1.0f) : 1.0f;
    // Summed in 64 bits, as two large bracket counts could overflow 32.
    const int64_t brackets = bag != nullptr
                                 ? std::max<int64_t>(int64_t{bag->scatter.groundBracketCount} +
                                                         int64_t{bag->scatter.airBracketCount},
                                                     20)
                                 : 20;
    // Written as negated ranges so that a NaN, which fails each comparison, is rejected too. The
    // bracket is widened before abs because the lowest 32-bit value has no positive counterpart.
    // The members already hold the rejected values when this throws, so the weapon must not be
    // used after a failed load.
    if (!(m_burstFirePerTick >= 0.0f && m_burstFirePerTick <= rate) ||
        !(m_burstFireRemainder >= 0.0f && m_burstFireRemainder <= 1.0f) ||
        std::abs(int64_t{m_burstHitPatternBracket}) > brackets)
    {
        throw fs::Chunky::Exception("WPST: burst value out of range");
    }
}
