#pragma once

// The viz object that shows one entity (or a prop, a ghost, a front-end model) on screen: a set
// of attachments, each one model of an animator blueprint with its render model instance. The
// visual's own blueprint gives the first attachments (the first of them is the primary, whose
// model carries the animation template and the variable layout); further blueprints are
// attached and detached by name, at update stage 4. States, variables and events go to every
// attachment's data; actions start on the attachments that list them. Bounds come from the
// models' boxes. While the visual physics runs, the physics commands keep the visual's rig
// actions and ragdoll flags and hand copies of dying or breaking visuals to the orphan
// managers. A ragdoll the primary model's animation names for its template is made in the
// world, held by the primary model's animation state, starts from the skeleton's pose and, each
// update, writes its pose into the skeleton the visual renders. The attachments' physics
// animators hold the models' rig bodies: rig actions make and remove them, and bodies that
// simulate place the visual each frame. Main thread (the visual update's and the dispatch
// execution's).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/obb.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/util/random.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/runtimestruct.h"
#include "game/simvis/animatordcacontext.h"
#include "game/viz/visual.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "shared/renderanim/rainsplashmesh.h"

class AnimatorAttachment;
struct Chapter;
class TeamColourManager;
namespace Phy
{
class OrphanManager;
}
class AnimatorBlueprint;
namespace Havok
{
class IHavokRagdoll;
class SkeletonBinding;
}  // namespace Havok
namespace SimVis
{
struct AnimatorComponentPhysics;
class VehiclePhysics;
}  // namespace SimVis
namespace ra
{
class RenderModelInstance;
}

class AnimatorVisual : public Visual
{
public:
    // m_flags
    static constexpr uint32_t kEvaluate = 0x01;
    static constexpr uint32_t kVisible = 0x02;
    static constexpr uint32_t kInView = 0x04;
    static constexpr uint32_t kBoundsDirty = 0x10;
    static constexpr uint32_t kPreciseIntersection = 0x20;
    static constexpr uint32_t kOrphanOnDeath = 0x40;
    static constexpr uint32_t kAnimated = 0x80;
    static constexpr uint32_t kPhysicsEnabled = 0x200;

    // Stage 2 work
    static constexpr uint8_t kStage2RigPhysics = 0x01;  // attachments' bodies to step
    static constexpr uint8_t kStage2RigPose = 0x02;
    static constexpr uint8_t kStage2Breaks = 0x04;
    static constexpr uint8_t kStage2Ragdoll = 0x08;
    static constexpr uint8_t kStage2Continuous = 0x10;
    static constexpr uint8_t kStage2DamageChanged = 0x20;
    static constexpr uint8_t kStage2AnimateHidden = 0x40;
    // Stage 3 work
    static constexpr uint8_t kStage3PhysicsMoved = 0x01;
    static constexpr uint8_t kStage3RagdollPose = 0x02;
    static constexpr uint8_t kStage3Tracking = 0x04;
    static constexpr uint8_t kStage3Bounds = 0x08;
    // Stage 4 work
    static constexpr uint8_t kStage4ContextWork = 0x01;
    static constexpr uint8_t kStage4Attachments = 0x02;

    // Levels of detail 0 (finest) to kMaxLod; the thresholds of levels 0 to 3.
    static constexpr int32_t kMaxLod = 4;
    static constexpr float kLodThresholds[4] = {20.0f, 40.0f, 80.0f, 160.0f};
    // The damage state values, by index ("damage_state"); 4: none of them.
    static constexpr int32_t kNoDamageState = 4;

    // A temporary owner of the visual's transform (interpolators, welder); owned by the visual.
    class TransformOverride
    {
    public:
        virtual ~TransformOverride() = default;
        // False once it has ended.
        virtual bool Update(float dt) = 0;
        virtual void GetTransform(Math::Matrix43f& out) = 0;
    };

    struct TeamColourRecord
    {
        bool set = false;
        Math::Vector4f colours[8];
        std::string badge;
        std::string pattern;

        // The colours of `chapter` as a visual wears them: the manager's paints (0-255) scaled
        // to 0-1, each paint followed by its specular colour and gloss.
        static TeamColourRecord FromChapter(const TeamColourManager& colours,
                                            const Chapter& chapter);
    };

