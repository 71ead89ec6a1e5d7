#pragma once

// One model of an animator visual: the render model instance (skeleton, motion tree, play
// list, data instance, behaviours, actions) made from one model entry of an animator
// blueprint, its place (the visual's transform and uniform scale), its render state, its
// material index and its physics component: while the visual physics world runs and the model
// has a physics blueprint and a skeleton, a physics animator (the model's bodies in that world)
// and the contact manager that turns their contacts into the visual's events. Without them every
// physics query answers "no physics". Main thread.

#include <cstdint>
#include <memory>

#include "engine/math/matrix.h"
#include "engine/math/obb.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/util/boundvolume.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/refbase.h"

namespace dca
{
class Context;
}
namespace ra
{
class RenderModelInstance;
}
namespace Viz
{
class View;
}
namespace Phy
{
class ContactManager;
class PhyAnimator;
}  // namespace Phy
class AnimatorContactOwner;
class AnimatorVisual;
struct LitObject;

namespace SimVis
{
// The model's part in the visual physics world: the physics blueprint, and while the world runs
// the physics animator with the contact manager its bodies report to. Shared with the physics
// break records of the visual; the last holder's release deletes the animator.
struct AnimatorComponentPhysics
{
    AnimatorComponentPhysics();
    ~AnimatorComponentPhysics();
    AnimatorComponentPhysics(const AnimatorComponentPhysics&) = delete;
    AnimatorComponentPhysics& operator=(const AnimatorComponentPhysics&) = delete;

    // The animator's bodies leave the world that made them (when it still runs), then the
    // animator and the contact manager go.
    void Release();
    // The animator has simulated (dynamic) bodies.
    bool IsActive() const;

    Inv::RefBase blueprint;
    std::unique_ptr<AnimatorContactOwner> owner;
    std::unique_ptr<Phy::ContactManager> contacts;
    std::unique_ptr<Phy::PhyAnimator> animator;  // after the contact manager its bodies call
    uint64_t worldGeneration = 0;                // of the world that holds the bodies
};

// Every attachment's physics lets go of its bodies: the visual physics world is about to go.
void ReleaseAllAttachmentPhysics();
}  // namespace SimVis

class AnimatorAttachment
{
public:
    // Attachment flags
    static constexpr uint32_t kDefaultFlags = 0x02;
    static constexpr uint32_t kDamageOwn = 0x04;
    static constexpr uint32_t kDetached = 0x08;  // not rendered, not stepped
    static constexpr uint32_t kPrimary = 0x10;
    static constexpr uint32_t kDamageAdded = 0x20;
    // The physics parts that mark a damage model.
    static bool IsDamagePartName(const char* name);

    // Makes the model instance in the context and registers a reload callback on the model
    // (taken out before the instance is destroyed).
    AnimatorAttachment(const Inv::RefBase& model, dca::Context* context);
    // Clone: the model instance cloned in `mode` in the context; a new, empty physics
    // component; id 0.
    AnimatorAttachment(const AnimatorAttachment& source, int32_t mode, dca::Context* context);
    ~AnimatorAttachment();
    AnimatorAttachment(const AnimatorAttachment&) = delete;
    AnimatorAttachment& operator=(const AnimatorAttachment&) = delete;

    // The entry's physics blueprint, taken by the next Init.
    void SetPhysicsBlueprint(const Inv::RefBase& blueprint) { m_physicsBlueprint = blueprint; }
    const Inv::RefBase& GetPhysicsBlueprint() const { return m_physicsBlueprint; }
    // `own`: an attachment of the visual's own blueprint (false: added later by name).
    void Init(float lod, AnimatorVisual& visual, bool own);
    // The physics set-up again for a world that started after Init; nothing while the
    // attachment has its animator.
    void StartPhysics(AnimatorVisual& visual);
    // A clone's physics: with the source's animator and a running world, an animator copied
    // from it without its bodies (the copy makes the rig or ragdoll it needs); nothing more
    // when `copyAnimator` is false.
    void InitCloneePhysics(AnimatorVisual& visual, const AnimatorAttachment& source,
                           bool copyAnimator);
    void Reset();

