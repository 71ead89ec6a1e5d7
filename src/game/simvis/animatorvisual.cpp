/*
 * Runs a visual built from model attachments that share a transform, an action context and a
 * buffer of bone variables. Update advances models, ragdoll and actions; stage 1 writes bone
 * matrices, stage 2 steps physics and break-offs, stage 3 reads physics poses back, and stage 4
 * changes attachments and runs queued actions. Pending bits switch stages 2 to 4 on and off in the
 * manager. The first usable model of the visual's own blueprint is the primary, which carries the
 * ragdoll. Pieces that break off, and ragdolls split off from the visual, live on in clones
 * offered to an orphan manager.
 */
#include "game/simvis/animatorvisual.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "engine/debug/content.h"
#include "engine/math/frustumtests.h"
#include "engine/math/transform.h"
#include "engine/util/resource/warehouse.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/modeldamagemeshes.h"
#include "game/simvis/orphanmanager.h"
#include "game/simvis/visualphysics.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizview.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/havok/animation/havokanimationstate.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "shared/havok/phyblueprint.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/havokragdoll.h"
#include "shared/havok/physics/phyanimator.h"
#include "shared/havok/physics/phyworld.h"
#include "shared/renderanim/motiontreeinstance.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace
{
constexpr uint32_t kWorldView = 0x01;
constexpr uint32_t kShadowView = 0x02;
constexpr uint32_t kReflectionView = 0x04;
constexpr uint32_t kAlwaysView = 0x08;
// Longest resource path Attach accepts, counted after its prefix is added.
constexpr size_t kMaxPathLength = 260;

size_t g_liveCount = 0;
// Counts the attachments set aside by Replace too, since moving them between the two lists changes
// no total.
size_t g_attachmentTotal = 0;
// A level of 0 or more overrides the choice for every visual; -1 leaves it to the LOD value.
int32_t g_forcedLod = -1;
// ChooseLod starts its search at this level, so a lower one comes out only when it is forced.
int32_t g_highestLod = 0;

// The manager when it keeps a record of this object.
Viz::Manager* RecordingManager(const Viz::Object& object)
{
    // Null without a manager, with a negative id, or when the record under the id belongs to
    // another object. Callers then skip the manager and change only their own fields; Initialise
    // sends the stage bits and the priority once there is a record.
    Viz::Manager* manager = Viz::Manager::Instance();
    if (manager == nullptr || object.GetId() < 0)
    {
        return nullptr;
    }
    const Viz::ObjectRecord* record = manager->GetRecord(object.GetId());
    return record != nullptr && record->object == &object ? manager : nullptr;
}

uint32_t SeedFor(uint32_t handleID, int32_t id)
{
    // Handle id 0 means none, so the visual's own id is mixed in instead: id 3 gives 0x5EED1 ^ 3 =
    // 0x5EED2. Clones have no handle id and get different seeds as long as their ids differ.
    return handleID != 0 ? handleID : (0x5EED1u ^ static_cast<uint32_t>(id));
}

const dca::Key& AnimationTemplateKey()
{
    // Looked up on the first call and then kept, as SetState compares against it on every call.
    static const dca::Key key = dca::GetKey("animation_template");
    return key;
}

const dca::DataBP* DataBPOf(ra::RenderModelInstance& instance)
{
    return instance.GetData().GetBlueprint();
}

void Grow(Math::AABBf& box, bool& empty, const Math::Vector3f& p)
{
    // The first point becomes both corners, so the box's earlier values do not count. The caller
    // starts with empty set to true and can tell afterwards whether a point was added.
    if (empty)
    {
        box = {p, p};
        empty = false;
        return;
    }
    box.minimum = {std::min(box.minimum.x, p.x), std::min(box.minimum.y, p.y),
                   std::min(box.minimum.z, p.z)};
    box.maximum = {std::max(box.maximum.x, p.x), std::max(box.maximum.y, p.y),
                   std::max(box.maximum.z, p.z)};
}

void GrowByBox(Math::AABBf& box, bool& empty, const Math::OBBf& obb)
{
    // The box may be turned, so the axis-aligned box around it has to take in all eight corners.
    Math::Vector3f corners[8];
    obb.GetCorners(corners);
    for (const Math::Vector3f& corner : corners)
    {
        Grow(box, empty, corner);
    }
}

bool TextLess(Dictionary::Key a, Dictionary::Key b)
{
    // Compares the text and not the key values, so the order does not depend on how the keys were
    // numbered. A key without text sorts as the empty string.
    const char* ta = Dictionary::Instance().GetString(a);
    const char* tb = Dictionary::Instance().GetString(b);
    return std::strcmp(ta != nullptr ? ta : "", tb != nullptr ? tb : "") < 0;
}
}  // namespace

AnimatorVisual::AnimatorVisual(int32_t id, const Inv::RefBase& blueprint,
                               const Math::Matrix43f& transform, uint32_t handleID)
    : Visual(id, false),
      m_blueprint(blueprint),
      m_artName(blueprint.GetName() != nullptr ? blueprint.GetName() : ""),
      m_dcaContext(std::make_unique<AnimatorDCAContext>(this)),
      m_variables(std::make_unique<RunTimeStruct::Buffer>()),
      m_handleID(handleID),
      m_random(SeedFor(handleID, id))
{
    ++g_liveCount;
    // The base version is enough while there are no attachments. It has to run before
    // BuildFromBlueprint, which places its attachments at this transform.
    Visual::SetTransform(transform);
    BuildFromBlueprint();
    // A primary without a skeleton leaves the flag off. Update then applies no pending animation
    // template and does not ask stage 1 for new bone matrices on account of animation.
    if (m_primary != nullptr && m_primary->GetModel() != nullptr &&
        m_primary->GetModel()->GetSkeleton() != nullptr)
    {
        m_flags |= kAnimated;
    }
    RecomputeBounds();
    SetPriority(0);
}

// Copies the source as it stands instead of building from the blueprint, so random models already
// drawn and attachments added later carry over. The clone gets its own context, its own generator
// and a copy of the variables. A transform override, rig actions, pending stage bits and
// attachments set aside by Replace are not copied.
AnimatorVisual::AnimatorVisual(int32_t id, const AnimatorVisual& source, int32_t mode,
                               int32_t /*flag*/)
    : Visual(id, false),
      m_blueprint(source.m_blueprint),
      m_artName(source.m_artName),
      m_animTemplate(source.m_animTemplate),
      m_teamColour(source.m_teamColour),
      m_occlusion(source.m_occlusion),
      m_dcaContext(std::make_unique<AnimatorDCAContext>(this)),
      m_flags(kEvaluate | kVisible | kPreciseIntersection | (source.m_flags & kOrphanOnDeath) |
              (source.m_flags & kAnimated)),
      m_variables(std::make_unique<RunTimeStruct::Buffer>(*source.m_variables)),
      m_scale(source.m_scale),
      m_materialId(source.m_materialId),
      m_lod(source.m_lod),
      m_damageState(source.m_damageState),
      m_nextActionId(source.m_nextActionId),
      m_handleID(0),
      m_random(SeedFor(0, id))
{
    ++g_liveCount;
    m_lastPosition = source.m_lastPosition;
    m_velocity = source.m_velocity;
    std::copy(std::begin(source.m_renderClass), std::end(source.m_renderClass), m_renderClass);
    Visual::SetTransform(source.GetTransform());
    for (const Named& named : source.m_attachments)
    {
        auto copy =
            std::make_unique<AnimatorAttachment>(*named.attachment, mode, m_dcaContext.get());
        copy->SetId(m_nextAttachmentId++);
        copy->InitCloneePhysics(*this, *named.attachment, true);
        // The first attachment copied becomes the clone's primary, whichever attachment holds the
        // source's primary.
        if (m_attachments.empty())
        {
            m_primary = &copy->GetModelInstance();
        }
        m_attachments.push_back({named.name, std::move(copy)});
        ++g_attachmentTotal;
    }
    RecomputeBounds();
}

AnimatorVisual::~AnimatorVisual()
{
    // The behaviour's targets are registered with the context, which goes before the base.
    SetBehaviour(nullptr);
    // The ragdoll is found through m_primary, so this runs before the attachments are deleted.
    ReleaseRagdoll();
    StopPrimaryBehaviours();
    // Actions end while the model instances they run on still exist.
    m_dcaContext->KillAllActions();
    for (std::vector<Named>* list : {&m_attachments, &m_replacedAttachments})
    {
        while (!list->empty())
        {
            list->pop_back();
            --g_attachmentTotal;
        }
    }
    // Pointed into an attachment that has just been deleted.
    m_primary = nullptr;
    // Released after the attachments, which were given a pointer to the context when they were
    // made.
    m_dcaContext.reset();
    m_transformOverride.reset();
    --g_liveCount;
}

const AnimatorBlueprint* AnimatorVisual::GetBlueprintResource() const
{
    return dynamic_cast<AnimatorBlueprint*>(m_blueprint.GetResourceData());
}

// Construction

void AnimatorVisual::BuildFromBlueprint()
{
    const size_t made = AddAttachmentsOf(m_blueprint, Dictionary::Key::INVALID, true);
    if (made > 1)
    {
        // With an invalid name Merge stops after recomputing the bounds.
        Merge(Dictionary::Key::INVALID);
    }
    // The template starts as the default value of the primary's animation template state. It stays
    // invalid when the primary has no data blueprint or no such state.
    m_animTemplate = dca::Key::INVALID;
    if (m_primary != nullptr)
    {
        if (const dca::DataBP* data = DataBPOf(*m_primary))
        {
            const int32_t position = data->FindState(AnimationTemplateKey());
            if (position >= 0)
            {
                m_animTemplate = data->GetStates()[static_cast<size_t>(position)].defaultValue;
            }
        }
    }
    // Comes after the attachments are made, because it enters and starts the behaviours of those
    // in the list at that moment.
    RestartPrimaryBehaviours();
}