    // The art name is the blueprint's name; `handleID` seeds the visual's random generator
    // (0: seeded from the object id).
    AnimatorVisual(int32_t id, const Inv::RefBase& blueprint, const Math::Matrix43f& transform,
                   uint32_t handleID);
    // Clone: every attachment copied in `mode` (1 keeps the copies' physics state apart).
    AnimatorVisual(int32_t id, const AnimatorVisual& source, int32_t mode, int32_t flag);
    ~AnimatorVisual() override;
    AnimatorVisual(const AnimatorVisual&) = delete;
    AnimatorVisual& operator=(const AnimatorVisual&) = delete;

    // Viz::Object
    // The blueprint's simvis options on the manager record, stage 1 on, the bounds.
    void Initialise() override;
    // At a load's end: the level of detail, the primary's behaviours restarted.
    void SetActive(bool atLoadEnd) override;
    void Update(float elapsed, bool latent) override;
    void UpdateStage1(int32_t force) override;
    void UpdateStage2(float elapsed) override;
    void UpdateStage3() override;
    void UpdateStage4() override;
    void Render(Viz::View* view, Viz::RenderContext* context, Dictionary::Key technique) override;
    bool IsVisibleIn(const Math::Frustum& frustum) const override;
    bool IntersectsSphere(const Math::Spheref& sphere) const override;
    bool IntersectRay(const Math::Rayf& ray, float& distance, bool precise) const override;
    void Show() override;
    void Hide() override;
    const char* GetName() const override;
    int32_t GetRenderClass(int32_t index) const override;
    // Stores the transform, refreshes the bounds and places every attachment.
    void SetTransform(const Math::Matrix43f& transform) override;
    bool IsAnimatorVisual() const override { return true; }

    // Visual
    // The marker index in the first attachment that has it, the attachment id in the top 8
    // bits; -1 when none.
    int32_t FindMarker(const char* name) const override;
    bool GetMarkerTransform(int32_t handle, Math::Matrix43f& out) const override;
    bool IntersectSphereDetailed(const Math::Spheref& sphere, Math::Vector3f& hit) const override;
    bool IntersectRayDetailed(const Math::Rayf& ray, Math::Vector3f& hit,
                              bool precise) const override;
    // Index 0..3.
    virtual void SetRenderClass(int32_t index, int32_t value);

    // Actions. Id 0: the visual's next id (from 0x80000000), on every attachment listing the
    // action (the primary when none does), given back when nothing started. Id != 0 with a
    // valid attachment: that attachment only.
    dca::ActionHandle StartAction(dca::Key action, float parameter, bool persist, int32_t id,
                                  Dictionary::Key attachment, const Math::Matrix43f* transform);
    // An invalid attachment: every attachment.
    void StopAction(int32_t id, Dictionary::Key attachment);

    // Data of the attachments
    // "animation_template" becomes pending (applied at the next update); "damage_state" also
    // keeps its index; anything else goes to every attachment's data.
    void SetState(dca::Key name, dca::Key value);
    void SetVariable(dca::Key name, float value);
    // from + t * delta; a wrapping variable goes the shorter way round its range.
    void InterpolateVariable(dca::Key name, float from, float delta, float t);
    // The primary's value (else the first attachment that has it; 0 when none).
    float GetVariable(dca::Key name) const;
    // False when no attachment has the variable.
    bool FindVariable(dca::Key name, float& value) const;
    void TriggerEvent(dca::Key event);
    // The primary's value (else the first attachment that has the state; invalid when none).
    dca::Key FindStateValue(dca::Key name) const;

    // Visibility (kVisible); in view (kInView) follows Show and Hide.
    void SetVisible(bool visible);
    bool IsVisible() const { return (m_flags & kVisible) != 0; }
    bool IsInView() const { return (m_flags & kInView) != 0; }

    // Attachments by blueprint name, at update stage 4 (opposite requests cancel).
    void RequestAttach(Dictionary::Key name);
    void RequestDetach(Dictionary::Key name);
    // The current attachments set aside and `name` attached at once; EndReplace brings them
    // back.
    void Replace(Dictionary::Key name);
    void EndReplace();
    // Null when none has the name.
    AnimatorAttachment* FindAttachment(Dictionary::Key name) const;
    size_t GetAttachmentCount() const { return m_attachments.size(); }
    const AnimatorAttachment& GetAttachment(size_t index) const;
    size_t GetPendingAttachmentCount() const { return m_pendingAttachments.size(); }

