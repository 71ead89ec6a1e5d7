#pragma once

// The two steps of a simple environment's update that meet the world: the collision of an
// object's move with the effect collision surface (FXManager::GetCollisionSurface; nothing
// collides while none is set) with its responses, and the orientation of the object after the
// move. Rotations are 3x3 matrices whose rows are the x, y and z axes. Main thread.

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

class FXObject;
class FXSimpleEnvironment;

namespace fx
{
// Beyond this on all three axes an object has left the world.
inline constexpr float kWorldLimit = 16384.0f;
// A speed above 1024 after a collision stops the object.
inline constexpr float kMaxSpeedSqAfterCollision = 1048576.0f;
// A reflected velocity below this squared length comes to rest.
inline constexpr float kRestSpeedSq = 0.1f;

// The basis whose y axis is d (components below 1e-6 dropped first): nearly vertical, z comes
// from the current x axis (the world x axis when that is parallel to d), else x from the world
// y axis. False and R unchanged when |d|^2 < 2.5000003e-7 (a move shorter than 0.0005).
bool BasisFromDirection(const Math::Vector3f& d, Math::Matrix33f& R);
// R with its y axis along the normal m and its z axis along d projected on the surface (x then
// negated); BasisFromDirection of m when d is short or nearly along m.
void ConformToNormal(Math::Matrix33f& R, const Math::Vector3f& d, const Math::Vector3f& m);

// The collision of the move from p to newPosition (FREE objects only); may change the new
// position, the velocity and R. True when the object was stopped (it left the world, fell below
// the surface's floor, died on contact or bounced off too fast).
bool CollideObject(const FXSimpleEnvironment& environment, FXObject& object,
                   const Math::Vector3f& p, Math::Vector3f& newPosition, Math::Vector3f& velocity,
                   Math::Matrix33f& R);
// R after the move from p to newPosition at the new velocity, by the orientation mode (a stuck
// or sliding-conform object by its collision response).
void UpdateOrientation(const FXSimpleEnvironment& environment, const FXObject& object,
                       Math::Matrix33f& R, const Math::Vector3f& p,
                       const Math::Vector3f& newPosition, const Math::Vector3f& velocity,
                       const Math::Matrix43f& emitterTransform);
}  // namespace fx