// Makes an attachment for each fixed model and one more for a single draw from the random models,
// and returns how many it made. With two fixed models and three random ones count is 3, and index
// 2 draws from the three. An entry whose resource is not a render model is skipped, so the result
// can be lower than count. A resource that is not an animator blueprint gives 0.
size_t AnimatorVisual::AddAttachmentsOf(const Inv::RefBase& blueprint, Dictionary::Key name,
                                        bool own)
{
    const AnimatorBlueprint* bp = dynamic_cast<AnimatorBlueprint*>(blueprint.GetResourceData());
    if (bp == nullptr)
    {
        return 0;
    }
    const std::vector<AnimatorBlueprint::ModelEntry>& models = bp->GetModels();
    const std::vector<AnimatorBlueprint::ModelEntry>& random = bp->GetRandomModels();
    const size_t count = models.size() + (random.empty() ? 0 : 1);
    size_t made = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const AnimatorBlueprint::ModelEntry& entry =
            i < models.size() ? models[i]
                              : random[m_random.GetMax(static_cast<uint32_t>(random.size()))];
        const ra::RenderModel* model =
            dynamic_cast<ra::RenderModel*>(entry.model.GetResourceData());
        if (model == nullptr)
        {
            continue;
        }
        auto attachment = std::make_unique<AnimatorAttachment>(entry.model, m_dcaContext.get());
        attachment->SetId(m_nextAttachmentId++);
        // Tests m_primary and not the index, so when the first entry is skipped the next usable
        // one becomes the primary. Attachments added with own false do not qualify.
        const bool primary = own && m_primary == nullptr;
        if (primary)
        {
            attachment->SetFlags(attachment->GetFlags() | AnimatorAttachment::kPrimary);
            m_primary = &attachment->GetModelInstance();
            // One variable buffer serves the whole visual and is laid out together with the
            // primary. An empty layout leaves the buffer without a setup, which is why its readers
            // ask IsSetUp first.
            if (bp->GetVariableLayout().GetMemberCount() > 0)
            {
                m_variables->Setup(bp->GetVariableLayout());
                if (const RunTimeStruct::Buffer* defaults = bp->GetVariableDefaults())
                {
                    *m_variables = *defaults;
                }
            }
        }
        attachment->SetPhysicsBlueprint(entry.physics);
        attachment->Init(GetLOD(), *this, own);
        PlaceAttachment(*attachment);
        // A given name goes to all models of the blueprint, so several attachments can share one
        // name; FindAttachment returns the first of them. Without a given name each is called
        // after its model.
        const Dictionary::Key attachmentName =
            name.IsValid() ? name : Dictionary::Instance().GetKey(model->GetName());
        m_attachments.push_back({attachmentName, std::move(attachment)});
        ++g_attachmentTotal;
        ++made;
    }
    return made;
}

void AnimatorVisual::PlaceAttachment(AnimatorAttachment& attachment)
{
    attachment.SetScale(m_scale);
    Math::Matrix43f transform;
    // Gives the override's place when one is set, so a new attachment lands where the visual is
    // being driven.
    GetWorldTransform(transform);
    attachment.SetTransform(transform);
    ApplyTeamColour(attachment);
}

// Viz::Object

void AnimatorVisual::Initialise()
{
    if (Viz::Manager* manager = RecordingManager(*this))
    {
        ApplyOptions();
        manager->SetStageEnabled(GetId(), 1, true);
        // Shown from the start: the proxies take the view mask now (the executor hides it when
        // its local player does not see it).
        manager->SetObjectVisible(this, true);
        // Bits set before the manager kept a record could not be reported by SetStageBits, so the
        // state of each stage is sent in full. The same goes for the priority of an override set
        // early.
        manager->SetStageEnabled(GetId(), 2, m_stage2Pending != 0);
        manager->SetStageEnabled(GetId(), 3, m_stage3Pending != 0);
        manager->SetStageEnabled(GetId(), 4, m_stage4Pending != 0);
        manager->SetUpdatePriority(GetId(), m_transformOverride != nullptr ? 1 : 0);
    }
    // Repeated so that a manager that now records the visual gets its bounds.
    RecomputeBounds();
}

void AnimatorVisual::ApplyOptions()
{
    Viz::Manager* manager = RecordingManager(*this);
    const AnimatorBlueprint* bp = GetBlueprintResource();
    if (manager == nullptr)
    {
        return;
    }
    SimvisAttributes none;
    const SimvisAttributes& attributes = bp != nullptr ? bp->GetAttributes() : none;
    const int32_t id = GetId();
    // A scale of zero or less is ignored and leaves the manager's size factor alone.
    if (attributes.Check("cull_area_scale") && attributes.Retrieve("cull_area_scale") > 0.0f)
    {
        manager->SetSizeFactor(id, attributes.Retrieve("cull_area_scale"));
    }
    if (attributes.Check("post_water"))
    {
        std::fill(std::begin(m_renderClass), std::end(m_renderClass), 7);
    }
    // Present with any value, even 0, the key takes the view class out.
    manager->SetViewMaskBits(id, kWorldView, !attributes.Check("skip_world"));
    manager->SetViewMaskBits(id, kShadowView, !attributes.Check("skip_shadow"));
    manager->SetViewMaskBits(id, kReflectionView, !attributes.Check("skip_reflection"));
    manager->SetViewMaskBits(id, kAlwaysView, true);
    manager->SetActivationPending(id, true);
    manager->SetReportViewChanges(id, true);
    // Latent updates stay on unless the attribute is present with exactly 1; no attribute, or
    // another value such as 2, keeps them.
    manager->SetLatentUpdates(id, !(attributes.Check("latent_update_disable") &&
                                    attributes.Retrieve("latent_update_disable") == 1.0f));
    if (attributes.Check("dont_use_precise_intersect_on_mouse_over") &&
        attributes.Retrieve("dont_use_precise_intersect_on_mouse_over") == 1.0f)
    {
        m_flags &= ~kPreciseIntersection;
    }
    else
    {
        m_flags |= kPreciseIntersection;
    }
}

void AnimatorVisual::SetActive(bool atLoadEnd)
{
    if (!atLoadEnd)
    {
        return;
    }
    ChooseLod();
    // The behaviours begin anew once loading is over, with the level of detail already chosen.
    StopPrimaryBehaviours();
    RestartPrimaryBehaviours();
    // A damage change still pending from loading is dropped, so stage 2 breaks nothing off for the
    // state a visual starts in.
    SetStage2(kStage2DamageChanged, false);
}

void AnimatorVisual::Update(float elapsed, bool latent)
{
    // Kept for UpdateStage4, which is given no time of its own.
    m_dt = elapsed;
    // Cleared at the start, so that work told during this update can raise it again and lead to a
    // new request.
    m_pendingWork = false;
    m_dcaContext->BeginUpdate();
    Visual::Update(elapsed, latent);

    // The blend divides by elapsed, so a zero or tiny time leaves the velocity and the last
    // position as they were.
    if (elapsed > 1e-6f)
    {
        // Smoothed over about twenty frames; the first measure only keeps the position.
        constexpr float kBlend = 2.0f / 21.0f;
        const Math::Vector3f position = GetTransform().Row(3);
        // A last position of all zeros stands for no measure yet.
        const bool measured =
            m_lastPosition.x != 0.0f || m_lastPosition.y != 0.0f || m_lastPosition.z != 0.0f;
        if (measured)
        {
            // Example: from rest the visual moves 0.5 units in 0.05 s, which is 10 units a second.
            // The blend is about 0.095, so the first step gives about 0.95 and the next one, at
            // the same speed, about 1.81.
            m_velocity =
                m_velocity * (1.0f - kBlend) + (position - m_lastPosition) * (kBlend / elapsed);
        }
        m_lastPosition = position;
    }
    // The models are updated either way; animate is false out of view unless a request was made or
    // the animated bounds need the moving pose.
    const bool animate =
        IsInView() || (m_stage2Pending & kStage2AnimateHidden) != 0 || m_animatedBounds != nullptr;
    // Read above and then dropped, so one RequestAnimatedUpdate lasts for one update.
    SetStage2(kStage2AnimateHidden, false);
    ChooseLod();

    // Comes before the models update, so a new template already counts in this step.
    if ((m_flags & kAnimated) != 0)
    {
        ApplyPendingTemplate();
    }
    for (const Named& named : m_attachments)
    {
        if (!named.attachment->IsDetached())
        {
            named.attachment->GetModelInstance().Update(elapsed, animate);
        }
    }
    // Time has passed for a skeleton that is animating, so stage 1 has to write the bone matrices
    // again.
    if (animate && elapsed > 0.0f && (m_flags & kAnimated) != 0)
    {
        m_flags |= kEvaluate;
    }
    // Follows the models' update so that the ragdoll's pose is written after theirs.
    StepRagdoll(elapsed);
    if (m_animatedBounds != nullptr && elapsed > 0.0f)
    {
        // Has to come first, because the volume's local box is a copy of the result.
        RecomputeBounds();
        m_animatedBounds->local = m_localBounds;
        ++m_animatedBounds->updates;
    }

    if (m_transformOverride != nullptr)
    {
        // True while the override goes on. Its place is also written into the visual's own
        // transform, so the visual stays where it was last put once the override is gone.
        if (m_transformOverride->Update(elapsed))
        {
            Math::Matrix43f transform;
            m_transformOverride->GetTransform(transform);
            SetTransform(transform);
        }
        else
        {
            // Ended by itself: the visual's own transform holds again, at the usual priority.
            m_transformOverride.reset();
            SetPriority(0);
        }
    }

    m_dcaContext->EndUpdate();
    // Asked after EndUpdate, so that work queued during this update switches stage 4 on.
    SetStage4(kStage4ContextWork, m_dcaContext->HasQueuedWork());
}

void AnimatorVisual::UpdateStage1(int32_t force)
{
    // A non-zero force evaluates even when nothing has asked for it.
    if (force != 0)
    {
        m_flags |= kEvaluate;
    }
    if ((m_flags & kEvaluate) == 0)
    {
        return;
    }
    const AnimatorBlueprint* bp = GetBlueprintResource();
    // Needs the blueprint's variable layout and a buffer that was set up. Without them nothing is
    // written, yet the flag below is cleared, so the same request does not come back every frame.
    if (m_primary != nullptr && bp != nullptr && m_variables->IsSetUp())
    {
        m_primary->WriteBoneMatrices(bp->GetVariableLayout(), *m_variables);
    }
    m_flags &= ~kEvaluate;
}

