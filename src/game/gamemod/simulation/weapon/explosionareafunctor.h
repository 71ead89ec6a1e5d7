#pragma once

// Which entities an area effect reaches: those with health data, never the projectile that
// exploded, and, unless friendly fire is on, neither the attacker nor its squad mates; the rest
// must be valid attack targets of the source (or the attacker), allies excluded when the
// relationship flag is set.

#include <cstdint>

#include "game/gamemod/simulation/actions/areainfoutil.h"

class Entity;
struct WeaponAreaEffect;

class ExplosionAreaFunctor final : public AreaInfoUtil::Functor
{
public:
    ExplosionAreaFunctor(bool checkRelationship, const Entity* attacker, const Entity* source,
                         bool friendlyFire);
    // The flags of an effect: allies are excluded when "friendly_multiplier" is not above 0;
    // friendly fire needs a positive multiplier, a game that is no campaign and the tuning's
    // "enable_pvp_friendly_fire_hack".
    static bool ChecksRelationship(const WeaponAreaEffect& effect);
    static bool IsFriendlyFire(const WeaponAreaEffect& effect);

    bool Accept(const Entity* entity) const override;
    uint32_t GetQueryMask() const override;

private:
    bool m_checkRelationship;
    const Entity* m_attacker;
    const Entity* m_source;
    bool m_friendlyFire;
};

// A temporary functor's answer, friendly fire off.
bool AcceptsEntity(const Entity* attacker, const Entity* source, const Entity* entity,
                   bool checkRelationship);
