/*
 * Runs a melee weapon's swing as a state machine: idle, windup, firing, winddown and cooldown,
 * with disabled and holding fire beside them. StartSwing resolves the hit before the windup and
 * keeps the outcome in m_attackResult and the entity in meleeTarget; the firing step later applies
 * that outcome through ApplyStrike without resolving again, so the two members belong together, in
 * the save as well. Windup and winddown are counts that run down, while the cooldown is a pair of
 * times compared with Now(). One update can pass through several states, since the firing,
 * winddown and idle steps call one another.
 */
#include "game/gamemod/simulation/weapon/meleeweapon.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/scalar.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleereach.h"
#include "game/gamemod/simulation/weapon/areaeffect.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"
#include "game/gamemod/simulation/weapon/weaponeffects.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
// Used for the debug text only, where 15 ticks print as 1.5s; the cycle itself counts whole ticks.
constexpr float kSecondsPerTick = 0.1f;
constexpr float kDefaultMeleeRadius = 1.35f;

// Ticks as seconds for the debug text.
double Seconds(int32_t ticks)
{
    return static_cast<double>(static_cast<float>(ticks) * kSecondsPerTick);
}

// The impact point on the target's box seen from the attacker.
Math::Vector3f ImpactPoint(const Entity& target, const Entity& attacker)
{
    Math::Vector3f point;
    GetWeaponHitPosition(target, attacker, point);
    return point;
}
}  // namespace

MeleeWeapon::MeleeWeapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
                         const CombatExtInfo::HardpointInfo& hardpoint)
    : Weapon(controller, entry, hardpoint)
{
    // SaveState writes the result in whatever state the weapon is, so a weapon that has not swung
    // yet needs an initialised one.
    InitHitResult(m_attackResult);
}

MeleeWeapon::~MeleeWeapon()
{
    meleeTarget.Reset();
}

// Flags and ranges

void MeleeWeapon::SetPaused(bool paused)
{
    // The mark is cleared on each call, pausing or not, so a pause asked for after the swing does
    // not strike again once a direct call has settled the matter.
    pauseWeaponAfterSwing = false;
    Weapon::SetPaused(paused);
    // A pause that lands in the winddown cuts only the recovery: StepFiring has already dealt with
    // the strike, and the cooldown still starts, so pausing does not buy an earlier swing. This
    // branch does not touch a windup.
    if (IsPaused() && GetWeaponState() == WS_Winddown)
    {
        winddownTicks = 0;
        SetWeaponState(WS_Idle);
        ReturnToRest();
        StartCooldown();
    }
}

bool MeleeWeapon::IsEnabled() const
{
    // At a sum of 0 the weapon's own flag decides. A set flag is overruled only by a sum below 0,
    // a cleared one only by a sum above 0, so counts of +1 and -1 cancel out and change nothing.
    const float sum = SumEnableCount(kEnableMeleeModifier) + SumEnableCount(kEnableModifier);
    return GetEnabledFlag() ? sum >= 0.0f : sum > 0.0f;
}

float MeleeWeapon::GetMaxRange() const
{
    // The allowance scales the owner's radius only, not the part the target adds. With no tuning,
    // no melee radius and no entity as target this gives 1.1 * 1.35 + 1.35 = 2.835.
    // IsTargetInRange does not read this value; it asks IsInMeleeReach.
    const ModTuning::CombatInfo* tuning = GetCombatInfo();
    const float allowance = tuning != nullptr ? tuning->meleeWeaponRangeAllowance : 1.1f;
    const Entity& owner = GetController().GetEntity();
    const MeleeReachParty own = GetMeleeReachRadius(owner);
    const float ownRadius = own.hasMelee ? own.meleeRadius : kDefaultMeleeRadius;
    const Target& current = GetActualTarget();
    const Entity* target = current.GetKind() == Target::TK_Entity ? current.GetEntity() : nullptr;
    float sum = ownRadius;
    if (target != nullptr)
    {
        sum = CombinedMeleeRadius(own, GetMeleeReachRadius(*target)).first;
    }
    return allowance * ownRadius + sum;
}

int32_t MeleeWeapon::CheckTarget(const Target& target) const
{
    return CheckTargetFrom(GetController().GetEntity().GetPosition(), target, false, false);
}

