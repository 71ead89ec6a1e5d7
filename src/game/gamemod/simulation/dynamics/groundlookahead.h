#pragma once

// The predictive avoidance of a large ground unit (footprint 3 or more, priority 3 or more).
// Every step of its owner it predicts where the unit will be in 3 seconds and places the
// owner's layer-1 footprint there in the prediction grid; when its counter has run down it
// looks for what stands in the predicted footprint's cells:
// - mode 1, units of the owner's player nearer the owner's goal: the owner yields (a tenth of
//   its speed) for 15 steps;
// - mode 2, a large mover crossing head-on or going the same way: the owner searches a new path
//   around that mover's predicted footprint (the path-search bracket) and waits 30 steps;
// - mode 3, a large unit standing there: a new path as for mode 2.
// The owner's dynamics answers through the host interface. Blockers are kept by entity id (at
// most 24), so a unit gone since is simply not found again.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/vector.h"

class IGroundLookAheadHost;
class WorldCommandReadStream;
class WorldCommandWriteStream;

class GroundLookAhead
{
public:
    enum Mode : int32_t
    {
        kNone = 0,
        kYield = 1,
        kWayCrossed = 2,
        kStandingBlocker = 3,
    };
    static constexpr float kHorizon = 3.0f;   // seconds
    static constexpr float kStepTime = 0.1f;  // seconds
    static constexpr int32_t kHorizonSlices = 30;
    static constexpr float kCrossingAngle = 1.2566371f;  // 72 degrees
    static constexpr int32_t kYieldTicks = 15;
    static constexpr int32_t kRepathTicks = 30;
    static constexpr size_t kMaxBlockers = 24;
    // Search kinds of the path-search bracket that may place a blocker.
    static constexpr int32_t kSearchFull = 0;
    static constexpr int32_t kSearchLeg = 1;

    // A prediction: position (x, z) and direction (x, z).
    struct Prediction
    {
        Math::Vector2f position;
        Math::Vector2f heading;
    };

    // An entity found in a predicted cell.
    struct Neighbour
    {
        uint32_t id = 0;
        // Its own avoidance record (ground or flight dynamics with one), else null.
        const GroundLookAhead* lookAhead = nullptr;
        bool moving = false;  // its GetMoveResult is 0
        bool sameOwner = false;
        // Squared distance from it to the owner's goal.
        float distanceToGoalSq = 0.0f;
    };

    explicit GroundLookAhead(IGroundLookAheadHost& host) : m_host(host) {}

    // One step of the owner (after its sub-states).
    void Tick();
    // The blocker search of a step whose counter has run down; the mode.
    int32_t FindBlockers();
    // The path-search bracket's blocker: placed before a search of kind 0 or 1, removed after.
    void PlaceBlocker(int32_t searchKind);
    void RemoveBlocker(int32_t searchKind);
    // The owner's Finish: counter 0, mode 0, no blockers.
    void Reset();
    // Off until the next Reset (the owner could not reach its goal while cooling down).
    void Disable();
    bool IsCoolingDown() const { return m_counter > 0; }
    bool IsYielding() const { return m_mode == kYield && m_counter > 0; }
    bool ListsBlocker(uint32_t id) const;

    int32_t GetMode() const { return m_mode; }
    int32_t GetCounter() const { return m_counter; }
    void SetCounter(int32_t ticks) { m_counter = ticks; }
    const Prediction& GetFocus() const { return m_focus; }
    const Prediction& GetPrediction() const { return m_predicted; }
    const std::vector<uint32_t>& GetBlockers() const { return m_blockers; }

    // The record in a saved game, in member order; Load changes nothing when it fails.
    void Save(WorldCommandWriteStream& stream) const;
    bool Load(WorldCommandReadStream& stream);
    // The state of a record read into a scratch one.
    void TakeSavedState(const GroundLookAhead& loaded);

private:
    void Predict();
    bool BracketHolds(int32_t searchKind) const;

    IGroundLookAheadHost& m_host;
    int32_t m_mode = kNone;
    int32_t m_counter = 0;
    Prediction m_focus{};
    Prediction m_predicted{};
    std::vector<uint32_t> m_blockers;
    // The prediction of the last blocker found by the current search.
    Prediction m_lastBlockerPrediction{};
};

// What the avoidance reads of and asks from its owner's dynamics.
class IGroundLookAheadHost
{
public:
    virtual ~IGroundLookAheadHost() = default;
    virtual uint32_t GetOwnerId() const = 0;
    // The owner stands stopped, a new request waits, or the world has no prediction grid.
    virtual bool IsAvoidancePaused() const = 0;
    // Sub-states 1, 2 or 3 with a speed above 0.
    virtual bool IsDrivingAlongPath() const = 0;
    // A copy of the current path and a drive state filled as the motion step fills it (the
    // unit's pose returned); each step runs the driver chain over `seconds` and answers its
    // result and the pose.
    virtual GroundLookAhead::Prediction BeginPathCopy() = 0;
    virtual int32_t StepPathCopy(float seconds, GroundLookAhead::Prediction& pose) = 0;
    virtual GroundLookAhead::Prediction PredictPoseAhead(float seconds) const = 0;
    // Into the world shrunk by half the owner's path size.
    virtual void ClampIntoWorld(Math::Vector2f& point) const = 0;
    // Layer 1 out of the prediction grid and back in at the pose.
    virtual void PlacePredictedFootprint(const GroundLookAhead::Prediction& pose) = 0;
    // The pending request targets a direction.
    virtual bool RequestTargetsDirection() const = 0;
    // The placed cells of layer 1 (only the first one for a unit without extra length), and the
    // entities a prediction-grid test at one finds when only entities block it.
    virtual uint32_t GetPredictedCellCount() const = 0;
    virtual std::vector<GroundLookAhead::Neighbour> TestPredictedCell(uint32_t cell) const = 0;
    virtual float GetOwnDistanceToGoalSq() const = 0;
    // Mode 1: the maximum speed set again at its current value (a tenth while yielding).
    virtual void Yield() = 0;
    // Modes 2 and 3: the pending request issued again as a move.
    virtual void ReissueRequest() = 0;
    // The bracket: whether an entity has ground or flight dynamics; its layer 2 on the
    // occupancy grid at a pose (true when the owner's footprint rectangle then holds an entity in
    // pathfinding); taking it off; the entity's current pose.
    virtual bool HasGroundOrFlightDynamics(uint32_t id) const = 0;
    virtual bool PlaceBlockerFootprint(uint32_t id, const GroundLookAhead::Prediction& pose) = 0;
    virtual void RemoveBlockerFootprint(uint32_t id) = 0;
    virtual GroundLookAhead::Prediction GetCurrentPose(uint32_t id) const = 0;
};
