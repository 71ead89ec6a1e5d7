/*
 * Moves a rigid body through time under springs, wheels, tilt and gravity. RigidBody unpacks
 * itself from 18 floats and packs itself back, and IntegrateRK4 advances such an array by calling
 * an ODEDerivative four times per step. Within one evaluation the order is ReadState, which zeroes
 * force and torque, then the elements' Apply calls, which add to both through the anchors, then
 * WriteDerivative, which hands the sums on. Forces applied before ReadState are lost.
 */
#include "game/simvis/actuators.h"

#include <utility>

#include "engine/math/transform.h"

namespace SimVis
{
namespace
{
// Row-major product a · b.
Math::Matrix33f Multiply(const Math::Matrix33f& a, const Math::Matrix33f& b)
{
    Math::Matrix33f out;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        }
    }
    return out;
}

Math::Matrix33f Transposed(const Math::Matrix33f& a)
{
    Math::Matrix33f out;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            out.m[i][j] = a.m[j][i];
        }
    }
    return out;
}

// Component j = Σ over i of v_i · m(i, j): the row vector v times m.
Math::Vector3f RowTimes(const Math::Vector3f& v, const Math::Matrix33f& m)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// Rebuilt from cross products of its rows, each normalised; the y row keeps its direction.
void Reorthonormalise(Math::Matrix33f& r)
{
    Math::Vector3f y = r.Row(1);
    const Math::Vector3f z = r.Row(2);
    // The part of z that leans towards y is dropped: y = (0, 1, 0) and z = (0, 0.1, 1) give x =
    // (1, 0, 0) and z2 = (0, 0, 1).
    Math::Vector3f x = Math::Cross(y, z);
    const Math::Vector3f z2 = Math::Cross(x, y);
    // Written as !(a > 0) so that a NaN length is caught too; a <= 0 would be false for it.
    if (!(Math::LengthSq(x) > 0.0f) || !(Math::LengthSq(z2) > 0.0f) || !(Math::LengthSq(y) > 0.0f))
    {
        return;  // degenerate: left as it is rather than filled with NaNs
    }
    y = Math::Normalized(y);
    x = Math::Normalized(x);
    r.SetRow(0, x);
    r.SetRow(1, y);
    r.SetRow(2, Math::Normalized(z2));
}
}  // namespace

void StateVector::Resize(size_t size)
{
    // Once used, the heap stays in use and keeps at least 18 entries, because Data() picks the
    // storage by whether m_heap is empty. Resize(20) then Resize(4) leaves 18 heap entries and a
    // size of 4.
    if (size > kInlineFloats || !m_heap.empty())
    {
        if (m_heap.empty())
        {
            m_heap.assign(m_inline.begin(), m_inline.begin() + static_cast<ptrdiff_t>(m_size));
        }
        m_heap.resize(size < kInlineFloats ? kInlineFloats : size);
    }
    m_size = size;
}

void StateVector::PushBack(float value)
{
    Resize(m_size + 1);
    Data()[m_size - 1] = value;
}

const float* RigidBody::ReadState(RigidBody& body, const float* state)
{
    // Layout: position 0 to 2, orientation 3 to 11 by rows, linear momentum 12 to 14, angular
    // momentum 15 to 17. Row 1, column 2 of the orientation is at 3 + 3 + 2 = 8. WriteState and
    // WriteDerivative must keep this order.
    body.position = {state[0], state[1], state[2]};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            body.orientation.m[i][j] = state[3 + 3 * i + j];
        }
    }
    body.linearMomentum = {state[12], state[13], state[14]};
    body.angularMomentum = {state[15], state[16], state[17]};
    // Integration changes the nine entries independently, so the axes drift from unit length and
    // right angles. This must come before the world inertia, which uses the transpose as the
    // inverse.
    Reorthonormalise(body.orientation);
    // mass starts at 0 and must be set before the first call, since it is divided by here.
    body.velocity = body.linearMomentum * (1.0f / body.mass);
    body.worldInverseInertia =
        Multiply(Multiply(body.orientation, body.bodyInverseInertia), Transposed(body.orientation));
    body.angularVelocity = RowTimes(body.angularMomentum, body.worldInverseInertia);
    body.force = {};
    body.torque = {};
    return state + kStateFloats;
}

void RigidBody::WriteState(StateVector& state, const RigidBody& body)
{
    const auto push3 = [&state](const Math::Vector3f& v)
    {
        state.PushBack(v.x);
        state.PushBack(v.y);
        state.PushBack(v.z);
    };
    push3(body.position);
    for (int i = 0; i < 3; ++i)
    {
        push3(body.orientation.Row(i));
    }
    push3(body.linearMomentum);
    push3(body.angularMomentum);
}

