#pragma once

// The game's weapon effects: the weapons' shot and hit effects become the hit-effect and tracer
// requests of WeaponHit (presentation hand-off), and their thinning follows the machine's effect
// detail. The game-mod world installs it for its lifetime; the counts of the base stay.

#include "game/gamemod/simulation/weapon/weaponeffects.h"

struct WeaponFxRecord;

class ModWeaponEffects final : public WeaponEffects
{
public:
    void PlayShotFx(const Entity& shooter, const Math::Vector3f& aimPoint, const Entity* target,
                    const WeaponBag& weapon, const WeaponBag::Fx& fx, float delaySeconds) override;
    void PlayWeaponActionTargetFx(const Entity& owner, const Math::Vector3f& aimPoint,
                                  const WeaponBag& weapon, const WeaponBag::Fx& fx) override;
    void DoHitEffect(const Entity* shooter, const Entity* target, const Math::Vector3f* origin,
                     const Math::Vector3f& hit, const WeaponBag& weapon, const WeaponBag::Fx& fx,
                     bool attachToTarget) override;
    int32_t GetHitEffectInterval(const WeaponBag& weapon) const override;

    // The effect record of "fx" keys (a blueprint's, or a weapon's override).
    static WeaponFxRecord FxRecordOf(const WeaponBag::Fx& fx);
};
