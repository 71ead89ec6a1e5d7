/*
 * Simulates a vehicle hull on sprung wheels and blends the resulting pose with the entity's own
 * transform. The hull's state is kept relative to a level frame that follows the entity's position
 * and heading, so only bounce, tilt and small offsets are integrated. Update estimates the
 * entity's acceleration, feeds it to the actuators, runs fixed RK4 steps that call back into
 * Evaluate, then limits the hull and composes the output. The wheels share one ray caster, whose
 * frame must be set before a reset or a step. Tread speeds, wheel distances and engine values are
 * derived from this state and published by name.
 */
#include "game/simvis/vehiclephysics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/quaternion.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/util/debugrender.h"
#include "game/dirt/heightmirror.h"

namespace SimVis
{
namespace
{
constexpr float kHullMass = 100.0f;
constexpr float kStep = kIntegrationStep;
// Caps the simulated time owed after a long frame, which bounds the steps per Update; time beyond
// the cap is dropped.
constexpr float kLargestAccumulator = 1.0f / 6.0f;

// "a then b" in the row-vector convention: a point goes through a first.
Math::Matrix43f Then(const Math::Matrix43f& a, const Math::Matrix43f& b)
{
    return Math::Matrix43Multiply(b, a);
}

Math::Matrix43f Translation(const Math::Vector3f& t)
{
    Math::Matrix43f m;
    m.SetRow(3, t);
    return m;
}

// (x, z) normalised; a vertical or degenerate direction gives straight ahead (0, 1) rather
// than NaNs that would stay in the hull for good.
Math::Vector2f FlatForward(const Math::Vector3f& forward)
{
    const float lengthSq = forward.x * forward.x + forward.z * forward.z;
    // The negated comparison also catches NaN, for which a plain "lengthSq <= 0" would be false.
    // The finite test catches squares that overflow.
    if (!(lengthSq > 0.0f) || !std::isfinite(lengthSq))
    {
        return {0.0f, 1.0f};
    }
    const float length = std::sqrt(lengthSq);
    return {forward.x / length, forward.z / length};
}

Math::Vector3f SafeNormalized(const Math::Vector3f& v, const Math::Vector3f& fallback)
{
    const float lengthSq = Math::LengthSq(v);
    return lengthSq > 0.0f && std::isfinite(lengthSq) ? Math::Normalized(v) : fallback;
}
}  // namespace

// Takes a point in the heading frame and returns its vertical height above the ground, negative
// when it lies below. The distance is measured along world up, not along the hull's axis. Without
// a mirror the ground is at height 0.
float TerrainRayCast::Cast(const Math::Vector3f& point)
{
    const Math::Vector3f w = Math::TransformPoint43(point, m_frame);
    const float ground = m_mirror != nullptr ? m_mirror->GetHeight(w.x, w.z) : 0.0f;
    return w.y - ground;
}

std::optional<VehiclePhysicsSettings> ReadVehiclePhysicsSettings(
    const VehicleAttributeLookup& lookup)
{
    // Only the presence of the attribute matters here, not its value. Without it the vehicle has
    // no physics settings at all.
    if (!lookup("vehicle_physics").has_value())
    {
        return std::nullopt;
    }
    VehiclePhysicsSettings s;
    // A missing attribute leaves the field's default in place.
    const auto read = [&lookup](std::string_view key, float& value)
    {
        if (const std::optional<float> found = lookup(key))
        {
            value = *found;
        }
    };
    read("vehicle_width", s.width);
    read("vehicle_length", s.length);
    // Read as a float starting from the default; the fraction is later cut off, so 3.7 gives 3.
    // The constructor narrows the count further.
    float wheels = static_cast<float>(s.wheelsPerSide);
    read("vehicle_nr_wheels", wheels);
    // Clamped before the conversion so a huge or NaN value cannot overflow the integer.
    s.wheelsPerSide =
        std::isfinite(wheels) ? static_cast<int>(std::clamp(wheels, 0.0f, 100.0f)) : 2;
    read("vehicle_spring_constant", s.springConstant);
    read("vehicle_damper_constant", s.damperConstant);
    read("vehicle_wheel_travel", s.wheelTravel);
    read("vehicle_acceleration_factor", s.accelerationFactor);
    read("vehicle_smoothness", s.smoothness);
    read("vehicle_gravity", s.gravity);
    read("vehicle_height_offset", s.heightOffset);
    read("vehicle_render_offsetX", s.renderOffset.x);
    read("vehicle_render_offsetY", s.renderOffset.y);
    read("vehicle_render_offsetZ", s.renderOffset.z);
    float debug = 0.0f;
    read("vehicle_debug_render", debug);
    s.debugRender = debug == 1.0f;
    return s;
}

VehiclePhysics::VehiclePhysics(const VehiclePhysicsSettings& settings,
                               const Dirt::HeightMirror* ground)
{
    // At least two, because Setup divides by the count minus one; at most five, which keeps the
    // wheel number in Publish to one digit.
    const int wheels = std::clamp(settings.wheelsPerSide, 2, 5);
    const float spring = std::clamp(settings.springConstant, 0.0f, 1.0f);
    const float damper = std::clamp(settings.damperConstant, 0.0f, 1.0f);
    const float gravity = std::clamp(settings.gravity, 0.0f, 1.0f);
    // The 0 to 1 settings are mapped to totals for the whole vehicle: spring 1000 to 45000, damper
    // 500 to 5000, gravity 1 to 9.81. A spring setting of 0.5 gives 23000.
    const float springTotal = spring * 44000.0f + 1000.0f;
    const float damperTotal = damper * 4500.0f + 500.0f;
    const float g = 1.0f + gravity * 8.81f;
    // Written so that NaN, like any value up to 0.1, ends as 0.1.
    const float travel = settings.wheelTravel > 0.1f ? settings.wheelTravel : 0.1f;
    const float accelerationFactor = std::clamp(settings.accelerationFactor, -20.0f, 20.0f);
    // EstimateMotion filters only for factors up to 1, so the huge value switches the filter off.
    // A smoothness of about 1 gives 1, and 4 gives 0.25, which weighs the new position less.
    if (settings.smoothness < 0.999999f)
    {
        m_smoothingFactor = std::numeric_limits<float>::max();
    }
    else if (settings.smoothness < 1.000001f)
    {
        m_smoothingFactor = 1.0f;
    }
    else
    {
        m_smoothingFactor = 1.0f / settings.smoothness;
    }
    m_pivotHeight = settings.heightOffset;
    m_renderOffset = settings.renderOffset;
    m_debugDraw = settings.debugRender;
    m_width = settings.width;
    m_length = settings.length;
    // Must exist before Setup, which hands it to each wheel. Being shared, one SetFrame call
    // reaches them all.
    m_rayCaster = std::make_shared<TerrainRayCast>(ground);
    Setup(settings.width, settings.length, wheels, springTotal, damperTotal, travel,
          accelerationFactor, g);
}

void VehiclePhysics::Setup(float width, float length, int wheels, float springTotal,
                           float damperTotal, float travel, float accelerationFactor, float gravity)
{
    m_hull = std::make_shared<RigidBody>();
    m_hull->mass = kHullMass;
    Math::Matrix33f inertia;
    inertia.m[0][0] = inertia.m[1][1] = inertia.m[2][2] = 100.0f;
    RigidBody::SetInertia(*m_hull, inertia);
    m_gravity = std::make_shared<Gravity>(Math::Vector3f{0.0f, -gravity, 0.0f});

    m_wheelTravel = travel;
    // The static compression under the hull's weight: mass 100, gravity 9.81 and a total spring of
    // 45000 give 981 / 45000, about 0.022. The hull therefore rests at travel minus sag.
    m_sag = kHullMass * gravity / springTotal;
    // The negative of the rest height, so that a hull at rest is composed exactly onto the
    // entity's origin.
    m_restOffset = Translation({0.0f, m_sag - travel, 0.0f});
    m_hull->position = {0.0f, travel - m_sag, 0.0f};

    const float n = static_cast<float>(wheels);
    for (int i = 0; i < wheels; ++i)
    {
        // Spreads the wheels evenly from front to back: three wheels over a length of 6 sit at z =
        // 3, 0 and -3.
        const float z = static_cast<float>(wheels - 1 - i) * length / (n - 1.0f) - length / 2.0f;
        // Each of the 2n wheels gets an equal share, so together they give back the totals used
        // for the sag.
        AddWheel(m_leftWheels, {-width / 2.0f, 0.0f, z}, springTotal / (2.0f * n),
                 damperTotal / (2.0f * n));
        AddWheel(m_rightWheels, {width / 2.0f, 0.0f, z}, springTotal / (2.0f * n),
                 damperTotal / (2.0f * n));
    }

    // The world anchor sits at the origin of the heading frame, which moves with the entity, and
    // not at a fixed place on the map.
    auto centre = std::make_shared<RigidBodyAnchor>(m_hull, Math::Vector3f{});
    auto origin = std::make_shared<WorldAnchor>(Math::Vector3f{});
    m_actuators.push_back(
        std::make_shared<PlaneSpring>(centre, origin, Math::Vector3f{0.0f, 1.0f, 0.0f}, 1000.0f));
    m_actuators.push_back(std::make_shared<FaceForwardSpring>(centre, 1000.0f, 500.0f));
    // Kept as a member as well as in the list: Update and Push write its inputs, while
    // ApplyActuators applies it with the rest. The 100 equals the hull's mass, and 2000 is that
    // mass times 20, matching SetAccelerationFactor.
    m_accelerationSimulator =
        std::make_shared<AccelerationSimulator>(centre, accelerationFactor * 100.0f, 2000.0f);
    m_actuators.push_back(m_accelerationSimulator);
}

void VehiclePhysics::AddWheel(std::vector<std::shared_ptr<Wheel>>& side,
                              const Math::Vector3f& offset, float springConstant,
                              float damperConstant)
{
    auto anchor = std::make_shared<RigidBodyAnchor>(m_hull, offset);
    auto wheel =
        std::make_shared<Wheel>(m_rayCaster, anchor, m_wheelTravel, springConstant, damperConstant);
    // Listed twice: the side vector serves the readouts and Reset, the actuator list applies its
    // forces.
    side.push_back(wheel);
    m_actuators.push_back(wheel);
}

// Drops pitch and roll but keeps the position. The side axis is (f.z, 0, -f.x), so facing (0, 0,
// 1) gives (1, 0, 0), the side of the right wheels.
Math::Matrix43f VehiclePhysics::HeadingFrame(const Math::Matrix43f& transform)
{
    const Math::Vector2f flat = FlatForward(transform.Row(2));
    const Math::Vector3f f{flat.x, 0.0f, flat.y};
    Math::Matrix43f h;
    h.SetRow(0, SafeNormalized({f.z, 0.0f, -f.x}, {1.0f, 0.0f, 0.0f}));
    h.SetRow(1, {0.0f, 1.0f, 0.0f});
    h.SetRow(2, f);
    h.SetRow(3, transform.Row(3));
    return h;
}

Math::Matrix43f VehiclePhysics::BlendTransforms(const Math::Matrix43f& a, const Math::Matrix43f& b,
                                                float weight)
{
    // At either end the input is returned untouched, free of the rounding of a quaternion round
    // trip.
    if (weight <= 0.0f)
    {
        return a;
    }
    if (weight >= 1.0f)
    {
        return b;
    }
    // Rotation is interpolated on the sphere and position linearly; mixing the matrix rows
    // directly would shear the vehicle between the two poses.
    const Math::Quaternionf qa = Math::QuaternionFromMatrix(a.Get33());
    const Math::Quaternionf qb = Math::QuaternionFromMatrix(b.Get33());
    Math::Quaternionf q;
    Math::QuaternionSlerp(q, qa, qb, weight);
    Math::Matrix33f r;
    Math::Matrix33FromQuaternion(r, q);
    Math::Matrix33Orthonormalize(r);
    Math::Matrix43f out;
    out.Set33(r);
    out.SetRow(3, a.Row(3) + (b.Row(3) - a.Row(3)) * weight);
    return out;
}

void VehiclePhysics::Update(float frameTime, const Math::Matrix43f& entity)
{
    // Also true for NaN. No time passes, but the output is still rebuilt from the entity's current
    // transform.
    if (!(frameTime > 0.0f))
    {
        Finish(entity, HeadingFrame(entity));
        return;
    }
    m_sinceEstimate += frameTime;
    // Leaving the 0 to 1 range clamps the weight and stops the fade.
    if (m_blendRate != 0.0f)
    {
        m_blendWeight += m_blendRate * frameTime;
        if (m_blendWeight < 0.0f || m_blendWeight > 1.0f)
        {
            m_blendWeight = std::clamp(m_blendWeight, 0.0f, 1.0f);
            m_blendRate = 0.0f;
        }
    }
    // Fully blended out, the output is the entity's transform and no step is run. The time since
    // the last estimate keeps growing, so the next estimate averages over the whole gap.
    if (m_blendWeight <= 0.0f)
    {
        Finish(entity, HeadingFrame(entity));
        return;
    }
    m_accumulator = std::clamp(m_accumulator + frameTime, 0.0f, kLargestAccumulator);
    // Too little time for a step: the hull keeps its last pose within the new heading frame, so
    // the vehicle still follows the entity smoothly.
    if (!(m_accumulator > kStep))
    {
        Finish(entity, HeadingFrame(entity));
        return;
    }
    // The entity moved over the frames since the last estimate; the accumulator also holds
    // the remainder of earlier frames, so dividing by it would bias every speed.
    const Math::Vector3f a = EstimateMotion(entity, m_sinceEstimate);
    // Cleared only once used, so the next interval starts at the position just recorded.
    m_sinceEstimate = 0.0f;
    const Math::Matrix43f h = HeadingFrame(entity);
    // Comes before Reset and the steps because both measure ground distances through this frame.
    // It stays fixed for all steps of this update.
    m_rayCaster->SetFrame(h);
    if (m_resetPending)
    {
        Reset();
        m_resetPending = false;
    }
    // World acceleration is projected onto the heading's axes, the space the hull lives in. The
    // middle axis is world up, so a.y is taken as it is.
    m_accelerationSimulator->acceleration = {Math::Dot(a, h.Row(0)), a.y, Math::Dot(a, h.Row(2))};
    // The strict comparison leaves up to one full step in the accumulator for later frames.
    while (m_accumulator > kStep)
    {
        m_accumulator -= kStep;
        PackState();
        IntegrateRK4(m_next, m_state, *this);
        // Evaluate loads trial states into the hull during integration, so the final state must be
        // read back over the last of them.
        RigidBody::ReadState(*m_hull, m_next.Data());
        // Damping is per fixed step and so independent of the frame rate: ten steps leave about 35
        // percent of the spin (0.9 to the tenth). The linear momentum is rewritten to agree with
        // the reduced velocity.
        m_hull->velocity = m_hull->velocity * 0.999f;
        m_hull->linearMomentum = m_hull->velocity * m_hull->mass;
        RigidBody::SetAngularVelocity(*m_hull, m_hull->angularVelocity * 0.9f);
        // Done after every step, so an input it clears acts for one step however many the frame
        // runs.
        m_accelerationSimulator->ClearInputs();
    }
    Constrain();
    Finish(entity, h);
}

void VehiclePhysics::PackState()
{
    m_state.Clear();
    RigidBody::WriteState(m_state, *m_hull);
}

// The integrator's callback. The trial state is loaded into the hull first because the actuators
// read their anchors from it; the derivative is written last, once all forces are in. Time is
// ignored, since inputs are fixed before the step.
void VehiclePhysics::Evaluate(float /*time*/, const StateVector& state, StateVector& derivative)
{
    RigidBody::ReadState(*m_hull, state.Data());
    ApplyActuators();
    m_gravity->Apply(*m_hull);
    derivative.Resize(RigidBody::kStateFloats);
    RigidBody::WriteDerivative(derivative.Data(), *m_hull);
}

void VehiclePhysics::ApplyActuators()
{
    for (const std::shared_ptr<Actuator>& held : m_actuators)
    {
        // The local copy holds a reference of its own for the duration of Apply.
        const std::shared_ptr<Actuator> actuator = held;
        actuator->Apply();
    }
}

Math::Vector3f VehiclePhysics::EstimateMotion(const Math::Matrix43f& transform, float interval)
{
    const Math::Vector2f forward = FlatForward(transform.Row(2));
    const Math::Vector3f p = transform.Row(3);
    // With no earlier sample there is no speed to derive, so the first call only records and
    // reports zero acceleration, leaving the tread speeds as they were.
    if (!m_havePrevious)
    {
        m_havePrevious = true;
        m_previousPosition = p;
        m_previousVelocity = {};
        m_previousForward = forward;
        return {};
    }
    const Math::Vector3f& q = m_previousPosition;
    // Unfiltered, for the treads only; the smoothed velocity below serves the acceleration alone.
    const Math::Vector2f raw{(p.x - q.x) / interval, (p.z - q.z) / interval};
    const float o = m_smoothingFactor;
    // Weighted mean of the old and new positions. As q is the last raw position, the velocity
    // becomes o / (o + 1) of the true one: half at a factor of 1, a fifth at 0.25.
    const Math::Vector3f s = o <= 1.0f ? (q + p * o) * (1.0f / (o + 1.0f)) : p;
    const Math::Vector3f v = (s - q) * (1.0f / interval);
    const Math::Vector3f a = (v - m_previousVelocity) * (1.0f / interval);

    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    const float cosine = std::clamp(Math::Dot(m_previousForward, forward), -1.0f, 1.0f);
    float yawRate = interval > 0.000001f ? std::acos(cosine) / interval : 0.0f;
    // A turn towards +x, the right side, makes this negative. From (0, 1) to (1, 0) it is 1 * -1 +
    // 0 = -1, so right turns have a negative rate.
    if (m_previousForward.y * -forward.x + m_previousForward.x * forward.y < 0.0f)
    {
        yawRate = -yawRate;
    }
    const float h = Math::Dot(raw, forward);
    // The outer tread runs faster: at speed 5, width 4 and a right turn of -1 rad/s, left is 7 and
    // right is 3. Reversing makes both negative.
    m_leftTreadSpeed = h - 0.5f * m_width * yawRate;
    m_rightTreadSpeed = h + 0.5f * m_width * yawRate;

    m_previousPosition = p;
    m_previousVelocity = v;
    m_previousForward = forward;
    return a;
}

// Keeps the hull near the heading frame and its axes orthonormal after the steps. Velocity and
// momentum are changed together, because a stale momentum would disagree with the limited
// velocity.
void VehiclePhysics::Constrain()
{
    RigidBody& hull = *m_hull;
    const auto clampAxis = [&hull](float& position, float& velocity, float low, float high)
    {
        const float clamped = std::clamp(position, low, high);
        // Velocity is removed only on an axis that really hit its limit, so free movement is left
        // alone.
        if (clamped != position)
        {
            position = clamped;
            velocity = 0.0f;
        }
    };
    clampAxis(hull.position.x, hull.velocity.x, -0.5f, 0.5f);
    clampAxis(hull.position.y, hull.velocity.y, -100.0f, 100.0f);
    clampAxis(hull.position.z, hull.velocity.z, -0.5f, 0.5f);
    hull.linearMomentum = hull.velocity * hull.mass;

    Math::Vector3f up = hull.orientation.Row(1);
    Math::Vector3f forward = hull.orientation.Row(2);
    // Past the limit, up is rebuilt with a vertical part just above its horizontal length, a tilt
    // slightly under 45 degrees: (0.8, 0.6, 0) becomes (0.8, 0.81, 0) before normalising. The
    // extra 0.01 also gives an upside-down hull, with no horizontal part, a valid direction.
    if (up.y < m_cosTiltLimit)
    {
        const float d = std::sqrt(up.x * up.x + up.z * up.z);
        up = Math::Normalized({up.x, d + 0.01f, up.z});
        hull.angularVelocity = {};
        hull.angularMomentum = {};
    }
    // The same treatment for forward, measured against +z, the entity's heading, so it limits yaw
    // as well as pitch.
    if (forward.z < m_cosTiltLimit)
    {
        const float e = std::sqrt(forward.x * forward.x + forward.y * forward.y);
        forward = Math::Normalized({forward.x, forward.y, e + 0.01f});
        hull.angularVelocity = {};
        hull.angularMomentum = {};
    }
    // Up takes precedence: side is made perpendicular to both, then forward is derived anew from
    // side and up, since the two corrections above may have left them oblique.
    const Math::Vector3f side = Math::Cross(up, forward);
    const Math::Vector3f forward2 = Math::Cross(side, up);
    hull.orientation.SetRow(0, SafeNormalized(side, {1.0f, 0.0f, 0.0f}));
    hull.orientation.SetRow(1, SafeNormalized(up, {0.0f, 1.0f, 0.0f}));
    hull.orientation.SetRow(2, SafeNormalized(forward2, {0.0f, 0.0f, 1.0f}));
}

Math::Matrix43f VehiclePhysics::ComposeWorldTransform(const Math::Matrix43f& heading) const
{
    Math::Matrix43f hull;
    hull.Set33(m_hull->orientation);
    hull.SetRow(3, m_hull->position);
    // The shift down and back up makes the hull turn about a point at the pivot height instead of
    // its origin. For an upright hull at rest the shifts cancel and the rest offset removes travel
    // minus sag, leaving the heading frame itself.
    Math::Matrix43f w = Then(Translation({0.0f, -m_pivotHeight, 0.0f}), hull);
    w = Then(w, Translation({0.0f, m_pivotHeight, 0.0f}));
    w = Then(w, m_restOffset);
    w = Then(w, heading);
    // Added along the final axes, so the offset tilts and turns with the vehicle.
    w.SetRow(3, w.Row(3) + w.Row(0) * m_renderOffset.x + w.Row(1) * m_renderOffset.y +
                    w.Row(2) * m_renderOffset.z);
    return w;
}

void VehiclePhysics::Finish(const Math::Matrix43f& entity, const Math::Matrix43f& heading)
{
    // A tighter floor than the one in Constrain, applied on every path through Update, including
    // frames without a step. The velocity is not touched.
    if (m_hull->position.y < -1.0f)
    {
        m_hull->position.y = -1.0f;
    }
    m_world = ComposeWorldTransform(heading);
    m_output = BlendTransforms(entity, m_world, m_blendWeight);
    if (m_debugDraw)
    {
        DebugDraw();
    }
}

void VehiclePhysics::DebugDraw() const
{
    DebugRender::Cube box;
    box.colour = 0xFFC8C8C8u;
    const float hx = m_width * 0.5f;
    const float hz = m_length * 0.5f;
    const Math::Vector3f corners[8] = {{-hx, -0.5f, -hz}, {hx, -0.5f, -hz}, {hx, -0.5f, hz},
                                       {-hx, -0.5f, hz},  {-hx, 0.5f, -hz}, {hx, 0.5f, -hz},
                                       {hx, 0.5f, hz},    {-hx, 0.5f, hz}};
    // Drawn from the simulated transform, not the blended output, so the box can stand apart from
    // the visible vehicle during a fade.
    for (int i = 0; i < 8; ++i)
    {
        box.corners[i] = Math::TransformPoint43(corners[i], m_world);
    }
    DebugRender::Draw(box, DebugRender::GlobalFrame);
    for (const auto* side : {&m_leftWheels, &m_rightWheels})
    {
        for (const std::shared_ptr<Wheel>& wheel : *side)
        {
            // The offset is known only to anchors fixed to a rigid body; a wheel with another kind
            // is skipped.
            const auto* anchor = dynamic_cast<const RigidBodyAnchor*>(wheel->GetAnchor().get());
            if (anchor == nullptr)
            {
                continue;
            }
            const Math::Vector3f top = Math::TransformPoint43(anchor->GetOffset(), m_world);
            const Math::Vector3f down = m_world.Row(1) * -1.0f;
            // The wheel's travel in dark red, its ground distance in red.
            DebugRender::Draw(DebugRender::Line{top, top + down * m_wheelTravel, 0xFFB40000u},
                              DebugRender::GlobalFrame);
            DebugRender::Draw(
                DebugRender::Line{top, top + down * wheel->GetLastGroundDistance(), 0xFFFF0000u},
                DebugRender::GlobalFrame);
        }
    }
}

void VehiclePhysics::PlaceAtRest()
{
    // The rest height on level ground, without asking the terrain. Orientation and momentum keep
    // their values.
    m_hull->position = {0.0f, m_wheelTravel - m_sag, 0.0f};
    m_accelerationSimulator->ClearInputs();
}

void VehiclePhysics::Reset()
{
    // Measuring starts from the rest height, so each distance compares directly with the wheel
    // travel.
    m_hull->position = {0.0f, m_wheelTravel - m_sag, 0.0f};
    float lowest = 0.0f;
    for (const auto* side : {&m_leftWheels, &m_rightWheels})
    {
        for (const std::shared_ptr<Wheel>& wheel : *side)
        {
            const float distance = wheel->GetCaster().Cast(wheel->GetAnchor()->GetWorldPosition());
            wheel->SetLastGroundDistance(distance);
            // Starting from 0, this only records wheels nearer the ground than their travel. With
            // a travel of 0.5, a distance of 0.2 gives -0.3 and the hull is raised by 0.3; a hull
            // hanging too high is not lowered.
            lowest = std::min(lowest, distance - m_wheelTravel);
        }
    }
    m_hull->position = {0.0f, m_wheelTravel - m_sag - lowest, 0.0f};
    m_accelerationSimulator->ClearInputs();
}

void VehiclePhysics::Push(const Math::Vector3f& direction, float strength)
{
    Math::Matrix33f inverse = m_hull->orientation;
    Math::Matrix33Invert(inverse);
    // The inverse orientation brings the direction into the hull's own axes.
    const Math::Vector3f d = Math::Vector3RotateBy(direction, inverse);
    const float s = m_hull->mass * 0.2f * (strength * 29.999998f);
    // The torque axis is horizontal and at right angles to the push: (0, 0, 1) gives (-1, 0, 0).
    // With mass 100 the scale is about 600 times the strength. Adding lets several pushes before a
    // step combine.
    m_accelerationSimulator->extraTorque1 =
        m_accelerationSimulator->extraTorque1 + Math::Vector3f{-d.z, 0.0f, d.x} * s;
}

void VehiclePhysics::SetAccelerationFactor(float factor)
{
    // Clamping alone would let NaN through, so a value that is not finite becomes 0.
    const float clamped = std::isfinite(factor) ? std::clamp(factor, -20.0f, 20.0f) : 0.0f;
    m_accelerationSimulator->gain = m_hull->mass * clamped;
    m_accelerationSimulator->largestTiltTorque = m_hull->mass * 20.0f;
}

void VehiclePhysics::Publish(const SetVariable& set) const
{
    set("tread_left_velocity", GetPublishedTreadSpeed(true));
    set("tread_right_velocity", GetPublishedTreadSpeed(false));
    char name[] = "wheel_L01_travel";
    for (int side = 0; side < 2; ++side)
    {
        // One buffer is rewritten for each wheel: index 6 is the side and 8 the digit, so the
        // second right wheel becomes "wheel_R02_travel".
        name[6] = side == 0 ? 'L' : 'R';
        for (int i = 0; i < GetWheelsPerSide(); ++i)
        {
            name[8] = static_cast<char>('1' + i);
            set(name, GetPublishedWheelTravel(side == 0, i));
        }
    }
}

float VehiclePhysics::GetPublishedTreadSpeed(bool left) const
{
    const float speed = left ? m_leftTreadSpeed : m_rightTreadSpeed;
    // Speeds up to 0.05 either way are published as 0, so estimation noise does not make a
    // standing vehicle's treads creep.
    return std::fabs(speed) <= 0.05f ? 0.0f : speed;
}

const Wheel& VehiclePhysics::GetWheel(bool left, int index) const
{
    // Bounded: an index outside the side's wheels gives the nearest end wheel.
    const auto& side = left ? m_leftWheels : m_rightWheels;
    // The constructor builds at least two wheels per side, so the last index is never negative.
    const int last = static_cast<int>(side.size()) - 1;
    return *side[static_cast<size_t>(std::clamp(index, 0, last))];
}

float VehiclePhysics::GetPublishedWheelTravel(bool left, int index) const
{
    const auto& side = left ? m_leftWheels : m_rightWheels;
    // Unlike GetWheel, an index out of range gives 0 instead of the nearest wheel.
    if (index < 0 || static_cast<size_t>(index) >= side.size())
    {
        return 0.0f;
    }
    // The last measured ground distance, with a wheel below the ground counted as 0.
    return std::max(0.0f, side[static_cast<size_t>(index)]->GetLastGroundDistance());
}

void VehicleEngineSound::Update(float speed, std::optional<float> topSpeed,
                                const VehiclePhysics::SetVariable& set)
{
    // A top speed of 0 or less (or not a number) would divide the rpm into infinities; it
    // counts as the default.
    const float top = topSpeed.has_value() && *topSpeed > 0.0f && std::isfinite(*topSpeed)
                          ? *topSpeed
                          : kDefaultTopSpeed;
    const float ratio = speed / top;
    const Math::Vector3f w = m_vehicle->GetWorldTransform().Row(2);
    const float flatSq = w.x * w.x + w.z * w.z;
    const Math::Vector3f h =
        flatSq > 0.0f ? Math::Vector3f{w.x / std::sqrt(flatSq), 0.0f, w.z / std::sqrt(flatSq)}
                      : Math::Vector3f{0.0f, 0.0f, 1.0f};
    // The angle between forward and its level projection, scaled by 2 / pi so that vertical is 1
    // and 45 degrees is 0.5. Downhill turns it negative, which raises the rpm below.
    float load = std::acos(std::clamp(Math::Dot(w, h), -1.0f, 1.0f)) * 0.63661975f;
    if (w.y < 0.0f)
    {
        load = -load;
    }
    // First gear turns twice as fast for the same speed: on level ground at half the top speed it
    // gives 5000, second gear 2500.
    float rpm = m_gear == 1 ? 10000.0f * ratio - 1000.0f * load : 5000.0f * ratio - 500.0f * load;
    rpm = std::max(rpm, 200.0f);
    int gear = m_gear;
    // The gap between the thresholds prevents hunting. On the level, first gear shifts up just
    // above 5000, where second gear reads about 2500, well clear of the 2000 that shifts back
    // down.
    if (gear < 2 && rpm > 5000.0f)
    {
        ++gear;
    }
    else if (rpm < 2000.0f && gear > 1)
    {
        --gear;
    }
    set("engine_rpm", rpm);
    set("sound_load", load);
    // The gear is published only on a change. The rpm sent above still belongs to the old gear;
    // the new one takes effect at the next call.
    if (gear != m_gear)
    {
        m_gear = gear;
        set("engine_gear", static_cast<float>(gear));
    }
}
}  // namespace SimVis
