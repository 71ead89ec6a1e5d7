/*
 * Joins one render model instance to the physics bodies that drive it. Init, or the copy
 * constructor followed by InitCloneePhysics, leads to SetUpPhysics, which binds the blueprint to
 * the model's skeleton and builds the contact owner, contact manager and animator inside a shared
 * component. After that SetTransform pushes the attachment's placement into the animator, and
 * UpdatePose brings the simulated pose back to the visual. Components are also kept in a list of
 * live ones, so that their bodies can be released together. A listener on the model resource moves
 * the instance over when the model is reloaded.
 */
#include "game/simvis/animatorattachment.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "engine/debug/content.h"
#include "engine/math/scalar.h"
#include "engine/math/transform.h"
#include "game/simvis/animatorcontactowner.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/materialmanager.h"
#include "game/simvis/visualphysics.h"
#include "shared/havok/phyblueprint.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/contactmanager.h"
#include "shared/havok/physics/phyanimator.h"
#include "shared/havok/physics/phyworld.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/meshloadutil.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "shared/renderanim/skeleton.h"

namespace
{
ra::RenderModel* ModelOf(const Inv::RefBase& model)
{
    return dynamic_cast<ra::RenderModel*>(model.GetResourceData());
}

Math::AABBf AxisAlignedBox(const Math::OBBf& box)
{
    Math::Vector3f corners[8];
    box.GetCorners(corners);
    Math::AABBf out{corners[0], corners[0]};
    for (const Math::Vector3f& c : corners)
    {
        out.minimum = {std::min(out.minimum.x, c.x), std::min(out.minimum.y, c.y),
                       std::min(out.minimum.z, c.z)};
        out.maximum = {std::max(out.maximum.x, c.x), std::max(out.maximum.y, c.y),
                       std::max(out.maximum.z, c.z)};
    }
    return out;
}
}  // namespace