    void SetScale(float scale);
    float GetScale() const { return m_scale; }
    // Owned; replaces (and deletes) the one present. The record's update priority follows
    // (1 with an override, 0 without).
    void SetTransformOverride(TransformOverride* transformOverride);
    void ClearTransformOverride();
    TransformOverride* GetTransformOverride() const { return m_transformOverride.get(); }
    // The override's transform while one runs, else the visual's.
    void GetWorldTransform(Math::Matrix43f& out) const;
    // SetTransform, and kept as the simulation's transform.
    void SetSimulationTransform(const Math::Matrix43f& transform);
    const Math::Matrix43f& GetSimulationTransform() const { return m_simTransform; }
    // Animates once although hidden (at the next update).
    void RequestAnimatedUpdate();

    // The look the command functions give: the highlight (colours packed as the bytes B, G, R,
    // A), the technique every attachment draws with while the override is in use, material
    // parameters driven by a bone, and float material parameters by material and parameter
    // name (the last value set). Kept on the visual for the attachments' materials.
    struct Highlight
    {
        bool on = false;
        uint32_t diffuse = 0;
        uint32_t specular = 0;
    };
    struct MaterialBoneBinding
    {
        std::string material;
        std::string parameter;
        std::string bone;
        std::string component;
        float multiplier = 1.0f;
    };
    void SetHighlight(bool on, uint32_t diffuse, uint32_t specular);
    const Highlight& GetHighlight() const { return m_highlight; }
    void SetTechniqueOverride(Dictionary::Key technique, bool inUse);
    Dictionary::Key GetTechniqueOverride() const { return m_techniqueOverride; }
    bool IsTechniqueOverrideInUse() const { return m_techniqueOverrideInUse; }
    void BindMaterialParameterToBone(const MaterialBoneBinding& binding);
    const std::vector<MaterialBoneBinding>& GetMaterialBoneBindings() const
    {
        return m_materialBoneBindings;
    }
    void SetMaterialParameter(Dictionary::Key material, Dictionary::Key parameter, float value);
    // False when never set.
    bool FindMaterialParameter(Dictionary::Key material, Dictionary::Key parameter,
                               float& value) const;

    // Re-applied to attachments added later. An invalid attachment: all.
    void SetTeamColour(const TeamColourRecord& record, Dictionary::Key attachment);
    const TeamColourRecord& GetTeamColour() const { return m_teamColour; }
    // How the unit shows behind other objects: the render class (at its index, 0 to 3) and
    // the value of its variable (3 self, 5 ally, 9 enemy, 16 an occluder, 0 none). Index 4:
    // never applied.
    struct Occlusion
    {
        int32_t renderClassIndex = 4;
        int32_t renderClass = 0;
        dca::Key variable;
        int32_t value = -1;
    };
    // Stores the setting; unless the render class at its index is 8 (translucent), sets that
    // class to the setting's; sets the variable to the value on every attachment that has it.
    void ApplyOcclusion(const Occlusion& setting);
    const Occlusion& GetOcclusion() const { return m_occlusion; }
    // A cinematic's hold on the visual. The animated bounding volume: while its record is
    // allocated the visual animates although out of view and its bounds follow the animated
    // pose at every update. Both it and the cinematic flags are copied to the manager's record.
    struct AnimatedBoundingVolume
    {
        Math::OBBf local;  // the model-space box of the last animated pose
        uint32_t updates = 0;
    };
    static constexpr uint8_t kCinematicDriven = 0x01;
    void SetAnimatedBoundingVolume(bool on);
    const AnimatedBoundingVolume* GetAnimatedBoundingVolume() const
    {
        return m_animatedBounds.get();
    }
    void SetCinematicDriven();
    uint8_t GetCinematicFlags() const { return m_cinematicFlags; }
    // 1 while a cinematic's custom animation mode is on, -1 after; 0 before any.
    void SetCustomAnimationValue(float value) { m_customAnimation = value; }
    float GetCustomAnimationValue() const { return m_customAnimation; }
    // The animator's option mask: every option on until cleared.
    void SetAnimatorOptionBits(uint32_t bits, bool on)
    {
        m_animatorOptions = on ? (m_animatorOptions | bits) : (m_animatorOptions & ~bits);
    }
    uint32_t GetAnimatorOptions() const { return m_animatorOptions; }

    // The sprung hull of a vehicle visual (not owned; null for the others).
    void SetVehiclePhysics(SimVis::VehiclePhysics* vehicle) { m_vehicle = vehicle; }
    SimVis::VehiclePhysics* GetVehiclePhysics() const { return m_vehicle; }
    // Only the first value is taken (false later).
    bool SetMaterialID(int32_t id);
    int32_t GetMaterialID() const { return m_materialId; }