void AnimatorVisual::UpdateStage2(float elapsed)
{
    // The attachments that broke off into copies go from here.
    std::vector<PhysicsBreakRecord> breaks;
    // Taken out before the walk: PhysicsBreak, called further down, adds new records, and those
    // wait for the next stage 2 so that the piece stays shown here until then.
    breaks.swap(m_pendingPhysicsBreaks);
    for (const PhysicsBreakRecord& record : breaks)
    {
        for (const Named& named : m_attachments)
        {
            if (named.name == record.name)
            {
                AnimatorAttachment& attachment = *named.attachment;
                attachment.SetFlags(attachment.GetFlags() | AnimatorAttachment::kDetached);
            }
        }
    }
    // Both bits are cleared before the damage step, since PhysicsBreak sets them again for the
    // pieces it breaks off.
    SetStage2(kStage2Breaks, false);
    SetStage3(kStage3PhysicsMoved, false);
    if (SimVis::IsPhysicsRunning() && (m_flags & kPhysicsEnabled) != 0)
    {
        bool moving = false;
        bool stepping = false;
        for (const Named& named : m_attachments)
        {
            Phy::PhyAnimator* animator = named.attachment->GetPhyAnimator();
            if (animator == nullptr || named.attachment->IsDetached())
            {
                continue;
            }
            // Keyframed bodies go for the visual's place, simulated ones are kept in bounds.
            animator->UpdatePhyAnimator(elapsed);
            // Bodies keep stage 2 enabled through the rig bit whether or not they move, while
            // active physics makes stage 3 read the poses back.
            stepping = stepping || !animator->GetBodies().empty();
            moving = moving || named.attachment->PhysicsHandle()->IsActive();
        }
        SetStage3(kStage3PhysicsMoved, moving);
        SetStage2(kStage2RigPhysics, stepping);
        RefreshContinuous();
        // Runs once for a changed damage state that has a name; the comparison keeps the index
        // inside the table below.
        if ((m_stage2Pending & kStage2DamageChanged) != 0 && m_damageState < kNoDamageState)
        {
            // Indexed by the damage state: state 2 gives the physics part "heavy_damage".
            // RagdollAndOrphan holds the same table, and the order in both has to match the state
            // numbers.
            static const char* const kDamageNames[] = {"healthy", "light_damage", "heavy_damage",
                                                       "wreck"};
            const Dictionary::Key part =
                Dictionary::Instance().GetKey(kDamageNames[static_cast<size_t>(m_damageState)]);
            // A visual marked as orphaned breaks off nothing more, though its primary can still
            // change parts below.
            if (!m_orphaned)
            {
                // Collects each name once, because attachments can share a name and PhysicsBreak
                // works by name. Without this a shared name would break off several times.
                std::vector<Dictionary::Key> breaking;
                for (const Named& named : m_attachments)
                {
                    const AnimatorAttachment& attachment = *named.attachment;
                    if (!attachment.IsPrimary() &&
                        (attachment.GetFlags() & AnimatorAttachment::kDamageOwn) != 0 &&
                        attachment.HasPhysicsPart(part) &&
                        std::find(breaking.begin(), breaking.end(), named.name) == breaking.end())
                    {
                        breaking.push_back(named.name);
                    }
                }
                for (Dictionary::Key name : breaking)
                {
                    PhysicsBreak(part, name);
                }
            }
            // The primary does not break off; it builds the bodies of the damaged part in place.
            for (const Named& named : m_attachments)
            {
                const uint32_t flags = named.attachment->GetFlags();
                if ((flags & AnimatorAttachment::kPrimary) != 0 &&
                    (flags & AnimatorAttachment::kDamageOwn) != 0)
                {
                    ApplyRigPart(*named.attachment, part);
                }
            }
        }
    }
    else
    {
        // Without physics nothing steps, so the rig must not keep stage 2 enabled.
        SetStage2(kStage2RigPhysics, false);
    }
    // Cleared even when physics is off, so a damage change is acted on at most once.
    SetStage2(kStage2DamageChanged, false);
}

void AnimatorVisual::UpdateStage3()
{
    // Set by stage 2 for active physics and by PhysicsBreak. Attachments without a physics
    // animator have no pose to read back.
    if ((m_stage3Pending & kStage3PhysicsMoved) != 0)
    {
        for (const Named& named : m_attachments)
        {
            if (!named.attachment->IsDetached() && named.attachment->GetPhyAnimator() != nullptr)
            {
                named.attachment->UpdatePose(*this);
            }
        }
    }
    if ((m_flags & kBoundsDirty) != 0)
    {
        RecomputeBounds();
        m_flags &= ~kBoundsDirty;
    }
    // The ragdoll bit has no step of its own in this stage, because StepRagdoll has already
    // written the pose; it is only cleared.
    SetStage3(kStage3RagdollPose | kStage3PhysicsMoved | kStage3Bounds, false);
}

void AnimatorVisual::UpdateStage4()
{
    // Attach and detach requests are queued and carried out at this point, so they do not change
    // m_attachments while Update or an action walks it.
    if ((m_stage4Pending & kStage4Attachments) != 0)
    {
        ProcessAttachmentChanges();
        SetStage4(kStage4Attachments, false);
    }
    // Uses the elapsed time of the last Update.
    m_dcaContext->RunQueuedWork(m_dt);
    RefreshContinuous();
    // Update sets the bit again if the context has work waiting after its next EndUpdate.
    SetStage4(kStage4ContextWork, false);
}

void AnimatorVisual::Render(Viz::View* view, Viz::RenderContext* /*context*/,
                            Dictionary::Key technique)
{
    if (!IsVisible())
    {
        return;
    }
    static const Dictionary::Key depthPrepass = Dictionary::Instance().GetKey("depthprepass");
    // No view counts as the world view.
    const int32_t viewClass = view != nullptr ? view->GetViewClass() : Viz::kWorldView;
    // Colour is on for the world view alone, so a reflection view gets neither flag. In the depth
    // prepass of a world view both are true.
    const bool depthOnly = technique == depthPrepass || viewClass == Viz::kShadowView;
    const bool colour = viewClass == Viz::kWorldView;
    for (const Named& named : m_attachments)
    {
        named.attachment->Render(*this, view, colour, depthOnly, std::min(m_lod, kMaxLod),
                                 m_damageState);
    }
}

bool AnimatorVisual::IsVisibleIn(const Math::Frustum& frustum) const
{
    // Tests each attachment's own box rather than the joint bounds, and one hit is enough. The
    // axis-aligned box around a turned one is larger than it, so a near miss can count as visible.
    // Without attachments the answer is false.
    for (const Named& named : m_attachments)
    {
        Math::AABBf box;
        bool empty = true;
        GrowByBox(box, empty, named.attachment->GetWorldBox());
        if (!empty && Math::FrustumIntersectsBox(frustum, box))
        {
            return true;
        }
    }
    return false;
}

bool AnimatorVisual::IntersectsSphere(const Math::Spheref& sphere) const
{
    Math::Vector3f hit;
    return IntersectSphereDetailed(sphere, hit);
}

bool AnimatorVisual::IntersectRay(const Math::Rayf& ray, float& distance, bool precise) const
{
    Math::Vector3f hit;
    if (!IntersectRayDetailed(ray, hit, precise || (m_flags & kPreciseIntersection) != 0))
    {
        return false;
    }
    // Written only on a hit; on a miss the caller's distance is unchanged.
    distance = Math::Length(hit - ray.origin);
    return true;
}

void AnimatorVisual::Show()
{
    m_flags |= kInView;
}

void AnimatorVisual::Hide()
{
    m_flags &= ~kInView;
}

const char* AnimatorVisual::GetName() const
{
    return m_artName.c_str();
}

int32_t AnimatorVisual::GetRenderClass(int32_t index) const
{
    // Indexes outside 0 to 3 read as 0 and are ignored by SetRenderClass, so ApplyOcclusion can
    // pass an index that names no slot.
    return index >= 0 && index < 4 ? m_renderClass[index] : 0;
}

void AnimatorVisual::SetRenderClass(int32_t index, int32_t value)
{
    if (index >= 0 && index < 4)
    {
        m_renderClass[index] = value;
    }
}

void AnimatorVisual::SetTransform(const Math::Matrix43f& transform)
{
    // The base goes first, because RecomputeBounds reads the visual's transform.
    Visual::SetTransform(transform);
    for (const Named& named : m_attachments)
    {
        named.attachment->SetTransform(transform);
    }
    RecomputeBounds();
}

// Markers and picking

int32_t AnimatorVisual::FindMarker(const char* name) const
{
    for (const Named& named : m_attachments)
    {
        const int32_t marker = named.attachment->GetModelInstance().FindMarker(name);
        if (marker >= 0)
        {
            // Packs the attachment's id above the lower 24 bits, which hold the marker, so that
            // GetMarkerTransform can find the same model again: id 2 and marker 5 give 0x02000005.
            // The first attachment that has the marker wins.
            return (marker & 0xFFFFFF) | (named.attachment->GetId() << 24);
        }
    }
    return -1;
}

bool AnimatorVisual::GetMarkerTransform(int32_t handle, Math::Matrix43f& out) const
{
    // Without a marker out still gets the visual's transform, but the result is false so that the
    // caller can tell.
    if (handle < 0)
    {
        out = GetTransform();
        return false;
    }
    // Undoes the packing of FindMarker: 0x02000005 gives id 2 and marker 5. If that attachment has
    // gone since, no id matches, out stays unchanged and the result is false.
    const int32_t id = (handle >> 24) & 0xFF;
    for (const Named& named : m_attachments)
    {
        if (named.attachment->GetId() != id)
        {
            continue;
        }
        Math::Matrix43f local;
        // The shared buffer is laid out for the primary, so other attachments look up their
        // markers without variables.
        const RunTimeStruct::Buffer* buffer =
            named.attachment->IsPrimary() && m_variables->IsSetUp() ? m_variables.get() : nullptr;
        if (!named.attachment->GetModelInstance().GetMarkerTransform(handle & 0xFFFFFF, local,
                                                                     buffer))
        {
            return false;
        }
        // The marker comes in model space, and the product carries it to where the visual stands.
        out = Math::Matrix43Multiply(GetTransform(), local);
        return true;
    }
    return false;
}

bool AnimatorVisual::IntersectSphereDetailed(const Math::Spheref& sphere, Math::Vector3f& hit) const
{
    // The point returned is that of the first attachment touched in list order, not the nearest
    // one. Detached attachments do not count.
    bool any = false;
    for (const Named& named : m_attachments)
    {
        Math::Vector3f at;
        if (!named.attachment->IsDetached() &&
            named.attachment->IntersectSphere(sphere, at, std::min(m_lod, kMaxLod), m_damageState))
        {
            if (!any)
            {
                hit = at;
            }
            any = true;
        }
    }
    return any;
}

