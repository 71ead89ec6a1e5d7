/*
 * Resolves each shot immediately, without a projectile entity: Fire picks a target, asks the hit
 * resolution for a result, applies damage and then shows the shot. The first shot of a burst
 * collects the enemies around the target, and the burst's shots each draw a member from that
 * group. Hits end at the aim point, while misses are scattered and, unless the weapon has an area
 * effect, traced through the world, where they can strike something else. Random draws come from
 * the world's stream, so the order of the steps and the conditions around each draw are part of
 * the simulation's result. The burst group and its default position are saved and synchronised.
 */
#include "game/gamemod/simulation/weapon/rangedweapon.h"

#include <algorithm>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/shapes.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/weapon/areaeffect.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"
#include "game/gamemod/simulation/weapon/hitresolution.h"
#include "game/gamemod/simulation/weapon/shotscatter.h"
#include "game/gamemod/simulation/weapon/weaponeffects.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
// Every entity the line crosses is a candidate: the hit-object data decides which take a shot.
// (The design's attribute mask names bits of another layout than this program's collision
// attributes, under which it would find nothing.)
constexpr uint32_t kMissedShotMask = CollisionSystem::kAllAttributes;
// A missed shot's aim point lies on the ground: only ground this far short of it stops the shot
// on the way (a rise between the muzzle and the aim point).
constexpr float kGroundShortOfAim = 0.1f;

// Where the ground between the muzzle and the aim point (short of the aim point) meets the line,
// as the line's parameter; false when it stays clear.
bool FindGroundOnShotLine(const Math::Vector3f& muzzle, const Math::Vector3f& direction,
                          float& parameter, Math::Vector3f& point)
{
    // The result is rescaled to the full line so that it can be compared with entity hits. For a
    // line of length 10 the share is 0.99, and ground met halfway along the shortened segment
    // gives 0.5 x 0.99 = 0.495.
    const float length = Math::Length(direction);
    // Written as a negated comparison so that a length that is not a number is rejected as well.
    if (!(length > kGroundShortOfAim))
    {
        return false;
    }
    const float share = (length - kGroundShortOfAim) / length;
    CollisionSystem::TerrainHit ground;
    // A muzzle at or below the surface (a mount at ground level) starts on the ground: only
    // ground the line meets from above stops it.
    if (!g_World->GetCollisionSystem().QueryTerrain(Math::Segmentf{muzzle, direction * share},
                                                    ground, CollisionSystem::QT_All) ||
        !(ground.t > 0.0f))
    {
        return false;
    }
    parameter = ground.t * share;
    point = ground.position;
    return true;
}
}  // namespace

RangedWeapon::RangedWeapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
                           const CombatExtInfo::HardpointInfo& hardpoint)
    : ShootingWeapon(controller, entry, hardpoint), m_burstEnemyGroup(*g_World, kBurstGroupCapacity)
{
    const WeaponBag* bag = GetWeaponBag();
    // Only burst weapons without a loaded projectile and with a rate of fire above 0.1 have their
    // effects thinned out. An interval of 0 makes ShowEffect answer true for every shot.
    const bool fast = bag != nullptr && bag->hasBurst &&
                      (bag->projectile == nullptr || !bag->projectile->IsLoadComplete()) &&
                      bag->rateOfFire > 0.1f;
    m_hitEffectInterval = fast ? WeaponEffects::Instance().GetHitEffectInterval(*bag) : 0;
    m_shots.reserve(kShotsReserved);
}

// Maps a draw to an index: 0.5 of 4 members gives 2, and a draw of exactly 1.0 would give 4 and is
// held at 3. The size must not be 0, because size - 1 would wrap around; Fire tests for an empty
// group first.
size_t RangedWeapon::PickBurstMember(float draw, size_t size)
{
    const size_t index = static_cast<size_t>(draw * static_cast<float>(size));
    return std::min(index, size - 1);
}

