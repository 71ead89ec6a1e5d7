#pragma once

// The shooting weapon whose shots are resolved on the spot (rifles, machine guns, flamers): a
// shot picks what it aims at (a burst spreads over the enemies near the target), resolves the hit
// and applies it; a missed shot scatters around the target and is traced along its line, where
// an object in the way may take it. A blueprint with an area effect hurts through that effect
// instead, set off at the aim point of every shot, hit or missed (a miss after its scatter).
// Effects are thinned out at high rates of fire: that countdown is presentation state, kept out of
// the sync token and out of every decision but whether an effect request is made. Draws: 'RWP3',
// 'WRPC', 'WHOT' and the hit resolution's.

#include <cstdint>
#include <vector>

#include "engine/corvane/target/groupobs.h"
#include "engine/corvane/target/grouptemp.h"
#include "game/gamemod/simulation/weapon/shootingweapon.h"

class RangedWeapon : public ShootingWeapon
{
public:
    static constexpr size_t kBurstGroupCapacity = 16;
    // Room made once for a firing tick's shot records (a tick fires one or a few).
    static constexpr size_t kShotsReserved = 4;
    // The record of one shot of the current firing tick.
    struct ShotRecord
    {
        bool hit = false;
        Math::Vector3f impact;
    };

    RangedWeapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
                 const CombatExtInfo::HardpointInfo& hardpoint);

    int32_t GetWeaponKind() const override { return WK_Ranged; }
    // The shooting weapon's entries, then "BurstEnemyGroupSize" and "BurstDefaultPosition".
    void GetSyncToken(CRCBlock& block) const override;
    // Always true.
    bool Fire(int32_t index, int32_t count) override;
    // The shooting weapon's state, then the burst group (at most kBurstGroupCapacity ids) and
    // its default position.
    void SaveState(fs::ByteStreamAdapter& out) const override;
    void LoadState(fs::ByteStreamAdapter& in) override;

    // The group member for a draw in [0, 1): truncation of draw x size, at most size - 1.
    static size_t PickBurstMember(float draw, size_t size);

    const EntityGroupObs& GetBurstEnemyGroup() const { return m_burstEnemyGroup; }
    const Math::Vector3f& GetBurstDefaultPosition() const { return m_burstDefaultPosition; }
    // The shots of the last firing tick, in order (cleared when a tick's first shot is fired).
    const std::vector<ShotRecord>& GetShots() const { return m_shots; }
    int32_t GetHitEffectInterval() const { return m_hitEffectInterval; }
    // How many times the group was rebuilt (once per firing tick of a burst weapon).
    uint32_t GetBurstGroupBuilds() const { return m_burstGroupBuilds; }

private:
    void CollectBurstEnemyGroup();
    // The presentation throttle: whether this hit's effect request is made.
    bool ShowEffect();
    // The ray from the muzzle to the aim point: the first object that takes the shot, or ground
    // rising into the line short of the aim point, stops it (the aim point becomes its hit
    // point); true when something stopped it.
    bool TraceMissedShot(const Math::Vector3f& muzzle, Math::Vector3f& aimPoint, bool show);

    EntityGroupObs m_burstEnemyGroup;
    Math::Vector3f m_burstDefaultPosition;
    Target m_burstSpreadTarget;
    int32_t m_hitEffectInterval = 0;
    int32_t m_hitEffectCountdown = 0;  // presentation only
    uint32_t m_burstGroupBuilds = 0;
    std::vector<ShotRecord> m_shots;
};