bool AnimatorVisual::IntersectRayDetailed(const Math::Rayf& ray, Math::Vector3f& hit,
                                          bool /*precise*/) const
{
    bool any = false;
    float best = 0.0f;
    for (const Named& named : m_attachments)
    {
        Math::Vector3f at;
        if (!named.attachment->IsDetached() &&
            named.attachment->IntersectRay(ray, at, std::min(m_lod, kMaxLod), m_damageState))
        {
            // Squared lengths give the same order as lengths: hits 5 and 3 units away compare as
            // 25 and 9, and the second replaces the first. On a tie the earlier attachment stays.
            const float distance = Math::LengthSq(at - ray.origin);
            if (!any || distance < best)
            {
                hit = at;
                best = distance;
            }
            any = true;
        }
    }
    return any;
}

// Actions

bool AnimatorVisual::StartOn(AnimatorAttachment& attachment, dca::Key action, float parameter,
                             bool persist, int32_t id, const Math::Matrix43f* transform)
{
    // The name is kept in the list and not passed in, so it is found by the attachment's address.
    Dictionary::Key name;
    for (const Named& named : m_attachments)
    {
        if (named.attachment.get() == &attachment)
        {
            name = named.name;
        }
    }
    const auto started = attachment.GetModelInstance().StartAction(
        action, parameter, static_cast<uint32_t>(id), name, persist, transform);
    return started.first != 0;
}

// Starts an action in one of three ways. An id together with an attachment name goes to that name
// alone. Otherwise the action is tried under one id on the attachments whose models know it, and
// if no model does, the primary tries it. Id 0 asks for a new id.
dca::ActionHandle AnimatorVisual::StartAction(dca::Key action, float parameter, bool persist,
                                              int32_t id, Dictionary::Key attachment,
                                              const Math::Matrix43f* transform)
{
    // Lets RefreshPendingWork ask the manager for an update.
    m_pendingWork = true;
    if (id != 0 && attachment.IsValid())
    {
        for (const Named& named : m_attachments)
        {
            if (named.name == attachment)
            {
                // A handle with id 0 and a name tells that the attachment was found but the action
                // did not start.
                return StartOn(*named.attachment, action, parameter, persist, id, transform)
                           ? dca::ActionHandle{id, named.name}
                           : dca::ActionHandle{0, named.name};
            }
        }
        return {};
    }
    bool allocated = false;
    if (id == 0)
    {
        ++m_nextActionId;
        id = static_cast<int32_t>(m_nextActionId);
        allocated = true;
    }
    dca::ActionHandle result;
    const Named* holder = nullptr;
    bool candidates = false;
    for (const Named& named : m_attachments)
    {
        const ra::RenderModel* model = named.attachment->GetModelInstance().GetModel();
        if (model == nullptr || model->GetModelData().actions.Find(action) < 0)
        {
            continue;
        }
        // Set before the start is tried, so a failed start on a model that knows the action does
        // not fall back to the primary.
        candidates = true;
        // A persisting action may live on one attachment only, because the handle names just one
        // and StopAction goes there alone. When another model also knows the action, the error is
        // logged and the loop ends, with the first one still running.
        if (holder != nullptr && persist)
        {
            const char* attachmentName = Dictionary::Instance().GetString(named.name);
            const char* holderName = Dictionary::Instance().GetString(holder->name);
            dbContent::LogMessage(dbContent::MT_Error, 6, m_artName.c_str(),
                                  "You cannot persist an action <%s> that is propogated to "
                                  "multiple attachments! Fired on Attachment <%s> when already "
                                  "active on attachment <%s>",
                                  dca::GetString(action),
                                  attachmentName != nullptr ? attachmentName : "",
                                  holderName != nullptr ? holderName : "");
            break;
        }
        if (StartOn(*named.attachment, action, parameter, persist, id, transform))
        {
            result = {id, named.name};
            holder = &named;
        }
        else
        {
            result = {0, named.name};
        }
    }
    // The handle of this fallback has an invalid name, which StopAction takes to mean the primary.
    if (!candidates && m_primary != nullptr)
    {
        const auto started = m_primary->StartAction(action, parameter, static_cast<uint32_t>(id),
                                                    Dictionary::Key::INVALID, persist, transform);
        result = started.first != 0 ? dca::ActionHandle{id, Dictionary::Key::INVALID}
                                    : dca::ActionHandle{};
    }
    if (result.id == 0 && allocated)
    {
        // Nothing started: the id goes back.
        --m_nextActionId;
        return {};
    }
    return result;
}

void AnimatorVisual::StopAction(int32_t id, Dictionary::Key attachment)
{
    // Id 0 is what a failed start hands back, so there is nothing to stop.
    if (id == 0)
    {
        return;
    }
    if (!attachment.IsValid())
    {
        if (m_primary != nullptr)
        {
            m_primary->StopAction(static_cast<uint32_t>(id));
        }
        return;
    }
    for (const Named& named : m_attachments)
    {
        if (named.name == attachment)
        {
            named.attachment->GetModelInstance().StopAction(static_cast<uint32_t>(id));
            return;
        }
    }
}

// Data

bool AnimatorVisual::PrimarySetAside() const
{
    // True between Replace and EndReplace when there is a primary: its attachment is then in
    // m_replacedAttachments, while m_primary still points to its model instance. State, variable
    // and event calls reach it separately, so it is up to date when it comes back.
    if (m_primary == nullptr)
    {
        return false;
    }
    for (const Named& named : m_attachments)
    {
        if (&named.attachment->GetModelInstance() == m_primary)
        {
            return false;
        }
    }
    return true;
}

void AnimatorVisual::SetState(dca::Key name, dca::Key value)
{
    m_pendingWork = true;
    if (PrimarySetAside())
    {
        m_primary->SetState(name, value);
    }
    if (name == AnimationTemplateKey())
    {
        // Only noted; ApplyPendingTemplate passes it on to the models at the next animated update
        // or ragdoll start. Naming the current template cancels a change still waiting.
        m_pendingAnimTemplate = value == m_animTemplate ? dca::Key::INVALID : value;
        return;
    }
    for (const Named& named : m_attachments)
    {
        named.attachment->GetModelInstance().SetState(name, value);
    }
    if (name == DamageStateConditionKey())
    {
        const int32_t index = DamageStateIndex(value);
        // Raises the stage 2 bit only for a known and different state, so repeating a state does
        // not break the pieces off again.
        if (index != kNoDamageState && index != m_damageState)
        {
            m_damageState = index;
            SetStage2(kStage2DamageChanged, true);
        }
    }
}

void AnimatorVisual::SetVariable(dca::Key name, float value)
{
    m_pendingWork = true;
    if (PrimarySetAside())
    {
        m_primary->SetVariable(name, value);
    }
    for (const Named& named : m_attachments)
    {
        ra::RenderModelInstance& instance = named.attachment->GetModelInstance();
        // Models without the variable are passed over.
        if (instance.GetData().HasVariable(name))
        {
            instance.SetVariable(name, value);
        }
    }
}

void AnimatorVisual::InterpolateVariable(dca::Key name, float from, float delta, float t)
{
    for (const Named& named : m_attachments)
    {
        const dca::DataBP* data = DataBPOf(named.attachment->GetModelInstance());
        const int32_t index = data != nullptr ? data->FindVariable(name) : -1;
        if (index < 0)
        {
            continue;
        }
        const dca::DataBP::Variable& variable = data->GetVariables()[static_cast<size_t>(index)];
        // A wrapping variable takes the shorter way. With a range of 360, from 5 and delta 350,
        // the delta becomes -10, so t 0.5 gives 0 and not 180. A delta of -350 becomes 10 in the
        // same way.
        const float range = variable.maximum - variable.minimum;
        if (variable.wraps && range > 0.0f)
        {
            // The shorter way round the range.
            if (std::abs(delta - range) < std::abs(delta))
            {
                delta -= range;
            }
            else if (std::abs(delta + range) < std::abs(delta))
            {
                delta += range;
            }
        }
        // The first model that has the variable decides the range; later ones are not asked.
        break;
    }
    // The behaviour's frame interpolation: no work of its own for the manager.
    const bool pending = m_pendingWork;
    SetVariable(name, from + t * delta);
    m_pendingWork = pending;
}

float AnimatorVisual::GetVariable(dca::Key name) const
{
    float value = 0.0f;
    // A variable that no model has reads as 0, the same as one that holds 0; FindVariable tells
    // the two apart.
    return FindVariable(name, value) ? value : 0.0f;
}

bool AnimatorVisual::FindVariable(dca::Key name, float& value) const
{
    for (const Named& named : m_attachments)
    {
        // The first attachment that has the variable answers. If none has it, value is left as the
        // caller set it.
        if (const float* found = named.attachment->GetModelInstance().GetData().FindVariable(name))
        {
            value = *found;
            return true;
        }
    }
    return false;
}

void AnimatorVisual::TriggerEvent(dca::Key event)
{
    m_pendingWork = true;
    if (PrimarySetAside())
    {
        m_primary->TriggerEvent(event);
    }
    for (const Named& named : m_attachments)
    {
        named.attachment->GetModelInstance().TriggerEvent(event);
    }
}

dca::Key AnimatorVisual::FindStateValue(dca::Key name) const
{
    for (const Named& named : m_attachments)
    {
        const dca::Key value = named.attachment->GetModelInstance().GetData().GetState(name);
        if (value.IsValid())
        {
            return value;
        }
    }
    return dca::Key::INVALID;
}

void AnimatorVisual::ApplyPendingTemplate()
{
    const dca::Key pending = m_pendingAnimTemplate;
    // Taken before the checks, so a value that is refused is dropped instead of tried again at
    // each update.
    m_pendingAnimTemplate = dca::Key::INVALID;
    if (!pending.IsValid() || pending == m_animTemplate || m_primary == nullptr)
    {
        return;
    }
    const dca::DataBP* data = DataBPOf(*m_primary);
    const int32_t position = data != nullptr ? data->FindState(AnimationTemplateKey()) : -1;
    // Null data leaves position at -1, so the second test does not touch it. The primary alone
    // decides whether a value is allowed; then all attachments get it.
    if (position < 0 || !data->IsStateValueAllowed(position, pending))
    {
        return;
    }
    m_animTemplate = pending;
    for (const Named& named : m_attachments)
    {
        named.attachment->GetModelInstance().SetState(AnimationTemplateKey(), pending);
    }
}

// Visibility, placement

void AnimatorVisual::SetVisible(bool visible)
{
    if (visible)
    {
        m_flags |= kVisible;
    }
    else
    {
        m_flags &= ~kVisible;
    }
}

void AnimatorVisual::SetScale(float scale)
{
    m_scale = scale;
    for (const Named& named : m_attachments)
    {
        named.attachment->SetScale(scale);
    }
    RecomputeBounds();
}