float* RigidBody::WriteDerivative(float* derivative, const RigidBody& body)
{
    // The skew matrix of ω makes each row's rate perpendicular to that row, so its length holds to
    // first order.
    const Math::Vector3f& w = body.angularVelocity;
    Math::Matrix33f omega;
    omega.m[0][0] = 0.0f;
    omega.m[0][1] = -w.z;
    omega.m[0][2] = w.y;
    omega.m[1][0] = w.z;
    omega.m[1][1] = 0.0f;
    omega.m[1][2] = -w.x;
    omega.m[2][0] = -w.y;
    omega.m[2][1] = w.x;
    omega.m[2][2] = 0.0f;
    const Math::Matrix33f rate = Multiply(omega, body.orientation);
    float* out = derivative;
    const auto put3 = [&out](const Math::Vector3f& v)
    {
        *out++ = v.x;
        *out++ = v.y;
        *out++ = v.z;
    };
    put3(body.velocity);
    for (int i = 0; i < 3; ++i)
    {
        put3(rate.Row(i));
    }
    put3(body.force);
    put3(body.torque);
    return out;
}

void RigidBody::SetInertia(RigidBody& body, const Math::Matrix33f& inertia)
{
    body.bodyInertia = inertia;
    body.bodyInverseInertia = inertia;
    Math::Matrix33Invert(body.bodyInverseInertia);
}

void RigidBody::SetAngularVelocity(RigidBody& body, const Math::Vector3f& omega)
{
    // Both are set because WriteState stores only the momentum, and the next ReadState computes
    // the velocity from it again. SetInertia has to come first.
    body.angularVelocity = omega;
    body.angularMomentum = RowTimes(omega, body.bodyInertia);
}

// `out` may be the same vector as `in`, as each element is read before it is written. Evaluate
// must not start another step on the same thread, which would overwrite the work arrays.
void IntegrateRK4(StateVector& out, const StateVector& in, ODEDerivative& derivative)
{
    constexpr float h = kIntegrationStep;
    const size_t n = in.Size();
    // The five work arrays live with the thread so a step allocates only when they first
    // outgrow their inline room.
    thread_local StateVector k1;
    thread_local StateVector k2;
    thread_local StateVector k3;
    thread_local StateVector k4;
    thread_local StateVector y;
    k1.Resize(n);
    k2.Resize(n);
    k3.Resize(n);
    k4.Resize(n);
    y.Resize(n);

    // The work arrays still hold an earlier step's values, so Evaluate has to fill all n entries.
    // Its time counts from the start of the step.
    derivative.Evaluate(0.0f, in, k1);
    for (size_t i = 0; i < n; ++i)
    {
        y[i] = in[i] + 0.5f * h * k1[i];
    }
    derivative.Evaluate(h * 0.5f, y, k2);
    for (size_t i = 0; i < n; ++i)
    {
        y[i] = in[i] + 0.5f * h * k2[i];
    }
    derivative.Evaluate(h * 0.5f, y, k3);
    for (size_t i = 0; i < n; ++i)
    {
        y[i] = in[i] + h * k3[i];
    }
    derivative.Evaluate(h, y, k4);
    out.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        out[i] = in[i] + h * (k1[i] / 6.0f + k2[i] / 3.0f + k3[i] / 3.0f + k4[i] / 6.0f);
    }
}

RigidBodyAnchor::RigidBodyAnchor(std::shared_ptr<RigidBody> body, const Math::Vector3f& offset)
    : m_body(std::move(body)), m_offset(offset)
{
}

Math::Vector3f RigidBodyAnchor::WorldOffset() const
{
    const Math::Matrix33f& r = m_body->orientation;
    return r.Row(0) * m_offset.x + r.Row(1) * m_offset.y + r.Row(2) * m_offset.z;
}

void RigidBodyAnchor::ApplyForce(const Math::Vector3f& force)
{
    m_body->force = m_body->force + force;
    // The operand order pairs with GetWorldVelocity: force × offset here and offset × ω there make
    // the force's power at the point equal to torque · ω.
    m_body->torque = m_body->torque + Math::Cross(force, WorldOffset());
}

void RigidBodyAnchor::ApplyTorque(const Math::Vector3f& torque)
{
    m_body->torque = m_body->torque + torque;
}

const Math::Vector3f& RigidBodyAnchor::GetWorldPosition()
{
    m_worldPosition = m_body->position + WorldOffset();
    return m_worldPosition;
}

