/*
 * Carries out the explosion of a shot: finds the entities in its area, makes squads react, hits
 * the entities and marks the terrain. TriggerAreaEffect runs these steps in order; an effect with
 * a sweep duration goes to the ExplosionArea manager, if there is one, and the function returns
 * the manager's result before any hit. Otherwise ApplyAreaHit resolves and applies the damage
 * entity by entity, and ApplyTerrainHit runs the detonation actions. The steps share a set of
 * counters and the deformation switch, and the terrain step draws from the world's random numbers.
 */
#include "game/gamemod/simulation/weapon/areaeffect.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/dcakey.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/terrainhitinfo.h"
#include "game/gamemod/simulation/actions/core/terrainmarkservice.h"
#include "game/gamemod/simulation/actions/core/weaponareaeffect.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"
#include "game/gamemod/simulation/weapon/explosionareafunctor.h"
#include "game/gamemod/simulation/weapon/hitresolution.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponeffects.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
constexpr int32_t kSquadStateAbility = 5;
constexpr float kAirburstHeight = 1.0f;

// Switching this off also skips the splat-only draw in ApplyTerrainHit, which shifts the world's
// random numbers from there on, so machines that simulate the same match need the same setting.
bool g_deformationEnabled = true;
AreaEffectCounts g_counts;

// The weapon blueprint the bag is of: the weapon's, else the projectile's launcher's; null when
// neither holds it.
const PropertyBagGroup* FindWeaponGroupOfBag(const Weapon* weapon, const Entity* source,
                                             const WeaponBag& weaponBag)
{
    // Bags are matched by address, not by content, so a weapon or launcher with another bag is not
    // taken for the one that caused the effect.
    if (weapon != nullptr && weapon->GetWeaponBag() == &weaponBag)
    {
        return weapon->GetWeaponGroup();
    }
    const ProjectileExt* projectile = source != nullptr ? ProjectileExt::Of(*source) : nullptr;
    const PropertyBagGroup* launcher =
        projectile != nullptr ? projectile->GetWeaponGroup() : nullptr;
    return launcher != nullptr && GetWeaponBagOrNull(launcher) == &weaponBag ? launcher : nullptr;
}

bool HasPosition(const Target& target)
{
    return target.GetKind() != Target::TK_None && target.GetKind() != Target::TK_Invalid;
}

// The squads of the group react to the explosion at `centre` (SCMD_Surprise, kind 32), each
// once, but squads using an ability.
void IssueExplosionReactions(const EntityGroupTemp& group, const Math::Vector3f& centre)
{
    ScratchVector<const Squad*> doneLent;
    std::vector<const Squad*>& done = doneLent.Get();
    for (const Entity* entity : group)
    {
        const Squad* squad = entity != nullptr ? GetEntitySquad(*entity) : nullptr;
        if (squad == nullptr || std::find(done.begin(), done.end(), squad) != done.end())
        {
            continue;
        }
        // Noted before the ability check, so a skipped squad is not examined again for its other
        // members. Five members of one squad in the group thus lead to one command at most.
        done.push_back(squad);
        if (IsSquadInState(squad, kSquadStateAbility))
        {
            continue;
        }
        WorldCommand command(SCMD_Surprise, WorldCommand::PT_Immediate, squad->GetOwnerID());
        command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        if (PackCustomData(command, PositionFlagData{centre, false}))
        {
            // Made and carried out inside the step: the world's own path, past the check of
            // orders from outside (which refuses this command).
            g_World->World::DoCommand(command);
            ++g_counts.reactions;
        }
    }
}

