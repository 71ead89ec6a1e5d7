#pragma once

// The small rigid-body kit a vehicle's hull runs on: one body with its 18-float state, a fixed
// 1/30 s fourth-order Runge-Kutta step, attachment points on the body or in the world, and the
// force elements that push the body (ground-casting wheels, springs that hold it under its
// entity and facing forward, the tilt under acceleration, gravity). Single-precision floats;
// 3x3 matrices are row-major and an orientation holds the body's axes as its rows.
//
// Presentation only: nothing here is read back into the simulation.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

namespace SimVis
{
// Floats with inline room for one body's state; longer arrays move to the heap.
class StateVector
{
public:
    static constexpr size_t kInlineFloats = 18;

    size_t Size() const { return m_size; }
    void Resize(size_t size);
    void Clear() { m_size = 0; }
    void PushBack(float value);
    float* Data() { return m_heap.empty() ? m_inline.data() : m_heap.data(); }
    const float* Data() const { return m_heap.empty() ? m_inline.data() : m_heap.data(); }
    float& operator[](size_t i) { return Data()[i]; }
    float operator[](size_t i) const { return Data()[i]; }
    bool IsOnHeap() const { return !m_heap.empty(); }

private:
    std::array<float, kInlineFloats> m_inline{};
    std::vector<float> m_heap;
    size_t m_size = 0;
};

struct RigidBody
{
    float mass = 0.0f;
    Math::Matrix33f bodyInertia;
    Math::Matrix33f bodyInverseInertia;
    Math::Vector3f position;
    Math::Matrix33f orientation;
    Math::Vector3f linearMomentum;
    Math::Vector3f angularMomentum;
    Math::Matrix33f worldInverseInertia;
    Math::Vector3f velocity;
    Math::Vector3f angularVelocity;
    // Live only from one ReadState to the next derivative.
    Math::Vector3f force;
    Math::Vector3f torque;

    static constexpr size_t kStateFloats = 18;

    // Position, orientation (re-orthonormalised), P and L from the array, then the derived
    // velocities; the accumulators start at zero. Answers the pointer past the 18 floats.
    static const float* ReadState(RigidBody& body, const float* state);
    // Appends position, orientation row by row, P and L.
    static void WriteState(StateVector& state, const RigidBody& body);
    // v, the orientation's rate, force and torque; answers the pointer past them.
    static float* WriteDerivative(float* derivative, const RigidBody& body);
    // Stores the tensor and its cofactor inverse.
    static void SetInertia(RigidBody& body, const Math::Matrix33f& inertia);
    // Stores ω and sets L from the body inertia.
    static void SetAngularVelocity(RigidBody& body, const Math::Vector3f& omega);
};

class ODEDerivative
{
public:
    virtual ~ODEDerivative() = default;
    // dy = f(t, y); both arrays have the state's length.
    virtual void Evaluate(float time, const StateVector& state, StateVector& derivative) = 0;
};

class PhysicsController
{
public:
    virtual ~PhysicsController() = default;
    virtual void Apply(RigidBody& body) = 0;
};

class RayCastBase
{
public:
    virtual ~RayCastBase() = default;
    // The height of the point above the ground.
    virtual float Cast(const Math::Vector3f& point) = 0;
};

// The step length of IntegrateRK4.
constexpr float kIntegrationStep = 1.0f / 30.0f;

// One fixed step of 1/30 s from `in` into `out`.
void IntegrateRK4(StateVector& out, const StateVector& in, ODEDerivative& derivative);

class Anchor
{
public:
    virtual ~Anchor() = default;
    virtual void ApplyForce(const Math::Vector3f& force) = 0;
    virtual void ApplyTorque(const Math::Vector3f& torque) = 0;
    // Cached in the anchor.
    virtual const Math::Vector3f& GetWorldPosition() = 0;
    virtual Math::Matrix33f GetOrientation() const = 0;
    // Cached in the anchor.
    virtual const Math::Vector3f& GetWorldVelocity() = 0;
    virtual Math::Vector3f GetAngularVelocity() const = 0;
};

// A point at a body-space offset on a rigid body.
class RigidBodyAnchor final : public Anchor
{
public:
    RigidBodyAnchor(std::shared_ptr<RigidBody> body, const Math::Vector3f& offset);

