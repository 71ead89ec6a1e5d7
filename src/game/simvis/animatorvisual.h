#pragma once

// The viz object that shows one entity (or a prop, a cinematic actor): made from an art name,
// it keeps what the dispatch and its behaviour tell it (transform, variables, states, events,
// running actions, visibility, material) so that the drawing side and the save can read it.
// Its bounds are a box of its half extents around its transform; its ray and sphere tests are
// that box's. Main thread (the visual update's and the dispatch execution's).

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "game/viz/visual.h"
#include "shared/dataconditionaction/legacydcacontext.h"

class AnimatorVisual : public Visual
{
public:
    // m_flags
    static constexpr uint32_t kEvaluate = 0x01;
    static constexpr uint32_t kVisible = 0x02;
    static constexpr uint32_t kInView = 0x04;
    // The events kept: the oldest go first beyond this.
    static constexpr size_t kMaxEvents = 64;

    struct Variable
    {
        dca::Key name;
        float value = 0.0f;
    };
    struct State
    {
        dca::Key name;
        dca::Key value;
    };
    struct RunningAction
    {
        int32_t id = 0;
        dca::Key action;
        dca::Key attachment;
        bool persist = false;
        float parameter = 0.0f;
        bool hasTransform = false;
        Math::Matrix43f transform;
    };
    // What StartAction answers: {0, invalid} when nothing started.
    struct ActionHandle
    {
        int32_t id = 0;
        dca::Key attachment;
    };

    AnimatorVisual(int32_t id, std::string artName, uint32_t handleID);
    ~AnimatorVisual() override;

    // Viz::Object
    // World and shadow views, view changes reported, latent updates; bounds given.
    void Initialise() override;
    void SetActive(bool atLoadEnd) override;
    // The behaviour's update; the pending work is taken.
    void Update(float elapsed, bool latent) override;
    // Nothing is drawn by this form.
    void Render(Viz::View* view, Viz::RenderContext* context, Dictionary::Key technique) override;
    bool IsVisibleIn(const Math::Frustum& frustum) const override;
    bool IntersectsSphere(const Math::Spheref& sphere) const override;
    bool IntersectRay(const Math::Rayf& ray, float& distance, bool precise) const override;
    void Show() override;
    void Hide() override;
    const char* GetName() const override { return m_artName.c_str(); }
    int32_t GetRenderClass(int32_t /*viewClass*/) const override { return 0; }
    // Stores the transform and recomputes the bounds.
    void SetTransform(const Math::Matrix43f& transform) override;
    bool IsAnimatorVisual() const override { return true; }

    // Visual: against the world box; the hit is where the ray enters it (its origin when it
    // starts inside), or the box's point nearest the sphere's centre.
    bool IntersectSphereDetailed(const Math::Spheref& sphere, Math::Vector3f& hit) const override;
    bool IntersectRayDetailed(const Math::Rayf& ray, Math::Vector3f& hit,
                              bool precise) const override;

    // Placement and bounds
    // SetTransform, and kept as the simulation's transform.
    void SetSimulationTransform(const Math::Matrix43f& transform);
    const Math::Matrix43f& GetSimulationTransform() const { return m_simTransform; }
    void SetHalfExtents(const Math::Vector3f& halfExtents);
    const Math::Vector3f& GetHalfExtents() const { return m_halfExtents; }
    // The box of the half extents around the transform, axis-aligned in the world.
    Math::AABBf ComputeWorldBox() const;
    // The box of the half extents placed by the transform.
    Math::AABBf ComputeWorldBox(const Math::Matrix43f& transform) const;
    // Keeps the world box as the object's bounds and gives it to the manager's record.
    void RecomputeBounds();
    // The bounds placed at the transform (a new simulation step's), which the visual shows
    // once it is updated; until then a visual out of every view is found where it stands.
    void RecomputeBounds(const Math::Matrix43f& at);

    // Data of the look
    void SetVariable(dca::Key name, float value);
    // The variable becomes from + t * delta.
    void InterpolateVariable(dca::Key name, float from, float delta, float t);
    // False when the variable was never set.
    bool FindVariable(dca::Key name, float& value) const;
    const std::vector<Variable>& GetVariables() const { return m_variables; }
    void SetState(dca::Key name, dca::Key value);
    // Invalid when the state was never set.
    dca::Key FindStateValue(dca::Key name) const;
    const std::vector<State>& GetStates() const { return m_states; }
    void TriggerEvent(dca::Key event);
    // The events fired, oldest first (at most kMaxEvents).
    const std::vector<dca::Key>& GetEvents() const { return m_events; }

    // Actions. An id of 0 gives the next id of the visual's own (from 0x80000000); an action
    // started again under a running id replaces it.
    ActionHandle StartAction(dca::Key action, bool persist, float parameter, int32_t actionID,
                             dca::Key attachment, const Math::Matrix43f* transform);
    // Id 0 does nothing; an invalid attachment matches any.
    void StopAction(int32_t actionID, dca::Key attachment);
    const std::vector<RunningAction>& GetRunningActions() const { return m_actions; }
    // Null when the id is not running.
    const RunningAction* FindAction(int32_t actionID) const;
    void SetActionParameter(dca::Key name, dca::Key value);
    // Invalid when never set.
    dca::Key FindActionParameter(dca::Key name) const;
    const std::vector<State>& GetActionParameters() const { return m_actionParameters; }

    // Visibility (kVisible); in view (kInView) follows Show and Hide.
    void SetVisible(bool visible);
    bool IsVisible() const { return (m_flags & kVisible) != 0; }
    bool IsInView() const { return (m_flags & kInView) != 0; }

    // Asks the manager for an update of this visual when something told to it waits for one
    // (once; an unregistered visual keeps the work pending).
    void RefreshPendingWork();
    bool HasPendingWork() const { return m_pendingWork; }
    uint32_t GetUpdateRequestCount() const { return m_updateRequests; }

    // The hit-material key: only the first valid one is kept (false for later ones).
    bool SetMaterialKey(dca::Key material);
    dca::Key GetMaterialKey() const { return m_materialId; }
    // The simulation's animator id (0: no entity drives this visual).
    void SetEntityInfo(int32_t animatorID) { m_entityInfo = animatorID; }
    int32_t GetEntityInfo() const { return m_entityInfo; }
    // The dispatch handle id of the records that drive this visual.
    void SetHandleID(uint32_t handleID) { m_handleID = handleID; }
    uint32_t GetHandleID() const { return m_handleID; }
    const std::string& GetArtName() const { return m_artName; }

    // The context in which the visual's named targets are kept.
    dca::legacy::Context* GetDCAContext() { return &m_dcaContext; }

    uint32_t m_flags = kEvaluate | kVisible;
    dca::Key m_materialId;  // invalid until the first material key
    int32_t m_entityInfo = 0;

private:
    void MarkPendingWork() { m_pendingWork = true; }

    std::string m_artName;
    uint32_t m_handleID;
    Math::Matrix43f m_simTransform;
    Math::Vector3f m_halfExtents;
    std::vector<Variable> m_variables;  // in the order first set
    std::vector<State> m_states;        // in the order first set
    std::vector<dca::Key> m_events;
    std::vector<RunningAction> m_actions;  // in the order started
    std::vector<State> m_actionParameters;
    // The last id handed out; the first one given is 0x80000000.
    uint32_t m_nextActionId = 0x7FFFFFFFu;
    bool m_pendingWork = false;
    uint32_t m_updateRequests = 0;
    dca::legacy::Context m_dcaContext;
};