    // Bounds: the models' boxes placed at the transform (or at `at`, a new simulation step's,
    // which the visual shows once it updates), given to the manager.
    void RecomputeBounds();
    void RecomputeBounds(const Math::Matrix43f& at);
    const Math::OBBf& GetLocalBounds() const { return m_localBounds; }
    // Asks the manager for an update of this visual (stage 4 work waits); once per request.
    void RefreshPendingWork();
    uint32_t GetUpdateRequestCount() const { return m_updateRequests; }
    bool HasPendingWork() const { return m_pendingWork; }

    ra::RenderModelInstance* GetPrimary() const { return m_primary; }
    const Inv::RefBase& GetBlueprint() const { return m_blueprint; }
    const AnimatorBlueprint* GetBlueprintResource() const;
    const std::string& GetArtName() const { return m_artName; }
    AnimatorDCAContext& GetDCAContext() { return *m_dcaContext; }
    Random& GetRandom() { return m_random; }
    int32_t GetDamageState() const { return m_damageState; }
    int32_t GetLod() const { return m_lod; }
    dca::Key GetAnimationTemplate() const { return m_animTemplate; }
    dca::Key GetPendingAnimationTemplate() const { return m_pendingAnimTemplate; }
    RunTimeStruct::Buffer& GetVariableBuffer() { return *m_variables; }
    uint32_t GetFlags() const { return m_flags; }
    uint8_t GetStage2Pending() const { return m_stage2Pending; }
    uint8_t GetStage4Pending() const { return m_stage4Pending; }
    // The simulation's animator id (0: no entity drives this visual).
    void SetEntityInfo(int32_t animatorID) { m_entityInfo = animatorID; }
    int32_t GetEntityInfo() const { return m_entityInfo; }
    // The dispatch handle id of the records that drive this visual.
    void SetHandleID(uint32_t handleID) { m_handleID = handleID; }
    uint32_t GetHandleID() const { return m_handleID; }
    void SetOrphanOnDeath(bool orphan);
    // What the rain splashes on the visual's meshes keep between frames.
    ra::MeshSplashState& GetRainSplashState() { return m_rainSplashes; }

    // Some attachment's physics animator has simulated bodies.
    bool IsRigPhysicsAwake() const;
    // The world started after this visual was made: every attachment's physics set-up runs
    // again.
    void StartAttachmentPhysics();
    // An attachment's physics animator has bodies (set-up, rig part, motion type): the visual
    // then steps its physics each frame, and poses itself from the simulated ones.
    void NotifyRigPhysicsActive(bool hasBodies);
    // An attachment's physics set-up: with an animator the visual's physics is enabled
    // (kPhysicsEnabled); without one it stays enabled only while another attachment has one.
    void NotePhysicsAnimator(bool has);
    // Settled until the physics that moves the visual says otherwise.
    bool IsPhysicsSettled() const { return m_physicsSettled; }
    void SetPhysicsSettled(bool settled) { m_physicsSettled = settled; }
    // Lets go of every rig action and the ragdoll (an orphan manager's release).
    void EndAllRigActions();
    bool HasRagdoll() const { return (m_physicsFlags & kPhysicsRagdoll) != 0; }

