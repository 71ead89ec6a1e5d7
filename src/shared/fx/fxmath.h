#pragma once

// Small routines the effect types call from their update and emission code: the emitter
// shapes' points, cone directions, the distance from a point to a segment, the phase of
// scrolling textures and animated frames; and the holding and dropping of curve values. Every
// random number comes from FXRandom.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/timevarying.h"

// The spray emitter shapes, by the codes of the "Emitter_Shape" property.
enum FXEmitterShape : int32_t
{
    kFXEmitterBox = 0,
    kFXEmitterEllipsoid = 1,
    kFXEmitterCylinder = 2,
    kFXEmitterBoxSurface = 3,
    kFXEmitterEllipsoidSurface = 4,
    kFXEmitterCylinderSurface = 5,
    kFXEmitterSquarePerimeter = 6,
    kFXEmitterCirclePerimeter = 7,
};

// v over its largest absolute component: a point on the cube [-1, 1]; zero for zero.
Math::Vector3f NormalizeByMaxComponent(const Math::Vector3f& v);
// v over the larger of its length around the y axis and |v.y|: a point on the unit
// cylinder about y; zero for a zero divisor.
Math::Vector3f NormalizeToCylinder(const Math::Vector3f& v);
// Each component 2u - 1, drawn in the order x, y, z.
Math::Vector3f RandomInUnitCube();
// A world point of the emitter shape: the world direction taken into the transform's axes
// (its dot product with each), shaped, scaled by the extents per axis and carried back out by
// the transform. Three cube draws on every call (x, y, z), then one more for the filled
// shapes. Unknown shapes give a point of the unit cube.
Math::Vector3f RandomEmitterPoint(const Math::Matrix43f& transform, const Math::Vector3f& direction,
                                  int32_t shape, const Math::Vector3f& extents);
// A unit direction between the two cone angles (radians, full angles) around the axis; the
// axis as given (not normalised) when the outer angle is below 0.01. The inner angle is at
// most the outer one.
Math::Vector3f RandomConeDirection(const Math::Vector3f& axis, float innerAngle, float outerAngle);
// The effects' own estimate of 1 / sqrt(x) for x >= 0: the bit trick with 0x5F3759DF and two
// Newton steps (about 2e-6 relative error). Kept apart from the terrain's inverse square root so
// that a change here never reaches a height query; 0 gives a large finite value, so a zero vector
// times FastInvSqrt of its squared length stays zero.
float FastInvSqrt(float x);
// v times FastInvSqrt of its squared length.
Math::Vector3f FastNormalize(const Math::Vector3f& v);
// The squared distance from p to the segment a-b (to a when a = b).
float SquaredDistanceToSegment(const Math::Vector3f& a, const Math::Vector3f& b,
                               const Math::Vector3f& p);

// Advances a phase in [0, 1) (its sign kept) by the curve at t: a constant curve gives
// fmod(value * t, 1) whatever the phase was; otherwise the curve's value times
// min(step / span, 0.9999) is added. A span that is not positive counts as the cap 0.9999.
// An empty curve leaves the phase alone.
void AdvancePhase(const TimeVaryingFloat& curve, float& phase, float t, float step, float span);

// Drops whatever the value holds (text or curve); the value becomes empty.
void DestroyFXValue(FXVarValue& value);
// The value holds a copy of the curve (types 10, 11 and 12); what it held before is dropped.
void HoldTimeVaryingFloat(const TimeVaryingFloat& curve, FXVarValue& value);
void HoldTimeVaryingVector(const TimeVaryingVector& curve, FXVarValue& value);
void HoldTimeVaryingColour(const TimeVaryingColour& curve, FXVarValue& value);