// The transform of a terrain hit without a source: forward the direction flattened.
Math::Matrix43f GroundHitTransform(const Math::Vector3f& direction, const Math::Vector3f& centre)
{
    // Dropping y keeps the transform level. Direction (3, -5, 4) has the flat length 5, giving
    // forward (0.6, 0, 0.8) and right (0.8, 0, -0.6). A direction straight down has length 0,
    // cannot be normalised and falls back to +z.
    Math::Vector3f forward{direction.x, 0.0f, direction.z};
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    forward = length > 0.0f ? forward * (1.0f / length) : Math::Vector3f{0.0f, 0.0f, 1.0f};
    const Math::Vector3f up{0.0f, 1.0f, 0.0f};
    const Math::Vector3f right{up.y * forward.z - up.z * forward.y,
                               up.z * forward.x - up.x * forward.z,
                               up.x * forward.y - up.y * forward.x};
    Math::Matrix43f transform;
    transform.SetRow(0, right);
    transform.SetRow(1, up);
    transform.SetRow(2, forward);
    transform.SetRow(3, centre);
    return transform;
}

// The transform of the source entity: its heading as forward, the world up.
Math::Matrix43f EntityTransform(const Entity& entity)
{
    return GroundHitTransform(entity.GetHeading(), entity.GetPosition());
}

bool IsHeldInOtherObject(const Entity& entity)
{
    return IsEntitySquadInHold(&entity);
}
}  // namespace

bool IsTerrainDeformationEnabled()
{
    return g_deformationEnabled;
}

void SetTerrainDeformationEnabled(bool enabled)
{
    g_deformationEnabled = enabled;
}

const AreaEffectCounts& GetAreaEffectCounts()
{
    return g_counts;
}

void ResetAreaEffectCounts()
{
    g_counts = {};
}

// A hardpoint can have switched weapons since the shot, so its current weapon counts only if it
// has the same bag. Index -1, which TriggerAreaEffect stores for a shot without a weapon, gives
// null, as does an attacker without a CombatExt.
const Weapon* FindHardpointWeapon(const Entity* attacker, int32_t index, const WeaponBag& weaponBag)
{
    CombatExt* combat = attacker != nullptr ? CombatExt::Of(*attacker) : nullptr;
    if (combat == nullptr || index < 0)
    {
        return nullptr;
    }
    const WeaponHardPoint* hardpoint = combat->FindHardpoint(index);
    const Weapon* weapon = hardpoint != nullptr ? hardpoint->GetCurrentWeapon() : nullptr;
    return weapon != nullptr && weapon->GetWeaponBag() == &weaponBag ? weapon : nullptr;
}

// Resolves and applies one hit. `area` sets the request's always-hit flag and `splash` asks for
// the falloff around `centre`, while `origin` tells whether the blow came from behind. A null
// `weapon` makes `weaponBag` supply both the values and the effects.
void ApplyAreaHit(bool area, Entity& entity, Entity* source, Entity* attacker,
                  const Math::Vector3f& centre, const Math::Vector3f& origin, const Weapon* weapon,
                  const WeaponBag& weaponBag, bool splash, bool showEffects)
{
    // Tested per hit and not once per group, so an entity that an earlier hit of the same effect
    // has killed is passed over.
    if (!entity.IsAliveAndSpawned())
    {
        return;
    }
    // The falloff is measured from where the effect went off, not from where the shot came
    // from (a shell's launch point lies far beyond every band).
    HitRequest request;
    request.weapon = weapon;
    request.weaponBag = weapon != nullptr && weapon->GetWeaponBag() != nullptr
                            ? weapon->GetWeaponBag()
                            : &weaponBag;
    request.targetPosition = centre;
    request.sourcePosition = origin;
    request.attacker = attacker;
    request.target = &entity;
    request.fromBehind = IsAttackerBehind(&entity, origin);
    request.alwaysHit = area;
    request.areaFalloff = splash;
    request.areaCentre = &centre;
    HitResult result;
    ResolveHit(request, result);
    if (result.hit && showEffects)
    {
        WeaponEffects::Instance().DoHitEffect(
            source != nullptr ? source : attacker, &entity, &origin, centre, weaponBag,
            weapon != nullptr ? weapon->GetFx() : weaponBag.fx, splash);
    }
    ++g_counts.hits;
    g_counts.kills += result.kills ? 1u : 0u;
    ApplyHit(result, source, attacker, &entity, weapon, nullptr, 0);
}

