/*
 * Turns weapon hits, tracers and aim points into presentation requests. DoHitEffect is the main
 * path: it drops hits the local player cannot see, asks FindHitMaterial for the surface, picks the
 * munition and delay, then starts the action on the target's actor or through the terrain actor
 * queue. In both routes the variables or parameters go out before the action that uses them.
 * Thinning stands apart: InitEffectThinning sets the interval from the shared detail level, and
 * the weapon's owner asks ShouldPlay before each effect. The detail level and the count of issued
 * effects are process-wide atomics.
 */
#include "game/gamemod/mod/weaponhit.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/math/basis.h"
#include "engine/math/transform.h"
#include "game/gamemod/mod/gamemodstatics.h"
#include "game/gamemod/mod/groundmaterial.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/hitobjectext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/hitmaterialbag.h"
#include "game/gamemod/simulation/propertybags/materialbag.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

namespace
{
constexpr float kAirburstHeight = 1.0f;
// Compared with a squared length, so it stands for a distance of 0.001.
constexpr float kMinGroundOffsetSq = 1e-6f;

// Relaxed access is enough for this and the counter below, because no other data is published
// through them.
std::atomic<int32_t> g_detailLevel{2};
std::atomic<uint64_t> g_issued{0};

// Blueprints already reported without hit material (each once).
std::mutex g_reportedMutex;
std::set<const PropertyBagGroup*> g_reported;

const GameModStatics::DcaKeys& Keys()
{
    return GameModStatics::GetDcaKeys();
}

// Uses the key from the game-mod statics when it is set and otherwise resolves the text, so a
// fallback material exists even before the statics are filled. DoHitEffect treats its trigger and
// parameter keys the same way.
dca::Key DirtKey()
{
    const dca::Key dirt = Keys().dirt;
    return dirt != dca::Key::INVALID ? dirt : dca::GetKey("dirt");
}

bool IsValid(dca::Key key)
{
    return key != dca::Key::INVALID;
}

// The set is keyed by pointer, so all targets with a null blueprint share one report. The lock
// covers only the set and is released before the message is logged.
void ReportMissingMaterialOnce(const PropertyBagGroup* blueprint)
{
    {
        std::lock_guard<std::mutex> lock(g_reportedMutex);
        if (!g_reported.insert(blueprint).second)
        {
            return;
        }
    }
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                          blueprint != nullptr ? blueprint->GetFilename().c_str() : "",
                          "Does not have proper hit material information!");
}

// The hit material group the target's hit-object extension keeps; null without the extension
// or a material.
const PropertyBagGroup* TargetHitMaterial(const Entity& target)
{
    const HitObjectExt* hitObject = HitObjectExt::Of(target);
    return hitObject != nullptr ? hitObject->GetHitMaterial() : nullptr;
}

// The key of the hit material the terrain's material of that name names; invalid when a link
// is missing.
dca::Key TerrainMaterialKey(const std::string& name)
{
    // The chain is terrain name, "Material\" group, its MaterialBag, the hit material group that
    // bag refers to, and finally that group's HitMaterialBag with the effect key. A break at any
    // link gives INVALID, which FindHitMaterial reads as "keep dirt".
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    if (manager == nullptr || name.empty())
    {
        return dca::Key::INVALID;
    }
    const PropertyBagGroup* group = manager->GetGroup("Material\\" + name);
    const MaterialBag* material = group != nullptr ? Query<MaterialBag>(*group) : nullptr;
    if (material == nullptr || material->hitMaterial == nullptr)
    {
        return dca::Key::INVALID;
    }
    const HitMaterialBag* hit = Query<HitMaterialBag>(*material->hitMaterial);
    return hit != nullptr ? hit->fxMaterialName : dca::Key::INVALID;
}

uint32_t IdOf(const Entity* entity)
{
    return entity != nullptr ? entity->GetID() : 0u;
}

bool HasActor(const Entity* entity)
{
    return entity != nullptr && entity->GetActor() != nullptr;
}

Math::Matrix43f TransformAt(const Math::Vector3f& position)
{
    Math::Matrix43f transform;
    transform.SetIdentityWithTranslation(position);
    return transform;
}

const Player* OwnerOf(const Entity* entity)
{
    const ModWorld* world = ModWorld::Instance();
    if (entity == nullptr || world == nullptr)
    {
        return nullptr;
    }
    return world->GetPlayerFromID(entity->GetOwnerID());
}
}  // namespace