    void SetTransform(const Math::Matrix43f& transform);
    const Math::Matrix43f& GetTransform() const { return m_transform; }
    // The scale rows become `scale` (uniform).
    void SetScale(float scale);
    const Math::Matrix43f& GetRenderTransform() const { return m_renderTransform; }

    // Nothing while detached. `lod` 0..4, `damageState` 0..3 (4: none).
    void Render(AnimatorVisual& visual, Viz::View* view, bool colour, bool depthOnly, int32_t lod,
                int32_t damageState);

    std::shared_ptr<SimVis::AnimatorComponentPhysics> PhysicsHandle() const { return m_physics; }
    // The physics animator, or null.
    Phy::PhyAnimator* GetPhyAnimator() const;
    // The physics animator exists and its first flag (clones copy its bodies) is clear.
    bool PhysicsFlagClear() const;
    // Whether the physics blueprint has a part (a rig) of the name.
    bool HasPhysicsPart(Dictionary::Key name) const;
    // With an active animator: its answer against the visual's variables; 1 places the visual
    // where the bodies are, 2 also writes their pose into the visual's skeleton values.
    void UpdatePose(AnimatorVisual& visual);
    // The sphere or ray in model space (the inverse of the render transform) against the
    // model's collision mesh of the damage state and level; the hit back in world space.
    bool IntersectSphere(const Math::Spheref& sphere, Math::Vector3f& hit, int32_t lod,
                         int32_t damageState) const;
    bool IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit, int32_t lod,
                      int32_t damageState) const;
    // Ignored up to length 0.001 and without a physics animator; else every simulated body
    // takes it.
    void ApplyImpulse(const Math::Vector3f& impulse);

    ra::RenderModelInstance& GetModelInstance() const { return *m_instance; }
    const Inv::RefBase& GetModel() const { return m_model; }
    int32_t GetMaterialId() const { return m_materialId; }
    void SetId(int32_t id) { m_id = id; }
    int32_t GetId() const { return m_id; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    bool IsDetached() const { return (m_flags & kDetached) != 0; }
    bool IsPrimary() const { return (m_flags & kPrimary) != 0; }
    float GetLod() const { return m_lod; }
    // The model's box placed by the render transform (scale, then the visual's transform).
    Math::OBBf GetWorldBox() const;
    // Renders done (not detached), for tests and statistics.
    uint32_t GetRenderCount() const { return m_renderCount; }

private:
    class ReloadCallback;
    bool HasDamagePart() const;
    // The animator, contact manager and rig flag of the visual, for the component.
    void SetUpPhysics(AnimatorVisual& visual, const SimVis::AnimatorComponentPhysics* source);
    void ReleaseLighting();
    Math::OBBf WorldBox(const BoundVolume& bounds) const;
    Math::Matrix43f m_transform = Math::Matrix43f::Identity();
    Math::Matrix43f m_scale = Math::Matrix43f::Identity();
    std::shared_ptr<SimVis::AnimatorComponentPhysics> m_physics;
    Inv::RefBase m_physicsBlueprint;
    Math::Matrix43f m_renderTransform = Math::Matrix43f::Identity();
    Inv::RefBase m_model;
    dca::Context* m_context;  // not owned
    std::unique_ptr<ra::RenderModelInstance> m_instance;
    std::unique_ptr<ReloadCallback> m_reload;
    int32_t m_materialId = -1;
    int32_t m_id = 0;
    uint32_t m_flags = kDefaultFlags;
    float m_lod = -1.0f;
    LitObject* m_lighting = nullptr;  // the light manager's, made at the first lit render
    uint32_t m_renderCount = 0;
};
