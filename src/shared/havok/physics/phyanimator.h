#pragma once

// The physics animator: the bodies one animated object makes from its model's physics
// blueprint, coupled with the object's skeleton both ways. Keyframed bodies follow the
// animation pose; fixed and dynamic bodies are simulated and their transforms go back into the
// animation as "bone:<name>" matrices, so the drawn skeleton follows physics.
//
// Before animators are used the visual layer binds the blueprint to the render model once
// (BindRenderModelToPhysics): each rigid body to the bone of its name, and every bone without a
// body of its own to the nearest body above it (the blueprint's dependency records). The
// animators then run their passes each frame on the presentation's thread. Presentation only.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/runtimestruct.h"
#include "shared/havok/physics/animatordata.h"

namespace ra
{
class RenderModel;
class Skeleton;
}  // namespace ra

namespace Phy
{
class Entity;
class PhyBluePrint;
class World;

// Binds each named rigid body of the blueprint to the model's bone of the same name, then
// builds the dependency records. A model without a skeleton or a body whose bone is missing
// gives its content message and false, and leaves every body unbound.
bool BindRenderModelToPhysics(PhyBluePrint& blueprint, const ra::RenderModel& model);
// Fills the dependency records from the bound bone indices: each body gets the body-less bones
// whose nearest ancestor with a body is its bone, and the bodies nearest below it as children.
void BuildBodyDependencies(PhyBluePrint& blueprint, const ra::RenderModel& model);

// The render model's bones as an animator reads them: per bone its model-space rest matrix,
// in skeleton order.
using PhyAnimatorBoneList = std::vector<Math::Matrix43f>;
std::shared_ptr<const PhyAnimatorBoneList> MakePhyAnimatorBoneList(const ra::Skeleton& skeleton);

// How the animator's instance is made: its user value and collision callback.
struct PhyAnimatorDataSettings
{
    intptr_t userValue = 0;
    AnimatorData::CollisionCallback callback;
};

class PhyAnimator
{
public:
    // Mode flags: which motion modes the bodies have.
    static constexpr uint32_t kHasFixed = 1;
    static constexpr uint32_t kHasKeyframed = 2;
    static constexpr uint32_t kHasDynamic = 4;

    // Makes the bodies of the blueprint's default rig at the transform when it names one.
    PhyAnimator(World& world, const Inv::RefBase& blueprint,
                std::shared_ptr<const PhyAnimatorBoneList> bones,
                const PhyAnimatorDataSettings& settings, const Math::Matrix43f& transform);
    // A clone: the source's transform and options; with the first option on, copies of the
    // source's bodies at that transform.
    PhyAnimator(const PhyAnimator& source, World& world,
                std::shared_ptr<const PhyAnimatorBoneList> bones,
                const PhyAnimatorDataSettings& settings);
    // The world destroys the bodies and constraints.
    virtual ~PhyAnimator();
    PhyAnimator(const PhyAnimator&) = delete;
    PhyAnimator& operator=(const PhyAnimator&) = delete;

    // Bodies
    // Makes the rig's missing bodies (the bodies of other rigs go) placed at their targets from
    // the pose buffer (or the rest pose without one). False for an invalid key.
    bool CreateAnimatorBodies(Dictionary::Key rig, const Math::Matrix43f& transform,
                              const RunTimeStruct::Buffer* pose);
    void RemoveAnimatorBodies(Dictionary::Key rig);
    // Where the body belongs: animator transform after its bone's model-space matrix from the
    // buffer, or after the bone's rest matrix without one. False when the body has no bound bone
    // of the bone list.
    bool ComputeBodyTarget(const Entity& body, const RunTimeStruct::Buffer* pose,
                           Math::Matrix43f& out) const;
    // The first blueprint node whose body lives here; else, with the first option off, the
    // first body; null when there is none.
    Entity* FindAnimatorRootBody() const;

    // Passes
    // Keyframed bodies follow the rest pose; otherwise free dynamic bodies are slowed to 10.
    void UpdatePhyAnimator(float time);
    // Moves a keyframed body (or one to be placed again) to its target: towards it over the
    // time while enabled, at once and stopped, its dynamic children with it, while disabled.
    void KeyframeBody(Entity& body, float time);
    // Puts the body's dynamic children (those not to be placed again) at the transform,
    // stopped, and theirs in turn.
    void PlaceDynamicChildren(const Entity& body, const Math::Matrix43f& transform);
    // Physics into the pose: 0 nothing written, 1 written, 2 written with a dynamic body.
    int32_t WritePhysicsPose(RunTimeStruct::Buffer& pose);
    // Puts every body that left the world back at its target, stopped.
    void ReplaceBodiesOutOfWorld();

    // Settings
    // Where the animated object stands now: keyframed bodies go for their targets from it at
    // the next pass.
    void SetAnimatorTransform(const Math::Matrix43f& transform) { m_transform = transform; }
    void SetPhyAnimatorEnabled(bool on);
    // For every body (an invalid key) or the first whose node has the key.
    void SetAnimatorMotionMode(Dictionary::Key body, int32_t mode);
    // Mode flags from the bodies' modes; raises the pending flag when a body is out of the
    // world.
    void RefreshAnimatorFlags();

    // State
    AnimatorData& GetData() { return *m_data; }
    const AnimatorData& GetData() const { return *m_data; }
    const std::vector<Entity*>& GetBodies() const { return m_data->GetEntities().GetItems(); }
    uint32_t GetModeFlags() const { return m_modeFlags; }
    const Math::Matrix43f& GetTransform() const { return m_transform; }
    bool IsEnabled() const { return m_enabled != 0; }
    // The first option: clones copy the bodies; the pose write may fall back to the first body.
    bool GetCopyBodiesOption() const { return m_options[0] != 0; }
    void SetCopyBodiesOption(bool on) { m_options[0] = on ? 1 : 0; }
    bool GetSecondOption() const { return m_options[1] != 0; }
    void SetSecondOption(bool on) { m_options[1] = on ? 1 : 0; }
    // A dynamic body was placed at creation since the last per-frame pass.
    bool IsPlaced() const { return m_placed != 0; }
    // Bodies were made, or some body is out of the world.
    bool IsPending() const { return m_pending != 0; }

private:
    PhyBluePrint* GetBluePrint() const;
    std::unique_ptr<AnimatorData> MakeData() const;

    World& m_world;
    Inv::RefBase m_blueprint;
    PhyAnimatorDataSettings m_settings;
    std::unique_ptr<AnimatorData> m_data;
    uint32_t m_modeFlags = 0;
    Math::Matrix43f m_transform;
    uint8_t m_enabled = 1;
    uint8_t m_options[2] = {1, 1};
    uint8_t m_placed = 0;
    uint8_t m_pending = 0;
    std::shared_ptr<const PhyAnimatorBoneList> m_bones;
};
}  // namespace Phy