// Call this once per shot, since each call advances the countdown. With an interval of 3, a shown
// effect is followed by two suppressed ones and then another shown one. Only visuals depend on it,
// not damage.
bool RangedWeapon::ShowEffect()
{
    if (m_hitEffectInterval == 0)
    {
        return true;
    }
    if (--m_hitEffectCountdown <= 0)
    {
        m_hitEffectCountdown = m_hitEffectInterval;
        return true;
    }
    return false;
}

// Rebuilds the group from scratch around the actual target. Members must be alive, hostile to the
// owner's player and attackable by this weapon at this moment; they are not checked again for
// later shots of the same burst.
void RangedWeapon::CollectBurstEnemyGroup()
{
    ++m_burstGroupBuilds;
    m_burstEnemyGroup.Clear();
    const Entity& owner = GetController().GetEntity();
    const Target& current = GetActualTarget();
    const Player* player = g_World->GetPlayerFromID(owner.GetOwnerID());
    Target shooter;
    shooter.SetEntity(owner);
    EntityGroupTemp found;  // lent storage, warm from earlier bursts of any weapon
    CollectEntitiesInScatterZone(current.GetPosition(), GetWeaponBag()->scatter, shooter,
                                 CollisionSystem::kAllAttributes, GetBurstHitPatternBracket(),
                                 current.GetEntity(), found);
    for (Entity* entity : found)
    {
        if (entity == nullptr || !entity->IsAliveAndSpawned() ||
            !IsEntityHostileToPlayer(entity, player))
        {
            continue;
        }
        Target candidate;
        candidate.SetEntity(*entity);
        if (CheckTarget(candidate) == AT_CanAttack)
        {
            m_burstEnemyGroup.Add(entity);
        }
    }
    found.clear();
    // The attacked entity is added without the filters above, so it stays a candidate even when
    // the scatter zone did not return it.
    if (Entity* attack = GetAttackTargetEntity())
    {
        m_burstEnemyGroup.Add(attack);  // once: the group refuses a member it has
    }
    // Remembered for shots that find the group empty, which then go to where the target stood when
    // the burst began.
    m_burstDefaultPosition = current.GetPosition();
}