Math::Matrix33f RigidBodyAnchor::GetOrientation() const
{
    return m_body->orientation;
}

const Math::Vector3f& RigidBodyAnchor::GetWorldVelocity()
{
    m_worldVelocity = m_body->velocity + Math::Cross(WorldOffset(), m_body->angularVelocity);
    return m_worldVelocity;
}

Math::Vector3f RigidBodyAnchor::GetAngularVelocity() const
{
    return m_body->angularVelocity;
}

WorldAnchor::WorldAnchor(const Math::Vector3f& position) : m_position(position) {}

PlaneSpring::PlaneSpring(std::shared_ptr<Anchor> a, std::shared_ptr<Anchor> b,
                         const Math::Vector3f& normal, float stiffness)
    : m_a(std::move(a)), m_b(std::move(b)), m_normal(normal), m_stiffness(stiffness)
{
}

void PlaneSpring::Apply()
{
    const Math::Vector3f d = m_b->GetWorldPosition() - m_a->GetWorldPosition();
    // m_normal must have unit length for this to remove the whole component: with n = (0, 1, 0), d
    // = (3, 5, 0) becomes (3, 0, 0).
    const Math::Vector3f across = d - m_normal * Math::Dot(d, m_normal);
    const Math::Vector3f force = across * m_stiffness;
    m_a->ApplyForce(force);
    m_b->ApplyForce(-force);
}

FaceForwardSpring::FaceForwardSpring(std::shared_ptr<Anchor> anchor, float stiffness, float damping)
    : m_anchor(std::move(anchor)), m_stiffness(stiffness), m_damping(damping)
{
}

void FaceForwardSpring::Apply()
{
    const Math::Matrix33f m = m_anchor->GetOrientation();
    const Math::Vector3f omega = m_anchor->GetAngularVelocity();
    // m[2][0] is the x component of the body's z axis. It is also zero when the body faces exactly
    // backwards, but there a small turn grows instead of dying out.
    m_anchor->ApplyTorque({0.0f, m_stiffness * m.m[2][0] - m_damping * omega.y, 0.0f});
}

Wheel::Wheel(std::shared_ptr<RayCastBase> caster, std::shared_ptr<Anchor> anchor, float restLength,
             float springConstant, float damperConstant)
    : m_caster(std::move(caster)),
      m_anchor(std::move(anchor)),
      m_restLength(restLength),
      m_springConstant(springConstant),
      m_damperConstant(damperConstant)
{
}

void Wheel::Apply()
{
    const float upSpeed = -m_anchor->GetWorldVelocity().y;
    // Stored before the early return, so the last distance is current in the air too.
    m_lastGroundDistance = m_caster->Cast(m_anchor->GetWorldPosition());
    const float x = m_lastGroundDistance - m_restLength;
    if (x > 0.0f)
    {
        return;  // off the ground
    }
    // upSpeed is positive while the anchor falls. Rest length 1, distance 0.8, spring 100, damper
    // 10 and a fall of 0.5 per second give x = -0.2 and f = -20 - 5 = -25, so the anchor is pushed
    // up with 25.
    const float f = m_springConstant * x - m_damperConstant * upSpeed;
    m_anchor->ApplyForce({0.0f, -f, 0.0f});
}

AccelerationSimulator::AccelerationSimulator(std::shared_ptr<RigidBodyAnchor> anchor, float gain_,
                                             float largestTiltTorque_)
    : gain(gain_), largestTiltTorque(largestTiltTorque_), m_anchor(std::move(anchor))
{
}

void AccelerationSimulator::Apply()
{
    Math::Vector3f tilt{gain * acceleration.z, 0.0f, -gain * acceleration.x};
    const float length = Math::Length(tilt);
    // Shortens the tilt and keeps its direction. Gain 2 and acceleration (3, 0, 4) give (8, 0,
    // -6), length 10; a limit of 5 makes it (4, 0, -3). The extra torques are added later and are
    // not limited.
    if (length > largestTiltTorque)
    {
        tilt = tilt * (largestTiltTorque / length);
    }
    m_anchor->ApplyTorque(tilt + extraTorque1 + extraTorque2);
    m_anchor->ApplyForce({0.0f, lift1 + lift2, 0.0f});
}

// Apply leaves the inputs in place, so they act on every Apply until this is called. Acceleration,
// gain and limit stay.
void AccelerationSimulator::ClearInputs()
{
    lift1 = 0.0f;
    lift2 = 0.0f;
    extraTorque1 = {};
    extraTorque2 = {};
}

void Gravity::Apply(RigidBody& body)
{
    body.force = body.force + m_gravity * body.mass;
}
}  // namespace SimVis