void AnimatorVisual::SetTransformOverride(TransformOverride* transformOverride)
{
    // Takes ownership and deletes the override held before. Null ends the override, as
    // ClearTransformOverride does.
    m_transformOverride.reset(transformOverride);
    SetPriority(transformOverride != nullptr ? 1 : 0);
}

void AnimatorVisual::ClearTransformOverride()
{
    m_transformOverride.reset();
    SetPriority(0);
}

void AnimatorVisual::GetWorldTransform(Math::Matrix43f& out) const
{
    // An override counts before the visual's own transform, so new attachments, rig bodies and
    // ragdolls start at the driven place.
    if (m_transformOverride != nullptr)
    {
        m_transformOverride->GetTransform(out);
        return;
    }
    out = GetTransform();
}

void AnimatorVisual::SetSimulationTransform(const Math::Matrix43f& transform)
{
    SetTransform(transform);
    // Keeps the simulation's place even when an override later moves the visual's own transform.
    m_simTransform = transform;
}

void AnimatorVisual::SetAnimatedBoundingVolume(bool on)
{
    // Switching on twice keeps the volume and its update count. While the volume exists, Update
    // animates the visual even out of view and refreshes the box.
    if (on && m_animatedBounds == nullptr)
    {
        m_animatedBounds = std::make_unique<AnimatedBoundingVolume>();
        RecomputeBounds();
        m_animatedBounds->local = m_localBounds;
    }
    else if (!on)
    {
        m_animatedBounds.reset();
    }
    if (Viz::Manager* manager = RecordingManager(*this))
    {
        manager->SetAnimatorFlags(GetId(), Viz::kAnimatorAnimatedBounds, on);
    }
}

void AnimatorVisual::SetCinematicDriven()
{
    m_cinematicFlags |= kCinematicDriven;
    if (Viz::Manager* manager = RecordingManager(*this))
    {
        manager->SetAnimatorFlags(GetId(), Viz::kAnimatorCinematic, true);
    }
}

void AnimatorVisual::RequestAnimatedUpdate()
{
    if (Viz::Manager* manager = RecordingManager(*this))
    {
        manager->RequestUpdate(GetId());
    }
    // Makes the requested update animate the models even when the visual is out of view.
    SetStage2(kStage2AnimateHidden, true);
}

void AnimatorVisual::SetTeamColour(const TeamColourRecord& record, Dictionary::Key /*attachment*/)
{
    // The colours go to the material instances of the attachment (or of all), which the
    // headless build has not; the record is kept and applied to attachments added later.
    m_teamColour = record;
    // Marks the record as given; Merge and HandOverOrphan pass the colour on only then.
    m_teamColour.set = true;
}

void AnimatorVisual::ApplyOcclusion(const Occlusion& setting)
{
    // Kept so that Merge can apply it again for attachments added later.
    m_occlusion = setting;
    // A slot that holds class 8 is left as it is, while the variable below is set either way.
    if (GetRenderClass(setting.renderClassIndex) != 8)
    {
        SetRenderClass(setting.renderClassIndex, setting.renderClass);
    }
    SetVariable(setting.variable, static_cast<float>(setting.value));
}

void AnimatorVisual::ApplyTeamColour(AnimatorAttachment& /*attachment*/)
{
    // The team colour's shader variables go to the attachments' material instances, which
    // the headless build does not have; the record is kept for those added later.
}

void AnimatorVisual::SetHighlight(bool on, uint32_t diffuse, uint32_t specular)
{
    m_highlight = {on, diffuse, specular};
}

void AnimatorVisual::SetTechniqueOverride(Dictionary::Key technique, bool inUse)
{
    m_techniqueOverride = technique;
    m_techniqueOverrideInUse = inUse;
}

void AnimatorVisual::BindMaterialParameterToBone(const MaterialBoneBinding& binding)
{
    m_materialBoneBindings.push_back(binding);
}

void AnimatorVisual::SetMaterialParameter(Dictionary::Key material, Dictionary::Key parameter,
                                          float value)
{
    // Each pair of material and parameter has one entry, so setting it again overwrites the value
    // and FindMaterialParameter reads the latest.
    for (MaterialParameter& entry : m_materialParameters)
    {
        if (entry.material == material && entry.parameter == parameter)
        {
            entry.value = value;
            return;
        }
    }
    m_materialParameters.push_back({material, parameter, value});
}

bool AnimatorVisual::FindMaterialParameter(Dictionary::Key material, Dictionary::Key parameter,
                                           float& value) const
{
    for (const MaterialParameter& entry : m_materialParameters)
    {
        if (entry.material == material && entry.parameter == parameter)
        {
            value = entry.value;
            return true;
        }
    }
    return false;
}

bool AnimatorVisual::SetMaterialID(int32_t id)
{
    // The id can be set once: -1 means not set, and neither a second id nor -1 itself is taken.
    if (m_materialId != -1 || id == -1)
    {
        return false;
    }
    m_materialId = id;
    return true;
}

void AnimatorVisual::SetOrphanOnDeath(bool orphan)
{
    if (orphan)
    {
        m_flags |= kOrphanOnDeath;
    }
    else
    {
        m_flags &= ~kOrphanOnDeath;
    }
}

// Bounds

void AnimatorVisual::RecomputeBounds()
{
    RecomputeBounds(GetTransform());
}

void AnimatorVisual::RecomputeBounds(const Math::Matrix43f& at)
{
    // The model-space box around every attachment's box (scaled), else the blueprint's.
    Math::AABBf local;
    bool empty = true;
    for (const Named& named : m_attachments)
    {
        const BoundVolume& bounds = named.attachment->GetModelInstance().GetBounds();
        if (!bounds.IsValid())
        {
            continue;
        }
        Math::OBBf box = bounds.GetOBB();
        // Centre and extents scale together, because the scale works from the model's origin:
        // centre 2 and extent 1 at scale 3 give centre 6 and extent 3, which spans 3 to 9.
        box.centre = box.centre * m_scale;
        for (float& extent : box.extents)
        {
            extent *= m_scale;
        }
        GrowByBox(local, empty, box);
    }
    if (empty)
    {
        if (const AnimatorBlueprint* bp = GetBlueprintResource())
        {
            GrowByBox(local, empty, bp->GetBounds());
        }
        else
        {
            // With neither model bounds nor a blueprint, the box has no size and lies at the
            // visual's origin.
            local = {{}, {}};
        }
    }
    m_localBounds = Math::OBBf();
    // Turns corners into centre and half sizes: -1 to 5 becomes centre 2 and extent 3.
    m_localBounds.centre = (local.minimum + local.maximum) * 0.5f;
    m_localBounds.extents[0] = (local.maximum.x - local.minimum.x) * 0.5f;
    m_localBounds.extents[1] = (local.maximum.y - local.minimum.y) * 0.5f;
    m_localBounds.extents[2] = (local.maximum.z - local.minimum.z) * 0.5f;
    Math::OBBf placed = m_localBounds;
    // The local box is placed with its rotation first and then boxed again, because the bounds
    // handed on are axis-aligned in world space.
    placed.Transform(at);
    Math::AABBf world;
    bool worldEmpty = true;
    GrowByBox(world, worldEmpty, placed);
    SetBounds(world);
    if (Viz::Manager* manager = RecordingManager(*this))
    {
        manager->SetObjectBounds(GetId(), world);
    }
}

void AnimatorVisual::RefreshPendingWork()
{
    // Calls such as SetVariable only set the flag, so ten of them lead to one request. Without a
    // record in the manager the flag stays set for a later call.
    if (!m_pendingWork)
    {
        return;
    }
    if (Viz::Manager* manager = RecordingManager(*this))
    {
        // One request carries everything told so far.
        m_pendingWork = false;
        manager->RequestUpdate(GetId());
        ++m_updateRequests;
    }
}

// Attachments

void AnimatorVisual::RequestAttach(Dictionary::Key name)
{
    RequestChange(name, true);
}

void AnimatorVisual::RequestDetach(Dictionary::Key name)
{
    RequestChange(name, false);
}

// Keeps at most one waiting change for a name. The opposite request cancels it, so attach followed
// by detach leaves nothing to do, and the same request again changes nothing.
void AnimatorVisual::RequestChange(Dictionary::Key name, bool attach)
{
    for (auto it = m_pendingAttachments.begin(); it != m_pendingAttachments.end(); ++it)
    {
        if (it->first == name)
        {
            if (it->second != attach)
            {
                m_pendingAttachments.erase(it);
            }
            // The erase may have emptied the list, and then stage 4 is no longer needed for it.
            SetStage4(kStage4Attachments, !m_pendingAttachments.empty());
            return;
        }
    }
    m_pendingAttachments.emplace_back(name, attach);
    // Erasing keeps the order, so only an added entry asks for a new sort.
    m_pendingNeedsSort = true;
    SetStage4(kStage4Attachments, true);
}

void AnimatorVisual::ProcessAttachmentChanges()
{
    if (m_pendingNeedsSort)
    {
        // Sorted by the names' text, so that the changes do not depend on the order of the
        // requests.
        std::stable_sort(m_pendingAttachments.begin(), m_pendingAttachments.end(),
                         [](const auto& a, const auto& b) { return TextLess(a.first, b.first); });
    }
    std::vector<std::pair<Dictionary::Key, bool>> pending;
    // Emptied first, so a request made while the changes run does not touch the list being walked.
    pending.swap(m_pendingAttachments);
    m_pendingNeedsSort = false;
    for (const auto& [name, attach] : pending)
    {
        if (attach)
        {
            Attach(name);
        }
        else
        {
            Detach(name);
        }
    }
    RecomputeBounds();
}

AnimatorAttachment* AnimatorVisual::FindAttachment(Dictionary::Key name) const
{
    for (const Named& named : m_attachments)
    {
        if (named.name == name)
        {
            return named.attachment.get();
        }
    }
    return nullptr;
}

const AnimatorAttachment& AnimatorVisual::GetAttachment(size_t index) const
{
    // An index past the end throws std::out_of_range.
    return *m_attachments.at(index).attachment;
}