namespace SimVis
{
namespace
{
// Every live component, so the world's end reaches the bodies they hold.
std::vector<AnimatorComponentPhysics*>& LiveComponents()
{
    // Never destroyed: a component released during the program's exit still finds it.
    static auto* live = new std::vector<AnimatorComponentPhysics*>();
    return *live;
}
}  // namespace

AnimatorComponentPhysics::AnimatorComponentPhysics()
{
    LiveComponents().push_back(this);
}

AnimatorComponentPhysics::~AnimatorComponentPhysics()
{
    Release();
    std::vector<AnimatorComponentPhysics*>& live = LiveComponents();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void AnimatorComponentPhysics::Release()
{
    // The animator goes first because its callback value points at the contact manager, and the
    // contact manager goes before the owner it was built with. A second call finds everything
    // empty and does nothing. The blueprint reference stays.
    if (animator != nullptr)
    {
        // Physics may have stopped and started again since: a component built in generation 3 must
        // not free its bodies into the world of generation 4.
        if (IsPhysicsRunning() && GetPhysicsGeneration() == worldGeneration)
        {
            animator.reset();
        }
        else
        {
            // The world that held the bodies is gone and took them with it; the animator's own
            // release would reach into that world. Unreachable while StopPhysics releases every
            // component first.
            static_cast<void>(animator.release());
        }
    }
    contacts.reset();
    owner.reset();
    worldGeneration = 0;
}

bool AnimatorComponentPhysics::IsActive() const
{
    // An animator alone is not enough: without the kHasDynamic flag the component counts as
    // inactive, and UpdatePose then leaves the visual alone.
    return animator != nullptr && (animator->GetModeFlags() & Phy::PhyAnimator::kHasDynamic) != 0;
}

void ReleaseAllAttachmentPhysics()
{
    // Only construction and destruction of a component change this list, and Release does neither
    // to the component. The components live on without an animator, and StartPhysics can build one
    // again.
    for (AnimatorComponentPhysics* component : LiveComponents())
    {
        component->Release();
    }
}
}  // namespace SimVis

// Follows the model resource: a reload re-initialises the instance on the new model and the
// callback moves over to it.
class AnimatorAttachment::ReloadCallback
{
public:
    explicit ReloadCallback(AnimatorAttachment& owner) : m_owner(owner) {}
    fastdelegate::FastDelegate1<const Inv::RefBase&> Delegate()
    {
        // FastDelegate compares object and method, so the delegate made in Unregister equals the
        // one made in Register. It holds this object's address, so the callback must not move
        // while registered.
        return fastdelegate::MakeDelegate(this, &ReloadCallback::OnReload);
    }
    void Register()
    {
        if (ra::RenderModel* model = ModelOf(m_owner.m_model))
        {
            model->AddReloadListener(Delegate());
        }
    }
    void Unregister()
    {
        if (ra::RenderModel* model = ModelOf(m_owner.m_model))
        {
            model->RemoveReloadListener(Delegate());
        }
    }
    void OnReload(const Inv::RefBase& newModel)
    {
        // A reload that yields no render model leaves the old model, instance and listener in
        // place.
        if (ModelOf(newModel) == nullptr)
        {
            return;
        }
        // Unregister finds the model through m_model, so it has to run before m_model changes, and
        // Register after.
        Unregister();
        // The instance's behaviour container is made anew: the visual's context, which may
        // have entered the old one, enters the new one instead.
        auto* context = dynamic_cast<AnimatorDCAContext*>(m_owner.m_context);
        // False for a missing context or one of another class; then only the model and the
        // instance are exchanged.
        const bool entered =
            context != nullptr && context->IsEntered(m_owner.m_instance->GetBehaviours());
        if (entered)
        {
            context->LeaveContainer(m_owner.m_instance->GetBehaviours());
        }
        m_owner.m_model = newModel;
        m_owner.m_instance->Reload(newModel, m_owner.IsPrimary());
        if (entered)
        {
            // Fetched again, since the reload makes a new container. The random source is set
            // before the context enters, so the container has it from the start.
            dca::BehaviourContainer& behaviours = m_owner.m_instance->GetBehaviours();
            if (context->GetVisual() != nullptr)
            {
                behaviours.SetRandom(&context->GetVisual()->GetRandom());
            }
            context->EnterContainer(behaviours);
        }
        Register();
    }

private:
    AnimatorAttachment& m_owner;
};

bool AnimatorAttachment::IsDamagePartName(const char* name)
{
    // Names are compared whole and with case: "wreck" matches, "Wreck" and "wreck_2" do not.
    // HasDamagePart uses the same four names, and the two lists have to agree.
    if (name == nullptr)
    {
        return false;
    }
    for (const char* part : {"wreck", "healthy", "light_damage", "heavy_damage"})
    {
        if (std::strcmp(name, part) == 0)
        {
            return true;
        }
    }
    return false;
}

AnimatorAttachment::AnimatorAttachment(const Inv::RefBase& model, dca::Context* context)
    : m_model(model),
      m_context(context),
      m_instance(std::make_unique<ra::RenderModelInstance>(model, context)),
      m_reload(std::make_unique<ReloadCallback>(*this))
{
    m_reload->Register();
}

// The copy gets its own physics component without bodies and takes over only the blueprint;
// InitCloneePhysics makes the bodies later. The lit object is not copied either, as each
// attachment destroys its own.
AnimatorAttachment::AnimatorAttachment(const AnimatorAttachment& source, int32_t mode,
                                       dca::Context* context)
    : m_transform(source.m_transform),
      m_scale(source.m_scale),
      m_physics(std::make_shared<SimVis::AnimatorComponentPhysics>()),
      m_physicsBlueprint(source.m_physicsBlueprint),
      m_renderTransform(source.m_renderTransform),
      m_model(source.m_model),
      m_context(context),
      m_instance(std::make_unique<ra::RenderModelInstance>(*source.m_instance, mode, context)),
      m_reload(std::make_unique<ReloadCallback>(*this)),
      m_materialId(source.m_materialId),
      m_flags(source.m_flags),
      m_lod(source.m_lod)
{
    m_physics->blueprint =
        source.m_physics != nullptr ? source.m_physics->blueprint : Inv::RefBase();
    m_reload->Register();
}

AnimatorAttachment::~AnimatorAttachment()
{
    // The model may outlive this attachment: its reload must not reach a destroyed instance.
    m_reload->Unregister();
    ReleaseLighting();
    // The bodies go with the visual, even while a break record still shares the component.
    if (m_physics != nullptr)
    {
        m_physics->Release();
    }
    m_instance.reset();
    m_model.Release();
    m_physics.reset();
}

// May be called again: the old component's bodies are released explicitly, since someone else may
// still share that component. Flags are only added here, not cleared.
void AnimatorAttachment::Init(float lod, AnimatorVisual& visual, bool own)
{
    m_lod = lod;
    if (m_physics != nullptr)
    {
        m_physics->Release();
    }
    m_physics = std::make_shared<SimVis::AnimatorComponentPhysics>();
    m_renderTransform = Math::Matrix43Multiply(m_transform, m_scale);
    SetUpPhysics(visual, nullptr);
    if (HasDamagePart())
    {
        if (own)
        {
            // An own damage part on the primary attachment gets kDamageOwn alone; on any other
            // attachment it gets kDetached as well.
            m_flags |= kDamageOwn;
            if (!IsPrimary())
            {
                m_flags |= kDetached;
            }
        }
        else
        {
            m_flags |= kDamageAdded;
        }
    }
    // -1 means no material, and it stays so when the manager, the model or the attribute is
    // missing.
    m_materialId = -1;
    MaterialManager* materials = MaterialManager::Instance();
    const ra::RenderModel* model = ModelOf(m_model);
    if (materials != nullptr && model != nullptr)
    {
        const ra::CustomAttributeList& attributes = model->GetAttributes().GetCustomAttributes();
        const auto found =
            ra::FindCustomAttribute(attributes, Dictionary::Instance().GetKey("material"));
        if (found != attributes.end())
        {
            m_materialId = materials->AddMaterial(found->GetKey());
        }
    }
    // The model's start actions and motion tree; the visual restarts the behaviours in its
    // context once all its attachments exist.
    m_instance->Start(false, false);
}

namespace
{
Phy::PhyBluePrint* PhysicsDataOf(const Inv::RefBase& blueprint)
{
    return dynamic_cast<Phy::PhyBluePrint*>(blueprint.GetResourceData());
}

// Every named body of the blueprint has its bone.
bool IsBound(const Phy::PhyBluePrint& blueprint)
{
    // Bodies without a name need no bone, and bone 0 is valid, so only a negative index on a named
    // body counts as unbound. A blueprint without bodies passes.
    for (const auto& entry : blueprint.GetRigidBodies().GetEntries())
    {
        if (entry.second->GetName()[0] != '\0' && entry.second->boneIndex < 0)
        {
            return false;
        }
    }
    return true;
}

// Binds the blueprint's bodies to the model's bones unless done; a pair that failed once (its
// content message given) is not tried again.
bool BindOnce(Phy::PhyBluePrint& blueprint, const ra::RenderModel& model)
{
    static std::vector<std::string> failed;
    // The bone indices are kept in the blueprint itself, so once bound it serves later attachments
    // that use it too.
    if (IsBound(blueprint))
    {
        return true;
    }
    // Blueprint "truck" and model "truck_body" make the key "truck|truck_body"; a null name counts
    // as empty. The list lasts as long as the program, so a failed pair stays failed unless the
    // blueprint gets bound through another model.
    std::string pair = std::string(blueprint.GetName() != nullptr ? blueprint.GetName() : "") +
                       "|" + (model.GetName() != nullptr ? model.GetName() : "");
    if (std::find(failed.begin(), failed.end(), pair) != failed.end())
    {
        return false;
    }
    if (Phy::BindRenderModelToPhysics(blueprint, model))
    {
        return true;
    }
    failed.push_back(std::move(pair));
    return false;
}
}  // namespace

// Needs an existing m_physics without an animator. If the source has an animator the new one is
// copied from it, otherwise it is built from the blueprint at the visual's place. The parts are
// made in locals and moved into the component at the end, so an early return does not leave it
// with half of them.
void AnimatorAttachment::SetUpPhysics(AnimatorVisual& visual,
                                      const SimVis::AnimatorComponentPhysics* source)
{
    m_physics->blueprint = m_physicsBlueprint;
    Phy::World* world = Phy::GetCurrentWorld();
    const bool fromSource = source != nullptr && source->animator != nullptr;
    Phy::PhyBluePrint* data = PhysicsDataOf(m_physicsBlueprint);
    if (!SimVis::IsPhysicsRunning() || world == nullptr || (!fromSource && data == nullptr))
    {
        visual.NotePhysicsAnimator(false);
        return;
    }
    const ra::RenderModel* model = ModelOf(m_model);
    if (model == nullptr || model->GetSkeleton() == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, 10,
                              model != nullptr ? model->GetName() : m_model.GetName(),
                              "Missing Skeleton when physics present!");
        return;
    }
    if (data == nullptr || !BindOnce(*data, *model))
    {
        visual.NotePhysicsAnimator(false);
        return;
    }
    auto owner = std::make_unique<AnimatorContactOwner>(&visual);
    owner->SetBoundSlotCounter(data->GetSlotCounter());
    auto contacts = std::make_unique<Phy::ContactManager>(owner.get(), data->GetSlotCounter());
    Phy::PhyAnimatorDataSettings settings;
    // The cast to the base comes before the cast to an integer: the base may lie at another
    // address inside the object, and an integer no longer says which one it holds.
    settings.userValue =
        reinterpret_cast<intptr_t>(static_cast<Phy::ColCBContextBase*>(contacts.get()));
    settings.callback = &Phy::ContactManager::ContactCallback;
    std::shared_ptr<const Phy::PhyAnimatorBoneList> bones =
        Phy::MakePhyAnimatorBoneList(*model->GetSkeleton());
    std::unique_ptr<Phy::PhyAnimator> animator;
    if (fromSource)
    {
        // The copy starts without the source's bodies: it makes the rig or ragdoll it needs.
        Phy::PhyAnimator& from = *source->animator;
        // Both options are switched off on the source only while it is copied and then put back,
        // so the source ends as it was. The copy has both on, whatever the source had, so
        // PhysicsFlagClear is false for it at first.
        const bool first = from.GetCopyBodiesOption();
        const bool second = from.GetSecondOption();
        from.SetCopyBodiesOption(false);
        from.SetSecondOption(false);
        animator = std::make_unique<Phy::PhyAnimator>(from, *world, bones, settings);
        from.SetCopyBodiesOption(first);
        from.SetSecondOption(second);
        animator->SetCopyBodiesOption(true);
        animator->SetSecondOption(true);
    }
    else
    {
        Math::Matrix43f at;
        visual.GetWorldTransform(at);
        animator =
            std::make_unique<Phy::PhyAnimator>(*world, m_physicsBlueprint, bones, settings, at);
    }
    // An animator still held here would lose its contact manager before it was itself replaced, so
    // the component has to be new or released by now.
    m_physics->owner = std::move(owner);
    m_physics->contacts = std::move(contacts);
    m_physics->animator = std::move(animator);
    // Release compares this with the current generation to tell whether the bodies' world still
    // exists.
    m_physics->worldGeneration = SimVis::GetPhysicsGeneration();
    visual.NotifyRigPhysicsActive(!m_physics->animator->GetBodies().empty());
    visual.NotePhysicsAnimator(true);
}