bool RangedWeapon::Fire(int32_t index, int32_t count)
{
    const WeaponBag* bag = GetWeaponBag();
    Entity& owner = GetController().GetEntity();
    // Index 0 marks the start of a series of shots, so the shot list describes only the current
    // one.
    if (index == 0)
    {
        m_shots.clear();
    }
    // 1. and 2.
    const Target& primary = GetTarget();
    const Target::Kind primaryKind = primary.GetKind();
    const bool primaryReal = primaryKind != Target::TK_None && primaryKind != Target::TK_Invalid;
    // The primary target is used only when the blueprint asks for it and the target is a real one;
    // otherwise the actual target is used. A chosen entity replaces this in step 4.
    Target shotTarget = bag->aimAtMovingTargets && primaryReal ? primary : GetActualTarget();
    Entity* attackEntity = GetAttackTargetEntity();
    Entity* e = attackEntity;
    const bool building = IsBuildingTarget(e);
    // 3. Burst spread
    if (bag->hasBurst)
    {
        if (index == 0)
        {
            CollectBurstEnemyGroup();
        }
        // No draw is made for an empty group, while a group of one still uses a draw.
        if (m_burstEnemyGroup.IsEmpty())
        {
            shotTarget.Reset();
            shotTarget.SetPosition(m_burstDefaultPosition);
        }
        else
        {
            const size_t member = PickBurstMember(g_World->GetRand(FourLetterID("RWP3")),
                                                  m_burstEnemyGroup.GetCount());
            // The group keeps IDs rather than pointers, so the member is looked up again for each
            // shot.
            e = g_World->GetEntityFromID(m_burstEnemyGroup.GetIDs()[member]);
        }
    }
    // 4. The aim point
    Math::Vector3f aim;
    bool hasAim = false;
    if (e != nullptr)
    {
        shotTarget.Reset();
        shotTarget.SetEntity(*e);
        // GetTargetPoint answers for the weapon's own target, so it is only asked when the shot is
        // at that entity. A burst shot at a neighbour uses the general hit position.
        if (primary.GetKind() == Target::TK_Entity && e == primary.GetEntity())
        {
            hasAim = GetTargetPoint(aim);
        }
        if (!hasAim)
        {
            hasAim = GetWeaponHitPosition(*e, owner, aim);
        }
    }
    // 5. The burst spread target
    m_burstSpreadTarget.Reset();
    // Set only when the burst strayed from the attacked entity; a shot at the attacked entity
    // itself leaves it empty.
    if (bag->hasBurst && e != nullptr && e != attackEntity)
    {
        m_burstSpreadTarget.SetEntity(*e);
    }
    // 12. Afterwards, whatever the shot did: the shooter's camouflage reacts to its attack and
    // the shot reveals it to the side it fired at.
    const auto afterwards = [this, &owner, e]
    {
        // Each return from here on goes through this lambda, so the camouflage and reveal
        // reactions also happen for misses and for shots that end early.
        if (CamouflageExt* camouflage = CamouflageExt::Of(owner);
            camouflage != nullptr && !IsManualFire())
        {
            camouflage->OnAttack(e);
        }
        if (e != nullptr)
        {
            RevealOnShot(owner, *e, g_World->GetPlayerFromID(e->GetOwnerID()));
        }
        return true;
    };
    // 6. Resolution
    HitResult result;
    ResolveHitForWeapon(aim, owner.GetPosition(), *this, &owner, e, false,
                        static_cast<int32_t>(m_burstEnemyGroup.GetCount()), 0.0f, false, result);
    // 7. The muzzle
    Math::Vector3f forward;
    Math::Vector3f right;
    Math::Vector3f origin;
    GetMuzzleFrame(forward, right, origin);
    Math::Vector3f muzzle = origin + forward * GetEntry().length;
    // A barrel reaching over the world's edge would start the trace and effects outside the map,
    // so the owner's own position stands in.
    if (!GroundDynamicsUtils::IsPointInsideWorld2D({muzzle.x, muzzle.z}))
    {
        muzzle = owner.GetPosition();
    }
    // 8. Damage: a blueprint with an area effect hurts through its detonation instead.
    const bool areaEffect = bag->hasAreaEffect && bag->areaEffect.area != nullptr;
    if (!areaEffect)
    {
        // This runs for misses too, with the result carrying whether the shot hit.
        ApplyHit(result, nullptr, &owner, e, this, nullptr, 0);
    }
    // 9. to 11. Effects, scatter and the trace
    const float delay = static_cast<float>(index) / static_cast<float>(count) * 0.1f;
    WeaponEffects& effects = WeaponEffects::Instance();
    if (result.hit)
    {
        const bool show = ShowEffect();
        if (show)
        {
            effects.PlayShotFx(owner, aim, e, *bag, GetFx(), delay);
            if (!areaEffect)
            {
                effects.DoHitEffect(&owner, e, &muzzle, aim, *bag, GetFx(), hasAim);
            }
        }
        if (areaEffect)
        {
            // On a hit the detonation goes off at the aim point whether or not the effect is
            // shown; the show flag is only passed along.
            TriggerAreaEffect(ExplosionArea::Current(), aim, nullptr, nullptr, &owner, muzzle,
                              forward, this, *bag, shotTarget, true, show);
        }
        m_shots.push_back({true, aim});
        return afterwards();
    }
    const Target::Kind kind = shotTarget.GetKind();
    // These kinds give no point to scatter around, so such a miss leaves no effect and no entry in
    // the shot list.
    if (kind == Target::TK_None || kind == Target::TK_Direction || kind == Target::TK_Player)
    {
        return afterwards();
    }
    const Player* player = g_World->GetPlayerFromID(owner.GetOwnerID());
    const bool hidden = kind == Target::TK_Entity
                            ? !IsEntityVisibleToPlayer(player, shotTarget.GetEntity(), true, false)
                            : !IsPositionVisibleToPlayer(player, shotTarget.GetPosition());
    const Math::Vector3f targetPosition = shotTarget.GetPosition();
    bool grounded = true;
    // The scatter overwrites the aim, which until here was the point on the intended target.
    if (!ComputeScatterImpact(targetPosition, bag->scatter, hidden, owner.GetPosition(),
                              BurstHitPatternBracket(), grounded, aim, !building, building))
    {
        // Fallback when no scatter point is found: a random point up to 5 away, set on the
        // terrain. The radius and the angle are drawn in separate statements to fix their order in
        // the stream. Draws of 0.4 and 0.25 give a radius of 2 and a quarter turn, which moves the
        // point by about +2 in x and 0 in z.
        const float r = g_World->GetRand(FourLetterID("WRPC")) * 5.0f;
        const float a = g_World->GetRand(FourLetterID("WRPC")) * 6.2831855f;
        aim.x = targetPosition.x + Numbrel::Sin(a) * r;
        aim.z = targetPosition.z + Numbrel::Cos(a) * r;
        aim.y =
            g_World->GetCollisionSystem().QueryTerrainHeight(aim.x, aim.z, CollisionSystem::QT_All);
    }
    // A shot leaving the map is dropped before ShowEffect, so it does not advance the effect
    // countdown.
    if (!GroundDynamicsUtils::IsPointInsideWorld2D({aim.x, aim.z}))
    {
        return afterwards();
    }
    const bool show = ShowEffect();
    if (areaEffect)
    {
        if (show)
        {
            effects.PlayShotFx(owner, aim, nullptr, *bag, GetFx(), delay);
        }
        // A missed area shot detonates at the scattered point without being traced, so objects on
        // the way do not stop it here.
        TriggerAreaEffect(ExplosionArea::Current(), aim, nullptr, nullptr, &owner, muzzle, forward,
                          this, *bag, shotTarget, false, show);
        m_shots.push_back({false, aim});
        return afterwards();
    }
    // The trace has to run before the shot effect is played, because it moves the aim back to
    // whatever stopped the shot.
    const bool stopped = TraceMissedShot(muzzle, aim, show);
    if (show)
    {
        effects.PlayShotFx(owner, aim, nullptr, *bag, GetFx(), delay);
        // A stopped shot has already shown its impact inside the trace, and one that is not
        // grounded has no surface to show it on.
        if (grounded && !stopped)
        {
            effects.DoHitEffect(&owner, nullptr, nullptr, aim, *bag, GetFx(), true);
        }
    }
    m_shots.push_back({false, aim});
    return afterwards();
}

