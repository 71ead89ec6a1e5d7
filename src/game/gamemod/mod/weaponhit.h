#pragma once

// Weapon hit effects: the hit material (from the target or the terrain under the hit), the
// munition effect, its transform and start delay, then the action "System\trigger_weapon_hit"
// on the target's actor (through the animator hand-off) or, for ground hits, through the
// terrain actor queue. Also the weapon's tracer start, its aim point and the effect thinning
// that plays fewer hit effects at lower effect detail.
//
// All of it is presentation: it reads the simulation, issues requests that nothing reads
// back, and returns nothing to its callers, so no simulation state or checksum can depend on
// the local player, the fog of war or the detail setting. The thinning countdown belongs to
// the weapon's presentation state and is kept out of every sync token.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"

class Entity;
class PropertyBagGroup;
class WeaponBag;
namespace ModTuning
{
class CombatInfo;
}

// The effect keys of a weapon blueprint ("fx"): an invalid key is an empty text.
struct WeaponFxRecord
{
    dca::Key actionTargetName;       // fx_action_target_name: the actor variable of the target
    dca::Key tracerName;             // fx_tracer_name
    dca::Key munitionName;           // fx_munition_name, "default"
    dca::Key secondaryMunitionName;  // fx_secondary_munition_name, "default"
    dca::Key upgradeMunitionName;    // fx_upgrade_munition_name, "default"
    dca::Key swingSize;              // fx_swing_size, "unspecified"
    float tracerSpeed = 0.0f;        // fx_tracer_speed, at least 0

    // The blueprint defaults.
    static WeaponFxRecord Defaults();
};

// One ranged weapon's hit-effect thinning: every interval-th hit plays (all of them with 0).
struct EffectThinning
{
    int32_t interval = 0;
    int32_t countdown = 0;

    // Before each hit effect: counts down and answers whether this one plays (then the
    // countdown starts again at the interval).
    bool ShouldPlay();
};

class WeaponHit
{
public:
    // The process-wide effect detail, 0 to 2 (2 at start).
    static void SetEffectDetailLevel(int32_t level);
    static int32_t GetEffectDetailLevel();
    // The "EffectsDensity" setting: 0 gives level 0, 1 gives 1, 2 and 3 give 2; other values
    // leave the level.
    static void ApplyEffectsDensitySetting(int32_t setting);

    // The thinning of a weapon with this projectile blueprint (null: none) by the combat
    // tuning (null: its defaults) at the current detail level.
    static EffectThinning InitEffectThinning(const WeaponBag& weapon,
                                             const PropertyBagGroup* projectile,
                                             const ModTuning::CombatInfo* tuning);

    // The material key, the effect's position and its direction (not normalised) for a hit at
    // `hit` coming from `origin` (null: straight down), on the target or, without one, on the
    // ground. Falls back to "dirt" wherever information is missing; always true.
    static bool FindHitMaterial(Math::Vector3f& direction, Math::Vector3f& position,
                                const Entity* target, const Math::Vector3f* origin,
                                const Math::Vector3f& hit, dca::Key& material);

    // Plays the hit effect, unless the local player's fog of war hides the hit or a secondary
    // hit has no secondary munition. `projectile` is the weapon's projectile blueprint (null:
    // none); a tracer delay applies only to weapons without a valid one.
    static void DoHitEffect(const Entity* attacker, const Entity* target,
                            const Math::Vector3f* origin, const Math::Vector3f& hit,
                            const PropertyBagGroup* projectile, const WeaponFxRecord& record,
                            bool attachToTarget, bool useSecondaryMunition);

    // The shooter's tracer: its target variable names the target's actor, or a transform at
    // the position without a target; then the tracer action starts after the delay.
    static void StartTracerEffect(const Entity* shooter, const Math::Vector3f& position,
                                  const Entity* target, const WeaponFxRecord& record,
                                  float delaySeconds);
    // The weapon's target variable on the entity's actor becomes a transform at the point.
    static void SetAimPoint(const Entity& entity, const Math::Vector3f& point,
                            const WeaponFxRecord& record);

    // Hit effects started since the program began (presentation's count, for summaries).
    static uint64_t GetIssuedCount();

    // The transform of a ground hit: identity rotation, or facing the attacker along the
    // ground when it stands off the hit point.
    static Math::Matrix43f GroundHitTransform(const Entity* attacker, const Math::Vector3f& hit);
};