void AnimatorAttachment::StartPhysics(AnimatorVisual& visual)
{
    // Nothing happens after Reset, which drops the component, or while an animator exists. The
    // call is for a component that was emptied, for example by ReleaseAllAttachmentPhysics.
    if (m_physics == nullptr || GetPhyAnimator() != nullptr)
    {
        return;
    }
    m_physics->Release();
    SetUpPhysics(visual, nullptr);
}

void AnimatorAttachment::InitCloneePhysics(AnimatorVisual& visual, const AnimatorAttachment& source,
                                           bool copyAnimator)
{
    // A source component without an animator also ends in a build from the blueprint, as
    // SetUpPhysics checks for that itself.
    SetUpPhysics(visual,
                 copyAnimator && source.m_physics != nullptr ? source.m_physics.get() : nullptr);
}

Phy::PhyAnimator* AnimatorAttachment::GetPhyAnimator() const
{
    return m_physics != nullptr ? m_physics->animator.get() : nullptr;
}

bool AnimatorAttachment::PhysicsFlagClear() const
{
    const Phy::PhyAnimator* animator = GetPhyAnimator();
    // False also when there is no animator, so false does not prove that the option is on.
    return animator != nullptr && !animator->GetCopyBodiesOption();
}

bool AnimatorAttachment::HasPhysicsPart(Dictionary::Key name) const
{
    const Phy::PhyBluePrint* data = PhysicsDataOf(m_physicsBlueprint);
    return data != nullptr && name.IsValid() && data->FindRig(name) != nullptr;
}

