#pragma once

// The melee approach of a unit closing with the entity its melee extension fights: instead of
// the target's cell the path goes to a free spot on the ring around the target (the two melee
// base radii apart), or next to the target's footprint box when the target has no melee data.
// The straight walk to the nearest such spot comes first; spots where another fighter of at
// least the attacker's melee radius stands are refused. When the walk is blocked the melee
// search runs (PathPrecise), and the end of the path it finds is moved exactly onto the ring.
// Simulation thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

class Entity;
class SimPath;
struct PathingParams;

// The target is an entity target that the entity's melee extension fights now.
bool IsCurrentMeleeTarget(const Target& target, const Entity& entity);

struct MeleeRadii
{
    float attacker = 1.35f;  // its melee radius, 1.35 without melee data
    float target = -1.0f;    // -1 without melee data
    float approach = 1.35f;  // attacker + target (attacker alone without target data)
};
MeleeRadii GetMeleeRadii(const Entity& attacker, const Entity& target);

// Where the entity stands for the melee approach: the end of its current path (ground or
// flight dynamics), else its position.
Math::Vector2f GetMeleePosition(const Entity& entity);

// The fighters around the target that block a spot: those it fights, then its squad's close
// enemies and members (the attacker squad's close enemies when the target has no squad), and
// the attacker's squad, each within 2 x attacker radius + target radius + 7 of the target and
// of at least the attacker's melee radius. None while the target moves freely (not at the
// attacker). `lists` holds the fighters' ids on the way.
struct MeleeFighterLists
{
    // A melee unit asks for its approach often, and in a crowd the lists run to a hundred or so:
    // the caller keeps them between queries, made with this room.
    static constexpr size_t kReservedIds = 256;
    MeleeFighterLists();
    std::vector<uint32_t> fought;  // those the target fights
    std::vector<uint32_t> nearby;  // the squads' close enemies and members
};
void GatherMeleeObstacles(const Entity& attacker, const Entity& target, float attackerRadius,
                          float targetRadius, MeleeFighterLists& lists,
                          std::vector<Math::Circlef>& obstacles);

// A point on the ring and the direction from it to the target; false when the attacker is
// within the ring already (or on the target).
bool ApproachPointOnCircle(const Math::Vector2f& targetPosition,
                           const Math::Vector2f& attackerPosition, float attackerRadius,
                           float targetRadius, Math::Vector2f& point, Math::Vector2f& direction);
// The point `radius` outside the box nearest the attacker and the direction from it to the
// box's centre.
void ApproachPointOnBox(float radius, const Math::Vector2f& attackerPosition,
                        const Math::OBB2f& box, Math::Vector2f& point, Math::Vector2f& direction);

// The straight walk: a two-point path from the attacker to the approach point when the point
// is free of obstacles and the lines to it pass; false otherwise (nothing written).
bool TryDirectApproach(const Entity& target, SimPath& path, const Entity& attacker,
                       const PathingParams& params, const Math::Vector2f& attackerPosition,
                       const Math::Vector2f& startDirection, float attackerRadius,
                       float targetRadius, const std::vector<Math::Circlef>& obstacles);

// Moves the last point of a path the melee search found onto the ring (circle) or next to the
// box at the approach radius.
void SnapPathEndToTarget(const Math::OBB2f& targetBox, SimPath& path, float approachRadius,
                         bool useBox, const Math::Vector2f& targetPosition);