    void ApplyForce(const Math::Vector3f& force) override;
    void ApplyTorque(const Math::Vector3f& torque) override;
    const Math::Vector3f& GetWorldPosition() override;
    Math::Matrix33f GetOrientation() const override;
    const Math::Vector3f& GetWorldVelocity() override;
    Math::Vector3f GetAngularVelocity() const override;

    const Math::Vector3f& GetOffset() const { return m_offset; }

private:
    Math::Vector3f WorldOffset() const;

    std::shared_ptr<RigidBody> m_body;
    Math::Vector3f m_offset;
    Math::Vector3f m_worldPosition;
    Math::Vector3f m_worldVelocity;
};

// A fixed world point; forces applied to it vanish.
class WorldAnchor final : public Anchor
{
public:
    explicit WorldAnchor(const Math::Vector3f& position);

    void ApplyForce(const Math::Vector3f&) override {}
    void ApplyTorque(const Math::Vector3f&) override {}
    const Math::Vector3f& GetWorldPosition() override { return m_position; }
    Math::Matrix33f GetOrientation() const override { return Math::Matrix33f::Identity(); }
    const Math::Vector3f& GetWorldVelocity() override { return m_zero; }
    Math::Vector3f GetAngularVelocity() const override { return {}; }

private:
    Math::Vector3f m_position;
    Math::Vector3f m_zero;
};

class Actuator
{
public:
    virtual ~Actuator() = default;
    // Reads its anchors and applies its forces to them.
    virtual void Apply() = 0;
};

// Pulls B towards A (and A towards B) across the plane of normal n; nothing along n.
class PlaneSpring final : public Actuator
{
public:
    PlaneSpring(std::shared_ptr<Anchor> a, std::shared_ptr<Anchor> b, const Math::Vector3f& normal,
                float stiffness);
    void Apply() override;

private:
    std::shared_ptr<Anchor> m_a;
    std::shared_ptr<Anchor> m_b;
    Math::Vector3f m_normal;
    float m_stiffness;
};

// Turns the body about the world y axis until its z axis has no x component.
class FaceForwardSpring final : public Actuator
{
public:
    FaceForwardSpring(std::shared_ptr<Anchor> anchor, float stiffness, float damping);
    void Apply() override;

private:
    std::shared_ptr<Anchor> m_anchor;
    float m_stiffness;
    float m_damping;
};

// A vertical spring and damper between its anchor and the ground below it.
class Wheel final : public Actuator
{
public:
    Wheel(std::shared_ptr<RayCastBase> caster, std::shared_ptr<Anchor> anchor, float restLength,
          float springConstant, float damperConstant);
    void Apply() override;

    std::shared_ptr<Anchor> GetAnchor() const { return m_anchor; }
    float GetRestLength() const { return m_restLength; }
    float GetSpringConstant() const { return m_springConstant; }
    float GetDamperConstant() const { return m_damperConstant; }
    // Written by Apply (and by a reset's cast).
    float GetLastGroundDistance() const { return m_lastGroundDistance; }
    void SetLastGroundDistance(float distance) { m_lastGroundDistance = distance; }
    RayCastBase& GetCaster() const { return *m_caster; }

private:
    std::shared_ptr<RayCastBase> m_caster;
    std::shared_ptr<Anchor> m_anchor;
    float m_restLength;
    float m_springConstant;
    float m_damperConstant;
    float m_lastGroundDistance = 0.0f;
};

// Tilts the body against the acceleration it is given, within a largest torque, and applies
// the per-step extra torques and lifts.
class AccelerationSimulator final : public Actuator
{
public:
    AccelerationSimulator(std::shared_ptr<RigidBodyAnchor> anchor, float gain,
                          float largestTiltTorque);
    void Apply() override;

    float gain;
    float largestTiltTorque;
    Math::Vector3f acceleration;
    float lift1 = 0.0f;
    Math::Vector3f extraTorque1;
    float lift2 = 0.0f;
    Math::Vector3f extraTorque2;

    // Lifts and extra torques back to zero.
    void ClearInputs();

private:
    std::shared_ptr<RigidBodyAnchor> m_anchor;
};

class Gravity final : public PhysicsController
{
public:
    explicit Gravity(const Math::Vector3f& gravity) : m_gravity(gravity) {}
    void Apply(RigidBody& body) override;
    const Math::Vector3f& GetGravity() const { return m_gravity; }

private:
    Math::Vector3f m_gravity;
};
}  // namespace SimVis