// The target and tracer names are not set here, because StartTracerEffect and SetAimPoint skip
// their work when those keys are invalid.
WeaponFxRecord WeaponFxRecord::Defaults()
{
    WeaponFxRecord record;
    record.munitionName = dca::GetKey("default");
    record.secondaryMunitionName = record.munitionName;
    record.upgradeMunitionName = record.munitionName;
    record.swingSize = dca::GetKey("unspecified");
    return record;
}

// A fresh record has countdown 0, so the first hit always plays. With interval 3 the countdown
// goes 0 to -1 (plays, reset to 3), 2, 1, 0 (plays), so hits 1, 4 and 7 are shown.
bool EffectThinning::ShouldPlay()
{
    --countdown;
    if (interval == 0 || countdown <= 0)
    {
        countdown = interval;
        return true;
    }
    return false;
}

void WeaponHit::SetEffectDetailLevel(int32_t level)
{
    g_detailLevel.store(level, std::memory_order_relaxed);
}

int32_t WeaponHit::GetEffectDetailLevel()
{
    return g_detailLevel.load(std::memory_order_relaxed);
}

void WeaponHit::ApplyEffectsDensitySetting(int32_t setting)
{
    if (setting == 0 || setting == 1)
    {
        SetEffectDetailLevel(setting);
    }
    else if (setting == 2 || setting == 3)
    {
        SetEffectDetailLevel(2);
    }
}

// The result is a snapshot: a later change of the detail level reaches a weapon only when its
// thinning is made again.
EffectThinning WeaponHit::InitEffectThinning(const WeaponBag& weapon,
                                             const PropertyBagGroup* projectile,
                                             const ModTuning::CombatInfo* tuning)
{
    static const ModTuning::CombatInfo kDefaults;
    const ModTuning::CombatInfo& factors = tuning != nullptr ? *tuning : kDefaults;
    float rate = 0.0f;
    // Only burst weapons without a loaded projectile blueprint are thinned; for others the rate
    // stays 0 and the interval 0, which plays every hit.
    if (weapon.hasBurst && (projectile == nullptr || !projectile->IsLoadComplete()))
    {
        rate = weapon.rateOfFire;
    }
    EffectThinning thinning;
    if (rate <= 0.1f)
    {
        return thinning;
    }
    switch (GetEffectDetailLevel())
    {
        case 0:
            // The product is cut to a whole number before the constant is added: a factor of 0.5,
            // a rate of 5 and a constant of 1 give 2 + 1 = 3, so every third hit plays.
            thinning.interval = static_cast<int32_t>(factors.hitFxLowRateProportional * rate) +
                                factors.hitFxLowConstant;
            break;
        case 1:
            thinning.interval = static_cast<int32_t>(factors.hitFxMedRateProportional * rate) +
                                factors.hitFxMedConstant;
            break;
        // Full detail keeps interval 0, as does any level other than 0 and 1.
        default:
            break;
    }
    return thinning;
}

bool WeaponHit::FindHitMaterial(Math::Vector3f& direction, Math::Vector3f& position,
                                const Entity* target, const Math::Vector3f* origin,
                                const Math::Vector3f& hit, dca::Key& material)
{
    // The outputs get usable values first, so the branches below only have to replace the material
    // when they know better.
    material = DirtKey();
    position = hit;
    // Points from the hit back towards the origin, or straight up without one; DoHitEffect uses it
    // as the up axis of an attached effect.
    direction = origin != nullptr ? *origin - hit : Math::Vector3f{0.0f, 1.0f, 0.0f};
    if (target != nullptr)
    {
        const PropertyBagGroup* group = TargetHitMaterial(*target);
        if (group == nullptr)
        {
            ReportMissingMaterialOnce(target->GetBlueprint());
        }
        else if (!group->IsLoadComplete())
        {
            dbContent::LogMessage(
                dbContent::MT_Error, dbContent::CT_Blueprint, group->GetFilename().c_str(),
                "Invalid hit material information '%s'!", group->GetFilename().c_str());
        }
        else
        {
            material = RequireHitMaterialBag(*group)->fxMaterialName;
        }
        // A hit on a target ends here even when its material is missing or not loaded. The terrain
        // is never asked, so a flying target does not turn into an airburst.
        return true;
    }

    const ModGameInterface* holder = ModGameInterface::Instance();
    const SimTerrain* terrain = holder != nullptr ? holder->GetTerrain() : nullptr;
    // Over ground at height 10, a hit at 11.5 is an airburst, while one at 10.8 still takes the
    // material of the ground.
    if (terrain != nullptr && hit.y > terrain->GetSurfaceHeight(hit.x, hit.z) + kAirburstHeight)
    {
        material = dca::GetKey("airburst");
        return true;
    }
    const dca::Key key = TerrainMaterialKey(GroundMaterialName(
        terrain, holder != nullptr ? holder->GetTerrainMaterials() : nullptr, hit.x, hit.z));
    if (IsValid(key))
    {
        material = key;
    }
    return true;
}