// Follows a missed shot from the muzzle and returns true when an object or the ground stops it,
// with aimPoint moved to that place. Damage is applied whether or not effects are shown.
bool RangedWeapon::TraceMissedShot(const Math::Vector3f& muzzle, Math::Vector3f& aimPoint,
                                   bool show)
{
    Entity& owner = GetController().GetEntity();
    const Math::Vector3f direction = aimPoint - muzzle;
    if (Math::LengthSq(direction) <= 0.0f)
    {
        return false;
    }
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    // The direction is not normalised and the ray's limit is 1.0, so hit distances are fractions
    // of the way to the aim point: 0.25 on a line of length 40 is 10 from the muzzle. That puts
    // them on the same scale as groundAt.
    g_World->GetCollisionSystem().QueryEntitiesRay(Math::Rayf{muzzle, direction}, 1.0f,
                                                   kMissedShotMask, hits, &owner);
    float groundAt = 0.0f;
    Math::Vector3f groundPoint;
    const bool ground = FindGroundOnShotLine(muzzle, direction, groundAt, groundPoint);
    // The ground stops the shot where it rises into the line.
    const auto hitGround = [&]
    {
        if (show)
        {
            WeaponEffects::Instance().DoHitEffect(&owner, nullptr, nullptr, groundPoint,
                                                  *GetWeaponBag(), GetFx(), true);
        }
        aimPoint = groundPoint;
        return true;
    };
    const Entity* ownHold = GetEntityHolderEntity(owner);
    for (const CollisionSystem::Hit& hit : hits)
    {
        // Ending the loop at the first hit beyond the ground relies on the hits being ordered from
        // near to far.
        if (ground && hit.distance > groundAt)
        {
            return hitGround();
        }
        Entity* object = hit.entity;
        float chance = 0.0f;
        bool passThrough = false;
        // The building or vehicle the owner is in does not stop its shots, and objects without
        // hit-object data are ignored. Skipped objects use no draw.
        if (object == nullptr || object == ownHold ||
            !GetHitObjectData(*object, chance, passThrough))
        {
            continue;
        }
        if (!passThrough && IsObjectCover(*object) && IsEntityInObjectCover(owner, *object))
        {
            continue;  // a unit's own cover does not stop its shots
        }
        // The shot strikes when the draw is at or below the chance: with a chance of 0.3, a draw
        // of 0.2 strikes and 0.5 flies on. The effects flag must not influence this draw, or the
        // simulation would depend on visuals.
        if (g_World->GetRand(FourLetterID("WHOT")) > chance)
        {
            continue;
        }
        const Math::Vector3f point = muzzle + direction * hit.distance;
        if (show)
        {
            WeaponEffects::Instance().DoHitEffect(&owner, object, &muzzle, point, *GetWeaponBag(),
                                                  GetFx(), true);
        }
        const HealthExt* health =
            object->GetController() != nullptr
                ? ExtensionCast<const HealthExt*>(object->GetController()->QI(EXTID_Health))
                : nullptr;
        // Only living, conscious objects with health are resolved and damaged; others can still
        // stop the shot. The muzzle, not the owner's position, is given as the origin of this
        // second resolution.
        if (health != nullptr && object->HasEntityFlag(Entity::EF_Alive) &&
            !IsEntityUnconscious(object))
        {
            HitResult result;
            ResolveHitForWeapon(point, muzzle, *this, &owner, object, true, -1, 0.0f, false,
                                result);
            ApplyHit(result, nullptr, &owner, object, nullptr, nullptr, 0);
        }
        // A pass-through object may take damage and show an effect, yet the shot continues and can
        // strike further objects behind it.
        if (!passThrough)
        {
            aimPoint = point;
            return true;
        }
    }
    // No object stopped the shot, so ground rising into the line still can; with clear ground the
    // aim point is left unchanged.
    return ground && hitGround();
}

