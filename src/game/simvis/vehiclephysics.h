#pragma once

// The look of a vehicle in the visuals: one rigid hull in a frame that moves with the entity's
// position and heading (the heading frame), carried over the ground by ray-cast wheel springs,
// tilted against the entity's acceleration and blended onto the entity's transform for
// rendering. It publishes tread speeds and wheel ground distances, and VehicleEngineSound turns
// its speed and pitch into engine rpm, gear and load.
//
// Runs on the thread that updates visuals and reads only the presentation's copy of the ground
// (Dirt::HeightMirror); nothing it computes reaches the simulation.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "game/simvis/actuators.h"

namespace Dirt
{
class HeightMirror;
}

namespace SimVis
{
// The height of heading-frame points above the presentation's ground.
class TerrainRayCast final : public RayCastBase
{
public:
    explicit TerrainRayCast(const Dirt::HeightMirror* mirror) : m_mirror(mirror) {}
    // The point moved by the frame, minus the mirror's ground height there; without a mirror
    // the ground is the plane y = 0.
    float Cast(const Math::Vector3f& point) override;
    void SetFrame(const Math::Matrix43f& frame) { m_frame = frame; }
    const Math::Matrix43f& GetFrame() const { return m_frame; }

private:
    const Dirt::HeightMirror* m_mirror;
    Math::Matrix43f m_frame;
};

// The blueprint attributes of a vehicle visual, with their defaults.
struct VehiclePhysicsSettings
{
    float width = 1.0f;
    float length = 1.0f;
    int wheelsPerSide = 2;
    float springConstant = 0.5f;
    float damperConstant = 0.5f;
    float wheelTravel = 0.5f;
    float accelerationFactor = 1.0f;
    float smoothness = 0.0f;
    float gravity = 1.0f;
    float heightOffset = 0.0f;
    Math::Vector3f renderOffset;
    bool debugRender = false;
};

// Looks a float attribute up by key; nullopt when the blueprint has none.
using VehicleAttributeLookup = std::function<std::optional<float>(std::string_view key)>;
// nullopt when the attributes hold no "vehicle_physics"; otherwise the keyed values over the
// defaults ("vehicle_debug_render" is on when equal to 1).
std::optional<VehiclePhysicsSettings> ReadVehiclePhysicsSettings(
    const VehicleAttributeLookup& lookup);

class VehiclePhysics final : public ODEDerivative
{
public:
    VehiclePhysics(const VehiclePhysicsSettings& settings, const Dirt::HeightMirror* ground);

    // One frame: integrates whole 1/30 s steps (at most five) or only re-renders the last hull
    // state in the entity's current heading frame.
    void Update(float frameTime, const Math::Matrix43f& entityTransform);
    void PlaceAtRest();
    // Puts the hull back on the ground under its wheels.
    void Reset();
    void SetResetPending() { m_resetPending = true; }
    // A push along a world direction (unit); it acts during the next integration step.
    void Push(const Math::Vector3f& direction, float strength);
    void Evaluate(float time, const StateVector& state, StateVector& derivative) override;

    // Blend between the entity's transform (0) and the simulated one (1), moving at a rate.
    void SetBlendWeight(float weight) { m_blendWeight = weight; }
    void SetBlendRate(float ratePerSecond) { m_blendRate = ratePerSecond; }
    float GetBlendWeight() const { return m_blendWeight; }
    float GetBlendRate() const { return m_blendRate; }

    // What the visual reads.
    const Math::Matrix43f& GetOutputTransform() const { return m_output; }
    const Math::Matrix43f& GetWorldTransform() const { return m_world; }
    float GetLeftTreadSpeed() const { return m_leftTreadSpeed; }
    float GetRightTreadSpeed() const { return m_rightTreadSpeed; }
    // The animator's values: tread speeds within ±0.05 are 0, wheel distances at least 0;
    // index 0 is the front wheel.
    float GetPublishedTreadSpeed(bool left) const;
    // An animator's float variable setter.
    using SetVariable = std::function<void(std::string_view name, float value)>;
    // Sets "tread_left_velocity", "tread_right_velocity" and "wheel_L01_travel" ..
    // "wheel_R05_travel" for the wheels the vehicle has.
    void Publish(const SetVariable& set) const;
    // The acceleration factor of a command: the tilt gain becomes mass times the factor
    // (clamped to -20..20) and the largest tilt torque mass times 20.
    void SetAccelerationFactor(float factor);
    float GetPublishedWheelTravel(bool left, int index) const;
    int GetWheelsPerSide() const { return static_cast<int>(m_leftWheels.size()); }
    // An index outside the side's wheels gives its nearest end wheel (a side has at least one).
    const Wheel& GetWheel(bool left, int index) const;
    const RigidBody& GetHull() const { return *m_hull; }
    RigidBody& GetHull() { return *m_hull; }
    AccelerationSimulator& GetAccelerationSimulator() { return *m_accelerationSimulator; }
    float GetSag() const { return m_sag; }
    float GetWheelTravel() const { return m_wheelTravel; }
    float GetSmoothingFactor() const { return m_smoothingFactor; }
    const Math::Vector3f& GetGravity() const { return m_gravity->GetGravity(); }