// Works on the ground plane only: the height difference to the attacker is removed, so the effect
// stays upright on slopes and for attackers above or below.
Math::Matrix43f WeaponHit::GroundHitTransform(const Entity* attacker, const Math::Vector3f& hit)
{
    Math::Matrix43f transform = TransformAt(hit);
    if (attacker == nullptr)
    {
        return transform;
    }
    Math::Vector3f offset = attacker->GetPosition() - hit;
    offset.y = 0.0f;
    // Normalising needs a real length; an attacker straight above the hit leaves almost none, and
    // the identity rotation is kept. For an offset of (3, 0, 4) the rows become (0.6, 0, 0.8), (0,
    // 1, 0) and (-0.8, 0, 0.6).
    if (Math::LengthSq(offset) > kMinGroundOffsetSq)
    {
        const Math::Vector3f first = Math::Normalized(offset);
        const Math::Vector3f second{0.0f, 1.0f, 0.0f};
        transform.SetRow(0, first);
        transform.SetRow(1, second);
        transform.SetRow(2, Math::Normalized(Math::Cross(first, second)));
    }
    return transform;
}

void WeaponHit::DoHitEffect(const Entity* attacker, const Entity* target,
                            const Math::Vector3f* origin, const Math::Vector3f& hit,
                            const PropertyBagGroup* projectile, const WeaponFxRecord& record,
                            bool attachToTarget, bool useSecondaryMunition)
{
    ModGameInterface* holder = ModGameInterface::Instance();
    const auto* local =
        holder != nullptr ? dynamic_cast<const ModPlayer*>(holder->GetLocalPlayer()) : nullptr;
    // Without a local ModPlayer there is no fog to ask, so the effect plays.
    if (local != nullptr && !local->GetFOW().IsPositionVisible(hit))
    {
        return;
    }
    // From here on the hit counts as a ground hit, with the terrain's material, because an
    // attached effect needs an actor to run on.
    if (target != nullptr && !HasActor(target))
    {
        dbTracef("WeaponHit::DoHitEffect target does not have an actor to hit.  Missing target.");
        target = nullptr;
    }
    // A running ability of the target may choose the munition its hits show.
    const AbilityExt* targetAbilities =
        target != nullptr && target->GetController() != nullptr
            ? ExtensionCast<const AbilityExt*>(target->GetController()->QI(EXTID_Ability))
            : nullptr;
    const dca::Key munitionOverride =
        targetAbilities != nullptr ? targetAbilities->GetMunitionOverride() : dca::Key::INVALID;

    Math::Vector3f direction;
    Math::Vector3f position;
    dca::Key material;
    FindHitMaterial(direction, position, target, origin, hit, material);

    float delay = 0.0f;
    const bool validProjectile = projectile != nullptr && projectile->IsLoadComplete();
    // The effect waits for the tracer to arrive: 30 units at a tracer speed of 60 give 0.5
    // seconds. A loaded projectile blueprint or a speed of 0 means no delay.
    if (attacker != nullptr && record.tracerSpeed > 0.0f && !validProjectile)
    {
        delay = Math::Length(hit - attacker->GetPosition()) / record.tracerSpeed;
    }

    // The target's override outranks both of the weapon's munitions. It also lets a secondary hit
    // play when the record has no secondary munition.
    dca::Key munition = IsValid(munitionOverride) ? munitionOverride : record.munitionName;
    if (useSecondaryMunition && !IsValid(munitionOverride))
    {
        munition = record.secondaryMunitionName;
        if (!IsValid(munition))
        {
            return;
        }
    }
    // The upgrade effect is an extra start on top of the normal one, for primary hits only.
    const bool upgrade = IsValid(record.upgradeMunitionName) && !useSecondaryMunition;
    const GameModStatics::DcaKeys& keys = Keys();
    const dca::Key trigger = IsValid(keys.triggerWeaponHit)
                                 ? keys.triggerWeaponHit
                                 : dca::GetKey("System\\trigger_weapon_hit");

    if (target != nullptr && attachToTarget)
    {
        // The effect's transform is built in world space and then expressed relative to the
        // target, since the action is started on the target's own actor.
        Math::Matrix43f transform;
        Math::BasisFromUpAxis(direction, transform);
        transform.SetRow(3, position);
        Math::Matrix43f toLocal = target->GetTransform();
        toLocal.Invert();
        const Math::Matrix43f local = Math::Matrix43Multiply(toLocal, transform);
        AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
        const uint32_t id = target->GetID();
        // The variables have to be set before StartActionAt. An attacker without an actor is
        // passed as 0.
        dispatch.SetActorVariable(id, "attacker", HasActor(attacker) ? IdOf(attacker) : 0u);
        dispatch.SetTextVariable(id, "target_material", dca::GetString(material));
        dispatch.SetTextVariable(id, "weapon_munition", dca::GetString(munition));
        dispatch.StartActionAt(id, trigger, local, delay, 0);
        g_issued.fetch_add(1, std::memory_order_relaxed);
        if (upgrade)
        {
            // Only the munition changes for the second start; attacker, material, transform and
            // delay are shared with the first.
            dispatch.SetTextVariable(id, "weapon_munition",
                                     dca::GetString(record.upgradeMunitionName));
            dispatch.StartActionAt(id, trigger, local, delay, 0);
            g_issued.fetch_add(1, std::memory_order_relaxed);
        }
        return;
    }

    // Only the ground route needs the interface, for its queue, so attached effects have already
    // been started without it.
    if (holder == nullptr)
    {
        return;
    }
    TerrainActorQueue& queue = holder->GetTerrainActorQueue();
    const Math::Matrix43f transform = GroundHitTransform(attacker, position);
    const Player* owner = OwnerOf(attacker);
    const dca::Key targetMaterial =
        IsValid(keys.targetMaterial) ? keys.targetMaterial : dca::GetKey("target_material");
    const dca::Key weaponMunition =
        IsValid(keys.weaponMunition) ? keys.weaponMunition : dca::GetKey("weapon_munition");
    // Posted in this order so that the parameters precede their action. The upgrade below posts a
    // new munition but relies on the material posted here.
    queue.PostSetActionParameter(targetMaterial, material);
    queue.PostSetActionParameter(weaponMunition, munition);
    queue.PostStartAction(trigger, transform, 0, true, owner, delay);
    g_issued.fetch_add(1, std::memory_order_relaxed);
    if (upgrade)
    {
        queue.PostSetActionParameter(weaponMunition, record.upgradeMunitionName);
        queue.PostStartAction(trigger, transform, 0, true, owner, delay);
        g_issued.fetch_add(1, std::memory_order_relaxed);
    }
}

