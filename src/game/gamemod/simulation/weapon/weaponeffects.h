#pragma once

// What the weapons hand to presentation: a shot's effect and a hit's effect, and how often a
// fast weapon shows them. The simulation never reads anything back: the effects become requests
// of the presentation hand-off, and the interval only decides whether a request is made. The
// default counts the requests (the headless sink); the game installs its effects. Any thread may
// read the counts; the simulation thread issues.

#include <atomic>
#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

class Entity;

class WeaponEffects
{
public:
    virtual ~WeaponEffects() = default;

    // The shot's effect toward the aim point, `delaySeconds` into the tick; `target` may be null.
    // `fx` is the effect record the weapon shows now (its blueprint's, or an override).
    virtual void PlayShotFx(const Entity& shooter, const Math::Vector3f& aimPoint,
                            const Entity* target, const WeaponBag& weapon, const WeaponBag::Fx& fx,
                            float delaySeconds);
    // The wind-up's and each burst's aim: the weapon's action-target effect placed at the aim
    // point (`fx` as for the shot).
    virtual void PlayWeaponActionTargetFx(const Entity& owner, const Math::Vector3f& aimPoint,
                                          const WeaponBag& weapon, const WeaponBag::Fx& fx);
    // The impact at `hit` on `target` (null: the ground), coming from `origin` (null: above).
    virtual void DoHitEffect(const Entity* shooter, const Entity* target,
                             const Math::Vector3f* origin, const Math::Vector3f& hit,
                             const WeaponBag& weapon, const WeaponBag::Fx& fx, bool attachToTarget);
    // Show every n-th hit of this weapon (0: every one), by the machine's effect density.
    virtual int32_t GetHitEffectInterval(const WeaponBag& weapon) const;

    uint64_t GetShotCount() const { return m_shots.load(std::memory_order_relaxed); }
    uint64_t GetHitEffectCount() const { return m_hits.load(std::memory_order_relaxed); }
    uint64_t GetActionTargetFxCount() const
    {
        return m_actionTargets.load(std::memory_order_relaxed);
    }

    // The installed effects (the counting default when none is installed).
    static WeaponEffects& Instance();
    // Null restores the default. The caller keeps the object alive while it is installed.
    static void Install(WeaponEffects* effects);

protected:
    void CountShot() { m_shots.fetch_add(1, std::memory_order_relaxed); }
    void CountHit() { m_hits.fetch_add(1, std::memory_order_relaxed); }
    void CountActionTarget() { m_actionTargets.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_shots{0};
    std::atomic<uint64_t> m_hits{0};
    std::atomic<uint64_t> m_actionTargets{0};
};
