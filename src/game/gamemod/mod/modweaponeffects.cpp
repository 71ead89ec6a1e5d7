#include "game/gamemod/mod/modweaponeffects.h"

#include "game/gamemod/mod/weaponhit.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

WeaponFxRecord ModWeaponEffects::FxRecordOf(const WeaponBag& weapon)
{
    WeaponFxRecord record;
    record.actionTargetName = weapon.fx.actionTargetName;
    record.tracerName = weapon.fx.tracerName;
    record.munitionName = weapon.fx.munitionName;
    record.secondaryMunitionName = weapon.fx.secondaryMunitionName;
    record.upgradeMunitionName = weapon.fx.upgradeMunitionName;
    record.swingSize = weapon.fx.swingSize;
    record.tracerSpeed = weapon.fx.tracerSpeed;
    return record;
}

void ModWeaponEffects::PlayShotFx(const Entity& shooter, const Math::Vector3f& aimPoint,
                                  const Entity* target, const WeaponBag& weapon, float delaySeconds)
{
    WeaponEffects::PlayShotFx(shooter, aimPoint, target, weapon, delaySeconds);
    WeaponHit::StartTracerEffect(&shooter, aimPoint, target, FxRecordOf(weapon), delaySeconds);
}

void ModWeaponEffects::DoHitEffect(const Entity* shooter, const Entity* target,
                                   const Math::Vector3f* origin, const Math::Vector3f& hit,
                                   const WeaponBag& weapon, bool attachToTarget)
{
    WeaponEffects::DoHitEffect(shooter, target, origin, hit, weapon, attachToTarget);
    WeaponHit::DoHitEffect(shooter, target, origin, hit, weapon.projectile, FxRecordOf(weapon),
                           attachToTarget, false);
}

int32_t ModWeaponEffects::GetHitEffectInterval(const WeaponBag& weapon) const
{
    return WeaponHit::InitEffectThinning(weapon, weapon.projectile, GetCombatInfo()).interval;
}