void AnimatorVisual::Attach(Dictionary::Key name)
{
    // A name already present is not attached twice. Attachments set aside by Replace are not
    // searched, so their names can be used again meanwhile.
    if (!name.IsValid() || FindAttachment(name) != nullptr)
    {
        return;
    }
    const char* text = Dictionary::Instance().GetString(name);
    // The name's text is the resource path. Without a colon it gets the prefix, so "units/tank"
    // becomes "DATA:units/tank".
    std::string path = text != nullptr ? text : "";
    if (path.find(':') == std::string::npos)
    {
        path = "DATA:" + path;
    }
    if (path.size() > kMaxPathLength)
    {
        return;
    }
    Inv::Resource* resource = Inv::Warehouse::Instance().GetResource(
        path.c_str(), GetAnimatorBlueprintType(), Inv::Warehouse::kGetImmediate);
    const Inv::RefBase blueprint(resource);
    // Stopped on the old list and restarted on the new one, so that the added attachments are
    // entered in the context along with the others.
    StopPrimaryBehaviours();
    // With own false the new models cannot become the primary or lay out the variables again. A
    // resource of another type adds nothing, and the behaviours simply restart.
    AddAttachmentsOf(blueprint, name, false);
    RestartPrimaryBehaviours();
    Merge(name);
}

void AnimatorVisual::Detach(Dictionary::Key name)
{
    const size_t before = m_attachments.size();
    // Has to come before the erase, because stopping reaches into the model instances about to be
    // deleted.
    StopPrimaryBehaviours();
    for (auto it = m_attachments.begin(); it != m_attachments.end();)
    {
        // All attachments of the name go, but the primary's stays even under that name, since
        // m_primary points into it.
        if (it->name == name && &it->attachment->GetModelInstance() != m_primary)
        {
            it = m_attachments.erase(it);
            --g_attachmentTotal;
        }
        else
        {
            ++it;
        }
    }
    RestartPrimaryBehaviours();
    if (m_attachments.size() != before)
    {
        Merge(name);
    }
}

void AnimatorVisual::Merge(Dictionary::Key name)
{
    RecomputeBounds();
    if (!name.IsValid())
    {
        return;
    }
    // The attachments now there take the unit's occlusion and team colour.
    if (m_occlusion.renderClassIndex != 4)
    {
        // Index 4 stands for no occlusion given. Applying the setting again puts its variable on
        // the new attachments as well.
        ApplyOcclusion(m_occlusion);
    }
    if (m_teamColour.set)
    {
        SetTeamColour(m_teamColour, Dictionary::Key());
    }
    // The skeleton merge needs a physics animator, which no attachment has; the reference pose
    // of the first settled attachment of the name goes to the primary's physics nodes.
    if (AnimatorAttachment* attachment = FindAttachment(name))
    {
        const ra::RenderModel* model = attachment->GetModelInstance().GetModel();
        if (model != nullptr && model->GetReferencePose() == nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Markers, m_artName.c_str(),
                                  "RenderModel::m_refPose is not valid.");
            return;
        }
    }
}

void AnimatorVisual::Replace(Dictionary::Key name)
{
    StopPrimaryBehaviours();
    for (Named& named : m_attachments)
    {
        // The attachments are held by pointer, so moving the entries leaves the model instances
        // where they are and m_primary stays valid.
        m_replacedAttachments.push_back(std::move(named));
    }
    // The moved entries hold null pointers now and must be gone before Attach walks the list.
    m_attachments.clear();
    Attach(name);
    RecomputeBounds();
}

void AnimatorVisual::EndReplace()
{
    // Expects a Replace before it: the current attachments are deleted and the ones set aside take
    // their place.
    StopPrimaryBehaviours();
    // Only the temporary attachments are taken off the total; those coming back were never taken
    // off.
    g_attachmentTotal -= m_attachments.size();
    m_attachments.clear();
    m_attachments = std::move(m_replacedAttachments);
    // A moved-from vector has no promised content, so it is emptied before the next Replace
    // appends to it.
    m_replacedAttachments.clear();
    RestartPrimaryBehaviours();
    RecomputeBounds();
}

void AnimatorVisual::RestartPrimaryBehaviours()
{
    // Covers all attachments in the list and not only the primary.
    for (const Named& named : m_attachments)
    {
        ra::RenderModelInstance& instance = named.attachment->GetModelInstance();
        // Chance conditions of the visual's models draw from its own generator.
        instance.GetBehaviours().SetRandom(&m_random);
        instance.GetMotionTreeInstance().SetRandom(&m_random);
        // The container enters the context before its behaviours start; StopPrimaryBehaviours
        // undoes the two steps in reverse order.
        m_dcaContext->EnterContainer(instance.GetBehaviours());
        instance.GetBehaviours().RestartBehaviours(*m_dcaContext);
    }
}

void AnimatorVisual::StopPrimaryBehaviours()
{
    for (const Named& named : m_attachments)
    {
        ra::RenderModelInstance& instance = named.attachment->GetModelInstance();
        instance.GetBehaviours().StopBehaviours(*m_dcaContext);
        m_dcaContext->LeaveContainer(instance.GetBehaviours());
    }
}

// Level of detail

void AnimatorVisual::SetForcedLod(int32_t level)
{
    // A negative level switches forcing off, and one above the top level is lowered to it.
    g_forcedLod = level < 0 ? -1 : std::min(level, kMaxLod);
}

int32_t AnimatorVisual::GetForcedLod()
{
    return g_forcedLod;
}

void AnimatorVisual::SetHighestLod(int32_t level)
{
    g_highestLod = std::clamp(level, 0, kMaxLod);
}

int32_t AnimatorVisual::GetHighestLod()
{
    return g_highestLod;
}

// Counts up from the highest level allowed while value lies above the current level's threshold. A
// move to a higher level is held back until value is 2 past the threshold: if that were 10, a
// value of 11 would stay one level lower and 12 would move up. Coming back down has no such
// margin, so a value hovering near a threshold does not flip the level every frame. A previous
// level of -1 means no history and skips the margin.
int32_t AnimatorVisual::ChooseLod(float value, int32_t previous)
{
    if (g_forcedLod >= 0)
    {
        return g_forcedLod;
    }
    int32_t level = g_highestLod;
    while (level < kMaxLod && value > kLodThresholds[level])
    {
        ++level;
    }
    if (previous != -1 && level > previous && level != g_highestLod && level > 0 &&
        kLodThresholds[level - 1] > value - 2.0f)
    {
        --level;
    }
    return level;
}

void AnimatorVisual::ChooseLod()
{
    m_lod = ChooseLod(GetLOD(), m_lod);
}

// Pending stage work

void AnimatorVisual::SetStageBits(uint8_t& pending, int32_t stage, uint8_t bits, bool set)
{
    const bool was = pending != 0;
    pending = set ? (pending | bits) : (pending & ~bits);
    // The manager is told only when pending goes from nothing to something or back: adding 0x04 to
    // 0x01 sends nothing, while clearing both sends false.
    if (was != (pending != 0))
    {
        if (Viz::Manager* manager = RecordingManager(*this))
        {
            manager->SetStageEnabled(GetId(), stage, pending != 0);
        }
    }
}

void AnimatorVisual::SetStage2(uint8_t bits, bool set)
{
    SetStageBits(m_stage2Pending, 2, bits, set);
}

void AnimatorVisual::SetStage3(uint8_t bits, bool set)
{
    SetStageBits(m_stage3Pending, 3, bits, set);
}

void AnimatorVisual::SetStage4(uint8_t bits, bool set)
{
    SetStageBits(m_stage4Pending, 4, bits, set);
}

void AnimatorVisual::RefreshContinuous()
{
    bool continuous = false;
    for (const dca::ActionInstance* instance : m_dcaContext->GetRunning())
    {
        // A sustained action or one with bindings needs work every frame, so a single one is
        // enough to hold stage 2 open and ask for another update.
        if (instance->sustained || !instance->bindings.empty())
        {
            continuous = true;
            break;
        }
    }
    SetStage2(kStage2Continuous, continuous);
    if (continuous)
    {
        if (Viz::Manager* manager = RecordingManager(*this))
        {
            manager->RequestUpdate(GetId());
        }
    }
}

void AnimatorVisual::SetPriority(uint8_t priority)
{
    if (Viz::Manager* manager = RecordingManager(*this))
    {
        manager->SetUpdatePriority(GetId(), priority);
    }
}

// Counters

size_t AnimatorVisual::GetLiveCount()
{
    return g_liveCount;
}

size_t AnimatorVisual::GetAttachmentTotal()
{
    return g_attachmentTotal;
}

// ---- Physics operations ----

bool AnimatorVisual::IsRigPhysicsAwake() const
{
    return std::any_of(m_attachments.begin(), m_attachments.end(),
                       [](const Named& named)
                       {
                           const auto physics = named.attachment->PhysicsHandle();
                           return physics != nullptr && physics->IsActive();
                       });
}

void AnimatorVisual::StartAttachmentPhysics()
{
    for (const Named& named : m_attachments)
    {
        named.attachment->StartPhysics(*this);
    }
}

void AnimatorVisual::NotifyRigPhysicsActive(bool hasBodies)
{
    // Only raises the bit; UpdateStage2 clears it when no bodies are left to step.
    if (hasBodies)
    {
        SetStage2(kStage2RigPhysics, true);
    }
}

void AnimatorVisual::NotePhysicsAnimator(bool has)
{
    // When one attachment reports false another may still have an animator, so the flag drops only
    // when none has. The flag opens the rig operations and the physics part of stage 2.
    const bool any = has || std::any_of(m_attachments.begin(), m_attachments.end(),
                                        [](const Named& named)
                                        { return named.attachment->GetPhyAnimator() != nullptr; });
    if (any)
    {
        m_flags |= kPhysicsEnabled;
    }
    else
    {
        m_flags &= ~kPhysicsEnabled;
    }
}

void AnimatorVisual::EndAllRigActions()
{
    // A copy, because SubtractRigAction removes names from the list being walked.
    const std::vector<Dictionary::Key> actions = m_rigActions;
    for (Dictionary::Key name : actions)
    {
        SubtractRigAction(name);
    }
    // Without the world (or the physics flag) the names alone go.
    m_rigActions.clear();
    m_physicsFlags &= static_cast<uint8_t>(~kPhysicsRig);
    RagdollEnd();
}