    // The physics operations of the physics commands. Each does nothing while the visual
    // physics world is absent; the rig ones also need kPhysicsEnabled. The rig actions are
    // names of physics parts of the models' rigs, kept once each.
    virtual void AddRigAction(Dictionary::Key name);
    // Every copy of the name goes.
    virtual void SubtractRigAction(Dictionary::Key name);
    // As AddRigAction, except that an orphaned visual only keeps the name.
    virtual void TransitionRig(Dictionary::Key name);
    // The motion type (0 fixed physics, 1 key-framed, 2 physics) of the named rig entity, or of
    // every one for the invalid key.
    virtual void SetRigMotionType(Dictionary::Key entity, int32_t type);
    // A ragdoll for the animation template when the primary model's physics has one.
    virtual void RagdollBegin();
    virtual void RagdollEnd();
    // The dying visual's copy handed to an orphan manager as a ragdoll; null when none was made.
    virtual AnimatorVisual* RagdollAndOrphan();
    // A copy wearing only the named attachment goes to an orphan manager on the rig and the
    // source hides; null when no manager takes the visual.
    virtual AnimatorVisual* OrphanToAnimatorAndTransition(dca::Key name, dca::Key rig);
    // The attachments of `attachment`'s name break off as the rig part `part`: a copy wearing
    // only the first of them goes to an orphan manager on that part and this visual detaches
    // them at its next stage 2; without a manager that takes the visual they are only detached.
    // Null when no copy was made.
    AnimatorVisual* PhysicsBreak(Dictionary::Key part, Dictionary::Key attachment);
    // Attachments that broke off into copies, detached here at the next stage 2.
    size_t GetPendingPhysicsBreakCount() const { return m_pendingPhysicsBreaks.size(); }
    // The smoothed velocity of the visual's position (units a second).
    const Math::Vector3f& GetVelocity() const { return m_velocity; }
    const std::vector<Dictionary::Key>& GetRigActions() const { return m_rigActions; }
    uint8_t GetPhysicsFlags() const { return m_physicsFlags; }
    // The ragdoll that drives the primary model's skeleton (the physics world's), or null.
    // The primary model's animation state holds it, with its group.
    Havok::IHavokRagdoll* GetRagdoll() const;
    // The animation group whose table the ragdoll writes (invalid without a ragdoll).
    dca::Key GetRagdollGroup() const;
    // True while the ragdoll still moves; false once it froze (or without one).
    bool IsRagdollMoving() const { return GetRagdoll() != nullptr && m_ragdollMoving; }
    static constexpr uint8_t kPhysicsRig = 0x01;
    static constexpr uint8_t kPhysicsRagdoll = 0x02;
    // A dying visual's ragdoll is launched with this times its speed.
    static constexpr float kRagdollLaunchFactor = 1.2f;
    // A copy handed to the visual physics, or a source hidden for one.
    bool IsOrphaned() const { return m_orphaned; }
    void ApplyImpulse(const Math::Vector3f& /*impulse*/) {}
    void VehicleRecoil(const Math::Vector3f& /*direction*/, float /*strength*/) {}

    // Level of detail settings of every visual: the forced level (-1: none) and the highest
    // allowed level (values above 4 become 4).
    static void SetForcedLod(int32_t level);
    static int32_t GetForcedLod();
    static void SetHighestLod(int32_t level);
    static int32_t GetHighestLod();
    // The level for a level-of-detail value, from the previous level (-1: none).
    static int32_t ChooseLod(float value, int32_t previous);

    // The presentation line's counters: live visuals and live attachments.
    static size_t GetLiveCount();
    // Ragdolls started and orphan copies an orphan manager took, since the process began.
    static uint64_t GetRagdollCount();
    static uint64_t GetOrphanedCount();
    static size_t GetAttachmentTotal();

private:
    // The primary model's table of the group, or null.
    Havok::SkeletonBinding* RagdollTable(dca::Key group) const;
    // One frame of the ragdoll: its step and its pose into the primary model's skeleton.
    void StepRagdoll(float dt);
    // Gives the ragdoll back to the world (when it still exists); the skeleton animates again.
    void ReleaseRagdoll();
    struct Named
    {
        Dictionary::Key name;
        std::unique_ptr<AnimatorAttachment> attachment;
    };
    void BuildFromBlueprint();
    // One attachment per model entry of the blueprint (the random list gives one).
    size_t AddAttachmentsOf(const Inv::RefBase& blueprint, Dictionary::Key name, bool own);
    void PlaceAttachment(AnimatorAttachment& attachment);
    void RequestChange(Dictionary::Key name, bool attach);
    // The primary is not among the attachments while a replacement is shown.
    bool PrimarySetAside() const;
    void Attach(Dictionary::Key name);
    void Detach(Dictionary::Key name);
    void ProcessAttachmentChanges();
    // The orphan manager that takes this visual's copies: the rig manager when the first
    // attachment's physics blueprint is a rig (its parts join bodies with constraints).
    Phy::OrphanManager& OrphanManagerFor() const;
    // The rig part on the attachment's physics animator at the world transform with the
    // visual's values (the visual's velocity given to its bodies); false when it has none.
    bool ApplyRigPart(AnimatorAttachment& attachment, Dictionary::Key name);
    // What a dying or breaking copy is launched with: the velocity, else the forward axis
    // times the variable "velocity", else zero.
    Math::Vector3f LaunchVelocity() const;
    // Attachment flags that make an attachment a rig candidate.
    static constexpr uint32_t kRigCandidateMask = 0x24;
    struct PhysicsBreakRecord
    {
        Dictionary::Key name;
        AnimatorAttachment* attachment = nullptr;
        std::shared_ptr<SimVis::AnimatorComponentPhysics> copyPhysics;
    };
    // The copy becomes an orphan of the manager (when it takes it), with this visual's team
    // colour; this visual stays shown, or hides as an orphan itself.
    void HandOverOrphan(AnimatorVisual& copy, Phy::OrphanManager& manager, bool hideSource);
    void Merge(Dictionary::Key name);
    void RestartPrimaryBehaviours();
    void StopPrimaryBehaviours();
    void ChooseLod();
    void ApplyPendingTemplate();
    bool StartOn(AnimatorAttachment& attachment, dca::Key action, float parameter, bool persist,
                 int32_t id, const Math::Matrix43f* transform);
    // Sets or clears bits of a stage's pending work; the manager hears when the stage's work
    // starts or ends.
    void SetStageBits(uint8_t& pending, int32_t stage, uint8_t bits, bool set);
    void SetStage2(uint8_t bits, bool set);
    void SetStage3(uint8_t bits, bool set);
    void SetStage4(uint8_t bits, bool set);
    void RefreshContinuous();
    void ApplyOptions();
    void ApplyTeamColour(AnimatorAttachment& attachment);
    void SetPriority(uint8_t priority);

