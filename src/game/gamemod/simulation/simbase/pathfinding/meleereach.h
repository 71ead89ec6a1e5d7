#pragma once

// Whether one entity is within melee reach of another, or on the ring at a distance around a
// point, taking each entity's melee base size into account (the radius of its "melee_ext"
// "melee_base_size": small 1.35, medium 1.65, large 3.03, very_large 5, very_very_large 7). An
// entity without melee data counts as small where a default is used. The combat tuning gives the
// ring tolerance ("melee_movement_fudge_factor", 0.1) and the reach allowance
// ("melee_weapon_range_allowance", 1.1). Entities are passed by pointer and may be missing:
// a missing entity is never in reach. Simulation thread.

#include <utility>

#include "engine/corvane/target/target.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

class Entity;

// What the reach tests read of one entity.
struct MeleeReachParty
{
    Math::Vector2f position;
    Math::OBB2f footprint;
    bool hasMelee = false;
    float meleeRadius = 0.0f;  // with melee data
    int32_t priority = 0;      // right of way
};

// The tuning values of the tests, with their defaults.
struct MeleeReachTuning
{
    float fudgeFactor = 0.1f;
    float rangeAllowance = 1.1f;

    // The combat tuning's values, or the defaults without it.
    static MeleeReachTuning FromTuning();
};

// For an entity whose blueprint has "moving_ext", the box of its current position, heading and
// size (the building box rule: half extents of the size + 0.5, at least 1.42); otherwise its
// stored pathfinding footprint.
Math::OBB2f GetEntityFootprintBox(const Entity& entity);
MeleeReachParty GetMeleeReachParty(const Entity& entity);
// The entity moves on its own with respect to the attacker: its Move state is active, its
// dynamics are still under way (move result 0) and it is not fighting the attacker in melee.
bool IsTargetMovingFreely(const Entity& entity, const Entity& attacker);
// Only its melee data (hasMelee, meleeRadius), the rest left at the defaults: for a test that
// reads no position, box or right of way (CombinedMeleeRadius), asked many times a step.
MeleeReachParty GetMeleeReachRadius(const Entity& entity);

// a's melee radius (1.35 without melee data) plus b's (0 without); second: b has melee data.
std::pair<float, bool> CombinedMeleeRadius(const MeleeReachParty& a, const MeleeReachParty& b);
// With melee data the squared distance from the entity's position to the point; otherwise
// from the point to the entity's footprint box (0 inside).
float DistanceSqForReach(const MeleeReachParty& entity, const Math::Vector2f& point, bool hasMelee);
// max(c - tol, 0)^2 <= d^2 <= (c + tol)^2 with c = radius + the entity's melee radius (0
// without): a ring narrower than the tolerance is the disc within c + tol.
bool IsOnReachRing(const MeleeReachParty& entity, const Math::Vector2f& centre, float radius,
                   const MeleeReachTuning& tuning);
// a reaches b (a at `point` when both have melee data); the allowance is tripled when a has no
// melee data, moves freely and b's right of way is lower than a's.
bool IsInMeleeReach(const MeleeReachParty* a, const MeleeReachParty* b, const Math::Vector2f& point,
                    bool aMovesFreely, const MeleeReachTuning& tuning);

// The same over entities, with the combat tuning. a moves freely when its dynamics are moving
// towards their goal (move result 0 at a speed above 0).
bool IsOnReachRing(const Entity* entity, const Math::Vector2f& centre, float radius);
bool IsInMeleeReach(const Entity* a, const Entity* b, const Math::Vector2f& point);
// The entity of the target, while it exists; a target whose entity is gone is never in reach.
bool IsInMeleeReach(const Entity* a, const ConstTarget& target, const Math::Vector2f& point);
