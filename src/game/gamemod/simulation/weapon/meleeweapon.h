#pragma once

// The runtime melee weapon: a swing cycle in place of the shooting weapons' bursts. The attack is
// resolved when a swing starts (a normal strike, a special attack or a sync kill); the swing
// winds up, strikes once, winds down, and a cooldown follows. Reach is the melee reach of the
// owner and its target, not the blueprint's ranges. Ticks only; every draw comes from the
// world's synchronised stream ('COOL' once per cooldown set or rescaled, the aim point's and the
// hit resolution's). Simulation thread.

#include <array>
#include <cstdint>

#include "game/gamemod/simulation/weapon/hitresolution.h"
#include "game/gamemod/simulation/weapon/weapon.h"

class MeleeWeapon final : public Weapon
{
public:
    MeleeWeapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
                const CombatExtInfo::HardpointInfo& hardpoint);
    ~MeleeWeapon() override;

    int32_t GetWeaponKind() const override { return WK_Melee; }
    // Clears the pause-after-swing mark; pausing in Winddown ends the swing and starts the
    // cooldown at once.
    void SetPaused(bool paused) override;
    // The base answer lets the enable counts of the melee and general enable modifiers
    // (s >= 0) through; a base-disabled weapon needs s > 0.
    bool IsEnabled() const override;
    float GetMinRange() const override { return 0.0f; }
    // allowance x r_own + (r_own + r_target): the melee base sizes (1.35 without melee data for
    // the owner, 0 for a target without it or without a target).
    float GetMaxRange() const override;
    int32_t CheckTarget(const Target& target) const override;
    int32_t CheckTargetFrom(const Math::Vector3f& position, const Target& target,
                            bool skipAttackable, bool skipVisibility) const override;
    // The ground-plane angle to the position lies within the tracking limits widened by half
    // the fire cone.
    bool IsInFiringArc(const Math::Vector3f& position) const override;
    // Adds nothing: the base's target listing is not printed for melee weapons.
    void GetDebugString(std::string& text) const override;
    // The base's entries, then "MeleeWeapon" with the labelled fields and the melee target.
    void GetSyncToken(CRCBlock& block) const override;
    void Update() override;
    // The held target is measured against its holder; in melee reach of the owner standing at
    // the position's x and z.
    bool IsTargetInRange(const Math::Vector3f& position, const Target& target) const override;
    void AppendStateDebug(std::string& text) const override;
    // The base's state, then the cycle's fields and the melee target.
    void SaveState(fs::ByteStreamAdapter& out) const override;
    void LoadState(fs::ByteStreamAdapter& in) override;

    // Where a strike lands: the owner's position plus its heading times the hardpoint's barrel
    // length; the owner's position when that lies outside the world.
    Math::Vector3f GetStrikePosition() const;
    const HitResult& GetAttackResult() const { return m_attackResult; }
    uint32_t GetStrikeCount() const { return m_strikes; }

    // Swing cycle, in ticks
    int32_t windupTicks = 0;
    int32_t winddownTicks = 0;
    int32_t cooldownStartTime = 0;
    int32_t cooldownEndTime = 0;
    int32_t currentBaseCoolDownTicks = 0;
    float specialAttackChanceAccumulator = 0.0f;
    Target meleeTarget;

    // Unlabelled state of the melee behaviour, in field order
    uint32_t value0 = 0;
    std::array<bool, 3> flags0{};
    int32_t value1 = -1;
    bool flag1 = false;
    uint32_t value2 = 0;
    int32_t value3 = -1;
    std::array<float, 6> floats{};

    bool pauseWeaponAfterSwing = false;  // sync label "pasueWeaponAfterSwing"

private:
    int32_t Now() const;
    int32_t BaseCooldownTicks() const;
    void StepIdle();
    void StartSwing();
    void StepFiring();
    void StepWinddown();
    void StepCooldown();
    void StartCooldown();
    void ApplyStrike();

    HitResult m_attackResult;
    uint32_t m_strikes = 0;  // strikes applied, for tests and the summary; not synchronised
};
