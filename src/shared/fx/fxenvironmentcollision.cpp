/*
 * Settles what the world does to one step of an object and which way the object then faces.
 * CollideObject takes the planned move, casts it against the manager's collision surface and
 * corrects position, velocity and rotation by the environment's response. UpdateOrientation has to
 * run after it, since it measures the corrected move and reads the collided flag that
 * CollideObject leaves on the object. Both build rotations through BasisFromDirection and
 * ConformToNormal, which start from the current rotation, so R must hold a valid one on entry.
 */
#include "shared/fx/fxenvironmentcollision.h"

#include "engine/math/rotation.h"
#include "engine/math/scalar.h"
#include "engine/math/shapes.h"
#include "engine/math/transform.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxcollisionsurface.h"
#include "shared/fx/fxenvironment.h"
#include "shared/fx/fxmanager.h"

namespace fx
{
namespace
{
using Math::Vector3f;

// Clears rounding noise so that a nearly axis-aligned vector becomes exactly aligned: with limit
// 1e-6, (0.5, 1e-7, 0) becomes (0.5, 0, 0). The result is not normalised again.
Vector3f SnapBelow(Vector3f v, float limit)
{
    if (Math::FabsF(v.x) < limit)
        v.x = 0.0f;
    if (Math::FabsF(v.y) < limit)
        v.y = 0.0f;
    if (Math::FabsF(v.z) < limit)
        v.z = 0.0f;
    return v;
}

// Normalised, then components below 1e-15 dropped.
Vector3f UnitAxis(const Vector3f& v)
{
    return SnapBelow(Math::Normalized(v), 1e-15f);
}

// The reflection of u about the normal m: 2 (m . u) m - u.
Vector3f Reflect(const Vector3f& m, const Vector3f& u)
{
    return m * (2.0f * Math::Dot(m, u)) - u;
}

// The responses that settle an object at its first contact: once the collided flag is set,
// CollideObject no longer tests these. Bounce is left out because a bouncing object must be tested
// at every step.
bool IsStickOrSlide(char response)
{
    return response == FXSimpleEnvironment::kCollisionStick ||
           response == FXSimpleEnvironment::kCollisionStickConform ||
           response == FXSimpleEnvironment::kCollisionSlide ||
           response == FXSimpleEnvironment::kCollisionSlideConform;
}

uint32_t CollisionFlags(const FXSimpleEnvironment& environment)
{
    return environment.m_waterCollide ? FXCollisionSurface::kFlagsGroundAndWater
                                      : FXCollisionSurface::kFlagGround;
}

// The surface normal below a point; false without a surface.
bool NormalBelow(const Vector3f& point, uint32_t flags, Vector3f& normal)
{
    // On false the normal is left unwritten, so callers must test the answer before using it.
    const FXCollisionSurface* surface = FXManager::GetCollisionSurface();
    if (surface == nullptr)
        return false;
    FXContact contact;
    surface->GetSurfacePoint(point, contact, flags);
    normal = contact.normal;
    return true;
}

// After a contact: a speed above 1024 stops the object; the object is triggered either way.
bool FinishContact(FXObject& object, const Vector3f& velocity)
{
    // Squared values spare the root: 1024 x 1024 = 1048576. A speed of exactly 1024 carries on.
    if (Math::LengthSq(velocity) > kMaxSpeedSqAfterCollision)
    {
        object.MarkStopped();
        object.Trigger();
        return true;
    }
    object.Trigger();
    return false;
}
}  // namespace

bool BasisFromDirection(const Vector3f& d, Math::Matrix33f& R)
{
    const Vector3f direction = SnapBelow(d, 1e-6f);
    if (Math::LengthSq(direction) < 2.5000003e-7f)
        return false;
    const Vector3f y = UnitAxis(direction);
    Vector3f x;
    Vector3f z;
    // Within about 26 degrees of vertical the cross product with world up shrinks towards zero, so
    // the current x axis is used instead, which also carries the heading over from step to step.
    // With R the identity and d = (0, 2, 0), across is (0, 0, 1) and the result is the identity
    // again.
    if (Math::FabsF(y.y) > 0.9f)
    {
        Vector3f across = Math::Cross(R.Row(0), y);
        // An x axis along d gives no z: the world x axis stands in for it.
        if (Math::LengthSq(across) <= 0.0f)
            across = Math::Cross({1.0f, 0.0f, 0.0f}, y);
        z = UnitAxis(across);
        x = UnitAxis(Math::Cross(y, z));
    }
    else
    {
        // For d = (0, 0, 1) this gives x = (-1, 0, 0) and z = (0, 1, 0), so z leans upwards.
        x = UnitAxis(Math::Cross(y, {0.0f, 1.0f, 0.0f}));
        z = UnitAxis(Math::Cross(x, y));
    }
    R.SetRow(0, x);
    R.SetRow(1, y);
    R.SetRow(2, z);
    return true;
}

void ConformToNormal(Math::Matrix33f& R, const Vector3f& d, const Vector3f& m)
{
    if (Math::LengthSq(d) > 1e-6f && Math::LengthSq(m) > 0.0f)
    {
        const Vector3f mUnit = Math::Normalized(m);
        const Vector3f dUnit = Math::Normalized(d);
        // Closer than about 8 degrees to the normal, d has too little length along the surface to
        // give a heading. Otherwise only its part along the surface counts: m = (0, 1, 0) and d =
        // (0, -3, 4) give a z axis of (0, 0, 1).
        if (Math::FabsF(Math::Dot(mUnit, dUnit)) < 0.99f)
        {
            const Vector3f x = Math::Normalized(Math::Cross(mUnit, dUnit));
            const Vector3f z = Math::Cross(x, mUnit);
            R.SetRow(0, -x);
            R.SetRow(1, mUnit);
            R.SetRow(2, z);
            return;
        }
    }
    BasisFromDirection(m, R);
}

bool CollideObject(const FXSimpleEnvironment& environment, FXObject& object, const Vector3f& p,
                   Vector3f& newPosition, Vector3f& velocity, Math::Matrix33f& R)
{
    // Tested before the response, so it also stops objects whose environment ignores collisions.
    // Unlike a contact, this end does not trigger the object.
    if (Math::FabsF(newPosition.x) >= kWorldLimit && Math::FabsF(newPosition.y) >= kWorldLimit &&
        Math::FabsF(newPosition.z) >= kWorldLimit)
    {
        object.MarkStopped();
        return true;
    }
    const char response = environment.m_collisionResponse;
    // The last test also keeps a zero move out of the division by moveLength below.
    if (response == FXSimpleEnvironment::kCollisionIgnore ||
        environment.m_position != FXSimpleEnvironment::kPositionFree ||
        ((object.m_flags & FXObject::kFlagCollided) != 0 && IsStickOrSlide(response)) ||
        newPosition == p)
        return false;
    const FXCollisionSurface* surface = FXManager::GetCollisionSurface();
    if (surface == nullptr)
        return false;

    const Vector3f move = newPosition - p;
    // The object's box is shifted by the whole move, so the floor is tested where the object is
    // about to be.
    const Math::AABBf moved{object.m_boundsMin + move, object.m_boundsMax + move};
    if (!surface->IsAboveFloor(moved))
    {
        object.MarkStopped();
        return true;
    }

    const float moveLength = Math::Length(move);
    const float r = object.m_radius;
    Vector3f n = move * (1.0f / moveLength);
    const uint32_t flags = CollisionFlags(environment);
    FXContact contact;
    // The segment reaches one radius past the move, so a contact is found when the object's edge
    // arrives and not just its centre: a move of 4 with radius 1 looks 5 ahead.
    if (!surface->IntersectSegment({p, n * (moveLength + r)}, contact, flags))
        return false;

    object.m_flags |= FXObject::kFlagCollided;
    n = SnapBelow(n, 1e-15f);
    const Vector3f h = contact.position;
    const Vector3f m = contact.normal;
    const float mn = Math::Dot(m, n);
    const float hitDistanceSq = Math::LengthSq(h - p);
    // A path along the surface has no contact point off it: the object stays where it was.
    bool rests = false;
    Vector3f c = p;
    // A hit nearer than the radius means the object already touches the surface, so c stays at p.
    if (hitDistanceSq >= 1.1920929e-7f && hitDistanceSq >= r * r)
    {
        // On a grazing path r / mn would grow without bound.
        if (Math::FabsF(mn) < 1e-6f)
            rests = true;
        else
            c = h + n * (r / mn);
    }
    else if (mn > 0.0f)
    {
        return false;  // moving away from the surface
    }

    char act = response;
    // A grazing object is held at p whatever its response, except that die still kills it. Water
    // does not bounce: the object sticks there and takes the surface's slope.
    if (rests && act != FXSimpleEnvironment::kCollisionDie)
        act = FXSimpleEnvironment::kCollisionStick;
    else if (act == FXSimpleEnvironment::kCollisionBounce && contact.kind == FXContact::Water)
        act = FXSimpleEnvironment::kCollisionStickConform;
    switch (act)
    {
        case FXSimpleEnvironment::kCollisionBounce:
        {
            // The cap at 1 keeps a bounce from adding speed.
            const float e = environment.m_bounce < 1.0f ? environment.m_bounce : 1.0f;
            // Flips the part of the velocity along the normal: (3, -4, 0) on flat ground becomes
            // (3, 4, 0), and with a bounce of 0.5 (1.5, 2, 0).
            velocity = Reflect(m, -velocity) * e;
            if (Math::LengthSq(velocity) < kRestSpeedSq)
            {
                velocity = {0.0f, 0.0f, 0.0f};
                newPosition = c;
            }
            else
            {
                // The share of the move left after the hit, spent along the reflected path. A move
                // of 4 that hits after 3 leaves 0.25. A hit in the extra radius beyond the move
                // gives a negative share, which counts as 0.
                const float rest = 1.0f - Math::Length(h - p) / moveLength;
                const float f = rest > 0.0f ? rest : 0.0f;
                newPosition = c + Reflect(m, -move) * (f * e);
            }
            break;
        }
        case FXSimpleEnvironment::kCollisionStick:
            velocity = {0.0f, 0.0f, 0.0f};
            newPosition = c;
            break;
        case FXSimpleEnvironment::kCollisionStickConform:
            // Must come before the velocity is cleared, because the velocity supplies the heading.
            ConformToNormal(R, velocity, m);
            velocity = {0.0f, 0.0f, 0.0f};
            newPosition = c;
            break;
        case FXSimpleEnvironment::kCollisionSlide:
        case FXSimpleEnvironment::kCollisionSlideConform:
        {
            // Sliding keeps the horizontal move and the velocity and only sets the height, one
            // radius above the surface under the new position.
            FXContact below;
            surface->GetSurfacePoint(newPosition, below, flags);
            newPosition.y = below.position.y + r;
            break;
        }
        case FXSimpleEnvironment::kCollisionDie:
            object.MarkStopped();
            object.Trigger();
            return true;
        default:
            return false;
    }
    // Judges the velocity after the response, so a stuck object, now at zero, is triggered but not
    // stopped here.
    return FinishContact(object, velocity);
}

void UpdateOrientation(const FXSimpleEnvironment& environment, const FXObject& object,
                       Math::Matrix33f& R, const Vector3f& p, const Vector3f& newPosition,
                       const Vector3f& velocity, const Math::Matrix43f& emitterTransform)
{
    Vector3f d = newPosition - p;
    if ((object.m_flags & FXObject::kFlagCollided) != 0)
    {
        // Stuck objects keep the rotation they got on contact. Bounce and plain slide leave this
        // switch and follow the orientation mode like an object that never collided.
        switch (environment.m_collisionResponse)
        {
            case FXSimpleEnvironment::kCollisionStick:
            case FXSimpleEnvironment::kCollisionStickConform:
                return;
            case FXSimpleEnvironment::kCollisionSlideConform:
            {
                Vector3f m;
                if (NormalBelow(newPosition, FXCollisionSurface::kFlagsGroundAndWater, m))
                    ConformToNormal(R, Math::LengthSq(d) <= 1e-6f ? R.Row(2) : d, m);
                return;
            }
            default:
                break;
        }
    }
    switch (environment.m_orientation)
    {
        case FXSimpleEnvironment::kOrientationDirected:
            // In this mode the positions are in emitter space, so the move is turned by the
            // emitter's rotation before it serves as a direction.
            if (environment.m_position == FXSimpleEnvironment::kPositionRelPosition)
                d = Math::Vector3RotateBy(d, emitterTransform.Get33());
            BasisFromDirection(d, R);
            break;
        case FXSimpleEnvironment::kOrientationInterpolated:
        {
            // Works on a copy, since R is still needed as the start of the blend. A move too short
            // for a basis leaves R alone.
            Math::Matrix33f basis = R;
            if (!BasisFromDirection(d, basis))
                break;
            // The faster the object, the further it turns towards its path in one step: speed 50
            // goes halfway, 100 or more all the way, 0 not at all.
            const float t = Math::ClampF(0.01f * Math::Length(velocity), 0.0f, 1.0f);
            Math::Quaternionf q;
            Math::QuaternionSlerp(q, Math::QuaternionFromMatrix(R),
                                  Math::QuaternionFromMatrix(basis), t);
            Math::QuaternionNormalize(q);
            Math::Matrix33FromQuaternion(R, q);
            break;
        }
        case FXSimpleEnvironment::kOrientationSurface:
        case FXSimpleEnvironment::kOrientationTerrain:
        {
            const uint32_t flags =
                environment.m_orientation == FXSimpleEnvironment::kOrientationSurface
                    ? FXCollisionSurface::kFlagsGroundAndWater
                    : FXCollisionSurface::kFlagGround;
            Vector3f m;
            if (NormalBelow(newPosition, flags, m))
                ConformToNormal(R, d, m);
            break;
        }
        default:  // FIXED, EMITTERSPAWN, ALIGNED
            break;
    }
}
}  // namespace fx