    // The heading frame of a transform: its forward flattened onto the ground plane.
    static Math::Matrix43f HeadingFrame(const Math::Matrix43f& transform);
    // weight ≤ 0 gives a, ≥ 1 gives b, else a slerp of the rotations and a lerp of the points.
    static Math::Matrix43f BlendTransforms(const Math::Matrix43f& a, const Math::Matrix43f& b,
                                           float weight);

private:
    void Setup(float width, float length, int wheels, float springTotal, float damperTotal,
               float travel, float accelerationFactor, float gravity);
    void AddWheel(std::vector<std::shared_ptr<Wheel>>& side, const Math::Vector3f& offset,
                  float springConstant, float damperConstant);
    Math::Vector3f EstimateMotion(const Math::Matrix43f& transform, float interval);
    void PackState();
    void ApplyActuators();
    void Constrain();
    void Finish(const Math::Matrix43f& entity, const Math::Matrix43f& heading);
    Math::Matrix43f ComposeWorldTransform(const Math::Matrix43f& heading) const;
    // The hull's box and each wheel's travel and ground distance into the global debug frame.
    void DebugDraw() const;

    float m_blendWeight = 1.0f;
    std::shared_ptr<RigidBody> m_hull;
    std::shared_ptr<Gravity> m_gravity;
    std::vector<std::shared_ptr<Actuator>> m_actuators;
    std::shared_ptr<AccelerationSimulator> m_accelerationSimulator;
    std::vector<std::shared_ptr<Wheel>> m_leftWheels;
    std::vector<std::shared_ptr<Wheel>> m_rightWheels;
    std::shared_ptr<TerrainRayCast> m_rayCaster;
    StateVector m_state;
    StateVector m_next;
    Math::Matrix43f m_output;
    float m_blendRate = 0.0f;
    Math::Matrix43f m_world;
    Math::Matrix43f m_restOffset;
    float m_accumulator = 0.0f;
    // Seconds since the last motion estimate: the span the entity's displacement covers.
    float m_sinceEstimate = 0.0f;
    float m_width = 1.0f;
    float m_length = 1.0f;
    float m_sag = 0.0f;
    float m_wheelTravel = 0.5f;
    float m_smoothingFactor = 0.0f;

    // The motion estimate's memory.
    bool m_havePrevious = false;
    Math::Vector3f m_previousPosition;
    Math::Vector3f m_previousVelocity;
    Math::Vector2f m_previousForward;

    float m_cosTiltLimit = 0.70710677f;
    float m_pivotHeight = 0.0f;
    float m_leftTreadSpeed = 0.0f;
    float m_rightTreadSpeed = 0.0f;
    Math::Vector3f m_renderOffset;
    bool m_debugDraw = false;
    bool m_resetPending = false;
};

// Engine rpm, gear and load of one vehicle for its sound. The least form: the attachment's
// attribute resource and animator are reached through the two callbacks it is given.
class VehicleEngineSound
{
public:
    static constexpr float kDefaultTopSpeed = 9.0f;

    explicit VehicleEngineSound(const VehiclePhysics* vehicle) : m_vehicle(vehicle) {}

    // speed is the animator's "Velocity" (0 when it has none); topSpeed the attribute
    // "sfx_vehiclemaxvelocity" when present. Sets "engine_rpm", "sound_load" and, when the
    // gear changed, "engine_gear".
    void Update(float speed, std::optional<float> topSpeed, const VehiclePhysics::SetVariable& set);
    int GetGear() const { return m_gear; }

private:
    const VehiclePhysics* m_vehicle;
    int m_gear = 1;
};
}  // namespace SimVis
