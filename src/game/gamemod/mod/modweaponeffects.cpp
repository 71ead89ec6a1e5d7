/*
 * Passes weapon effects on in two steps: the base WeaponEffects method runs first, then WeaponHit
 * gets the same call with the blueprint's fx keys copied into a WeaponFxRecord. Nothing is stored
 * here between calls. The thinning interval is the exception: it comes from WeaponHit alone and
 * the base is not asked.
 */
#include "game/gamemod/mod/modweaponeffects.h"

#include "game/gamemod/mod/weaponhit.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

WeaponFxRecord ModWeaponEffects::FxRecordOf(const WeaponBag::Fx& fx)
{
    // The record is filled key by key, so a key added to WeaponBag::Fx reaches WeaponHit only once
    // it is copied here as well.
    WeaponFxRecord record;
    record.actionTargetName = fx.actionTargetName;
    record.tracerName = fx.tracerName;
    record.munitionName = fx.munitionName;
    record.secondaryMunitionName = fx.secondaryMunitionName;
    record.upgradeMunitionName = fx.upgradeMunitionName;
    record.swingSize = fx.swingSize;
    record.tracerSpeed = fx.tracerSpeed;
    return record;
}

void ModWeaponEffects::PlayShotFx(const Entity& shooter, const Math::Vector3f& aimPoint,
                                  const Entity* target, const WeaponBag& weapon,
                                  const WeaponBag::Fx& fx, float delaySeconds)
{
    WeaponEffects::PlayShotFx(shooter, aimPoint, target, weapon, fx, delaySeconds);
    WeaponHit::StartTracerEffect(&shooter, aimPoint, target, FxRecordOf(fx), delaySeconds);
}

void ModWeaponEffects::PlayWeaponActionTargetFx(const Entity& owner, const Math::Vector3f& aimPoint,
                                                const WeaponBag& weapon, const WeaponBag::Fx& fx)
{
    WeaponEffects::PlayWeaponActionTargetFx(owner, aimPoint, weapon, fx);
    WeaponHit::SetAimPoint(owner, aimPoint, FxRecordOf(fx));
}

void ModWeaponEffects::DoHitEffect(const Entity* shooter, const Entity* target,
                                   const Math::Vector3f* origin, const Math::Vector3f& hit,
                                   const WeaponBag& weapon, const WeaponBag::Fx& fx,
                                   bool attachToTarget)
{
    WeaponEffects::DoHitEffect(shooter, target, origin, hit, weapon, fx, attachToTarget);
    // The projectile travels as its own argument because FxRecordOf copies fx keys and nothing
    // else of the weapon.
    WeaponHit::DoHitEffect(shooter, target, origin, hit, weapon.projectile, FxRecordOf(fx),
                           attachToTarget, false);
}

int32_t ModWeaponEffects::GetHitEffectInterval(const WeaponBag& weapon) const
{
    return WeaponHit::InitEffectThinning(weapon, weapon.projectile, GetCombatInfo()).interval;
}
