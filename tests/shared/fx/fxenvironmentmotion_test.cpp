/*
 * Steps FXSimpleEnvironment by known times and compares position, velocity and return value with
 * hand-worked results: free motion and placement first, then collisions, then orientation. Make
 * builds an object at a known place, the test sets modes on the environment, and UpdateObject
 * moves the object and returns true when it is finished. Collision tests also install a
 * LevelSurface in FXManager, which is global state and so is cleared when the fixture ends.
 * Objects come from the fixture's pool and are deleted in the test body; a child is left to its
 * emitter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "shared/fx/fxcollisionsurface.h"
#include "shared/fx/fxenvironment.h"
#include "shared/fx/fxenvironmentcollision.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxtestobject.h"

namespace
{
using Math::Matrix33f;
using Math::Matrix43f;
using Math::Vector3f;
using Env = FXSimpleEnvironment;

// The tolerance is absolute and applies per component. Tests that need an exact result, such as a
// velocity of zero at rest, use EXPECT_EQ instead.
void ExpectNear(const Vector3f& got, const Vector3f& want, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A horizontal surface at a height, of one kind; a water surface is seen only with the water
// flag. A normal may be forced (to meet a path side-on).
class LevelSurface : public FXCollisionSurface
{
public:
    // The comparison is strict: a point exactly at the level is not below it.
    bool IsPointBelow(const Vector3f& point, uint32_t flags) const override
    {
        return Sees(flags) && point.y < level;
    }
    // Projects straight up or down, keeping x and z. The flags are ignored, so a water surface
    // answers here even without the water flag.
    void GetSurfacePoint(const Vector3f& point, FXContact& contact, uint32_t) const override
    {
        contact.position = {point.x, level, point.z};
        contact.normal = normal;
        contact.kind = kind;
    }
    // Reports downward crossings, with t as the fraction of the segment. From y 0.5 with a delta
    // of -1 and level 0, t is 0.5. A start below the level or an end above it gives no hit, and a
    // level segment is refused before the division by its zero delta.
    bool IntersectSegment(const Math::Segmentf& segment, FXContact& contact,
                          uint32_t flags) const override
    {
        const float endY = segment.start.y + segment.delta.y;
        if (!Sees(flags) || segment.start.y < level || endY > level || segment.delta.y == 0.0f)
            return false;
        contact.t = (segment.start.y - level) / -segment.delta.y;
        contact.position = segment.start + segment.delta * contact.t;
        contact.normal = normal;
        contact.kind = kind;
        return true;
    }
    // The test uses the top of the box, so an object counts as above the floor until the whole box
    // has sunk under it.
    bool IsAboveFloor(const Math::AABBf& box) const override { return box.maximum.y >= floor; }

    bool Sees(uint32_t flags) const
    {
        return kind == FXContact::Ground || (flags & FXCollisionSurface::kFlagWater) != 0;
    }

    float level = 0.0f;
    // Far below the other collision tests, whose deepest unreflected end is y -50, so the floor
    // matters just where a test raises it.
    float floor = -100.0f;
    Vector3f normal{0.0f, 1.0f, 0.0f};
    FXContact::Kind kind = FXContact::Ground;
};

// Installs the surface for the test's lifetime.
class InstalledSurface
{
public:
    InstalledSurface() { FXManager::SetCollisionSurface(&surface); }
    ~InstalledSurface() { FXManager::SetCollisionSurface(nullptr); }
    InstalledSurface(const InstalledSurface&) = delete;
    InstalledSurface& operator=(const InstalledSurface&) = delete;
    LevelSurface surface;
};

// An object counting its updates and triggers.
class TriggeredObject : public FXObject
{
public:
    // The unnamed int takes the last argument that Make passes to FXObject::Create; its value is
    // not used.
    TriggeredObject(FXObject* parent, FXBase* type, int) : FXObject(parent, type) {}
    void Reset() override {}
    void Update(float, bool) override { ++m_updates; }
    void Render(FXRenderContext&) override {}
    void Trigger() override { ++triggers; }
    int m_updates = 0;
    int triggers = 0;
};

class EnvironmentMotionTest : public ::testing::Test
{
protected:
    // The same matrix is set as world and parent transform, so an object starts with equal local
    // and world places. The radius of 0.1 is what lifts resting heights in the tests from 0 to
    // 0.1, and the bounds are the box around the start position.
    TriggeredObject* Make(const Vector3f& position, const Vector3f& velocity,
                          FXObject* parent = nullptr)
    {
        auto* object = FXObject::Create<TriggeredObject>(*m_pool, parent, nullptr, 0);
        Matrix43f transform;
        transform.SetRow(3, position);
        object->SetTransform(transform);
        object->SetParentTransform(transform);
        object->SetVelocity(velocity);
        object->m_radius = 0.1f;
        object->m_boundsMin = position - Vector3f{0.1f, 0.1f, 0.1f};
        object->m_boundsMax = position + Vector3f{0.1f, 0.1f, 0.1f};
        return object;
    }
    // The default response ignores surfaces, so a motion test gets collisions only by asking for
    // them.
    FXPtr<Env> MakeEnvironment(char response = Env::kCollisionIgnore)
    {
        FXPtr<Env> environment(new Env());
        environment->m_collisionResponse = response;
        return environment;
    }
    // Row 3 of the world transform holds the translation; m_parentTransform holds the place
    // relative to the emitter in the relative modes.
    static Vector3f Position(const FXObject* object) { return object->m_transform.Row(3); }

    FXPublishedPool m_pool{8};
};

TEST_F(EnvironmentMotionTest, NoTimeMovesNothing)
{
    FXPtr<Env> environment = MakeEnvironment();
    environment->m_gravity = 1.0f;
    TriggeredObject* object = Make({1.0f, 2.0f, 3.0f}, {4.0f, 0.0f, 0.0f});
    // NaN is in the list because it fails every ordered comparison, so a guard written as dt <= 0
    // would let it through. Gravity is on so that a step taken by mistake would show in the
    // velocity as well as the position.
    for (float dt : {0.0f, -0.5f, std::nanf("")})
    {
        EXPECT_FALSE(environment->UpdateObject(object, dt, Matrix43f::Identity(), nullptr)) << dt;
        EXPECT_EQ(Position(object), (Vector3f{1.0f, 2.0f, 3.0f})) << dt;
        EXPECT_EQ(object->m_velocity, (Vector3f{4.0f, 0.0f, 0.0f})) << dt;
    }
    delete object;
}

// Drag 1 over half a second would reverse a speed of 4 eight times over; it stops it instead.
TEST_F(EnvironmentMotionTest, DragStopsWithoutReversing)
{
    FXPtr<Env> environment = MakeEnvironment();
    environment->m_drag = 1.0f;
    TriggeredObject* object = Make({0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f});
    EXPECT_FALSE(environment->UpdateObject(object, 0.5f, Matrix43f::Identity(), nullptr));
    EXPECT_EQ(object->m_velocity, (Vector3f{0.0f, 0.0f, 0.0f}));
    // Stopping within the step means a deceleration of 4 / 0.5 = 8. The move is then 4 x 0.5 - 0.5
    // x 8 x 0.25 = 1, half of what the undragged speed would cover.
    ExpectNear(Position(object), {1.0f, 0.0f, 0.0f});
    // Light drag only slows: 4 - 4 x 0.1 x 10 x 0.05.
    environment->m_drag = 0.1f;
    object->SetVelocity({4.0f, 0.0f, 0.0f});
    environment->UpdateObject(object, 0.05f, Matrix43f::Identity(), nullptr);
    ExpectNear(object->m_velocity, {3.8f, 0.0f, 0.0f});
    delete object;
}

// Gravity 1 is six times the manager's gravity; the emitter's state gives what the object works
// out alone.
TEST_F(EnvironmentMotionTest, GravityWithAndWithoutTheEmittersState)
{
    FXPtr<Env> environment = MakeEnvironment();
    environment->m_gravity = 1.0f;
    TriggeredObject* alone = Make({0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    TriggeredObject* shared = Make({0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    // This object has no shared state and has its acceleration worked out on the spot; the second
    // gets the state made once for the same step.
    environment->UpdateObject(alone, 0.1f, Matrix43f::Identity(), nullptr);
    FXDynamicEnvironmentState* state =
        environment->CreateState(nullptr, 0.1f, Matrix43f::Identity());
    environment->UpdateObject(shared, 0.1f, Matrix43f::Identity(), state);
    environment->ReleaseState(state);
    const float g = FXManager::kDefaultGravity * 6.0f;
    ExpectNear(alone->m_velocity, {1.0f, g * 0.1f, 0.0f});
    // The move includes the half a t squared term, so the object already falls during the step in
    // which gravity first acts on it.
    ExpectNear(Position(alone), {0.1f, 10.0f + 0.5f * g * 0.01f, 0.0f});
    // Exact equality is meant: sharing a state may save work but must not change the result by
    // even a rounding step.
    EXPECT_EQ(shared->m_velocity, alone->m_velocity);
    EXPECT_EQ(Position(shared), Position(alone));
    delete alone;
    delete shared;
}

// A property-only type: the emitter's "Emitter_ScaleSpeed".
class ScaledType : public FXBase
{
public:
    explicit ScaledType(bool on) : FXBase(Dictionary::Key{}), m_on(on)
    {
        // The property is given a pointer to this description, so it is static and outlives each
        // ScaledType. The value is mapped from m_on in the same way, by address.
        static const FXBoolMetaProperty meta("Emitter_ScaleSpeed", "");
        AddProperty(std::make_unique<FXMappedProperty<bool>>(&meta, &m_on));
    }
    bool m_on;
};

// The scale is 3 on three emitters, but it counts just for the one whose type has the property set
// to true. False, no type and no emitter at all fall back to 1, which leaves speeds unchanged.
TEST_F(EnvironmentMotionTest, EmitterScaleOnlyWhenItsTypeScalesSpeeds)
{
    FXPtr<ScaledType> on(new ScaledType(true));
    FXPtr<ScaledType> off(new ScaledType(false));
    FXTestObject* scaled = m_pool.Make(nullptr, 0, on.Get());
    FXTestObject* plain = m_pool.Make(nullptr, 1, off.Get());
    FXTestObject* untyped = m_pool.Make(nullptr, 2);
    for (FXTestObject* object : {scaled, plain, untyped}) object->SetScale(3.0f);
    EXPECT_EQ(Env::EmitterScale(scaled), 3.0f);
    EXPECT_EQ(Env::EmitterScale(plain), 1.0f);
    EXPECT_EQ(Env::EmitterScale(untyped), 1.0f);
    EXPECT_EQ(Env::EmitterScale(nullptr), 1.0f);

    FXPtr<Env> environment = MakeEnvironment();
    environment->m_gravity = 0.5f;
    auto* state = static_cast<FXSimpleEnvironmentState*>(
        environment->CreateState(scaled, 0.1f, Matrix43f::Identity()));
    EXPECT_EQ(state->m_scale, 3.0f);
    // Gravity 0.5 is three times the manager's gravity, and the emitter's scale multiplies that by
    // 3 again, so the force is nine times the default.
    EXPECT_FLOAT_EQ(state->m_force.y, FXManager::kDefaultGravity * 3.0f * 3.0f);
    environment->ReleaseState(state);
    delete scaled;
    delete plain;
    delete untyped;
}

// Attraction pulls towards the emitter's position.
TEST_F(EnvironmentMotionTest, AttractionPullsTowardsTheEmitter)
{
    FXPtr<Env> environment = MakeEnvironment();
    environment->m_attraction = 0.01f;  // x 100
    FXTestObject* emitter = m_pool.Make();
    TriggeredObject* child = Make({2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, emitter);
    Matrix43f at;
    // The target is the matrix passed in, not the emitter object's own transform. With a strength
    // of 0.01 x 100 = 1 the pull is the plain difference: (0, 0, 1) - (2, 0, 0) = (-2, 0, 1).
    at.SetRow(3, {0.0f, 0.0f, 1.0f});
    const Vector3f a = environment->Acceleration(*child, {}, 0.1f, at, nullptr);
    ExpectNear(a, {-2.0f, 0.0f, 1.0f});
    delete emitter;
}

// A relative mode needs a parent to be relative to. Without one UpdateObject returns true and
// leaves the object where it was, though it has a velocity. Free mode then moves the same object
// by 1 x 0.1, which shows that the earlier calls left it usable.
TEST_F(EnvironmentMotionTest, RelativeModesWithoutAParentAreDone)
{
    FXPtr<Env> environment = MakeEnvironment();
    TriggeredObject* object = Make({1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    for (char mode :
         {Env::kPositionRelEmitter, Env::kPositionRelPosition, Env::kPositionRelPositionWorld})
    {
        environment->m_position = mode;
        EXPECT_TRUE(environment->UpdateObject(object, 0.1f, Matrix43f::Identity(), nullptr));
        EXPECT_EQ(Position(object), (Vector3f{1.0f, 0.0f, 0.0f}));
    }
    environment->m_position = Env::kPositionFree;
    EXPECT_FALSE(environment->UpdateObject(object, 0.1f, Matrix43f::Identity(), nullptr));
    ExpectNear(Position(object), {1.1f, 0.0f, 0.0f});
    delete object;
}

// An emitter at (10, 0, 0) turned a quarter about y (its x axis is the world -z).
Matrix43f TurnedEmitter()
{
    Matrix43f t = Math::Matrix43RotationY(Math::kHalfPi);
    t.SetRow(3, {10.0f, 0.0f, 0.0f});
    return t;
}

TEST_F(EnvironmentMotionTest, PlacementByPositionMode)
{
    InstalledSurface installed;
    installed.surface.level = 2.0f;
    const Matrix43f emitter = TurnedEmitter();
    Matrix43f spawn;
    spawn.SetRow(3, {10.0f, 5.0f, -1.0f});  // one along the emitter's x axis, five above
    const Vector3f velocity{0.0f, 0.0f, -2.0f};
    struct Case
    {
        char mode;
        Vector3f local;
        Vector3f world;
        Vector3f velocity;
    };
    // Spawn minus emitter is (0, 5, -1). RelEmitter and RelPosition turn it into the emitter's
    // axes: its x axis is the world -z, so the local place is (1, 5, 0) and the velocity (0, 0,
    // -2) becomes (2, 0, 0). RelPositionWorld subtracts the position but keeps world axes, so the
    // velocity stays as it was. The two surface modes replace the height with the level plus the
    // radius, 2 + 0.1.
    const Case cases[] = {
        {Env::kPositionFree, {10.0f, 5.0f, -1.0f}, {10.0f, 5.0f, -1.0f}, velocity},
        {Env::kPositionRelEmitter, {1.0f, 5.0f, 0.0f}, {10.0f, 5.0f, -1.0f}, {2.0f, 0.0f, 0.0f}},
        {Env::kPositionRelPosition, {1.0f, 5.0f, 0.0f}, {10.0f, 5.0f, -1.0f}, {2.0f, 0.0f, 0.0f}},
        {Env::kPositionRelPositionWorld, {0.0f, 5.0f, -1.0f}, {10.0f, 5.0f, -1.0f}, velocity},
        {Env::kPositionSurface, {10.0f, 2.1f, -1.0f}, {10.0f, 2.1f, -1.0f}, velocity},
        {Env::kPositionTerrain, {10.0f, 2.1f, -1.0f}, {10.0f, 2.1f, -1.0f}, velocity},
    };
    FXPtr<Env> environment = MakeEnvironment();
    TriggeredObject* object = Make({}, {});
    for (const Case& c : cases)
    {
        environment->m_position = c.mode;
        // One object is reused for the six modes, so PlaceObject must overwrite the transforms and
        // velocity left by the case before.
        environment->PlaceObject(object, emitter, spawn, velocity);
        ExpectNear(object->m_parentTransform.Row(3), c.local);
        ExpectNear(object->m_transform.Row(3), c.world);
        ExpectNear(object->m_velocity, c.velocity);
    }
    // EMITTERSPAWN takes the emitter's rotation for the relative placement.
    environment->m_position = Env::kPositionFree;
    environment->m_orientation = Env::kOrientationEmitterSpawn;
    environment->PlaceObject(object, emitter, spawn, velocity);
    // The emitter's rotation goes to the parent transform alone; the world transform keeps the
    // spawn's rotation, here the identity.
    EXPECT_EQ(object->m_parentTransform.Get33(), emitter.Get33());
    EXPECT_EQ(object->m_transform.Get33(), Matrix33f::Identity());
    delete object;
}

// A child relative to its emitter keeps its place in emitter space and follows the emitter.
TEST_F(EnvironmentMotionTest, RelativeToTheEmitterFollowsIt)
{
    FXPtr<Env> environment = MakeEnvironment();
    environment->m_position = Env::kPositionRelEmitter;
    environment->m_orientation = Env::kOrientationFixed;
    FXTestObject* emitter = m_pool.Make();
    TriggeredObject* child = Make({}, {}, emitter);
    Matrix43f spawn;
    spawn.SetRow(3, {10.0f, 0.0f, -1.0f});
    // In emitter space the spawn is (1, 0, 0) and the velocity (1, 0, 0).
    environment->PlaceObject(child, TurnedEmitter(), spawn, {0.0f, 0.0f, -1.0f});
    Matrix43f moved = TurnedEmitter();
    moved.SetRow(3, {20.0f, 0.0f, 0.0f});
    EXPECT_FALSE(environment->UpdateObject(child, 1.0f, moved, nullptr));
    // One second at local speed 1 takes the child from x 1 to x 2. Through the moved emitter that
    // is two along the world -z from (20, 0, 0), so the emitter's own shift of 10 carries over in
    // full.
    ExpectNear(child->m_parentTransform.Row(3), {2.0f, 0.0f, 0.0f});
    ExpectNear(Position(child), {20.0f, 0.0f, -2.0f});
    delete emitter;
}

// States form a stack shared through a static depth, so the test compares against the depth it
// found and not against zero. Releasing a state that is not on top does nothing, and it must be
// released again once it is.
TEST_F(EnvironmentMotionTest, StatesNestAndAreReleasedInReverse)
{
    FXPtr<Env> environment = MakeEnvironment();
    const size_t depth = Env::GetStateDepth();
    FXDynamicEnvironmentState* outer = environment->CreateState(nullptr, 0.1f, {});
    FXDynamicEnvironmentState* inner = environment->CreateState(nullptr, 0.1f, {});
    EXPECT_NE(outer, inner);
    EXPECT_EQ(Env::GetStateDepth(), depth + 2);
    environment->ReleaseState(outer);  // not the top: left in place
    EXPECT_EQ(Env::GetStateDepth(), depth + 2);
    EXPECT_EQ(outer->m_valid, 1);
    environment->ReleaseState(inner);
    environment->ReleaseState(outer);
    EXPECT_EQ(Env::GetStateDepth(), depth);
    // The state is read after its release: its storage stays in place and the release just clears
    // m_valid.
    EXPECT_EQ(outer->m_valid, 0);
    environment->ReleaseState(outer);  // nothing left to pop
    EXPECT_EQ(Env::GetStateDepth(), depth);
}

// An emitter walks its children through the environment under one state.
TEST_F(EnvironmentMotionTest, ChildrenStepUnderTheEmittersEnvironment)
{
    FXPtr<Env> environment = MakeEnvironment();
    FXTestObject* emitter = m_pool.Make();
    TriggeredObject* a = Make({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, emitter);
    TriggeredObject* b = Make({20000.0f, 20000.0f, 20000.0f}, {}, emitter);
    const size_t depth = Env::GetStateDepth();
    emitter->UpdateChildren(0.5f, false, environment.Get(), Matrix43f::Identity());
    // UpdateChildren must release the state it makes; a leftover one would sit above the states of
    // later callers and block their release.
    EXPECT_EQ(Env::GetStateDepth(), depth);
    ExpectNear(Position(a), {0.5f, 0.0f, 0.0f});
    EXPECT_EQ(a->m_updates, 1);
    EXPECT_FALSE(a->m_stopped);
    EXPECT_TRUE(b->m_stopped);  // left the world
    // Being stopped by the environment does not skip the child's own Update for that step.
    EXPECT_EQ(b->m_updates, 1);
    delete emitter;
}

// ---- Collision ---------------------------------------------------------------------------------

struct Hit
{
    Vector3f position;
    Vector3f velocity;
    bool stopped;
};

class EnvironmentCollisionTest : public EnvironmentMotionTest
{
protected:
    // One step of an object from `from` at `velocity` over 0.1 s, no forces.
    Hit Step(Env& environment, const Vector3f& from, const Vector3f& velocity,
             TriggeredObject** kept = nullptr)
    {
        TriggeredObject* object = Make(from, velocity);
        Hit hit;
        // The return value says whether the object is done. Position and velocity are copied out
        // before the object may be deleted.
        hit.stopped = environment.UpdateObject(object, 0.1f, Matrix43f::Identity(), nullptr);
        hit.position = Position(object);
        hit.velocity = object->m_velocity;
        // A caller that passes kept takes over the object and must delete it; otherwise it ends
        // here.
        if (kept != nullptr)
            *kept = object;
        else
            delete object;
        return hit;
    }
    // Declared in the derived fixture, so the surface is installed after the pool is built and
    // removed before the pool is destroyed.
    InstalledSurface m_installed;
};

// From half a metre up at 10 m/s down: the contact is a radius above the ground and the rest of
// the move is reflected; the restitution is at most 1.
TEST_F(EnvironmentCollisionTest, BounceReflectsWithRestitutionAtMostOne)
{
    struct Case
    {
        float bounce;
        float speed;
        float height;
    };
    // The step is 1 long and 0.5 of it lies beyond the surface. That part is scaled by the bounce
    // and added to the contact height: 0.1 + 0.5 = 0.6 at full bounce, 0.1 + 0.25 = 0.35 at half.
    // A bounce of 1.5 gives the same as 1.
    const Case cases[] = {{1.0f, 10.0f, 0.6f}, {1.5f, 10.0f, 0.6f}, {0.5f, 5.0f, 0.35f}};
    FXPtr<Env> environment = MakeEnvironment(Env::kCollisionBounce);
    for (const Case& c : cases)
    {
        environment->m_bounce = c.bounce;
        TriggeredObject* object = nullptr;
        const Hit hit = Step(*environment, {0.0f, 0.5f, 0.0f}, {0.0f, -10.0f, 0.0f}, &object);
        EXPECT_FALSE(hit.stopped) << c.bounce;
        ExpectNear(hit.velocity, {0.0f, c.speed, 0.0f});
        ExpectNear(hit.position, {0.0f, c.height, 0.0f});
        // A bounce also sets the collided flag and fires the trigger once.
        EXPECT_NE(object->m_flags & FXObject::kFlagCollided, 0);
        EXPECT_EQ(object->triggers, 1);
        delete object;
    }
}

TEST_F(EnvironmentCollisionTest, SlowReflectionsComeToRestAtTheContact)
{
    FXPtr<Env> environment = MakeEnvironment(Env::kCollisionBounce);
    environment->m_bounce = 1.0f;
    // The centre goes from 0.12 to 0.09 and does not reach the ground itself; the radius of 0.1
    // makes the contact. A reflected speed of 0.3 is too slow to go on with, so the velocity
    // becomes exactly zero and the object is held at 0.1.
    const Hit hit = Step(*environment, {0.0f, 0.12f, 0.0f}, {0.0f, -0.3f, 0.0f});
    EXPECT_EQ(hit.velocity, (Vector3f{0.0f, 0.0f, 0.0f}));
    ExpectNear(hit.position, {0.0f, 0.1f, 0.0f});
}

// A bounce on water sticks conformed to it, and only when water collides.
TEST_F(EnvironmentCollisionTest, BounceOnWaterSticksConformed)
{
    m_installed.surface.kind = FXContact::Water;
    FXPtr<Env> environment = MakeEnvironment(Env::kCollisionBounce);
    environment->m_bounce = 1.0f;
    environment->m_waterCollide = true;
    environment->m_orientation = Env::kOrientationFixed;  // keeps what the contact gave
    TriggeredObject* object = nullptr;
    Hit hit = Step(*environment, {0.0f, 0.5f, 0.0f}, {10.0f, -10.0f, 0.0f}, &object);
    EXPECT_FALSE(hit.stopped);
    EXPECT_EQ(hit.velocity, (Vector3f{0.0f, 0.0f, 0.0f}));
    // Falling from 0.5 to 0.1 takes 0.4 of the step, and x covers 0.4 in the same time. Bounce is
    // 1 here, so the zero velocity comes from the water and not from lost speed.
    ExpectNear(hit.position, {0.4f, 0.1f, 0.0f});
    ExpectNear(object->m_parentTransform.Row(1), {0.0f, 1.0f, 0.0f});  // up along the normal
    ExpectNear(object->m_parentTransform.Row(2), {1.0f, 0.0f, 0.0f});  // forward along the path
    delete object;

    environment->m_waterCollide = false;
    hit = Step(*environment, {0.0f, 0.5f, 0.0f}, {10.0f, -10.0f, 0.0f});
    ExpectNear(hit.position, {1.0f, -0.5f, 0.0f});  // through
}

// Each response at the same hit, from half a metre up at 10 m/s down.
TEST_F(EnvironmentCollisionTest, Responses)
{
    struct Case
    {
        char response;
        Vector3f position;
        Vector3f velocity;
        bool stopped;
        int triggers;
    };
    // Ignore and Die both end at the full move, 0.5 - 1 = -0.5, but Die fires the trigger and
    // stops the object. Slide holds the object at the contact height and leaves its velocity
    // alone, whereas Stick zeroes it.
    const Case cases[] = {
        {Env::kCollisionIgnore, {0.0f, -0.5f, 0.0f}, {0.0f, -10.0f, 0.0f}, false, 0},
        {Env::kCollisionStick, {0.0f, 0.1f, 0.0f}, {0.0f, 0.0f, 0.0f}, false, 1},
        {Env::kCollisionStickConform, {0.0f, 0.1f, 0.0f}, {0.0f, 0.0f, 0.0f}, false, 1},
        {Env::kCollisionSlide, {0.0f, 0.1f, 0.0f}, {0.0f, -10.0f, 0.0f}, false, 1},
        {Env::kCollisionSlideConform, {0.0f, 0.1f, 0.0f}, {0.0f, -10.0f, 0.0f}, false, 1},
        {Env::kCollisionDie, {0.0f, -0.5f, 0.0f}, {0.0f, -10.0f, 0.0f}, true, 1},
    };
    for (const Case& c : cases)
    {
        FXPtr<Env> environment = MakeEnvironment(c.response);
        TriggeredObject* object = nullptr;
        const Hit hit = Step(*environment, {0.0f, 0.5f, 0.0f}, {0.0f, -10.0f, 0.0f}, &object);
        ExpectNear(hit.position, c.position);
        ExpectNear(hit.velocity, c.velocity);
        EXPECT_EQ(hit.stopped, c.stopped) << int{c.response};
        EXPECT_EQ(object->m_stopped, c.stopped) << int{c.response};
        EXPECT_EQ(object->triggers, c.triggers) << int{c.response};
        delete object;
    }
}

// Stuck and sliding objects collide once; a bounce collides every time.
TEST_F(EnvironmentCollisionTest, StuckObjectsDoNotCollideAgain)
{
    for (char response : {Env::kCollisionStick, Env::kCollisionBounce})
    {
        FXPtr<Env> environment = MakeEnvironment(response);
        environment->m_bounce = 1.0f;
        TriggeredObject* object = Make({0.0f, 0.5f, 0.0f}, {0.0f, -10.0f, 0.0f});
        // Marks the object as having already hit something. Stick then skips the collision and
        // fires no trigger, while Bounce ignores the mark, as it must to bounce more than once.
        object->m_flags |= FXObject::kFlagCollided;
        environment->UpdateObject(object, 0.1f, Matrix43f::Identity(), nullptr);
        EXPECT_EQ(object->triggers, response == Env::kCollisionStick ? 0 : 1);
        delete object;
    }
}

// Far out on every axis an object has left the world; far out on two it has not.
TEST_F(EnvironmentCollisionTest, LeavingTheWorldStops)
{
    FXPtr<Env> environment = MakeEnvironment();
    Hit hit = Step(*environment, {20000.0f, 20000.0f, 20000.0f}, {});
    EXPECT_TRUE(hit.stopped);
    hit = Step(*environment, {20000.0f, 0.0f, 20000.0f}, {});
    EXPECT_FALSE(hit.stopped);
    // Below the surface's floor.
    FXPtr<Env> bouncing = MakeEnvironment(Env::kCollisionBounce);
    m_installed.surface.floor = 0.0f;
    // The start at -1 is under the surface, so there is no crossing to bounce off. The top of the
    // box is near -0.9, below the raised floor of 0, and that ends the object.
    hit = Step(*bouncing, {0.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    EXPECT_TRUE(hit.stopped);
}

TEST_F(EnvironmentCollisionTest, TooFastAfterABounceStops)
{
    FXPtr<Env> environment = MakeEnvironment(Env::kCollisionBounce);
    environment->m_bounce = 1.0f;
    TriggeredObject* object = nullptr;
    // The step is 200 long and crosses the surface after 150. The collision is handled first, so
    // the trigger fires, and the reflected speed of 2000 then stops the object.
    const Hit hit = Step(*environment, {0.0f, 150.0f, 0.0f}, {0.0f, -2000.0f, 0.0f}, &object);
    EXPECT_TRUE(hit.stopped);
    EXPECT_TRUE(object->m_stopped);
    EXPECT_EQ(object->triggers, 1);
    delete object;
}

// A normal perpendicular to the path has no contact point: the object stays at the start.
TEST_F(EnvironmentCollisionTest, NormalAcrossThePathStopsAtTheStart)
{
    // The dot product of this normal and the downward path is zero, so a distance found by
    // dividing by it would be infinite or NaN. The finite check below guards against that.
    m_installed.surface.normal = {1.0f, 0.0f, 0.0f};
    for (char response : {Env::kCollisionBounce, Env::kCollisionStick, Env::kCollisionSlide})
    {
        FXPtr<Env> environment = MakeEnvironment(response);
        environment->m_bounce = 1.0f;
        const Hit hit = Step(*environment, {0.0f, 0.5f, 0.0f}, {0.0f, -10.0f, 0.0f});
        EXPECT_FALSE(hit.stopped);
        EXPECT_TRUE(std::isfinite(hit.position.y));
        ExpectNear(hit.position, {0.0f, 0.5f, 0.0f});
        EXPECT_EQ(hit.velocity, (Vector3f{0.0f, 0.0f, 0.0f}));
    }
}

// The path crosses the ground just as in the Stick case, but the mode is relative, so the object
// passes through to -0.5 without a trigger.
TEST_F(EnvironmentCollisionTest, OnlyFreeObjectsCollide)
{
    FXPtr<Env> environment = MakeEnvironment(Env::kCollisionStick);
    environment->m_position = Env::kPositionRelPositionWorld;
    FXTestObject* emitter = m_pool.Make();
    TriggeredObject* object = Make({0.0f, 0.5f, 0.0f}, {0.0f, -10.0f, 0.0f}, emitter);
    environment->UpdateObject(object, 0.1f, Matrix43f::Identity(), nullptr);
    ExpectNear(Position(object), {0.0f, -0.5f, 0.0f});
    EXPECT_EQ(object->triggers, 0);
    delete emitter;
}

TEST_F(EnvironmentCollisionTest, SurfaceModesRideTheSurface)
{
    m_installed.surface.level = 3.0f;
    FXPtr<Env> environment = MakeEnvironment();
    environment->m_position = Env::kPositionTerrain;
    const Hit hit = Step(*environment, {0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    // The height snaps from 10 to the level plus the radius, 3 + 0.1, while x moves freely by 1 x
    // 0.1.
    ExpectNear(hit.position, {0.1f, 3.1f, 0.0f});
}

// ---- Orientation -------------------------------------------------------------------------------

TEST(EnvironmentOrientation, BasisFromDirection)
{
    // The matrix is input as well as output: a direction that is too short leaves it as it was,
    // and a nearly vertical one reads its old x axis. The direction itself, scaled to unit length,
    // goes to row 1.
    Matrix33f r;
    EXPECT_FALSE(fx::BasisFromDirection({0.0004f, 0.0f, 0.0f}, r));  // shorter than 0.0005
    EXPECT_EQ(r, Matrix33f::Identity());
    ASSERT_TRUE(fx::BasisFromDirection({2.0f, 0.0f, 0.0f}, r));
    ExpectNear(r.Row(0), {0.0f, 0.0f, 1.0f});
    ExpectNear(r.Row(1), {1.0f, 0.0f, 0.0f});
    ExpectNear(r.Row(2), {0.0f, 1.0f, 0.0f});
    // Nearly vertical: z from the old x axis.
    r = Matrix33f::Identity();
    ASSERT_TRUE(fx::BasisFromDirection({0.0f, -3.0f, 0.0f}, r));
    ExpectNear(r.Row(0), {1.0f, 0.0f, 0.0f});
    ExpectNear(r.Row(1), {0.0f, -1.0f, 0.0f});
    ExpectNear(r.Row(2), {0.0f, 0.0f, -1.0f});
    // An old x axis along the direction still gives a basis.
    r.SetRow(0, {0.0f, 1.0f, 0.0f});
    ASSERT_TRUE(fx::BasisFromDirection({0.0f, 1.0f, 0.0f}, r));
    // With the old x axis parallel to the direction their cross product is zero, which would
    // flatten the matrix to determinant 0. A determinant of 1 shows that another axis was used.
    EXPECT_NEAR(Math::Matrix33Determinant(r), 1.0f, 1e-5f);
}

TEST_F(EnvironmentMotionTest, OrientationModes)
{
    FXPtr<Env> environment = MakeEnvironment();
    const Vector3f along{1.0f, 0.0f, 0.0f};
    Matrix33f directed;
    fx::BasisFromDirection(along, directed);
    struct Case
    {
        char mode;
        Vector3f velocity;
        bool turned;
    };
    // Directed turns along the distance moved, not the speed. At 10 the step is 1 long; at 0.004
    // it is 0.0004, under the 0.0005 limit, so the old rotation stays.
    const Case cases[] = {
        {Env::kOrientationDirected, {10.0f, 0.0f, 0.0f}, true},
        {Env::kOrientationDirected, {0.004f, 0.0f, 0.0f}, false},  // moves 0.0004
        {Env::kOrientationFixed, {10.0f, 0.0f, 0.0f}, false},
        {Env::kOrientationAligned, {10.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        environment->m_orientation = c.mode;
        TriggeredObject* object = Make({}, c.velocity);
        environment->UpdateObject(object, 0.1f, Matrix43f::Identity(), nullptr);
        EXPECT_EQ(object->m_transform.Get33(), c.turned ? directed : Matrix33f::Identity())
            << int{c.mode};
        delete object;
    }
    // INTERPOLATED at speed 50 turns half-way: the quaternion's angle is half the full one.
    environment->m_orientation = Env::kOrientationInterpolated;
    TriggeredObject* object = Make({}, {50.0f, 0.0f, 0.0f});
    environment->UpdateObject(object, 0.01f, Matrix43f::Identity(), nullptr);
    const Math::Quaternionf full = Math::QuaternionFromMatrix(directed);
    const Math::Quaternionf half = Math::QuaternionFromMatrix(object->m_transform.Get33());
    // A quaternion and its negative are the same rotation, so fabs keeps the shorter angle. The
    // directed basis has trace 0, which is a turn of 120 degrees, and the half-way one should be
    // 60.
    const float fullAngle = 2.0f * std::acos(std::fabs(full.w));
    EXPECT_NEAR(2.0f * std::acos(std::fabs(half.w)), fullAngle * 0.5f, 1e-3f);
    delete object;
}

TEST(EnvironmentOrientation, ConformToNormal)
{
    Matrix33f r;
    // Lengths 3 and 2 show that both inputs are normalised. The normal becomes row 1 and the
    // direction becomes row 2.
    fx::ConformToNormal(r, {3.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f});
    ExpectNear(r.Row(0), {0.0f, 0.0f, 1.0f});
    ExpectNear(r.Row(1), {0.0f, 1.0f, 0.0f});
    ExpectNear(r.Row(2), {1.0f, 0.0f, 0.0f});
    // Along the normal: the basis of the normal alone.
    Matrix33f along;
    // A direction along the normal has no part across it to serve as forward. Both matrices start
    // from the same default, which matters because the vertical basis reads the old x axis.
    fx::ConformToNormal(along, {0.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    Matrix33f expected;
    fx::BasisFromDirection({0.0f, 1.0f, 0.0f}, expected);
    EXPECT_EQ(along, expected);
}
}  // namespace