    Inv::RefBase m_blueprint;
    std::string m_artName;
    ra::RenderModelInstance* m_primary = nullptr;
    dca::Key m_animTemplate;
    dca::Key m_pendingAnimTemplate;
    // Sorted by name text (KeyTextLess order) when m_pendingNeedsSort is clear.
    std::vector<std::pair<Dictionary::Key, bool>> m_pendingAttachments;
    bool m_pendingNeedsSort = false;
    std::vector<Named> m_attachments;
    std::vector<Named> m_replacedAttachments;
    TeamColourRecord m_teamColour;
    Occlusion m_occlusion;
    Highlight m_highlight;
    Dictionary::Key m_techniqueOverride;
    bool m_techniqueOverrideInUse = false;
    std::vector<MaterialBoneBinding> m_materialBoneBindings;
    struct MaterialParameter
    {
        Dictionary::Key material;
        Dictionary::Key parameter;
        float value = 0.0f;
    };
    std::vector<MaterialParameter> m_materialParameters;
    SimVis::VehiclePhysics* m_vehicle = nullptr;
    int32_t m_nextAttachmentId = 0;
    std::unique_ptr<AnimatorDCAContext> m_dcaContext;
    Math::OBBf m_localBounds;
    int32_t m_entityInfo = 0;
    uint8_t m_stage2Pending = 0;
    uint8_t m_stage3Pending = 0;
    uint8_t m_stage4Pending = 0;
    uint32_t m_flags = kEvaluate | kVisible;
    bool m_physicsSettled = true;
    std::vector<Dictionary::Key> m_rigActions;
    uint8_t m_physicsFlags = 0;
    uint64_t m_ragdollWorld = 0;  // the generation of the world that made the ragdoll
    bool m_ragdollMoving = false;
    bool m_orphaned = false;
    std::vector<PhysicsBreakRecord> m_pendingPhysicsBreaks;
    Math::Vector3f m_lastPosition{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_velocity{0.0f, 0.0f, 0.0f};
    std::unique_ptr<TransformOverride> m_transformOverride;
    std::unique_ptr<RunTimeStruct::Buffer> m_variables;
    int32_t m_renderClass[4] = {0, 0, 0, 0};
    float m_scale = 1.0f;
    int32_t m_materialId = -1;
    float m_dt = 0.0f;
    int32_t m_lod = 0;
    int32_t m_damageState = 0;
    // The last id handed out; the first one given is 0x80000000.
    uint32_t m_nextActionId = 0x7FFFFFFFu;
    Math::Matrix43f m_simTransform = Math::Matrix43f::Identity();
    uint32_t m_handleID;
    Random m_random;
    uint32_t m_updateRequests = 0;
    bool m_pendingWork = false;
    ra::MeshSplashState m_rainSplashes;
    std::unique_ptr<AnimatedBoundingVolume> m_animatedBounds;
    uint8_t m_cinematicFlags = 0;
    float m_customAnimation = 0.0f;
    uint32_t m_animatorOptions = 0xFFFFFFFFu;
};