void WeaponHit::StartTracerEffect(const Entity* shooter, const Math::Vector3f& position,
                                  const Entity* target, const WeaponFxRecord& record,
                                  float delaySeconds)
{
    if (!HasActor(shooter))
    {
        return;
    }
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    const uint32_t id = shooter->GetID();
    if (IsValid(record.actionTargetName))
    {
        const char* name = dca::GetString(record.actionTargetName);
        // A target that has no actor is handled like no target: the tracer aims at the fixed
        // position.
        if (HasActor(target))
        {
            dispatch.SetActorVariable(id, name, target->GetID());
        }
        else
        {
            dispatch.SetTransformVariable(id, name, TransformAt(position));
        }
    }
    if (IsValid(record.tracerName))
    {
        dispatch.StartActionAt(id, record.tracerName, Math::Matrix43f::Identity(), delaySeconds, 1);
    }
}

// Writes the same variable as StartTracerEffect, so whichever call comes last decides where the
// weapon's action points.
void WeaponHit::SetAimPoint(const Entity& entity, const Math::Vector3f& point,
                            const WeaponFxRecord& record)
{
    if (IsValid(record.actionTargetName) && HasActor(&entity))
    {
        AnimatorDispatch::Instance().SetTransformVariable(
            entity.GetID(), dca::GetString(record.actionTargetName), TransformAt(point));
    }
}

// An upgraded hit counts twice, once for each action started; hidden or skipped hits do not count.
uint64_t WeaponHit::GetIssuedCount()
{
    return g_issued.load(std::memory_order_relaxed);
}
