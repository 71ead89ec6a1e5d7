#pragma once

// The terrain's animator: data-condition-action actions placed at points of the ground that
// belong to no entity (shells hitting the ground, effects the HUD places). It owns a context of
// its own whose transform is the action's, starts actions by name from the action database, and
// answers the terrain actor queue's calls by the ids the queue gave. Ids it hands out itself (a
// start with id 0, e.g. an action starting a further one) count up from 0x80000000 in unsigned
// arithmetic, so they never meet the small positive ids of entity animators. Ray tests read the
// ground's height mirror. At most one exists (TerrainAnimator::Create); the session's load step
// "Simulation" makes it and its unload destroys it. Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "game/gamemod/mod/terrainanimatorinterface.h"
#include "game/simvis/animatortarget.h"
#include "shared/dataconditionaction/dcacontext.h"

namespace Dirt
{
class HeightMirror;
}

class TerrainAnimatorImp final : public TerrainAnimatorInterface
{
public:
    // The context the terrain's actions run in.
    class TerrainContext final : public dca::Context
    {
    public:
        explicit TerrainContext(TerrainAnimatorImp& animator) : m_animator(animator) {}
        // A new id of the animator; the transform given, else the executing instance's, else
        // the stamped action transform, else the identity.
        dca::ActionHandle StartAction(dca::Key action, int32_t flag, float parameter,
                                      const Math::Matrix43f* transform) override;
        void StopAction(int32_t id, Dictionary::Key attachment) override;
        bool IsVisible() const override { return true; }
        const char* GetName() const override { return "TerrainAnimator"; }
        int32_t FindMarker(const char* /*name*/) const override { return -1; }
        // Every marker: the executing instance's transform, else the stamped action transform,
        // else the identity; always true.
        bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override;
        // The ground's ray walk (ground and water); false without a mirror or a hit.
        bool IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const override;

    private:
        TerrainAnimatorImp& m_animator;
    };

    static constexpr uint32_t kFirstLastActionID = 0x7FFFFFFFu;

    // `ground` may be null (ray tests then miss).
    explicit TerrainAnimatorImp(std::shared_ptr<const Dirt::HeightMirror> ground);
    // Kills every running action of the context.
    ~TerrainAnimatorImp() override;
    TerrainAnimatorImp(const TerrainAnimatorImp&) = delete;
    TerrainAnimatorImp& operator=(const TerrainAnimatorImp&) = delete;

    // TerrainAnimatorInterface. `flag` != 0 starts a sustained instance (with a given id).
    void StartAction(uint32_t id, dca::Key action, const Math::Matrix43f& transform, uint8_t flag,
                     float delaySeconds) override;
    void StopAction(uint32_t id) override;
    void SetActionTransform(uint32_t id, const Math::Matrix43f& transform) override;
    // The option of every binding of the actions with that id (1 visible, 0 hidden).
    void SetActionVisible(uint32_t id, bool visible) override;
    // The secondary option of every binding of the actions with that id (1 hidden by the fog).
    void SetActionFOWHidden(uint32_t id, bool hidden) override;
    void SetParameter(dca::Key parameter, dca::Key value) override;
    bool IsActionRunning(uint32_t id) const override;

    // The start itself: id 0 takes a new id. Answers the id, 0 when nothing started (an
    // unknown name, no action database).
    uint32_t Start(uint32_t id, dca::Key action, const Math::Matrix43f* transform, bool sustained,
                   float delaySeconds);
    // Advances the running actions (their timed commands and bindings) by dt seconds.
    void Update(float dt);

    // Named targets the actions' commands can address: a visual followed, or a fixed place.
    void SetTargetVisual(dca::Key name, Visual* visual) { m_targets.SetTargetVisual(name, visual); }
    void SetTargetTransform(dca::Key name, const Math::Matrix43f& transform)
    {
        m_targets.SetTargetTransform(name, transform);
    }

    // "terrain_animator_debug": while on, Update draws the running actions as debug text.
    void SetDebug(bool on) { m_debug = on; }
    bool IsDebug() const { return m_debug; }
    // The debug description of the running actions (one line per instance).
    std::string GetDebugText() const;

    TerrainContext& GetContext() { return *m_context; }
    const Dirt::HeightMirror* GetGround() const { return m_ground.get(); }
    uint32_t GetLastActionID() const { return m_lastActionID; }

private:
    std::shared_ptr<const Dirt::HeightMirror> m_ground;
    // Unsigned, so the sum past 0x7FFFFFFF is defined; 0 is skipped on wrapping.
    uint32_t m_lastActionID = kFirstLastActionID;
    std::unique_ptr<TerrainContext> m_context;
    // Registered with the context while both live.
    AnimatorTarget::TargetList m_targets;
    bool m_debug = false;
};

namespace TerrainAnimator
{
// Makes the animator over the ground and replaces the process-wide one (always true).
bool Create(std::shared_ptr<const Dirt::HeightMirror> ground);
void Destroy();
// Null outside Create and Destroy.
TerrainAnimatorImp* Instance();
// Actions the terrain's animators started since the process began (the presentation line's
// count).
uint64_t GetStartedCount();
}  // namespace TerrainAnimator
