#pragma once

// Where simulation time becomes frame time. Every visual the dispatch makes carries one
// VisBehaviour: it keeps the last three transforms the simulation gave (previous, current,
// next) and each frame shows the visual between the previous and the current one by the
// elapsed fraction of the step. Once per simulation step (driven by its update list) it
// derives "Velocity", "Direction" and "Turn_Rate", applies delayed states and advances its
// interpolated variables. It also keeps the visual's named targets.
//
// VisBehaviourUpdateList holds the behaviours that have something to advance at the next
// simulation step; a behaviour stays while its step reports a change. Main thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/util/dcakey.h"
#include "game/simvis/animatortarget.h"
#include "game/viz/visual.h"

class AnimatorVisual;
class VisBehaviourUpdateList;

namespace Dirt
{
class HeightMirror;
}

class VisBehaviour : public Visual::Behaviour
{
public:
    VisBehaviour();
    // Leaves the update list; the targets leave their context and are deleted.
    ~VisBehaviour() override;
    VisBehaviour(const VisBehaviour&) = delete;
    VisBehaviour& operator=(const VisBehaviour&) = delete;

    // Visual::Behaviour
    // The frame: the visual is shown between the previous and the current transform, due
    // delayed states are applied and variables interpolated. Fatal without a visual.
    bool Update(float elapsed) override;
    // Keeps the visual (and whether it is an animator visual); the targets move to its
    // context.
    void Attach(Visual* visual) override;

    // From the dispatch records
    // Interpolated: the next transform (the list is asked to step this behaviour). Otherwise
    // a jump: all three slots, the visual at once and zero motion sent.
    void SetTransform(const Math::Matrix43f& transform, bool interpolate, float duration);
    // A positive delay queues the state; otherwise due queued states go first, then this one.
    void SetState(dca::Key state, dca::Key value, float delay);
    // True when an interpolated value changed (or the name is new).
    bool SetVariable(dca::Key name, float value, bool interpolate);
    // Simulation steps per second.
    void SetStepRate(float stepRate) { m_stepRate = stepRate; }
    float GetStepRate() const { return m_stepRate; }

    // The per-step work; true while the behaviour must stay in the update list.
    bool StepFrame();

    // The visibility last applied to the visual's manager entry.
    bool IsVisible() const { return m_visible; }
    void SetVisibleFlag(bool visible) { m_visible = visible; }

    void SetUpdateList(VisBehaviourUpdateList* list) { m_updateList = list; }
    VisBehaviourUpdateList* GetUpdateList() const { return m_updateList; }
    AnimatorTarget::TargetList& GetTargets() { return m_targets; }

    Visual* GetVisual() const { return m_visual; }
    bool IsMoving() const { return m_moving; }
    const Math::Matrix43f& GetPreviousTransform() const { return m_transforms[m_previous]; }
    const Math::Matrix43f& GetCurrentTransform() const { return m_transforms[m_current]; }
    const Math::Matrix43f& GetNextTransform() const { return m_transforms[m_next]; }
    size_t GetDelayedStateCount() const { return m_delayedStates.size(); }
    bool IsTrackingTerrain() const { return m_trackTerrain; }

private:
    struct InterpolatedVariable
    {
        dca::Key name;
        float values[3] = {0.0f, 0.0f, 0.0f};  // per transform slot
    };
    struct DelayedState
    {
        dca::Key state;
        dca::Key value;
        float remaining = 0.0f;
        bool due = false;
    };

    // Sends the motion variables that changed (zero when not moving); true when any was sent.
    bool StepMotion(bool moving);
    bool StepTerrain();
    void ShowTransform(const Math::Matrix43f& transform);
    void ApplyState(dca::Key state, dca::Key value);
    void RefreshPendingWork();
    float GetFraction() const;

    Visual* m_visual = nullptr;
    AnimatorVisual* m_animatorVisual = nullptr;  // the same visual when it is one
    bool m_visible = true;
    float m_stepRate = 1.0f;

    // Transform slots
    int32_t m_previous = 0;
    int32_t m_current = 1;
    int32_t m_next = 2;
    Math::Matrix43f m_transforms[3];
    float m_durations[3] = {0.0f, 0.0f, 0.0f};  // in steps
    bool m_moving = false;

    std::vector<InterpolatedVariable> m_variables;
    AnimatorTarget::TargetList m_targets;
    VisBehaviourUpdateList* m_updateList = nullptr;  // not owned

    // The last motion values sent; the first step sends all three.
    float m_lastVelocity = -1.0f;
    float m_lastDirection = 360.0f;
    float m_lastTurnRate = 3.4028235e38f;

    std::vector<DelayedState> m_delayedStates;  // in the order queued

    // Terrain
    dca::Key m_terrainMaterialState;
    bool m_trackTerrain = false;
    dca::Key m_lastTerrainMaterial;

    // The rotations of the previous and the current slot, once a frame has blended them; any
    // change of the slots clears the mark.
    Math::Quaternionf m_blendFrom;
    Math::Quaternionf m_blendTo;
    bool m_blendReady = false;

    // The last ProcessNewFrame that took this behaviour (its list's).
    friend class VisBehaviourUpdateList;
    uint64_t m_processStamp = 0;
};

class VisBehaviourUpdateList
{
public:
    VisBehaviourUpdateList() = default;
    VisBehaviourUpdateList(const VisBehaviourUpdateList&) = delete;
    VisBehaviourUpdateList& operator=(const VisBehaviourUpdateList&) = delete;

    // To pending and keep.
    void Add(VisBehaviour* behaviour);
    // Every occurrence, from both.
    void Remove(VisBehaviour* behaviour);
    // A new simulation step was handed over.
    void MarkNewFrame() { m_newFrame.store(1); }
    // The elapsed part of the current simulation step.
    void SetFraction(float fraction) { m_fraction = fraction; }
    float GetFraction() const { return m_fraction; }
    // When a new step was marked: each pending behaviour (in visual id order, once) steps;
    // those that still change stay for the next step.
    void ProcessNewFrame();

    // The ground the behaviours track (null: none); not owned.
    void SetHeightMirror(const Dirt::HeightMirror* mirror) { m_heightMirror = mirror; }
    const Dirt::HeightMirror* GetHeightMirror() const { return m_heightMirror; }

    size_t GetPendingCount() const { return m_pending.size(); }
    bool IsPending(const VisBehaviour* behaviour) const;

private:
    // A behaviour to step and its visual's id.
    struct Keyed
    {
        int32_t id;
        VisBehaviour* behaviour;
    };

    std::atomic<int32_t> m_newFrame{0};
    float m_fraction = 0.0f;
    std::vector<VisBehaviour*> m_pending;
    std::vector<VisBehaviour*> m_keep;
    std::vector<Keyed> m_order;  // the step order of one ProcessNewFrame (its room kept)
    const Dirt::HeightMirror* m_heightMirror = nullptr;
};