bool AnimatorAttachment::HasDamagePart() const
{
    for (const char* part : {"wreck", "healthy", "light_damage", "heavy_damage"})
    {
        if (HasPhysicsPart(Dictionary::Instance().GetKey(part)))
        {
            return true;
        }
    }
    return false;
}

void AnimatorAttachment::Reset()
{
    // The component is dropped and not just emptied, so StartPhysics has no effect until Init has
    // made a new one. The model, the instance and the reload listener stay.
    ReleaseLighting();
    if (m_physics != nullptr)
    {
        m_physics->Release();
    }
    m_physics.reset();
    m_materialId = -1;
}

void AnimatorAttachment::SetTransform(const Math::Matrix43f& transform)
{
    m_transform = transform;
    if (Phy::PhyAnimator* animator = GetPhyAnimator())
    {
        // Keyframed bodies follow it at the animator's next pass.
        animator->SetAnimatorTransform(transform);
    }
    m_renderTransform = Math::Matrix43Multiply(m_transform, m_scale);
}

void AnimatorAttachment::SetScale(float scale)
{
    // Starts from identity, so a new scale replaces the old one: SetScale(2) twice gives 2, not 4.
    // The animator is not told of the scale.
    m_scale = Math::Matrix43f::Identity();
    m_scale.m[0][0] = scale;
    m_scale.m[1][1] = scale;
    m_scale.m[2][2] = scale;
    m_renderTransform = Math::Matrix43Multiply(m_transform, m_scale);
}

