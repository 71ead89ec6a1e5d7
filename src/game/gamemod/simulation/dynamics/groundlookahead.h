#pragma once

// The look-ahead of a ground mover: every tick it predicts where the unit will be in 3 seconds
// and stamps that on layer 1 of the dynamic occupancy map; every 15 or 30 ticks it looks for
// what stands in the way at the dynamics' probe points and answers by refreshing the path (units
// of the same owner nearer the goal) or asking for a new one (head-on or standing units). The
// dynamics it belongs to answers through the host interface.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

class IGroundLookAheadHost;

class GroundLookAhead
{
public:
    enum BlockerKind : int32_t
    {
        kNone = 0,
        kSameOwnerAhead = 1,
        kCrossingMover = 2,
        kStanding = 3,
    };
    static constexpr float kHorizon = 3.0f;            // seconds
    static constexpr float kStepTime = 0.1f;           // seconds
    static constexpr int32_t kHorizonSteps = 30;       // the horizon in steps
    static constexpr float kHeadOnAngle = 1.2566371f;  // 72 degrees
    static constexpr int32_t kRefreshTicks = 15;
    static constexpr int32_t kRepathTicks = 30;

    // A prediction: position (x, z) and heading (x, z).
    struct Prediction
    {
        Math::Vector2f position;
        Math::Vector2f heading;
    };

    // A unit found at a probe point.
    struct Neighbour
    {
        uint32_t id = 0;
        const GroundLookAhead* lookAhead = nullptr;  // null: not ground or flight dynamics
        bool moving = false;
        bool groundDynamics = true;
        bool sameOwner = false;
        float distanceToTarget = 0.0f;  // from the neighbour to this unit's path target
    };

    explicit GroundLookAhead(IGroundLookAheadHost& host) : m_host(host) {}

    // Below 0 the look-ahead is off.
    void SetCountdown(int32_t ticks) { m_countdown = ticks; }
    void Tick();
    // The kind of what blocks the unit; fills the blockers.
    int32_t Classify();
    // Marks a head-on blocker's predicted and current footprint on layer 2 of the path
    // occupancy map, each taken off again when it overlaps the unit's own footprint.
    void StampHeadOnBlocker();

    int32_t GetKind() const { return m_kind; }
    int32_t GetCountdown() const { return m_countdown; }
    const Prediction& GetOwnPrediction() const { return m_own; }
    const Prediction& GetBlockerPrediction() const { return m_blocker; }
    const std::vector<Neighbour>& GetBlockers() const { return m_blockers; }

private:
    void Predict();

    IGroundLookAheadHost& m_host;
    int32_t m_kind = kNone;
    int32_t m_countdown = -1;
    Prediction m_blocker{};
    Prediction m_own{};
    std::vector<Neighbour> m_blockers;
};

// What the look-ahead reads of and asks from its dynamics.
class IGroundLookAheadHost
{
public:
    virtual ~IGroundLookAheadHost() = default;
    virtual int32_t GetPathSubState() const = 0;
    virtual bool IsSuspended() const = 0;
    virtual bool HasOccupancyMap() const = 0;
    virtual float GetSpeed() const = 0;
    // Steps a copy of the path follower by `step` seconds; its answer (1 and 4 go on) and pose.
    virtual int32_t StepFollowerCopy(float step, GroundLookAhead::Prediction& pose) = 0;
    // The follower copy is started from the live one.
    virtual void BeginFollowerCopy() = 0;
    virtual GroundLookAhead::Prediction GetPredictedPosition(float seconds) const = 0;
    virtual void ClampInsideWorld(Math::Vector2f& point) const = 0;
    // Clears the unit's layer-1 stamp and stamps its footprint at the pose.
    virtual void StampLayer1(const GroundLookAhead::Prediction& pose) = 0;
    virtual int32_t GetPathingMode() const = 0;
    virtual float GetLookAheadDistance() const = 0;
    virtual uint32_t GetProbeCount() const = 0;
    // The units of the unit's occupancy class around the probe (the unit itself excluded).
    virtual std::vector<GroundLookAhead::Neighbour> QueryProbe(uint32_t probe) const = 0;
    virtual float GetDistanceToTarget() const = 0;
    virtual void RefreshPath() = 0;
    virtual void RequestRepath() = 0;
    // Layer 2 of the path occupancy map: true when the stamp overlaps the unit's own footprint.
    virtual bool StampLayer2(uint32_t id, const GroundLookAhead::Prediction& pose) = 0;
    virtual void RemoveLayer2(uint32_t id, const GroundLookAhead::Prediction& pose) = 0;
    virtual GroundLookAhead::Prediction GetCurrentPose(uint32_t id) const = 0;
};
