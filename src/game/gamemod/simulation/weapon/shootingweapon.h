#pragma once

// The weapon that shoots: the common base of the ranged and projectile weapons. It owns the
// firing cycle of every non-melee weapon: set-up and tear-down of emplaced weapons, turret
// tracking in two angles, wind-up, bursts of shots at a rate per tick, wind-down, reload after a
// random number of bursts, cooldown with a random spread, manual fire, and the firing-solution
// test. The single shot is the kind's Fire.
//
// Angles are degrees in the weapon frame (0 is the mount's forward direction); times are ticks
// and the end times absolute ticks of the world. Simulation thread; draws: 'WPN4', 'BSCC',
// 'WPN1', 'RLOD', 'WDUP', 'COOL' and the target update's.

#include <cstdint>
#include <string>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/weapon/weapon.h"

class ShootingWeapon : public Weapon
{
public:
    // The tracking results.
    enum TrackingResult : int32_t
    {
        TR_Aimed = 0,
        TR_Horizontal = 1,  // the horizontal angle is off by more than the fire cone
        TR_Vertical = 2,
        TR_None = 3,  // no target, or not tracking
    };

    ShootingWeapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
                   const CombatExtInfo::HardpointInfo& hardpoint);

    // Weapon
    void SetPaused(bool paused) override;
    // E(13) + E(0) >= 0 while the base is enabled, > 0 otherwise: a positive enable count
    // switches on a weapon whose Enabled flag is off.
    bool IsEnabled() const override;
    int32_t CheckTarget(const Target& target) const override;
    int32_t CheckTargetFrom(const Math::Vector3f& position, const Target& target,
                            bool skipAttackable, bool skipVisibility) const override;
    bool IsInFiringArc(const Math::Vector3f& position) const override;
    // Takes the previous shooting weapon's turret angles, within this one's limits.
    void SetTarget(const Weapon& previous) override;
    void RequestSetup() override { m_teardownRequest = 0; }
    void RequestTeardown() override { m_teardownRequest = 1; }
    void ForceTornDown() override;
    void ForceSetUp() override;
    float GetSetupProgress() const override;
    float GetTeardownProgress() const override;
    float GetReloadProgress() const override;
    // Draws a reload frequency ('RLOD'): simulation only.
    float GetAmmoFraction() override;
    void GetDebugString(std::string& text) const override;
    void GetSyncToken(CRCBlock& block) const override;
    void Update() override;
    void AppendStateDebug(std::string& text) const override;
    void SaveState(fs::ByteStreamAdapter& out) const override;
    void LoadState(fs::ByteStreamAdapter& in) override;

    // Its own operations
    // The horizontal and vertical angle of a world point; always true.
    virtual bool GetAimAngles(const Math::Vector3f& point, float& horizontal,
                              float& vertical) const;
    virtual bool HasLineOfSight(const Math::Vector3f& position, const Target& target) const;
    // The `index`-th of `count` shots of this tick; true when it counts as fired.
    virtual bool Fire(int32_t index, int32_t count) = 0;
    // Schedules wind-down, reload and cooldown and enters Winddown.
    virtual void EndBurst();
    virtual int32_t ComputeTrackingResult(float& horizontal, float& vertical) const;

    // The HUD's and the AI's ammunition: bursts left over the last frequency drawn; draws
    // nothing, so any caller may ask.
    float GetLastAmmoFraction() const;
    // The weapon's origin, forward and right directions in the world.
    void GetMuzzleFrame(Math::Vector3f& forward, Math::Vector3f& right,
                        Math::Vector3f& origin) const;
    // The current target's position plus the stored offset; answers whether one is stored.
    bool GetTargetPoint(Math::Vector3f& point) const;
    // The control point 'WCCT', then the current target is emptied (the primary stays).
    void ResetCurrentTarget();
    // A reload-frequency draw: the minimum, or minimum + GetRandMax(maximum - minimum) ('RLOD').
    int32_t RollReloadFrequency();

    // State
    float GetHorizonRotation() const { return m_horizonRotation; }
    float GetVerticalRotation() const { return m_verticalRotation; }
    int32_t GetTrackingResult() const { return m_trackingResult; }
    int32_t GetBurstHitPatternBracket() const { return m_burstHitPatternBracket; }
    int32_t& BurstHitPatternBracket() { return m_burstHitPatternBracket; }
    int32_t GetBurstsUntilReload() const { return m_burstsUntilReload; }
    int32_t GetCoolDownEndTime() const { return m_coolDownEndTime; }
    int32_t GetReloadEndTime() const { return m_reloadEndTime; }
    int32_t GetTeardownRequest() const { return m_teardownRequest; }
    const Math::Vector3f& GetWeaponAxis(int32_t axis) const { return m_axes[axis]; }
    // Sets the turret angles directly (tests, save data).
    void SetRotation(float horizontal, float vertical);

protected:
    // Turns toward the angles at the tracking speeds; the tracking result of the new angles.
    int32_t RotateToward(float horizontal, float vertical);
    int32_t CompareTracking(float horizontal, float vertical) const;
    // The rest angles: the blueprint's, or following close enemies and the move when tracking
    // while idle.
    void ComputeRestAngles(float& horizontal, float& vertical) const;
    // The owner's set-up turn rate (MovingExt), applied at once.
    void SetOwnerTurnRateOverride(bool enabled, float rate) const;
    void UpdatePositionOnTarget(bool afterShot);

private:
    // The weapon frame from the mount's origin and heading.
    void InitWeaponCoord();
    void StepState();
    void StepDisabled();
    void StepSetup();
    void StepTornDown();
    void StepIdle();
    void StepWindup();
    void StepFiring();
    void StepWinddown();
    void StepReload();
    void StepCooldown();
    void StartWindup();
    // The wind-up's and the burst's aim effect at the current aim point.
    void PlayActionTargetFx() const;

    int32_t m_burstHitPatternBracket = 0;
    int32_t m_trackingResult = TR_None;
    bool m_hasPositionOnTarget = false;
    Math::Vector3f m_positionOnTarget;
    float m_horizonRotation = 0.0f;
    float m_verticalRotation = 0.0f;
    float m_cachedHorizonRotation = 3.4028235e38f;
    float m_cachedVerticalRotation = 3.4028235e38f;
    Math::Vector3f m_origin;
    Math::Vector3f m_axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    // The last aim angles worked out and what they were worked out from. A step asks them for
    // one point up to three times (the aim point's arc test, the tracking, the firing arc);
    // they follow from the point, the owner's position and heading and the mount alone, so a
    // repeat is answered from here. A cache: neither saved nor in the sync token.
    struct AimMemo
    {
        bool valid = false;
        Math::Vector3f point;
        Math::Vector3f position;
        Math::Vector3f heading;
        float horizontal = 0.0f;
        float vertical = 0.0f;
    };
    mutable AimMemo m_aimMemo;
    int32_t m_setupTicks = 0;
    int32_t m_teardownTicks = 0;
    int32_t m_windupTicks = 0;
    int32_t m_postIdleDelayTicks = 0;
    int32_t m_winddownEndTime = 0;
    int32_t m_reloadEndTime = 0;
    int32_t m_coolDownEndTime = 0;
    int32_t m_currentBaseCoolDownEndTime = 0;
    int32_t m_burstsUntilReload = 0;
    int32_t m_burstTicks = 0;
    float m_burstFirePerTick = 0.0f;
    float m_burstFireRemainder = 0.0f;
    int32_t m_teardownRequest = 0;
    int32_t m_lastReloadFrequency = 0;  // what GetLastAmmoFraction divides by
};