void AnimatorAttachment::Render(AnimatorVisual& visual, Viz::View* /*view*/, bool /*colour*/,
                                bool depthOnly, int32_t /*lod*/, int32_t /*damageState*/)
{
    if (IsDetached())
    {
        return;
    }
    if (!depthOnly)
    {
        if (LightManager* lights = LightManager::Instance())
        {
            // Made on first use outside a depth pass, and again after Reset has released it.
            if (m_lighting == nullptr)
            {
                m_lighting = lights->CreateLitObject(m_instance->GetBounds().GetSphere());
            }
            if (m_lighting != nullptr)
            {
                Math::Matrix43f at = m_renderTransform;
                at.SetRow(3, visual.GetTransform().Row(3));
                UpdateObjectLighting(at, *m_lighting, *lights,
                                     AxisAlignedBox(WorldBox(m_instance->GetBounds())));
            }
        }
    }
    // The mesh group draws through the render lists of the view; the physics layer has no
    // render step of its own while physics is absent.
    ++m_renderCount;
}

void AnimatorAttachment::ReleaseLighting()
{
    if (m_lighting != nullptr)
    {
        // Without a manager only the pointer is dropped. It is null afterwards, so Reset followed
        // by the destructor gives the object back once.
        if (LightManager* lights = LightManager::Instance())
        {
            lights->DestroyLitObject(m_lighting);
        }
        m_lighting = nullptr;
    }
}

Math::OBBf AnimatorAttachment::WorldBox(const BoundVolume& bounds) const
{
    Math::OBBf box = bounds.GetOBB();
    // The scale stretches the box; Transform keeps the half extents, so they are scaled here.
    const float scale[3] = {Math::Length(m_renderTransform.Row(0)),
                            Math::Length(m_renderTransform.Row(1)),
                            Math::Length(m_renderTransform.Row(2))};
    Math::Matrix43f rigid = m_renderTransform;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A collapsed axis keeps its zero row, which avoids a division by zero; its half extent
        // becomes 0 as well.
        if (scale[axis] > 0.0f)
        {
            rigid.SetRow(axis, m_renderTransform.Row(axis) * (1.0f / scale[axis]));
        }
    }
    // rigid no longer carries the scale, so the centre is scaled here in model space. With scale
    // 2, centre (1, 0, 0) and half extent 1.5 become (2, 0, 0) and 3 before the box is turned and
    // moved.
    box.centre = {box.centre.x * scale[0], box.centre.y * scale[1], box.centre.z * scale[2]};
    for (int axis = 0; axis < 3; ++axis)
    {
        box.extents[axis] *= scale[axis];
    }
    box.Transform(rigid);
    return box;
}

Math::OBBf AnimatorAttachment::GetWorldBox() const
{
    return WorldBox(m_instance->GetBounds());
}