int32_t MeleeWeapon::CheckTargetFrom(const Math::Vector3f& position, const Target& target,
                                     bool /*skipAttackable*/, bool /*skipVisibility*/) const
{
    const Target::Kind kind = target.GetKind();
    if (kind == Target::TK_None || kind == Target::TK_Invalid)
    {
        return AT_InvalidTarget;
    }
    // Range comes before the arc, so a target that fails both is reported as AT_OutOfRange. Only
    // this test measures from `position`; the arc is taken from where the owner stands and faces.
    if (!IsTargetInRange(position, target))
    {
        return AT_OutOfRange;
    }
    // IsTargetInRange refuses a target without an entity unless range checks are ignored, so a
    // bare position gets this far only in that case.
    if (kind == Target::TK_Position)
    {
        return IsInFiringArc(target.GetPosition()) ? AT_CanAttack : AT_OutsideArc;
    }
    if (kind == Target::TK_Entity)
    {
        const Entity* entity = target.GetEntity();
        if (entity == nullptr)
        {
            return AT_InvalidTarget;
        }
        if (!IsInFiringArc(entity->GetPosition()))
        {
            return AT_OutsideArc;
        }
        return IsValidAttackTarget(entity, &GetController().GetEntity(), true, false, false)
                   ? AT_CanAttack
                   : AT_InvalidTarget;
    }
    return AT_InvalidTarget;
}

bool MeleeWeapon::IsInFiringArc(const Math::Vector3f& position) const
{
    const WeaponBag* bag = GetWeaponBag();
    if (bag == nullptr)
    {
        return true;
    }
    const Entity& owner = GetController().GetEntity();
    Math::Vector2f heading{owner.GetHeading().x, owner.GetHeading().z};
    Math::Vector2f to{position.x - owner.GetPosition().x, position.z - owner.GetPosition().z};
    const float headingLength = std::sqrt(heading.x * heading.x + heading.y * heading.y);
    const float toLength = std::sqrt(to.x * to.x + to.y * to.y);
    // A heading of no length, or a target on the owner's own spot, has no direction to compare.
    // The cosine then stays 1, which counts as straight ahead, and the division by zero is
    // avoided.
    float cosine = 1.0f;
    if (headingLength > 0.0f && toLength > 0.0f)
    {
        cosine = (heading.x * to.x + heading.y * to.y) / (headingLength * toLength);
    }
    // Rounding can push the quotient slightly past 1 or -1, where the arc cosine has no value,
    // hence the clamp. The factor turns radians into degrees, the unit the blueprint's limits are
    // compared in.
    const float angle = Math::ACosF(std::clamp(cosine, -1.0f, 1.0f)) * 57.29578f;
    const float half = bag->fireConeHalfAngle;
    return bag->tracking.maxLeft - half <= angle && angle <= bag->tracking.maxRight + half;
}

bool MeleeWeapon::IsTargetInRange(const Math::Vector3f& position, const Target& target) const
{
    // Asked before the target is looked at, so with range checks ignored even a target without an
    // entity passes.
    if (IgnoresRangeChecks())
    {
        return true;
    }
    Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    // For a member of a held squad the reach is measured to the holder instead of the member. If
    // no holder comes back, the null test below makes the target out of range.
    if (entity != nullptr && IsEntitySquadInHold(entity))
    {
        entity = GetEntityHolderEntity(*entity);
    }
    if (entity == nullptr)
    {
        return false;
    }
    return IsInMeleeReach(&GetController().GetEntity(), entity, {position.x, position.z});
}

Math::Vector3f MeleeWeapon::GetStrikePosition() const
{
    const Entity& owner = GetController().GetEntity();
    // The point lies the entry's length ahead of the owner: from x 10, facing along x with a
    // length of 2, it is x 12. Near the map's edge it could fall outside the world, so the owner's
    // own position takes its place there.
    const Math::Vector3f strike = owner.GetPosition() + owner.GetHeading() * GetEntry().length;
    if (!GroundDynamicsUtils::IsPointInsideWorld2D({strike.x, strike.z}))
    {
        return owner.GetPosition();
    }
    return strike;
}

