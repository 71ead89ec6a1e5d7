#pragma once

// The shooting weapon that fires projectile entities (mortars, rockets): aiming, bursts,
// reloads and cooldowns are the shooting weapon's; each shot resolves the attack, spawns the
// projectile at the muzzle, fills its projectile extension and hands it the launch data through
// CMD_Projectile, which its projectile state reads. A shot that misses, and a hit on a squad
// member that is not garrisoned (but by a steering missile), flies to the ground where the
// target stood, so the area effect does the damage. Artillery aims at the top of its arc and
// needs no line of sight. Draws: the hit resolution's and the scatter's. Simulation thread.

#include <cstdint>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/weapon/shootingweapon.h"

class ProjectileExtInfo;

class ProjectileWeapon final : public ShootingWeapon
{
public:
    ProjectileWeapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
                     const CombatExtInfo::HardpointInfo& hardpoint);
    ~ProjectileWeapon() override;

    // The weapon a hardpoint makes for a blueprint that names a projectile: this one when the
    // projectile blueprint is loaded with projectile data; none (with the content message
    // "Projectile %s does not have a projectile extension info") when it has none.
    static bool HasProjectile(const WeaponBag& bag);
    static bool CanLaunch(const WeaponBag& bag, const PropertyBagGroup& weapon);

    int32_t GetWeaponKind() const override { return WK_Projectile; }
    // Artillery: the blueprint's range; missiles: through the range modifiers.
    float GetMinRange() const override;
    float GetMaxRange() const override;
    // Artillery aims at the top of its arc toward the point.
    bool GetAimAngles(const Math::Vector3f& point, float& horizontal,
                      float& vertical) const override;
    // Artillery and missiles that ignore it need none.
    bool HasLineOfSight(const Math::Vector3f& position, const Target& target) const override;
    // Launches one projectile; false when nothing was launched.
    bool Fire(int32_t index, int32_t count) override;

    // 1 for a position target it cannot attack now; else the aim angles of its target.
    int32_t GetLaunchAimAngles(float& horizontal, float& vertical) const;
    const Target& GetLastLaunchTarget() const { return m_lastLaunchTarget; }
    uint32_t GetLaunchCount() const { return m_launches; }
    // Projectiles launched by every projectile weapon since the last reset (the summary).
    static uint64_t GetTotalLaunches();
    static void ResetTotalLaunches();
    const ProjectileExtInfo* GetProjectileInfo() const { return m_info; }

private:
    bool IsArtillery() const;

    const PropertyBagGroup* m_projectile = nullptr;
    const ProjectileExtInfo* m_info = nullptr;
    Target m_lastLaunchTarget;
    uint32_t m_launches = 0;  // not synchronised: tests and the summary
};