void AnimatorAttachment::UpdatePose(AnimatorVisual& visual)
{
    Phy::PhyAnimator* animator = GetPhyAnimator();
    if (animator == nullptr || !m_physics->IsActive())
    {
        return;
    }
    const int32_t state = animator->WritePhysicsPose(visual.GetVariableBuffer());
    if (state != 1 && state != 2)
    {
        return;
    }
    // The animator's transform is its root body's; the visual sits where that body's bone
    // rests below it.
    Math::Matrix43f at = animator->GetTransform();
    if (state == 1)
    {
        const Phy::Entity* root = animator->FindAnimatorRootBody();
        const Phy::RigidBodyNode* node = root != nullptr ? root->GetOwner() : nullptr;
        const ra::RenderModel* model = ModelOf(m_model);
        const ra::Skeleton* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
        // If the node, the skeleton or the bone index cannot be used, the root body's own
        // transform is taken unchanged.
        if (node != nullptr && skeleton != nullptr && node->boneIndex >= 0 &&
            static_cast<uint32_t>(node->boneIndex) < skeleton->GetBoneCount())
        {
            Math::Matrix43f rest =
                skeleton->GetBone(static_cast<uint32_t>(node->boneIndex)).GetWorldTransform();
            // Undoes the bone's rest offset: a bone resting 1 above the model's origin with its
            // body at height 5 puts the visual at height 4, if nothing is rotated.
            rest.Invert();
            at = Math::Matrix43Multiply(at, rest);
        }
    }
    // With state 2 the bodies' pose is in the visual's bone values already, which the skeleton
    // the visual renders reads.
    visual.SetTransform(at);
}

namespace
{
Math::Matrix43f InverseOf(const Math::Matrix43f& m)
{
    Math::Matrix43f inverse = m;
    inverse.Invert();
    return inverse;
}
}  // namespace

bool AnimatorAttachment::IntersectSphere(const Math::Spheref& sphere, Math::Vector3f& hit,
                                         int32_t /*lod*/, int32_t damageState) const
{
    const BoundVolume& bounds = m_instance->GetBounds();
    // hit is written only when the function answers true.
    if (damageState >= AnimatorVisual::kNoDamageState || !bounds.IsValid())
    {
        return false;
    }
    const Math::Matrix43f toModel = InverseOf(m_renderTransform);
    Math::Spheref local;
    local.centre = Math::TransformPoint43(sphere.centre, toModel);
    // The radius in model units along the largest shrinking axis.
    const float scale = std::max(
        Math::Length(m_renderTransform.Row(0)),
        std::max(Math::Length(m_renderTransform.Row(1)), Math::Length(m_renderTransform.Row(2))));
    // With axis lengths 1, 1 and 2 a radius of 3 becomes 1.5, so along the shorter axes the sphere
    // reaches less far than it does in the world. If all lengths are zero the radius stays
    // unscaled.
    local.radius = scale > 0.0f ? sphere.radius / scale : sphere.radius;
    Math::Vector3f localHit;
    if (!bounds.Intersect(local, localHit))
    {
        return false;
    }
    hit = Math::TransformPoint43(localHit, m_renderTransform);
    return true;
}

bool AnimatorAttachment::IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit, int32_t /*lod*/,
                                      int32_t damageState) const
{
    const BoundVolume& bounds = m_instance->GetBounds();
    if (damageState >= AnimatorVisual::kNoDamageState || !bounds.IsValid())
    {
        return false;
    }
    const Math::Matrix43f toModel = InverseOf(m_renderTransform);
    Math::Rayf local;
    local.origin = Math::TransformPoint43(ray.origin, toModel);
    // The difference of two transformed points cancels the translation. It is not normalised: at
    // scale 2 a unit direction gets length 0.5, so a multiple of the direction means the same
    // point in both spaces.
    local.direction = Math::TransformPoint43(ray.origin + ray.direction, toModel) - local.origin;
    Math::Vector3f localHit;
    if (!bounds.Intersect(local, localHit))
    {
        return false;
    }
    hit = Math::TransformPoint43(localHit, m_renderTransform);
    return true;
}

void AnimatorAttachment::ApplyImpulse(const Math::Vector3f& impulse)
{
    if (Math::Length(impulse) <= 0.001f)
    {
        return;
    }
    Phy::PhyAnimator* animator = GetPhyAnimator();
    if (animator == nullptr)
    {
        return;
    }
    for (Phy::Entity* body : animator->GetBodies())
    {
        // Each dynamic body gets the full impulse, not a share: with three of them an impulse of
        // 10 adds 30 in all. Bodies in another motion mode are skipped.
        if (body->GetMotionMode() == Phy::kMotionDynamic)
        {
            body->ApplyLinearImpulse(impulse);
        }
    }
}
