#pragma once

// Shot scatter: a weapon's scatter settings turned into a random impact around the aimed point
// (a cone across the line of fire and a band along it, optional tilt into the air, and distance
// brackets that walk a burst across the target area) and into the entities inside the scatter
// zone. Every draw comes from the world's synchronised random stream under its own id.
// Simulation thread.

#include <cstdint>

#include "engine/corvane/target/grouptemp.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/scattersettings.h"

class AttributesInterface;
class Entity;
class Target;

// What ComputeScatter answers: the cone (radians), its turn, the band along the line of fire
// and the distance scatter.
struct ScatterResult
{
    float angle = 0.0f;
    float angleOffset = 0.0f;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float distanceScatter = 0.0f;
};

// The scatter of a shot at `distance`; `inFog` applies the fog multipliers, `bracket` the
// pattern bracket (its absolute value counts).
ScatterResult ComputeScatter(const ScatterSettings& settings, float distance, bool inFog,
                             int32_t bracket);

// Where a shot from `origin` at `aim` lands; advances `bracketCounter` for a burst pattern. The
// impact is laid on the terrain unless `snapToGround` is clear (a tilt clears it) and it ends
// 0.5 or more above it (`grounded` false). False, nothing written, when the settings scatter
// nothing; false with the aim point as impact when origin and aim are equal.
bool ComputeScatterImpact(const Math::Vector3f& aim, const ScatterSettings& settings, bool inFog,
                          const Math::Vector3f& origin, int32_t& bracketCounter, bool& grounded,
                          Math::Vector3f& impact, bool snapToGround, bool verticalScatter);

// The entities (under the collision attribute mask, but `excluded`) inside the scatter zone of
// a shot from the shooter target (an entity or a position) at `aim`, in the query's order:
// within the distance band from the shooter and within half the cone (never narrower than 3
// units at the aimed distance) of the line of fire. False for another shooter kind and for
// settings that scatter nothing; true with an empty group when shooter and aim coincide.
bool CollectEntitiesInScatterZone(const Math::Vector3f& aim, const ScatterSettings& settings,
                                  const Target& shooter, uint32_t queryMask, int32_t bracket,
                                  const Entity* excluded, EntityGroupTemp& out);

// A vector turned about a unit axis by the angle (radians), right-handed.
Math::Vector3f RotateAboutAxis(const Math::Vector3f& vector, const Math::Vector3f& axis,
                               float angle);