void RangedWeapon::GetSyncToken(CRCBlock& block) const
{
    // The position's label appears three times, once for each coordinate, and the labels must stay
    // in step with the values added below.
    static const CRCRun s_run{"BurstEnemyGroupSize", "BurstDefaultPosition", "BurstDefaultPosition",
                              "BurstDefaultPosition"};
    ShootingWeapon::GetSyncToken(block);
    s_run.Add(block, static_cast<uint32_t>(m_burstEnemyGroup.GetCount()), m_burstDefaultPosition.x,
              m_burstDefaultPosition.y, m_burstDefaultPosition.z);
}

// The layout is the base state, the member count, that many IDs and then three floats. LoadState
// reads in the same order, so both must change together.
void RangedWeapon::SaveState(fs::ByteStreamAdapter& out) const
{
    ShootingWeapon::SaveState(out);
    out.WriteUInt32(static_cast<uint32_t>(m_burstEnemyGroup.GetCount()));
    for (const uint32_t id : m_burstEnemyGroup.GetIDs())
    {
        out.WriteUInt32(id);
    }
    out.WriteFloat(m_burstDefaultPosition.x);
    out.WriteFloat(m_burstDefaultPosition.y);
    out.WriteFloat(m_burstDefaultPosition.z);
}

void RangedWeapon::LoadState(fs::ByteStreamAdapter& in)
{
    ShootingWeapon::LoadState(in);
    const uint32_t count = in.ReadUInt32();
    // The count is checked before the group is touched, so a damaged stream cannot drive the loop
    // beyond the group's capacity.
    if (count > kBurstGroupCapacity)
    {
        throw fs::Chunky::Exception("WPST: burst group too large");
    }
    m_burstEnemyGroup.Clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        // A member that left the world meanwhile stays out, as the group would have dropped it.
        m_burstEnemyGroup.Add(g_World->GetEntityFromID(in.ReadUInt32()));
    }
    m_burstDefaultPosition.x = in.ReadFloat();
    m_burstDefaultPosition.y = in.ReadFloat();
    m_burstDefaultPosition.z = in.ReadFloat();
}