int32_t MeleeWeapon::BaseCooldownTicks() const
{
    const WeaponBag* bag = GetWeaponBag();
    // The cast drops the fraction, so a modified 13.5 counts as 13 ticks. StepCooldown compares
    // this value with the stored one to notice that a modifier changed while the cooldown runs.
    return bag != nullptr ? static_cast<int32_t>(
                                ModifyValue(static_cast<float>(bag->cooldown), kCooldownModifier))
                          : 0;
}

// The cycle

void MeleeWeapon::Update()
{
    // Tested before the targets and the state step, so a weapon switched off during its windup
    // drops the swing and does not strike in this update. The counts may keep old values, as the
    // next swing sets them afresh.
    if (GetWeaponState() != WS_Disabled && !IsEnabled())
    {
        RequestAnimState(0);
        SetWeaponState(WS_Disabled);
    }
    UpdateTargets(true);
    switch (GetWeaponState())
    {
        case WS_Disabled:
            // Being enabled again leads only to idle; the first swing can start with the next
            // update at the earliest.
            if (IsEnabled())
            {
                ReturnToRest();
                SetWeaponState(WS_Idle);
            }
            break;
        case WS_Setup:
        case WS_Reload:
            SetWeaponState(WS_Idle);
            break;
        case WS_Idle:
            StepIdle();
            break;
        case WS_Windup:
            // Counted down before the test: a windup of 3 reads 2, 1, 0 in the next three updates,
            // and the strike comes in the fourth, since the firing state waits for its own step. A
            // windup of 0 takes as long as one of 1.
            if (--windupTicks <= 0)
            {
                SetWeaponState(WS_Firing);
            }
            break;
        case WS_Firing:
            StepFiring();
            break;
        case WS_Winddown:
            StepWinddown();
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

void MeleeWeapon::StepIdle()
{
    // StepWinddown ends by calling this step, so a pause asked for during a swing takes effect
    // here, after the strike and the recovery have run their course and the cooldown has been set.
    if (pauseWeaponAfterSwing)
    {
        SetPaused(true);
        return;
    }
    if (IsHoldingFire())
    {
        ReturnToRest();
        SetWeaponState(WS_HoldingFire);
        return;
    }
    // StartCooldown sets only the times; this test moves the state on. A cooldown of no ticks
    // falls through, and the next swing can then start in the same update.
    if (Now() < cooldownEndTime)
    {
        SetWeaponState(WS_Cooldown);
        return;
    }
    if (CheckTarget(GetTarget()) == AT_CanAttack)
    {
        StartSwing();
    }
    else
    {
        ReturnToRest();
    }
}

void MeleeWeapon::StartSwing()
{
    Entity* target = GetAttackTargetEntity();
    const WeaponBag* bag = GetWeaponBag();
    // Nothing has been resolved yet, so backing out here leaves the last result and the carried
    // chance as they were.
    if (target == nullptr || bag == nullptr)
    {
        ReturnToRest();
        SetWeaponState(WS_Idle);
        return;
    }
    Entity& owner = GetController().GetEntity();
    const Math::Vector3f impact = ImpactPoint(*target, owner);
    meleeTarget.Reset();
    meleeTarget.SetEntity(*target);
    ResolveHitForWeapon(impact, owner.GetPosition(), *this, &owner, target, false, -1,
                        specialAttackChanceAccumulator, false, m_attackResult);
    // The chance goes in as an argument and comes back in the result. Without storing it here, the
    // next swing would start from the old value and the build-up between swings would be lost.
    specialAttackChanceAccumulator = m_attackResult.carriedSpecialChance;
    if (HandSwingToMeleeState(owner, *target, m_attackResult, GetWeaponGroup()))
    {
        ApplyStrike();
    }
    // Asked after the hand-over and the strike: if either has disabled or paused the weapon, no
    // windup is entered over the state that change left behind.
    if (!IsEnabled() || IsPaused())
    {
        return;
    }
    AnimatorDispatch& animator = AnimatorDispatch::Instance();
    // The variables are set before the state request below, so that the animator has this swing's
    // values when the request reaches it.
    animator.SetTextVariable(owner.GetID(), "munition_type", dca::GetString(GetFx().munitionName));
    animator.SetTextVariable(owner.GetID(), "swing_size", dca::GetString(GetFx().swingSize));
    windupTicks = bag->windUp;
    SetWeaponState(WS_Windup);
    RequestAnimState(4);
    // The delay spans the whole swing: a windup of 4 and a winddown of 6 ask for 10. The sum must
    // not be negative, as the cast would turn it into a huge number.
    if (PostureExt* posture = GetEntityPostureExt(&owner))
    {
        posture->RaiseDecisionDelay(static_cast<uint32_t>(bag->windUp + bag->windDown));
    }
}

void MeleeWeapon::StepFiring()
{
    Entity& owner = GetController().GetEntity();
    // The stored result was resolved against this entity, so the strike goes to it even if the
    // weapon has picked another target during the windup.
    const Entity* target = meleeTarget.GetEntity();
    const bool strikeHeld = GetHardPoint() != nullptr && GetHardPoint()->IsStrikeHeld();
    // The conditions are tested again because they can change during the windup. If one fails, the
    // strike and its notice are dropped, but the winddown and the cooldown still follow.
    if (IsEnabled() && !IsHoldingFire() && !strikeHeld && target != nullptr &&
        IsValidAttackTarget(target, &owner, true, false, true))
    {
        ApplyStrike();
        NotifyShotFired();
    }
    const WeaponBag* bag = GetWeaponBag();
    winddownTicks = bag != nullptr ? bag->windDown : 0;
    SetWeaponState(WS_Winddown);
    // The first winddown tick is counted in the strike's own update: a winddown of 3 ends two
    // updates later, one of 0 or 1 at once.
    StepWinddown();
}

void MeleeWeapon::StepWinddown()
{
    if (--winddownTicks > 0)
    {
        return;
    }
    ReturnToRest();
    SetWeaponState(WS_Idle);
    // This has to come before StepIdle, which would otherwise see the previous end time, already
    // past, and could begin the next swing with no cooldown.
    StartCooldown();
    StepIdle();
}

void MeleeWeapon::StartCooldown()
{
    cooldownStartTime = Now();
    cooldownEndTime = cooldownStartTime + GetCooldownTicks();
    // The end time comes from GetCooldownTicks, but the base is kept beside it, because only the
    // base shows a changed modifier.
    currentBaseCoolDownTicks = BaseCooldownTicks();
}

void MeleeWeapon::StepCooldown()
{
    const int32_t now = Now();
    const int32_t base = BaseCooldownTicks();
    if (base != currentBaseCoolDownTicks)
    {
        // The part of the cooldown still to run keeps its share of a fresh span: one 'COOL'
        // draw, as the shooting weapons rescale theirs.
        float remaining = 1.0f;
        // With a start of 100, an end of 120 and the time at 105, 15 of 20 ticks remain, a share
        // of 0.75; a fresh span of 12 then ends at 105 + 9 = 114. An empty span keeps the share at
        // 1 and is not divided by.
        const int32_t span = cooldownEndTime - cooldownStartTime;
        if (span > 0 && now > cooldownStartTime && now <= cooldownEndTime)
        {
            remaining =
                1.0f - static_cast<float>(now - cooldownStartTime) / static_cast<float>(span);
        }
        cooldownEndTime =
            now + static_cast<int32_t>(static_cast<float>(GetCooldownTicks()) * remaining);
        // Without this the comparison above would hold in each later update too and draw a new
        // span every time.
        currentBaseCoolDownTicks = base;
    }
    if (IsHoldingFire())
    {
        cooldownEndTime = 0;
        SetWeaponState(WS_HoldingFire);
        return;
    }
    // The next swing starts without passing through idle; StartSwing itself returns to idle when
    // the target entity is gone.
    if (now >= cooldownEndTime)
    {
        StartSwing();
    }
}

void MeleeWeapon::ApplyStrike()
{
    Entity* target = meleeTarget.GetEntity();
    const WeaponBag* bag = GetWeaponBag();
    if (target == nullptr || bag == nullptr)
    {
        return;
    }
    Entity& owner = GetController().GetEntity();
    const Math::Vector3f impact = ImpactPoint(*target, owner);
    const Math::Vector3f strike = GetStrikePosition();
    ++m_strikes;
    // For an area weapon the stored result decides only whether the effect goes off; its damage is
    // not passed on. A weapon without an area hands the whole result to ApplyHit, a miss included.
    if (bag->hasAreaEffect && bag->areaEffect.area != nullptr)
    {
        if (m_attackResult.hit)
        {
            Target aim;
            aim.SetEntity(*target);
            TriggerAreaEffect(ExplosionArea::Current(), impact, nullptr, nullptr, &owner, strike,
                              {0.0f, 0.0f, 1.0f}, this, *bag, aim, true, true);
        }
    }
    else
    {
        ApplyHit(m_attackResult, nullptr, &owner, target, this, nullptr, 0);
    }
    if (m_attackResult.hit)
    {
        WeaponEffects::Instance().DoHitEffect(&owner, target, &strike, impact, *bag, GetFx(), true);
    }
    // A miss counts as an attack here as well; only manual fire leaves the camouflage untold.
    if (CamouflageExt* camouflage = CamouflageExt::Of(owner);
        camouflage != nullptr && !IsManualFire())
    {
        camouflage->OnAttack(target);
    }
    // Asked after the damage has been dealt, so the squad of a target this strike killed is not
    // told through it. A living target's squad hears of a miss too, but remembers the attacker
    // only after a hit.
    if (SquadCombatBehaviourExt* behaviour =
            target->IsAliveAndSpawned() ? GetSquadCombatBehaviourExt(GetEntitySquad(*target))
                                        : nullptr)
    {
        behaviour->OnAttackedBy(&owner);
        if (m_attackResult.hit)
        {
            // The squad of the entity hit remembers who fights it in melee.
            behaviour->RecordMeleeAttacker(&owner);
        }
    }
}

// Texts, the sync token and the save

void MeleeWeapon::GetDebugString(std::string& /*text*/) const {}

void MeleeWeapon::AppendStateDebug(std::string& text) const
{
    switch (GetWeaponState())
    {
        case WS_Disabled:
            text += "Disabled";
            break;
        case WS_Idle:
            text += "Idle";
            break;
        case WS_Windup:
            text += db::Format("Windup(%.1fs)", Seconds(windupTicks));
            break;
        case WS_Firing:
            text += "Firing";
            break;
        case WS_Winddown:
            text += db::Format("Winddown(%.1fs)", Seconds(winddownTicks));
            break;
        case WS_Cooldown:
            // The end time can already lie in the past when the text is built, so the difference
            // is held at 0.
            text += db::Format("Cooldown(%.1fs)", Seconds(std::max(cooldownEndTime - Now(), 0)));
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

void MeleeWeapon::GetSyncToken(CRCBlock& block) const
{
    // The keys are function statics, looked up on the first call only, as the token may be built
    // often.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_windup = key("windupTicks");
    static const Dictionary::Key s_winddown = key("winddownTicks");
    static const Dictionary::Key s_cooldownStart = key("cooldownStartTime");
    static const Dictionary::Key s_cooldownEnd = key("cooldownEndTime");
    static const Dictionary::Key s_baseCooldown = key("currentBaseCoolDownTicks");
    static const Dictionary::Key s_special = key("specialAttackChanceAccumulator");
    // The label is misspelt on purpose: checksum dumps of other builds compare labels.
    static const Dictionary::Key s_pause = key("pasueWeaponAfterSwing");

    Weapon::GetSyncToken(block);
    const int32_t pause = pauseWeaponAfterSwing ? 1 : 0;
    // A checksum depends on the order of its input, so the fields must be added in the same order
    // on every machine that compares tokens.
    AddCRCValues(block, CRCField{s_windup, windupTicks}, CRCField{s_winddown, winddownTicks},
                 CRCField{s_cooldownStart, cooldownStartTime},
                 CRCField{s_cooldownEnd, cooldownEndTime},
                 CRCField{s_baseCooldown, currentBaseCoolDownTicks},
                 CRCField{s_special, specialAttackChanceAccumulator}, CRCField{s_pause, pause});
}

void MeleeWeapon::SaveState(fs::ByteStreamAdapter& out) const
{
    // LoadState must read in exactly this order, since the values carry no names. The blueprint
    // pointer and the result's carried chance are not written; loading takes them from the weapon
    // and from the accumulator.
    Weapon::SaveState(out);
    out.WriteInt32(windupTicks);
    out.WriteInt32(winddownTicks);
    out.WriteInt32(cooldownStartTime);
    out.WriteInt32(cooldownEndTime);
    out.WriteInt32(currentBaseCoolDownTicks);
    out.WriteFloat(specialAttackChanceAccumulator);
    out.WriteBool(pauseWeaponAfterSwing);
    // The resolved swing the strike applies (a chosen sync kill has been handed on already).
    out.WriteBool(m_attackResult.hit);
    out.WriteBool(m_attackResult.hitFromBehind);
    out.WriteBool(m_attackResult.kills);
    out.WriteInt32(m_attackResult.specialAttack);
    out.WriteInt32(m_attackResult.extremeKill);
    out.WriteFloat(m_attackResult.distance);
    out.WriteFloat(m_attackResult.accuracy);
    out.WriteFloat(m_attackResult.damage);
    out.WriteFloat(m_attackResult.courageDamage);
    WriteSavedTarget(out, meleeTarget);
}

void MeleeWeapon::LoadState(fs::ByteStreamAdapter& in)
{
    Weapon::LoadState(in);
    // Everything is read into locals first and assigned only after the checks, so a refused save
    // leaves this class's members as they were, although the base class has loaded its part by
    // then.
    const int32_t windup = in.ReadInt32();
    const int32_t winddown = in.ReadInt32();
    const int32_t start = in.ReadInt32();
    const int32_t end = in.ReadInt32();
    const int32_t base = in.ReadInt32();
    const float special = in.ReadFloat();
    const bool pause = in.ReadBool();
    HitResult result;
    // Gives the fields that the save does not carry, such as the sync kill, their initial values.
    InitHitResult(result);
    result.hit = in.ReadBool();
    result.hitFromBehind = in.ReadBool();
    result.kills = in.ReadBool();
    result.specialAttack = in.ReadInt32();
    result.extremeKill = in.ReadInt32();
    result.distance = in.ReadFloat();
    result.accuracy = in.ReadFloat();
    result.damage = in.ReadFloat();
    result.courageDamage = in.ReadFloat();
    const WeaponBag* bag = GetWeaponBag();
    // One bound serves both counts: with a windup of 4 and a winddown of 6 either may be up to 6,
    // and without a blueprint neither may be above 0. A special attack must be -1 or an index into
    // the blueprint's list, so with two entries -1, 0 and 1 pass.
    const int32_t longest = bag != nullptr ? std::max(bag->windUp, bag->windDown) : 0;
    // The counts go one below 0 when a phase of no ticks is stepped; the carried chance goes
    // below 0 (to at least -100) when a special attack was chosen.
    if (windup < -1 || windup > longest || winddown < -1 || winddown > longest || end < start ||
        !std::isfinite(special) || special < -100.0f || special > 100.0f ||
        !std::isfinite(result.damage) || !std::isfinite(result.courageDamage) ||
        !std::isfinite(result.distance) || !std::isfinite(result.accuracy) ||
        result.specialAttack < -1 ||
        (bag != nullptr &&
         result.specialAttack >= static_cast<int32_t>(bag->specialAttacks.size())))
    {
        throw fs::Chunky::Exception("WPST: melee swing out of range");
    }
    // Read before the first assignment, so that an exception thrown by a bad target leaves the
    // members unchanged too.
    const Target target = ReadSavedTarget(in, "WPST");
    windupTicks = windup;
    winddownTicks = winddown;
    cooldownStartTime = start;
    cooldownEndTime = end;
    currentBaseCoolDownTicks = base;
    specialAttackChanceAccumulator = special;
    pauseWeaponAfterSwing = pause;
    // An address from an earlier run would mean nothing, so the pointer is taken from the weapon
    // as it is now. The carried chance equals the accumulator, as it does after StartSwing.
    result.weaponBag = bag;
    result.carriedSpecialChance = special;
    m_attackResult = result;
    meleeTarget = target;
}