uint32_t TriggerAreaEffect(ExplosionArea* manager, const Math::Vector3f& centre, Entity* source,
                           Entity* directHit, Entity* attacker, const Math::Vector3f& origin,
                           const Math::Vector3f& direction, const Weapon* weapon,
                           const WeaponBag& weaponBag, const Target& aimTarget, bool hit,
                           bool showEffects)
{
    const WeaponAreaEffect& effect = weaponBag.areaEffect;
    // Null both when the weapon has no area effect and when the effect has no area. The search,
    // the reactions, the reveal and the sweep are then left out, and only a direct entity can be
    // hit.
    const AreaInfo* area = weaponBag.hasAreaEffect ? effect.area.get() : nullptr;
    // 1. The effective centre, the aim and the direct entity
    const Math::Vector3f effective = effect.startEffectAtSource ? origin : centre;
    Target aim = aimTarget;
    if (!HasPosition(aim))
    {
        aim.Reset();
        aim.SetPosition(effective);
    }
    Entity* direct = aim.GetKind() == Target::TK_Entity ? aim.GetEntity() : nullptr;
    // An entity that was really struck replaces the one aimed at and counts as a hit whatever
    // `hit` said.
    if (directHit != nullptr)
    {
        direct = directHit;
        hit = true;
    }
    // 2. The area search, the reactions, the reveal
    // Without an area nothing says allies may be hit: the direct hit checks the relationship.
    const bool relationship = area == nullptr || ExplosionAreaFunctor::ChecksRelationship(effect);
    EntityGroupTemp group;
    if (area != nullptr)
    {
        const ExplosionAreaFunctor functor(relationship, attacker, source,
                                           ExplosionAreaFunctor::IsFriendlyFire(effect));
        ForEachEntityInArea(effective, *area, direction, group, functor, effect.sweepType, 0.0f,
                            1.0f);
        // A multiplier of 0 or less makes no squad react. At 1 the group just found is reused;
        // otherwise a second search runs on a copy of the area, leaving the blueprint's own
        // untouched. An outer radius of 10 with a multiplier of 1.5 reaches out to 15.
        if (effect.reactionRadiusMultiplier > 0.0f)
        {
            if (effect.reactionRadiusMultiplier == 1.0f)
            {
                IssueExplosionReactions(group, effective);
            }
            else
            {
                AreaInfo wider = *area;
                SetAreaRadii(wider,
                             std::max(area->outerRadius * effect.reactionRadiusMultiplier, 0.0f),
                             0.0f);
                EntityGroupTemp reacting;
                ForEachEntityInArea(effective, wider, direction, reacting, functor, SM_None, 0.0f,
                                    1.0f);
                IssueExplosionReactions(reacting, effective);
            }
        }
        if (attacker != nullptr)
        {
            // Runs before the direct entity joins the group, so one that lies outside the area is
            // not revealed here.
            for (Entity* entity : group)
            {
                RevealOnShot(*attacker, *entity, g_World->GetPlayerFromID(entity->GetOwnerID()));
            }
        }
    }
    // 3. to 5. The direct hit, an airburst or the ground effect
    const bool directCounts =
        hit && direct != nullptr && AcceptsEntity(attacker, source, direct, relationship);
    if (directCounts)
    {
        // The area search may have found the entity already; a second entry would hit it twice.
        group.push_back_no_duplicates(direct);
    }
    else if (group.empty() && source != nullptr &&
             effective.y > g_World->GetCollisionSystem().QueryTerrainHeight(
                               effective.x, effective.z, CollisionSystem::QT_All) +
                               kAirburstHeight)
    {
        // Only an effect that caught nobody gets here. Over terrain at height 12 the centre must
        // lie above 13: 13.5 is an airburst, 12.8 gets the ground effect. The ground effect also
        // plays when the group has entities but no direct hit counts.
        ++g_counts.airbursts;
        if (showEffects)
        {
            AnimatorDispatch::Instance().StartActionAt(source->GetID(), dca::GetKey("airburst"),
                                                       EntityTransform(*source), 0.0f, 0);
        }
    }
    else if (showEffects)
    {
        ++g_counts.groundEffects;
        WeaponEffects::Instance().DoHitEffect(attacker, nullptr, nullptr, centre, weaponBag,
                                              weapon != nullptr ? weapon->GetFx() : weaponBag.fx,
                                              false);
    }
    // 6. A swept effect is the manager's from now on.
    if (area != nullptr && effect.sweepDuration >= 1 && manager != nullptr)
    {
        // The sweep outlives this call, so source and attacker go in as IDs, with 0 for none, and
        // not as pointers that could dangle. The bag and the blueprint do stay pointers and must
        // last as long as the sweep.
        auto swept = std::make_shared<ExplosionArea::AnimatedExplosion>();
        swept->aimTarget = aim;
        swept->centre = effective;
        swept->origin = origin;
        swept->direction = direction;
        swept->sourceID = source != nullptr ? source->GetID() : 0;
        swept->attackerID = attacker != nullptr ? attacker->GetID() : 0;
        swept->weaponBag = &weaponBag;
        swept->weaponGroup = FindWeaponGroupOfBag(weapon, source, weaponBag);
        swept->hardpointIndex = weapon != nullptr ? weapon->GetHardpointIndex() : -1;
        swept->outerRadius = area->outerRadius;
        swept->sweepDuration = effect.sweepDuration;
        ++g_counts.swept;
        // Leaves before the immediate hits and the terrain step; the reactions, the reveal and the
        // airburst or ground effect have already happened.
        return manager->StartAnimatedExplosion(swept);
    }
    // 7. The immediate hits
    ++g_counts.explosions;
    const WeaponFamilyBag* family = weaponBag.familyBag;
    const bool attacksOccupants = family != nullptr && family->attacksOccupants;
    // Here the hits stay with the direct entity and its hold. If the family attacks occupants,
    // only the holder gets a hit; otherwise the holder and the entities it holds do, as far as the
    // group contains them. Others in the area are left out, and these hits have neither the
    // always-hit flag nor the falloff.
    if (aim.GetKind() == Target::TK_Entity && direct != nullptr &&
        GetEntityHoldExt(direct) != nullptr && weaponBag.aimAtWindows)
    {
        if (attacksOccupants)
        {
            ApplyAreaHit(false, *direct, source, attacker, effective, origin, weapon, weaponBag,
                         false, showEffects);
        }
        else
        {
            for (Entity* entity : group)
            {
                if (entity == direct || GetEntityHolderEntity(*entity) == direct)
                {
                    ApplyAreaHit(false, *entity, source, attacker, effective, origin, weapon,
                                 weaponBag, false, showEffects);
                }
            }
        }
    }
    else
    {
        // When the direct entity sits in a holder, the holder counts as struck directly too and
        // takes no falloff. A holder whose blueprint has no hold data loses this and is treated
        // like the rest.
        const Entity* directHolder =
            directCounts && !attacksOccupants ? GetEntityHolderEntity(*direct) : nullptr;
        if (directHolder != nullptr && directHolder->GetBlueprint() != nullptr &&
            QueryHoldExtInfo(*directHolder->GetBlueprint()) == nullptr)
        {
            directHolder = nullptr;
        }
        for (Entity* entity : group)
        {
            // Held entities are skipped here, the direct one included; their holder is hit only if
            // it is in the group itself.
            if (IsHeldInOtherObject(*entity))
            {
                continue;
            }
            // With the direct entity A and a bystander B in the group, A is resolved without
            // falloff and B with it.
            const bool splash = !((directCounts && entity == direct) || (entity == directHolder));
            ApplyAreaHit(true, *entity, source, attacker, centre, origin, weapon, weaponBag, splash,
                         showEffects);
        }
    }
    // 8. The terrain hit
    if (effect.useTerrainHit)
    {
        const Math::Matrix43f transform =
            source != nullptr ? EntityTransform(*source) : GroundHitTransform(direction, effective);
        ApplyTerrainHit(effect.terrainHit, transform, source,
                        aim.GetKind() == Target::TK_Entity ? aim.GetEntity() : nullptr, effective,
                        effect.onDetonateActions, directHit == nullptr);
    }
    return 0;
}