bool AnimatorVisual::ApplyRigPart(AnimatorAttachment& attachment, Dictionary::Key name)
{
    Phy::PhyAnimator* animator = attachment.GetPhyAnimator();
    if (animator == nullptr || !attachment.HasPhysicsPart(name))
    {
        return false;
    }
    Math::Matrix43f at;
    GetWorldTransform(at);
    // The bodies are created in the pose the bone variables hold; without a set-up buffer no pose
    // is given.
    const RunTimeStruct::Buffer* pose = m_variables->IsSetUp() ? m_variables.get() : nullptr;
    if (!animator->CreateAnimatorBodies(name, at, pose))
    {
        return false;
    }
    // Dynamic bodies take over the visual's measured velocity, so the parts move on with it.
    // Bodies in other motion modes are left alone, and so are all of them at speeds up to 0.001.
    if (Math::Length(m_velocity) > 0.001f)
    {
        for (Phy::Entity* body : animator->GetBodies())
        {
            if (body->GetMotionMode() == Phy::kMotionDynamic)
            {
                body->SetLinearVelocity(m_velocity);
            }
        }
    }
    m_physicsFlags |= kPhysicsRig;
    SetStage2(kStage2RigPose, true);
    NotifyRigPhysicsActive(!animator->GetBodies().empty());
    return true;
}

void AnimatorVisual::AddRigAction(Dictionary::Key name)
{
    if (!SimVis::IsPhysicsRunning() || (m_flags & kPhysicsEnabled) == 0 || !name.IsValid() ||
        std::find(m_rigActions.begin(), m_rigActions.end(), name) != m_rigActions.end())
    {
        return;
    }
    // Recorded even when no attachment has the part, so the same name is refused until it is taken
    // off the list.
    m_rigActions.push_back(name);
    for (const Named& named : m_attachments)
    {
        if ((named.attachment->GetFlags() & kRigCandidateMask) != 0)
        {
            ApplyRigPart(*named.attachment, name);
        }
    }
}

void AnimatorVisual::SubtractRigAction(Dictionary::Key name)
{
    if (!SimVis::IsPhysicsRunning() || (m_flags & kPhysicsEnabled) == 0)
    {
        return;
    }
    // std::remove moves the kept names forward and returns their new end. If that equals the old
    // end, the name was not in use and no bodies are touched.
    const auto end = std::remove(m_rigActions.begin(), m_rigActions.end(), name);
    if (end == m_rigActions.end())
    {
        return;
    }
    m_rigActions.erase(end, m_rigActions.end());
    for (const Named& named : m_attachments)
    {
        Phy::PhyAnimator* animator = named.attachment->GetPhyAnimator();
        if (animator != nullptr && (named.attachment->GetFlags() & kRigCandidateMask) != 0 &&
            named.attachment->HasPhysicsPart(name))
        {
            animator->RemoveAnimatorBodies(name);
        }
    }
    m_physicsFlags &= static_cast<uint8_t>(~kPhysicsRig);
}

void AnimatorVisual::TransitionRig(Dictionary::Key name)
{
    if (!SimVis::IsPhysicsRunning() || (m_flags & kPhysicsEnabled) == 0 || !name.IsValid() ||
        std::find(m_rigActions.begin(), m_rigActions.end(), name) != m_rigActions.end())
    {
        return;
    }
    m_rigActions.push_back(name);
    // An orphan keeps the name but builds no bodies for it.
    if (m_orphaned)
    {
        return;
    }
    for (const Named& named : m_attachments)
    {
        if ((named.attachment->GetFlags() & kRigCandidateMask) != 0 &&
            !named.attachment->IsDetached())
        {
            ApplyRigPart(*named.attachment, name);
        }
    }
}

void AnimatorVisual::SetRigMotionType(Dictionary::Key entity, int32_t type)
{
    if (!SimVis::IsPhysicsRunning() || (m_flags & kPhysicsEnabled) == 0)
    {
        return;
    }
    // Each physics animator is told, whichever attachment the entity belongs to, and those with
    // bodies keep stage 2 running.
    for (const Named& named : m_attachments)
    {
        if (Phy::PhyAnimator* animator = named.attachment->GetPhyAnimator())
        {
            animator->SetAnimatorMotionMode(entity, type);
            NotifyRigPhysicsActive(!animator->GetBodies().empty());
        }
    }
}

Math::Vector3f AnimatorVisual::LaunchVelocity() const
{
    // The measured velocity comes first. Failing that, the forward axis is multiplied by the
    // "velocity" variable: axis (0, 0, 1) and 6 give (0, 0, 6). A variable that is absent, zero or
    // negative gives no launch.
    if (Math::Length(m_velocity) > 1e-6f)
    {
        return m_velocity;
    }
    Math::Matrix43f transform;
    GetWorldTransform(transform);
    const float speed = GetVariable(dca::GetKey("velocity"));
    if (speed > 1e-6f)
    {
        return transform.Row(2) * speed;
    }
    return {0.0f, 0.0f, 0.0f};
}

// Lets one attachment leave as a visual of its own. It clones this visual, hides all but the
// wanted piece in the clone, gives that piece the part's bodies and a launch speed, and offers the
// clone to an orphan manager. Returns the clone, or null when none was made.
AnimatorVisual* AnimatorVisual::PhysicsBreak(Dictionary::Key part, Dictionary::Key attachment)
{
    Phy::OrphanManager& manager = OrphanManagerFor();
    Viz::Manager* viz = Viz::Manager::Instance();
    // When no clone can be taken, the attachments of that name just disappear from this visual.
    if (!SimVis::IsPhysicsRunning() || viz == nullptr || !manager.CanTake(this))
    {
        for (const Named& named : m_attachments)
        {
            if (named.name == attachment)
            {
                named.attachment->SetFlags(named.attachment->GetFlags() |
                                           AnimatorAttachment::kDetached);
            }
        }
        return nullptr;
    }
    auto* copy = dynamic_cast<AnimatorVisual*>(viz->CloneObject(this, 1));
    if (copy == nullptr)
    {
        return nullptr;
    }
    // The copy keeps the first attachment of the name that can take the part.
    bool kept = false;
    for (size_t i = 0; i < copy->m_attachments.size(); ++i)
    {
        AnimatorAttachment& piece = *copy->m_attachments[i].attachment;
        // With several attachments of the name, only the first rig candidate that has the part
        // stays visible in the clone; the others are hidden there.
        const bool keep = !kept && copy->m_attachments[i].name == attachment &&
                          (piece.GetFlags() & kRigCandidateMask) != 0 && piece.HasPhysicsPart(part);
        if (keep)
        {
            kept = true;
            piece.SetFlags(piece.GetFlags() & ~AnimatorAttachment::kDetached);
            // Shown here until the next stage 2, then only on the copy.
            for (const Named& named : m_attachments)
            {
                if (named.name == attachment)
                {
                    m_pendingPhysicsBreaks.push_back(
                        {attachment, named.attachment.get(), piece.PhysicsHandle()});
                    break;
                }
            }
        }
        else
        {
            piece.SetFlags(piece.GetFlags() | AnimatorAttachment::kDetached);
        }
    }
    SetStage2(kStage2Breaks, true);
    SetStage3(kStage3PhysicsMoved, true);
    copy->SetStage2(kStage2RigPose, true);
    // Has to come before HandOverOrphan, which marks the copy as orphaned; TransitionRig would
    // then build no bodies.
    copy->TransitionRig(part);
    const Math::Vector3f launch = LaunchVelocity() * kRagdollLaunchFactor;
    // Replaces the velocity that ApplyRigPart gave the dynamic bodies with the launch velocity,
    // launch factor included. A visual at rest skips this.
    if (Math::Length(launch) > 1e-6f)
    {
        for (const Named& named : copy->m_attachments)
        {
            Phy::PhyAnimator* animator = named.attachment->GetPhyAnimator();
            if (animator == nullptr || named.attachment->IsDetached())
            {
                continue;
            }
            for (Phy::Entity* body : animator->GetBodies())
            {
                if (body->GetMotionMode() == Phy::kMotionDynamic)
                {
                    body->SetLinearVelocity(launch);
                }
            }
        }
    }
    // False keeps this visual shown, since only the piece leaves it.
    HandOverOrphan(*copy, manager, false);
    return copy;
}

namespace
{
// Both counts only grow: they tell how many there have been, not how many exist now.
uint64_t g_ragdolls = 0;
uint64_t g_orphaned = 0;
}  // namespace

uint64_t AnimatorVisual::GetRagdollCount()
{
    return g_ragdolls;
}

uint64_t AnimatorVisual::GetOrphanedCount()
{
    return g_orphaned;
}

void AnimatorVisual::RagdollBegin()
{
    Phy::World* world = Phy::GetCurrentWorld();
    // One ragdoll at a time; physics, a current world and a primary are needed as well.
    if (!SimVis::IsPhysicsRunning() || world == nullptr || m_primary == nullptr ||
        GetRagdoll() != nullptr)
    {
        return;
    }
    // The template picks the ragdoll, so a change still waiting has to be applied first.
    ApplyPendingTemplate();
    const ra::RenderModel* model = m_primary->GetModel();
    const Havok::HavokAnimator* animator = model != nullptr ? model->GetAnimationData() : nullptr;
    if (animator == nullptr || !Havok::HasHavokRagdoll(*animator, m_animTemplate))
    {
        return;
    }
    const dca::Key group = Havok::GetHavokRagdollKey(*animator, m_animTemplate);
    const Phy::RagdollNode* node = Havok::GetHavokRagdollNode(*animator, group);
    Havok::SkeletonBinding* table = RagdollTable(group);
    if (node == nullptr || table == nullptr)
    {
        return;
    }
    Havok::IHavokRagdoll* ragdoll = nullptr;
    world->CreateRagdoll(node, Inv::RefBase(), ragdoll);
    if (ragdoll == nullptr)
    {
        return;
    }
    Math::Matrix43f transform;
    GetWorldTransform(transform);
    // The ragdoll takes the pose the skeleton shows now, then writes its own into it.
    m_primary->ComputePose();
    // The order matters: the pose is computed, then brought to model space, and only then can the
    // ragdoll start from it.
    table->RefreshPoseModelSpace();
    ragdoll->StartFromPose(transform, *table);
    m_primary->GetAnimationState().SetActiveRagdoll(ragdoll, group);
    // Remembered so that StepRagdoll and ReleaseRagdoll can tell whether the world that made the
    // ragdoll is still the running one.
    m_ragdollWorld = SimVis::GetPhysicsGeneration();
    m_ragdollMoving = true;
    ++g_ragdolls;
    m_primary->SetHeldPoseDrives(true);
    m_physicsFlags |= kPhysicsRagdoll;
    m_stage2Pending |= kStage2Ragdoll;
}

