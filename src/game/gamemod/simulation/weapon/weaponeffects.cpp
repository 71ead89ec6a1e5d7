/*
 * Supplies the default presentation sink, which only counts requests, and the global pointer
 * through which weapons reach the installed one. Instance falls back to the default while that
 * pointer is null.
 */
#include "game/gamemod/simulation/weapon/weaponeffects.h"

namespace
{
WeaponEffects& DefaultEffects()
{
    // Built on first use, so it does not depend on the initialisation order of other files'
    // statics.
    static WeaponEffects effects;
    return effects;
}

std::atomic<WeaponEffects*> g_installed{nullptr};
}  // namespace

void WeaponEffects::PlayShotFx(const Entity&, const Math::Vector3f&, const Entity*,
                               const WeaponBag&, const WeaponBag::Fx&, float)
{
    CountShot();
}

void WeaponEffects::PlayWeaponActionTargetFx(const Entity&, const Math::Vector3f&, const WeaponBag&,
                                             const WeaponBag::Fx&)
{
    CountActionTarget();
}

void WeaponEffects::DoHitEffect(const Entity*, const Entity*, const Math::Vector3f*,
                                const Math::Vector3f&, const WeaponBag&, const WeaponBag::Fx&, bool)
{
    CountHit();
}

int32_t WeaponEffects::GetHitEffectInterval(const WeaponBag&) const
{
    return 0;
}

WeaponEffects& WeaponEffects::Instance()
{
    // The acquire pairs with the release in Install, so a thread that sees the pointer also sees
    // the object's finished construction.
    WeaponEffects* installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : DefaultEffects();
}

void WeaponEffects::Install(WeaponEffects* effects)
{
    g_installed.store(effects, std::memory_order_release);
}