uint32_t ApplyAreaEffect(bool hit, const Target& aimTarget, ExplosionArea* manager,
                         const Math::Vector3f& centre, Entity* source, Entity* directHit,
                         Entity* attacker, const Math::Vector3f& origin,
                         const Math::Vector3f& direction, const WeaponBag& weaponBag)
{
    // Serves callers without a weapon object: the effects come from the bag, and a sweep started
    // this way stores hardpoint index -1.
    return TriggerAreaEffect(manager, centre, source, directHit, attacker, origin, direction,
                             nullptr, weaponBag, aimTarget, hit, true);
}

void ApplyTerrainHit(const TerrainHitInfo& info, const Math::Matrix43f& transform, Entity* source,
                     Entity* target, const Math::Vector3f& centre, const ActionList& actions,
                     bool deform)
{
    ++g_counts.terrainHits;
    // Drawn first and on every call, even when nothing is deformed, so this draw does not depend
    // on `deform`. With radii 2 to 6 a draw of 0.5 gives 4.
    const float radius =
        info.radiusMin + g_World->GetRand(FourLetterID("PRAH")) * (info.radiusMax - info.radiusMin);
    TerrainMarkService* marks = TerrainMarkService::Instance();
    if (deform && radius > 0.0f && IsTerrainDeformationEnabled())
    {
        // The draw depends on the match's switch alone, never on a deformation manager.
        const bool splatOnly = info.chanceSplatOnly == 1.0f ||
                               g_World->GetRand(FourLetterID("PRSO")) < info.chanceSplatOnly;
        if (marks != nullptr)
        {
            marks->NoticeTerrainChange(transform.Row(3), std::max(1.0f, radius * 0.8f));
            if (!splatOnly && !info.deformation.name.empty())
            {
                TerrainDeformDesc scaled = info.deformation;
                // The scale is a full width, so a radius of 4 makes a mark of 8 by 8; the splat
                // below uses the same doubling and is placed even without a mark service.
                scaled.scale = {2.0f * radius, 2.0f * radius};
                marks->ApplyDeformation(transform, scaled, {});
            }
        }
        if (!info.splats.empty())
        {
            PlaceSplat(transform.Row(3), 0.0f, 2.0f * radius, info.splats, info.displayTime);
        }
    }
    if (marks != nullptr)
    {
        marks->NoticeTerrainChange(centre, radius);
    }
    Target on;
    // A target that is no longer alive, perhaps killed by the hits just applied, is replaced by
    // the position, so the actions still have something to act on.
    if (target != nullptr && target->IsAliveAndSpawned())
    {
        on.SetEntity(*target);
    }
    else
    {
        on.SetPosition(centre);
    }
    if (source == nullptr)
    {
        ExecuteActionList(ActionExecuteContext(), actions, ConstOwnerPointer(), on, 3);
        return;
    }
    const Player* player = g_World->GetPlayerFromID(source->GetOwnerID());
    // The owning player acts where there is one; a source whose owner ID gives no player acts for
    // itself.
    const ConstOwnerPointer owner =
        player != nullptr ? ConstOwnerPointer(player) : ConstOwnerPointer(source);
    ExecuteActionList(ActionExecuteContext(), actions, owner, on, 3);
    AnimatorDispatch::Instance().FireEvent(source->GetID(), "Detonate");
}