void AnimatorVisual::RagdollEnd()
{
    // With physics stopped nothing is done; a ragdoll still moving is then released by
    // StepRagdoll.
    if (!SimVis::IsPhysicsRunning())
    {
        return;
    }
    ReleaseRagdoll();
    m_physicsFlags &= static_cast<uint8_t>(~kPhysicsRagdoll);
    m_stage2Pending &= static_cast<uint8_t>(~kStage2Ragdoll);
    m_stage3Pending &= static_cast<uint8_t>(~kStage3RagdollPose);
}

Havok::IHavokRagdoll* AnimatorVisual::GetRagdoll() const
{
    // The ragdoll is kept in the primary's animation state and not in a member of the visual, so
    // no primary or no state means no ragdoll.
    const Havok::HavokAnimationState* state =
        m_primary != nullptr ? m_primary->FindAnimationState() : nullptr;
    return state != nullptr ? state->GetActiveRagdoll() : nullptr;
}

dca::Key AnimatorVisual::GetRagdollGroup() const
{
    const Havok::HavokAnimationState* state =
        m_primary != nullptr ? m_primary->FindAnimationState() : nullptr;
    return state != nullptr ? state->GetRagdollKey() : dca::Key::INVALID;
}

Havok::SkeletonBinding* AnimatorVisual::RagdollTable(dca::Key group) const
{
    if (m_primary == nullptr || !group.IsValid())
    {
        return nullptr;
    }
    Havok::SkeletonBindingSet& bindings = m_primary->GetSkeletonBindings();
    Havok::SkeletonBinding* table = bindings.FindBinding(group);
    // A group without a binding of its own uses the one of the default group.
    return table != nullptr ? table : bindings.FindBinding(bindings.GetDefaultGroup());
}

void AnimatorVisual::StepRagdoll(float dt)
{
    Havok::IHavokRagdoll* ragdoll = GetRagdoll();
    Havok::SkeletonBinding* table = RagdollTable(GetRagdollGroup());
    // The time is tested in this form so that a NaN is refused as well as zero and negative
    // values.
    if (ragdoll == nullptr || table == nullptr || !m_ragdollMoving || !(dt > 0.0f))
    {
        return;
    }
    if (!SimVis::IsPhysicsRunning() || SimVis::GetPhysicsGeneration() != m_ragdollWorld)
    {
        // The world stopped under the ragdoll: the skeleton animates again.
        ReleaseRagdoll();
        return;
    }
    Math::Matrix43f transform;
    GetWorldTransform(transform);
    // A frozen ragdoll keeps its last pose; its bodies stay in the world as fixed ones.
    m_ragdollMoving = ragdoll->Update(transform, *table, dt);
    // Also runs in the step that froze the ragdoll, so that its last pose reaches the skeleton.
    ragdoll->WritePose(transform, *table);
    m_primary->SetHeldPoseDrives(true);
    // Stage 1 has to write bone matrices for the new pose.
    m_flags |= kEvaluate;
    m_stage3Pending |= kStage3RagdollPose;
}

void AnimatorVisual::ReleaseRagdoll()
{
    Havok::IHavokRagdoll* ragdoll = GetRagdoll();
    // Having nothing to release is normal, so the destructor and RagdollEnd call this without
    // asking first.
    if (ragdoll == nullptr)
    {
        return;
    }
    // A world that has gone took its ragdolls with it; only the one that made it takes it back.
    Phy::World* world = Phy::GetCurrentWorld();
    if (world != nullptr && SimVis::IsPhysicsRunning() &&
        SimVis::GetPhysicsGeneration() == m_ragdollWorld)
    {
        world->DestroyRagdoll(ragdoll);
    }
    // The pointer is dropped in both cases, whether the ragdoll was destroyed just now or went
    // with its world.
    m_primary->GetAnimationState().SetActiveRagdoll(nullptr, dca::Key::INVALID);
    m_ragdollWorld = 0;
    m_ragdollMoving = false;
    m_primary->SetHeldPoseDrives(false);
}

// Clones this visual, starts the ragdoll on the clone and offers it to an orphan manager, while
// this visual stays shown. The conditions are checked before cloning, so a refusal leaves no clone
// behind.
AnimatorVisual* AnimatorVisual::RagdollAndOrphan()
{
    // Without a ragdoll for the template in the primary model there is nothing to hand over.
    ApplyPendingTemplate();
    const ra::RenderModel* model = m_primary != nullptr ? m_primary->GetModel() : nullptr;
    const Havok::HavokAnimator* animator = model != nullptr ? model->GetAnimationData() : nullptr;
    if (!SimVis::IsPhysicsRunning() || animator == nullptr ||
        !Havok::HasHavokRagdoll(*animator, m_animTemplate))
    {
        return nullptr;
    }
    Phy::OrphanManager& manager = OrphanManagerFor();
    if (!manager.CanTake(this) || Viz::Manager::Instance() == nullptr)
    {
        return nullptr;
    }
    auto* copy = dynamic_cast<AnimatorVisual*>(Viz::Manager::Instance()->CloneObject(this, 1));
    if (copy == nullptr)
    {
        return nullptr;
    }
    // The clone copies the template but not a pending change, which is why the pending one was
    // applied before cloning.
    copy->RagdollBegin();
    // The body keeps going the way the unit moved: its forward axis times its "velocity",
    // launched a little harder (the visual keeps no velocity of its own).
    Phy::World* world = Phy::GetCurrentWorld();
    if (copy->GetRagdoll() != nullptr && world != nullptr)
    {
        // The clone took over the measured velocity when it was made, so it can answer for the
        // source's movement.
        const Math::Vector3f launch = copy->LaunchVelocity();
        if (Math::Length(launch) > 1e-6f)
        {
            world->ApplyRagdollVelocityChange(launch * kRagdollLaunchFactor, copy->GetRagdoll());
        }
    }
    Viz::Manager::Instance()->SetForceUpdate(copy->GetId(), true);
    // Damage models added later for the current damage state leave the copy and break off
    // from this visual.
    std::vector<Dictionary::Key> breaking;
    if (m_damageState < kNoDamageState)
    {
        static const char* const kDamageNames[] = {"healthy", "light_damage", "heavy_damage",
                                                   "wreck"};
        const Dictionary::Key part =
            Dictionary::Instance().GetKey(kDamageNames[static_cast<size_t>(m_damageState)]);
        for (const Named& named : copy->m_attachments)
        {
            AnimatorAttachment& attachment = *named.attachment;
            if ((attachment.GetFlags() & AnimatorAttachment::kDamageAdded) != 0 &&
                attachment.HasPhysicsPart(part))
            {
                // Hidden on the clone, so that these models show only in the pieces broken off
                // below.
                attachment.SetFlags(attachment.GetFlags() | AnimatorAttachment::kDetached);
                if (std::find(breaking.begin(), breaking.end(), named.name) == breaking.end())
                {
                    breaking.push_back(named.name);
                }
            }
        }
        // The ragdoll clone goes first; each PhysicsBreak then clones this visual again for its
        // own piece, in which the flag set on the first clone has no part.
        HandOverOrphan(*copy, manager, false);
        for (Dictionary::Key name : breaking)
        {
            PhysicsBreak(part, name);
        }
        return copy;
    }
    HandOverOrphan(*copy, manager, false);
    return copy;
}

// Adds the named animator to this visual, clones the result, strips the clone of its other
// attachments, starts the rig on it and hides this visual.
AnimatorVisual* AnimatorVisual::OrphanToAnimatorAndTransition(dca::Key name, dca::Key rig)
{
    if (!SimVis::IsPhysicsRunning() || Viz::Manager::Instance() == nullptr)
    {
        return nullptr;
    }
    Phy::OrphanManager& manager = OrphanManagerFor();
    if (!manager.CanTake(this))
    {
        return nullptr;
    }
    // Action keys and dictionary keys are separate types, so the name is carried over by its text.
    const Dictionary::Key attachment = Dictionary::Instance().GetKey(dca::GetString(name));
    // Attached before cloning, so that the clone is made with the new attachment already in its
    // list.
    Attach(attachment);
    auto* copy = dynamic_cast<AnimatorVisual*>(Viz::Manager::Instance()->CloneObject(this, 0));
    if (copy == nullptr)
    {
        return nullptr;
    }
    // The names are gathered first because Detach erases from the list this loop walks. Detach
    // spares the primary, so its attachment stays on the clone.
    std::vector<Dictionary::Key> others;
    for (const Named& named : copy->m_attachments)
    {
        if (named.name != attachment)
        {
            others.push_back(named.name);
        }
    }
    for (Dictionary::Key other : others)
    {
        copy->Detach(other);
    }
    copy->AddRigAction(Dictionary::Instance().GetKey(dca::GetString(rig)));
    copy->SetState(dca::GetKey("death_type"), dca::GetKey("gibs"));
    // True hides this visual, as the clone takes its place.
    HandOverOrphan(*copy, manager, true);
    return copy;
}

Phy::OrphanManager& AnimatorVisual::OrphanManagerFor() const
{
    // Judged by the first attachment alone: physics with at least one constraint goes to the rig
    // manager. Other cases, a visual without attachments included, go to the general one.
    if (!m_attachments.empty())
    {
        const auto* blueprint = dynamic_cast<const Phy::PhyBluePrint*>(
            m_attachments.front().attachment->GetPhysicsBlueprint().GetResourceData());
        if (blueprint != nullptr && blueprint->GetConstraints().GetCount() > 0)
        {
            return Phy::OrphanManager::Rig();
        }
    }
    return Phy::OrphanManager::General();
}

void AnimatorVisual::HandOverOrphan(AnimatorVisual& copy, Phy::OrphanManager& manager,
                                    bool hideSource)
{
    // From this point stage 2 breaks nothing more off the clone.
    copy.m_orphaned = true;
    Viz::Manager* viz = Viz::Manager::Instance();
    // Sets the manager's visibility and the visual's own flag together. With hideSource false, a
    // source that was hidden is shown again.
    viz->SetObjectVisible(this, !hideSource);
    SetVisible(!hideSource);
    m_orphaned = hideSource;
    // A rig manager that is full leaves the copy to the general one.
    Phy::OrphanManager& general = Phy::OrphanManager::General();
    // If neither manager can take the clone it is not handed over or counted, but the callers
    // still return it.
    Phy::OrphanManager* taker =
        manager.CanTake(&copy) ? &manager : (general.CanTake(&copy) ? &general : nullptr);
    if (taker != nullptr)
    {
        taker->Take(&copy);
        ++g_orphaned;
    }
    if (m_teamColour.set)
    {
        for (const Named& named : m_attachments)
        {
            copy.SetTeamColour(m_teamColour, named.name);
        }
    }
}
