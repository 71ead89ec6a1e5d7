/*
 * Keeps the live state of one drawn object over a shared render model, with one data block that
 * the play list, motion tree, behaviours and actions all work on. Construct builds the parts in
 * dependency order, Start sets the logic going, and Update then advances the play list and gives
 * its states animation slots and bone weights. The bone-matrix writers turn those slots into
 * matrices in a caller's buffer. The play list's listener raises the model's animation events,
 * whose actions run in a context that may be shared, so owner tags tell this instance's actions
 * apart. Reload tears the parts down and builds them on another model, while the context and the
 * data values live on.
 */
#include "shared/renderanim/rendermodelinstance.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/math/transform.h"
#include "shared/dataconditionaction/dcaactioncontainer.h"
#include "shared/dataconditionaction/dcaconditionbp.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "shared/dataconditionaction/dcamodeldata.h"
#include "shared/havok/animation/havokanimationstate.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "shared/renderanim/anim.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/matrixanim.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshinstance.h"
#include "shared/renderanim/motiontreeinstance.h"
#include "shared/renderanim/playlist.h"
#include "shared/renderanim/radcacontext.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/trianglemesh.h"

namespace ra
{
namespace
{
// Serials and play-state owner tags come from one range that no other owner of a context uses:
// behaviour tags are 4096 upward and automatic action ids 0x7FFFFFFF upward.
constexpr uint32_t kSerialFirst = 0x10000000;
constexpr uint32_t kSerialEnd = 0x40000000;
uint32_t g_nextSerial = kSerialFirst;

// Hands out the present serial and steps on, wrapping to the first: after 0x3FFFFFFF comes
// 0x10000000. The result is never 0, which StartAction reads as "draw an id" and StateSource
// returns for "no tag", and it stays positive when cast to the context's signed owner tag.
uint32_t NextSerial()
{
    const uint32_t serial = g_nextSerial;
    g_nextSerial = serial + 1 >= kSerialEnd ? kSerialFirst : serial + 1;
    return serial;
}

// Windows of the lifecycle events.
constexpr float kInsertStartFrom = -2.0f;
// The windows are half-open, as RaiseTrackWindow tests them: an event at -2.0 is raised on insert,
// one at -1.5 is not. They lie outside the times from 0 to below 999 that a playing state passes,
// so a lifecycle event is not raised by ordinary playback.
constexpr float kInsertStartTo = -1.5f;
constexpr float kInsertFrom = -1.0f;
constexpr float kInsertTo = 0.0f;
constexpr float kExitFrom = 999.0f;
constexpr float kExitTo = 999.1f;
constexpr float kRemoveFrom = 1000.0f;
constexpr float kRemoveTo = 1001.0f;
// The end of the running time line (where a wrapped window restarts at 0).
constexpr float kTimeLineEnd = 999.0f;

// The context's settings for the actions started while it lives (owner tag, sustained flag,
// action transform), restored afterwards.
class ScopedStartSettings
{
public:
    // The old settings are saved in the initialiser list, before the body overwrites them. Scopes
    // can therefore nest, each putting back what it found, and an early return still restores
    // them.
    ScopedStartSettings(dca::Context& context, uint32_t ownerTag, bool sustained,
                        const Math::Matrix43f* transform)
        : m_context(context),
          m_ownerTag(context.GetOwnerTag()),
          m_sustained(context.IsSustained()),
          m_transform(context.GetActionTransform())
    {
        context.SetOwnerTag(static_cast<int32_t>(ownerTag));
        context.SetSustained(sustained);
        context.SetActionTransform(transform);
    }
    ~ScopedStartSettings()
    {
        m_context.SetActionTransform(m_transform);
        m_context.SetSustained(m_sustained);
        m_context.SetOwnerTag(m_ownerTag);
    }
    ScopedStartSettings(const ScopedStartSettings&) = delete;
    ScopedStartSettings& operator=(const ScopedStartSettings&) = delete;

private:
    dca::Context& m_context;
    int32_t m_ownerTag;
    bool m_sustained;
    const Math::Matrix43f* m_transform;
};

// Per-state identity in a binding: the sequence number, plus layer x 8192 for matrix states.
constexpr uint32_t kLayerIdentityStride = 8192;

// The model's shared pose, else (a model not through its post-load step) one of its own.
std::shared_ptr<const Havok::ReferencePose> MakePose(const RenderModel& model)
{
    if (model.GetReferencePose() != nullptr || model.GetSkeleton() == nullptr)
    {
        return model.GetReferencePose();
    }
    // Reached when the model has a skeleton but no shared pose yet. A model with neither gives the
    // null pose from the branch above.
    return std::make_shared<const Havok::ReferencePose>(
        Havok::MakeReferencePose(*model.GetSkeleton()));
}

// Gives the keys by which a state's layer finds its animation. A resolved animation with an
// instance answers per layer, and a layer it has no keys for yields the invalid pair; without
// both, the description's own keys serve whatever the layer is.
const DcaKeyPair& StateKeys(const PlayState& state, int32_t layer)
{
    const MotionReference& d = state.description;
    if (d.resolvedAnim != nullptr && state.animInstance != nullptr)
    {
        const DcaKeyPair* keys = d.resolvedAnim->LayerKeys(*state.animInstance, layer);
        return keys != nullptr ? *keys : keys::kInvalidDcaKeyPair;
    }
    return d.animationKeys;
}
}  // namespace

// The play list's listener: raises the model's animation events on this instance.
class RenderModelInstance::TriggerAnimEvent : public PlayList::PlayStateUpdate
{
public:
    explicit TriggerAnimEvent(RenderModelInstance* owner) : m_owner(owner) {}
    // Reload calls this after the rebuild; the pointer is a plain back reference, and the listener
    // itself belongs to the instance it points to.
    void SetOwner(RenderModelInstance* owner) { m_owner = owner; }

    bool OnInsert(const char* name, PlayState& state) override
    {
        m_owner->OnInsert(name, state);
        return true;
    }
    bool OnExit(const char* name, PlayState& state) override
    {
        m_owner->OnExit(name, state);
        return true;
    }
    bool OnRemove(const char* name, PlayState& state) override
    {
        m_owner->OnRemove(name, state);
        return true;
    }
    bool OnUpdate(const char* name, PlayState& state) override
    {
        m_owner->OnUpdate(name, state);
        return true;
    }

private:
    RenderModelInstance* m_owner;
};

RenderModelInstance::RenderModelInstance(const Inv::RefBase& model, dca::Context* context)
{
    Construct(model, context, nullptr, 0);
}

// The mode given here decides what the copy does: Start does nothing unless it is 0, and with 1
// the bone-matrix writers leave the buffer alone.
RenderModelInstance::RenderModelInstance(const RenderModelInstance& source, int32_t mode,
                                         dca::Context* context)
{
    Construct(source.m_model, context, &source, mode);
}

RenderModelInstance::~RenderModelInstance()
{
    Destroy();
}

// The result of the cast is cached for the resource it was made from. When the reference holds
// other data than m_castData, the dynamic cast is done again, so a stale model pointer is not
// returned for a replaced resource. Null means no resource or one of another type.
RenderModel* RenderModelInstance::GetModel() const
{
    Inv::NamedResource* data = m_model.GetResourceData();
    return data != nullptr && data == m_castData ? m_castModel : dynamic_cast<RenderModel*>(data);
}

RenderModel& RenderModelInstance::Model() const
{
    RenderModel* model = GetModel();
    if (model == nullptr)
    {
        dbFatalf("RenderModelInstance: the model reference holds no render model.");
    }
    return *model;
}

// Builds every part from the model, or from the source instance when one is given. It serves the
// constructors and Reload; Reload runs Destroy first, because the parts hold pointers to m_data,
// which is rebuilt here. The random generator is left as it was and handed to the new parts.
void RenderModelInstance::Construct(const Inv::RefBase& modelRef, dca::Context* context,
                                    const RenderModelInstance* source, int32_t mode)
{
    m_model = source != nullptr ? source->m_model : modelRef;
    m_boneMapLayout = RunTimeStruct::Layout();  // the new skeleton's bones map afresh
    m_memberBones.clear();
    m_directLayout.reset();
    m_sourceModel = source != nullptr ? source->m_sourceModel : modelRef;
    // Cleared first so that GetModel makes a real cast for the new reference; the two lines after
    // the call then store that result as the cache.
    m_castData = nullptr;
    RenderModel* model = GetModel();
    m_castData = m_model.GetResourceData();
    m_castModel = model;
    if (model == nullptr)
    {
        dbFatalf("RenderModelInstance: no render model.");
    }
    dca::ModelData& data = model->GetModelData();

    // 1. Skeleton bindings and the active group keys.
    if (source != nullptr)
    {
        m_bindings = std::make_unique<Havok::SkeletonBindingSet>(*source->m_bindings);
    }
    else
    {
        m_bindings = std::make_unique<Havok::SkeletonBindingSet>(MakePose(*model),
                                                                 model->GetAnimationData());
    }
    m_activeGroupKeys.clear();

    // 3. The data (before the play list and motion tree, which hold it).
    std::destroy_at(&m_data);
    // The data are rebuilt in place, so their address stays the same, and the play list, motion
    // tree and behaviours made below can keep &m_data. Whatever held the old data has to be gone
    // by this point.
    std::construct_at(&m_data, data.data);

    // 2. Play list with the data as its owner, the motion tree over both.
    m_playList = std::make_unique<PlayList>(&m_data);
    m_motionTree =
        std::make_unique<MotionTreeInstance>(model->GetMotionTree(), &m_data, *m_playList);
    m_eventListener = std::make_unique<TriggerAnimEvent>(this);
    m_aliasesA.clear();
    m_aliasesB.clear();

    // 4. Context, behaviours, ids and flags.
    m_context = context;
    m_ownsContext = false;
    m_behaviours = std::make_unique<dca::BehaviourContainer>(m_data, data.behaviours, data.actions);
    // A reload keeps the generator the owner gave.
    m_motionTree->SetRandom(m_random);
    m_behaviours->SetRandom(m_random);
    m_nextActionId = kFirstAutomaticActionId;
    // This serial is the owner tag of the start-key actions. A fresh one is drawn on each
    // construction, so Reload has to stop the actions under the old one before it comes here.
    m_serial = NextSerial();
    m_localMarkers.clear();
    m_stateSources.clear();
    m_overrides.clear();
    m_runningActions.clear();
    // A new instance counts as changed, so its matrices are due even if the first advance of the
    // play list reports no change.
    m_poseChanged = true;
    m_recompute = true;
    m_needsUpdate = false;
    m_mode = mode;

    // 5. The context, made and owned when none was given.
    if (m_context == nullptr)
    {
        m_context = new DCAContext();
        m_ownsContext = true;
    }
    if (auto* own = dynamic_cast<DCAContext*>(m_context))
    {
        // The instance becomes the context's owner even when the context was passed in, so with a
        // shared one the last instance built holds that place. Destroy checks for this before it
        // clears the owner.
        own->SetOwner(this);
    }

    // 6, 7. The event listener; the variable-callback modifiers (not for a copy).
    m_playList->AddListener(m_eventListener.get());
    if (source == nullptr)
    {
        m_playList->SetModifierFactory(new VariableCallbackFactory(&m_data));
    }

    // 8. Bits, registrations and bounds.
    if (source != nullptr)
    {
        m_modelBits = source->m_modelBits;
        m_bounds = source->m_bounds;
    }
    else
    {
        // A fresh instance starts from the model's bits and bounds, while a copy takes the
        // source's current ones, which may have changed since.
        m_modelBits = model->GetMeshNodeBits();
        m_bounds = model->GetBoundVolume();
        m_data.Register(*m_motionTree);
    }
    m_behaviours->AttachToData(m_data);

    // 9. Object lighting.
    if (LightManager* lights = LightManager::Instance())
    {
        m_lighting = lights->CreateLitObject(model->GetBoundVolume().GetSphere());
    }

    // 10. The mesh group instance.
    if (MeshGroup* group = model->GetMainMeshGroup())
    {
        m_meshGroupInstance = group->CreateInstance(
            0, source != nullptr ? source->m_meshGroupInstance.get() : nullptr);
    }

    if (source != nullptr)
    {
        // Without the context: a copy's behaviours start nothing while it is being made.
        m_data.CopyFrom(nullptr, source->m_data);
    }
}

// Takes the parts down in reverse dependency order, for the destructor and for Reload. Each step
// checks for null and the pointers are reset, so a part that is already gone is passed over. A
// null context skips the whole action teardown, which is how Reload keeps the actions running.
void RenderModelInstance::Destroy()
{
    m_meshGroupInstance.reset();
    if (m_playList != nullptr && m_eventListener != nullptr)
    {
        // The listener goes before the motion tree and play list are emptied, so emptying them
        // raises no exit or remove events on an instance that is half taken down.
        m_playList->RemoveListener(m_eventListener.get());
    }
    if (m_motionTree != nullptr)
    {
        m_motionTree->ClearActive();
        m_motionTree->Detach();
    }
    if (m_playList != nullptr)
    {
        m_playList->Clear(dca::Key::INVALID);
    }
    if (m_behaviours != nullptr)
    {
        m_behaviours->Detach();
    }
    m_overrides.clear();
    if (m_lighting != nullptr)
    {
        if (LightManager* lights = LightManager::Instance())
        {
            lights->DestroyLitObject(m_lighting);
        }
        m_lighting = nullptr;
    }
    if (m_context != nullptr)
    {
        // This needs m_stateSources and the context, so it comes before the map is cleared and
        // before an owned context is deleted. It also has to precede the end of m_data, which
        // running actions read.
        KillOwnActions();
        // Another instance may have taken the shared context over since; its ownership is left
        // alone.
        if (auto* own = dynamic_cast<DCAContext*>(m_context);
            own != nullptr && own->GetOwner() == this)
        {
            own->SetOwner(nullptr);
        }
        if (m_ownsContext)
        {
            delete m_context;
        }
    }
    m_context = nullptr;
    m_ownsContext = false;
    m_stateSources.clear();
    // Behaviours, listener and motion tree go before the play list, since the tree was built over
    // a reference to that list.
    m_behaviours.reset();
    m_eventListener.reset();
    m_motionTree.reset();
    m_playList.reset();
    m_localMarkers.clear();
    m_activeGroupKeys.clear();
    m_bindings.reset();
}

// Runs the behaviours first, then the model's start keys, then the motion tree's roots. An
// instance with a mode other than 0 starts nothing.
void RenderModelInstance::Start(bool startBehaviours, bool skipMotionTree)
{
    if (m_mode != 0)
    {
        return;
    }
    if (startBehaviours)
    {
        m_behaviours->RestartBehaviours(*m_context);
    }
    const std::vector<dca::Key>& startKeys = Model().GetStartKeys();
    m_runningActions.reserve(startKeys.size() + 10);
    for (dca::Key key : startKeys)
    {
        // The start keys share one owner tag, the instance's serial. StartAction files a single
        // entry for it, so StopAction(m_serial) ends them together.
        StartAction(key, 0.0f, m_serial, Dictionary::Key::INVALID, true, nullptr);
    }
    if (!skipMotionTree)
    {
        // The roots start last: active motions are cleared, the enable bits reset and the random
        // choices prepared before any root is started.
        m_motionTree->ClearActive();
        m_motionTree->ResetEnableBits();
        m_motionTree->PrepareRandomChoices();
        m_motionTree->StartRoots();
    }
}

// Swaps the model under a living instance. The context, the random generator and the data values
// carry over; local markers, marker aliases and model overrides do not, so their owner has to set
// them again. The rebuilt instance has mode 0.
void RenderModelInstance::Reload(const Inv::RefBase& newModel, bool restart)
{
    dca::Context* context = m_context;
    const bool owned = m_ownsContext;
    // Start below runs the new model's start keys under a new serial, so the old ones are stopped
    // here while m_serial still names them.
    context->StopActionsByOwner(static_cast<int32_t>(m_serial));
    // The saved values point at the old model's data blueprint: the old model stays held
    // until they have been copied.
    const Inv::RefBase oldModel = m_model;
    const dca::Data values(m_data);
    // The context survives the rebuild: the teardown must neither stop its actions nor delete
    // it.
    m_runningActions.clear();
    m_ownsContext = false;
    m_context = nullptr;
    Destroy();
    Construct(newModel, context, nullptr, 0);
    // With restart, the behaviours and the motion tree's roots start anew. Without it both are
    // skipped and just the new model's start keys run.
    Start(restart, !restart);
    // Construct was given a context and so marked it as not owned; without this line a context
    // made by this instance would not be deleted with it.
    m_ownsContext = owned;
    m_eventListener->SetOwner(this);
    // The old values go in last, over whatever the start steps set. The context is passed this
    // time, unlike when an instance is copied, so behaviours can react to them.
    m_data.CopyFrom(m_context, values);
}

Havok::HavokAnimationState& RenderModelInstance::GetAnimationState()
{
    if (m_animationState == nullptr)
    {
        m_animationState = Havok::CreateHavokAnimationState(Model().GetPhysicsAnimatorRef());
    }
    return *m_animationState;
}

// Kept in m_random as well, because Construct hands it to the rebuilt parts and the conditions of
// animation events draw from it.
void RenderModelInstance::SetRandom(Random* random)
{
    m_random = random;
    m_motionTree->SetRandom(random);
    m_behaviours->SetRandom(random);
}

// This and the two methods below pass the context along with the change, so that behaviours
// reacting to it have somewhere to start their actions.
bool RenderModelInstance::SetVariable(dca::Key name, float value)
{
    return m_data.SetVariable(m_context, name, value);
}

void RenderModelInstance::SetState(dca::Key state, dca::Key value)
{
    m_data.SetState(m_context, state, value);
}

void RenderModelInstance::TriggerEvent(dca::Key event)
{
    m_data.TriggerEvent(m_context, event);
}

// Per frame

void RenderModelInstance::Update(float seconds, bool computePose)
{
    // The play list moves first, so the update check and the pose below see this frame's states,
    // times and weights.
    const bool changed = m_playList->Advance(seconds);
    m_recompute = (changed || m_recompute) && computePose;
    // Once set, the flag stays set until one of the bone-matrix writers clears it, so frames that
    // compute a pose but write no matrices keep the mark.
    m_poseChanged = m_poseChanged || m_recompute;
    m_needsUpdate = false;
    for (const auto& [handle, entry] : *m_playList)
    {
        const PlayState& state = *entry;
        const Anim* anim = state.description.resolvedAnim;
        if (anim != nullptr && state.animInstance != nullptr &&
            anim->NeedsUpdate(*state.animInstance))
        {
            m_needsUpdate = true;
            break;
        }
    }
    if (computePose)
    {
        ComputePose();
    }
}

// Works in two passes over the play list. The first looks for a state whose animation can be found
// and takes the bone count from its binding; the second lets each state layer claim a slot and a
// share of every bone's weight. If the first pass finds no binding, the weights stay empty and no
// layer is applied.
void RenderModelInstance::ComputePose()
{
    m_activeGroupKeys.clear();
    BoneWeights weights;
    const Havok::PhysicsAnimationSet& set = m_bindings->GetAnimationSet();
    for (const auto& [handle, entry] : *m_playList)
    {
        const PlayState& state = *entry;
        const DcaKeyPair& keys = StateKeys(state, 0);
        // A slot holding the state's first layer under these keys has their animation bound
        // (see ApplyStateLayer): the lookup by keys is needed only without one.
        Havok::SkeletonBinding* binding = m_bindings->FindBinding(keys.second);
        const int32_t held = binding != nullptr ? binding->FindAssignedSlot(handle.sequence) : -1;
        const bool bound = held >= 0 && !DcaKeyPairDiffers(binding->GetBoundKeys(held), keys) &&
                           binding->GetBoundAnimation(held) != nullptr;
        if (!bound && set.FindAnimation(keys) == nullptr)
        {
            continue;
        }
        if (binding != nullptr)
        {
            // Each bone starts with a budget of 1.0, which the states use up in play-list order.
            weights.resize(binding->GetBoneCount(), 1.0f);
        }
        break;
    }
    if (!weights.empty())
    {
        for (const auto& [handle, entry] : *m_playList)
        {
            const PlayState& state = *entry;
            const Anim* anim = state.description.resolvedAnim;
            if (anim != nullptr)
            {
                const int32_t layers = anim->LayerCount();
                for (int32_t j = 0; j < layers; ++j)
                {
                    ApplyStateLayer(weights, state, handle.sequence, j, layers);
                }
            }
            else
            {
                ApplyStateLayer(weights, state, handle.sequence, 0, 1);
            }
        }
    }
    // The groups are written in key order, whatever order the states play in. They map members to
    // bones alike, so where two groups write the same member the last key in this order decides
    // the matrix.
    std::sort(m_activeGroupKeys.begin(), m_activeGroupKeys.end());
    // Has to follow the second pass, which marks the slots in use; a slot that no layer marked
    // this time is up for retirement.
    m_bindings->RetireUnusedSlots();
}

// Gives one layer of a state its control slot, animation, time and track weights, and takes the
// state's share out of the bone budget in `weights`. Layers must come in ascending order within a
// state, because the budget is reduced at the last one.
void RenderModelInstance::ApplyStateLayer(BoneWeights& weights, const PlayState& state,
                                          uint32_t sequence, int32_t layer, int32_t layerCount)
{
    const MotionReference& d = state.description;
    const DcaKeyPair& keys = StateKeys(state, layer);
    uint32_t identity = sequence;
    if (d.motionType == kMotionTypeMatrix)
    {
        // Keeps the layers of one matrix state apart: sequence 5 gives layer 0 the identity 5 and
        // layer 2 the identity 5 + 2 x 8192 = 16389. Layer 0 keeps the plain sequence, which
        // ComputePose relies on when it looks up a slot.
        identity += static_cast<uint32_t>(layer) * kLayerIdentityStride;
    }
    // A slot this layer held last frame under the same keys has the animation those keys name
    // bound already (the animation data a binding points into is never refilled): the lookup
    // by keys is needed only for a new layer or new keys.
    Havok::SkeletonBinding* binding = m_bindings->FindBinding(keys.second);
    const int32_t held = binding != nullptr ? binding->FindAssignedSlot(identity) : -1;
    const Havok::Animation* animation =
        held >= 0 && !DcaKeyPairDiffers(binding->GetBoundKeys(held), keys)
            ? binding->GetBoundAnimation(held)
            : nullptr;
    if (animation == nullptr)
    {
        animation = m_bindings->GetAnimationSet().FindAnimation(keys);
    }
    if (animation == nullptr)
    {
        return;
    }
    if (std::find(m_activeGroupKeys.begin(), m_activeGroupKeys.end(), keys.second) ==
        m_activeGroupKeys.end())
    {
        // The group is noted before the slot checks below, so it still gets a pose written when
        // this layer finds no free slot.
        m_activeGroupKeys.push_back(keys.second);
    }
    if (binding == nullptr ||
        binding->GetControlSlotCount() < Havok::SkeletonBinding::kControlSlotCount)
    {
        return;
    }
    // A held slot is reused even if its keys have changed; the bind below then puts the new
    // animation in it. A negative result means that no slot is left for this layer.
    const int32_t slot = held >= 0 ? held : binding->FindControlSlot(identity);
    if (slot < 0)
    {
        dbTracef(
            "The entity %s has more than the limit of %d active animations. The lower "
            "priority animations will be skipped.",
            m_model.GetName(), Havok::SkeletonBinding::kControlSlotCount);
        return;
    }
    binding->MarkSlotUsed(slot);
    // Binding is skipped while the keys stay the same. It comes before the time, weights and track
    // map are touched, since those belong to the animation in the slot.
    if (DcaKeyPairDiffers(binding->GetBoundKeys(slot), keys))
    {
        binding->BindAnimation(slot, animation, keys);
    }
    const Anim* anim = d.resolvedAnim;
    binding->SetLocalTime(slot, anim != nullptr
                                    ? anim->LayerTime(*state.animInstance, layer, state.time)
                                    : state.time);
    const float stateWeight = state.weight;
    float layerWeight = 1.0f;
    if (d.motionType == kMotionTypeMatrix)
    {
        const auto* instance = static_cast<const MatrixAnimInstance*>(state.animInstance);
        const std::vector<float>* layerWeights =
            instance != nullptr ? &instance->GetWeights() : nullptr;
        // A matrix layer with no instance, or beyond the end of the weight list, gets weight 0: it
        // holds its slot but adds nothing to the pose.
        layerWeight = layerWeights != nullptr && static_cast<size_t>(layer) < layerWeights->size()
                          ? (*layerWeights)[static_cast<size_t>(layer)]
                          : 0.0f;
    }
    else if (d.motionType != kMotionTypeNone && d.motionType != kMotionTypeDiscontinuous)
    {
        dbFatalf("Invalid Motion Type");
    }
    std::vector<uint8_t>& bytes = binding->TrackWeights(slot);
    const std::vector<uint16_t>& trackToBone = binding->GetTrackToBoneMap(slot);
    const bool lastLayer = layerCount == 0 || layer == layerCount - 1;
    for (size_t i = 0; i < trackToBone.size() && i < bytes.size(); ++i)
    {
        const size_t b = trackToBone[i];
        // A track whose bone lies outside the weight list is skipped, and its weight byte keeps
        // its former value.
        if (b >= weights.size())
        {
            continue;
        }
        // A state gets at most what earlier states left of the bone. With 1.0 left and a state
        // weight of 0.75, two layers of 0.5 each store 0.75 x 0.5 x 255 = 95 (cut from 95.6); a
        // later state of weight 1.0 then gets the remaining 0.25, stored as 63.
        const float w = std::min(weights[b], stateWeight);
        bytes[i] = static_cast<uint8_t>(w * layerWeight * 255.0f);
        // The budget falls once per state, after its last layer, so that the layers of a state
        // split the same share instead of each taking from what the one before left.
        if (lastLayer)
        {
            weights[b] -= w;
        }
    }
}

// Counts a matrix state by its layers and any other state as one: a matrix state of 4 layers
// beside a plain one gives 5. The matrix writers just ask whether the count is at least 1, to
// choose between the sampled pose and the reference pose.
int32_t RenderModelInstance::CountActiveLayers() const
{
    int32_t count = 0;
    for (const auto& [handle, entry] : *m_playList)
    {
        const PlayState& state = *entry;
        const MotionReference& d = state.description;
        if (d.motionType == kMotionTypeMatrix && d.resolvedAnim != nullptr)
        {
            count += static_cast<int32_t>(
                static_cast<const MatrixAnim*>(d.resolvedAnim)->GetLayers().size());
        }
        else
        {
            ++count;
        }
    }
    return count;
}

// Works out the group's pose in m_pose and copies each mapped bone's matrix into the buffer.
// Members that stand for no bone, and bones beyond the pose, leave the buffer's bytes as they are.
void RenderModelInstance::WriteGroupMatrices(dca::Key group, const RunTimeStruct::Layout& layout,
                                             RunTimeStruct::Buffer& buffer, bool sampled)
{
    Havok::SkeletonBinding* binding = m_bindings->FindBinding(group);
    if (binding == nullptr)
    {
        return;
    }
    // The held pose is used when it has a matrix for each bone of the binding; with another size
    // the pose falls back to the sampled or reference one.
    if (m_heldPoseDrives && binding->GetPose().model.size() == binding->GetBoneCount())
    {
        m_pose = binding->GetPose().model;
    }
    else if (sampled)
    {
        binding->ComputeSampledPose(m_pose);
    }
    else
    {
        binding->ComputeReferencePose(m_pose);
    }
    // Every binding of the set maps members to bones alike (they share the reference pose):
    // the map is built again only for a layout of other members.
    if (!(m_boneMapLayout == layout) || m_memberBones.size() != layout.GetMemberCount())
    {
        m_memberBones = binding->BuildMemberBoneMap(layout);
        m_boneMapLayout = layout;
        // The stored offsets were worked out from the old member map, so they are dropped with it.
        m_directLayout.reset();
    }
    // A buffer of the same members holds each at the layout's offset. A buffer's layout never
    // changes, so one found to have them is known by its address while it is held, with the
    // offset of each bone member in it.
    const RunTimeStruct::Layout* own = buffer.GetLayout();
    if (own != nullptr && own != m_directLayout.get() && *own == layout)
    {
        // Sharing ownership keeps this layout alive, so its address cannot be taken by another
        // layout while it serves as the test for the quick path.
        m_directLayout = buffer.GetSharedLayout();
        m_directWrites.clear();
        for (size_t m = 0; m < m_memberBones.size(); ++m)
        {
            if (m_memberBones[m] >= 0)
            {
                m_directWrites.emplace_back(own->GetMember(m).offset, m_memberBones[m]);
            }
        }
    }
    if (own != nullptr && own == m_directLayout.get())
    {
        uint8_t* data = buffer.GetData();
        for (const auto& [offset, bone] : m_directWrites)
        {
            if (static_cast<size_t>(bone) < m_pose.size())
            {
                std::memcpy(data + offset, &m_pose[static_cast<size_t>(bone)],
                            sizeof(Math::Matrix43f));
            }
        }
        return;
    }
    // The slower path, for a buffer whose members differ from the layout's: each member is looked
    // up in the buffer, and one that is not there is skipped.
    for (size_t m = 0; m < m_memberBones.size(); ++m)
    {
        const int32_t bone = m_memberBones[m];
        if (bone < 0 || static_cast<size_t>(bone) >= m_pose.size())
        {
            continue;
        }
        if (void* at = buffer.GetVoidPtr(RunTimeStruct::Ref(layout, m)))
        {
            std::memcpy(at, &m_pose[static_cast<size_t>(bone)], sizeof(Math::Matrix43f));
        }
    }
}

// Writes the pose of each group that ComputePose found active, so Update with a pose has to come
// first. With no active group the buffer keeps its contents. The two flags are cleared in any
// case, mode 1 included.
void RenderModelInstance::WriteBoneMatrices(const RunTimeStruct::Layout& layout,
                                            RunTimeStruct::Buffer& buffer)
{
    if (m_mode != 1)
    {
        const bool sampled = CountActiveLayers() >= 1;
        for (dca::Key group : m_activeGroupKeys)
        {
            WriteGroupMatrices(group, layout, buffer, sampled);
        }
    }
    m_poseChanged = false;
    m_recompute = false;
}

void RenderModelInstance::SetHeldPoseDrives(bool held)
{
    m_heldPoseDrives = held;
    // The switch changes which pose the next write uses, though no play state has moved, so the
    // matrices are marked as due.
    m_poseChanged = true;
}

// Writes the default group's pose whether or not a state is playing: the reference pose when
// nothing plays, unless a held pose drives.
void RenderModelInstance::WriteDefaultBoneMatrices(const RunTimeStruct::Layout& layout,
                                                   RunTimeStruct::Buffer& buffer)
{
    if (m_mode != 1)
    {
        WriteGroupMatrices(m_bindings->GetDefaultGroup(), layout, buffer, CountActiveLayers() >= 1);
    }
    m_poseChanged = false;
    m_recompute = false;
}

// The bounds follow the pose in the buffer. Without a main mesh group, or when it can give no box,
// the last bounds stay.
void RenderModelInstance::ComputeBounds(const RunTimeStruct::Buffer& buffer)
{
    MeshGroup* group = Model().GetMainMeshGroup();
    Math::OBBf box;
    if (group != nullptr && group->GetBounds(buffer, m_meshGroupInstance.get(), box))
    {
        m_bounds.Clear();
        m_bounds.Set(box);
    }
}

void RenderModelInstance::ApplyModelOverrides(RunTimeStruct::Buffer& buffer)
{
    if (!buffer.IsSetUp())
    {
        return;
    }
    // The list is sorted by id, so overrides apply in ascending order and a higher id works on
    // what the lower ones left in the buffer.
    for (auto& [id, modelOverride] : m_overrides)
    {
        modelOverride->Apply(buffer);
    }
}

// Markers

int32_t RenderModelInstance::FindMarker(const char* name) const
{
    Dictionary::Key key;
    // A name the dictionary does not hold cannot match an alias or a local marker, as both are
    // stored by key. It goes straight to the model, which also knows special names.
    if (name != nullptr && Dictionary::Instance().FindKey(name, key))
    {
        for (size_t i = 0; i < m_aliasesA.size(); ++i)
        {
            if (m_aliasesA[i].first == key)
            {
                return kAliasTableABase + static_cast<int32_t>(i);
            }
        }
        for (size_t i = 0; i < m_aliasesB.size(); ++i)
        {
            if (m_aliasesB[i].first == key)
            {
                return kAliasTableBBase + static_cast<int32_t>(i);
            }
        }
        // Searched from the back, so of several local markers with one name the newest is found,
        // the same one RemoveMarker takes out.
        for (size_t i = m_localMarkers.size(); i-- > 0;)
        {
            if (m_localMarkers[i].marker.name == key)
            {
                return kLocalMarkerBase + static_cast<int32_t>(i);
            }
        }
    }
    return Model().FindMarkerIndex(name);
}

bool RenderModelInstance::GetLocalMarkerTransform(int32_t handle, Math::Matrix43f& out,
                                                  const RunTimeStruct::Buffer* buffer) const
{
    const int32_t k =
        static_cast<int32_t>(static_cast<uint32_t>(handle) & kHandleMask) - kLocalMarkerBase;
    // The -1 test uses the unmasked handle, because masking turns -1 into an ordinary number. A
    // handle that names no local marker gives the identity and false.
    if (handle == -1 || k < 0 || static_cast<size_t>(k) >= m_localMarkers.size())
    {
        out = Math::Matrix43f::Identity();
        return false;
    }
    const LocalMarker& local = m_localMarkers[static_cast<size_t>(k)];
    const std::vector<RunTimeStruct::Ref>& refs = Model().GetBoneMatrixRefs();
    Math::Matrix43f bone;
    if (local.bone >= 0 && buffer != nullptr && static_cast<size_t>(local.bone) < refs.size() &&
        RunTimeStructGetMatrix43f(bone, refs[static_cast<size_t>(local.bone)], *buffer))
    {
        // The marker's transform is relative to its bone. Without a bone, a buffer or that bone's
        // matrix in the buffer, the transform is returned as it stands, still with true.
        out = Math::Matrix43Multiply(bone, local.marker.transform);
    }
    else
    {
        out = local.marker.transform;
    }
    return true;
}

// Sorts the handle by range, each range ending at its table's present size; what fits none goes to
// the model's own markers and bones. An alias is followed for one step: table A's targets are
// looked up in the model, table B's among the local markers.
bool RenderModelInstance::GetMarkerTransform(int32_t handle, Math::Matrix43f& out,
                                             const RunTimeStruct::Buffer* buffer) const
{
    const auto i = static_cast<int32_t>(static_cast<uint32_t>(handle) & kHandleMask);
    const RenderModel& model = Model();
    if (i >= kAliasTableABase && i - kAliasTableABase < static_cast<int32_t>(m_aliasesA.size()))
    {
        return ra::GetMarkerTransform(
            buffer, model, m_aliasesA[static_cast<size_t>(i - kAliasTableABase)].second, out);
    }
    if (i >= kAliasTableBBase && i - kAliasTableBBase < static_cast<int32_t>(m_aliasesB.size()))
    {
        return GetLocalMarkerTransform(m_aliasesB[static_cast<size_t>(i - kAliasTableBBase)].second,
                                       out, buffer);
    }
    if (i >= kLocalMarkerBase && i - kLocalMarkerBase < static_cast<int32_t>(m_localMarkers.size()))
    {
        return GetLocalMarkerTransform(handle, out, buffer);
    }
    return ra::GetMarkerTransform(buffer, model, handle, out);
}

void RenderModelInstance::SetMarkerAlias(const char* name, int32_t handle)
{
    if (name == nullptr || name[0] == '\0')
    {
        return;
    }
    const Dictionary::Key key = Dictionary::Instance().GetKey(name);
    // The target picks the table, which tells GetMarkerTransform how to resolve it: a handle from
    // kLocalMarkerBase upward goes to B, a model index to A.
    auto& table =
        (static_cast<uint32_t>(handle) & kHandleMask) >= static_cast<uint32_t>(kLocalMarkerBase)
            ? m_aliasesB
            : m_aliasesA;
    for (auto& entry : table)
    {
        if (entry.first == key)
        {
            entry.second = handle;
            return;
        }
    }
    table.emplace_back(key, handle);
}

int32_t RenderModelInstance::AddMarker(const Marker& marker)
{
    // The bone stays -1 without a skeleton or a valid parent name, and the marker is then placed
    // by its own transform. The index is found once here, not on each query.
    LocalMarker local{marker, -1};
    if (const Skeleton* skeleton = Model().GetSkeleton();
        skeleton != nullptr && marker.parentName.IsValid())
    {
        local.bone = skeleton->FindBoneIndex(marker.parentName);
    }
    m_localMarkers.push_back(std::move(local));
    return kLocalMarkerBase + static_cast<int32_t>(m_localMarkers.size() - 1);
}

bool RenderModelInstance::RemoveMarker(Dictionary::Key name)
{
    for (size_t i = m_localMarkers.size(); i-- > 0;)
    {
        if (m_localMarkers[i].marker.name == name)
        {
            // Markers after the erased one move down a place, so handles to those have to be
            // looked up again by name.
            m_localMarkers.erase(m_localMarkers.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// Actions

std::pair<uint32_t, Dictionary::Key> RenderModelInstance::StartAction(
    dca::Key action, float time, uint32_t id, Dictionary::Key name, bool persistent,
    const Math::Matrix43f* transform)
{
    // An id of 0 asks for an automatic one. With a given id several actions can share a tag and be
    // stopped together, as the start keys do.
    const bool automatic = id == 0;
    if (automatic)
    {
        id = m_nextActionId++;
    }
    bool started = false;
    {
        // The scope ends right after the start, so the transform and tag do not leak into actions
        // that others start in the same context.
        const ScopedStartSettings settings(*m_context, id, persistent, transform);
        started = Model().GetModelData().actions.StartAction(action, *m_context, &m_data, time);
    }
    if (!started)
    {
        if (automatic)
        {
            // A start that failed gives its automatic id back, so ids are not used up by unknown
            // actions. The caller sees id 0 and an invalid name.
            --m_nextActionId;
        }
        return {0, Dictionary::Key::INVALID};
    }
    auto it = std::lower_bound(m_runningActions.begin(), m_runningActions.end(), id,
                               [](const auto& entry, uint32_t v) { return entry.first < v; });
    // One entry per id, kept sorted for the binary searches. A second action under the same id
    // leaves the name filed first.
    if (it == m_runningActions.end() || it->first != id)
    {
        m_runningActions.insert(it, {id, name});
    }
    return {id, name};
}

void RenderModelInstance::StopAction(uint32_t id)
{
    if (id == 0)
    {
        return;
    }
    auto it = std::lower_bound(m_runningActions.begin(), m_runningActions.end(), id,
                               [](const auto& entry, uint32_t v) { return entry.first < v; });
    if (it != m_runningActions.end() && it->first == id)
    {
        m_runningActions.erase(it);
    }
    // Passed on even when the id is not in the list, so tags that StartAction did not file can be
    // stopped as well.
    m_context->StopActionsByOwner(static_cast<int32_t>(id));
}

void RenderModelInstance::StopAllActions()
{
    for (const auto& [id, name] : m_runningActions)
    {
        m_context->StopActionsByOwner(static_cast<int32_t>(id));
    }
    m_runningActions.clear();
}

void RenderModelInstance::KillOwnActions()
{
    // The context may be shared with other instances: only what this one started goes, and
    // nothing that reads its data outlives it.
    std::vector<int32_t> tags;
    // The tags are gathered from three places before anything is killed: the ids filed by
    // StartAction, the tags of play states, and running actions that use this data under some
    // other tag. Killing while walking the context's running list would change the list underfoot.
    for (const auto& [id, name] : m_runningActions)
    {
        tags.push_back(static_cast<int32_t>(id));
    }
    for (const auto& [state, source] : m_stateSources)
    {
        tags.push_back(static_cast<int32_t>(source));
    }
    for (const dca::ActionInstance* running : m_context->GetRunning())
    {
        if (running->data == &m_data)
        {
            tags.push_back(running->ownerTag);
        }
    }
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    for (const int32_t tag : tags)
    {
        m_context->KillActionsByOwner(tag);
    }
    m_runningActions.clear();
}

const std::vector<std::pair<uint32_t, Dictionary::Key>>& RenderModelInstance::GetRunningActions()
    const
{
    return m_runningActions;
}

// Model overrides

void RenderModelInstance::SetModelOverride(int32_t id, std::unique_ptr<ModelOverride> modelOverride)
{
    // Takes ownership. A null override is ignored and does not remove the one held; an override
    // already held under the id is destroyed and replaced.
    if (modelOverride == nullptr)
    {
        return;
    }
    auto it = std::lower_bound(m_overrides.begin(), m_overrides.end(), id,
                               [](const auto& entry, int32_t v) { return entry.first < v; });
    if (it != m_overrides.end() && it->first == id)
    {
        it->second = std::move(modelOverride);
    }
    else
    {
        m_overrides.emplace(it, id, std::move(modelOverride));
    }
    m_poseChanged = true;
}

void RenderModelInstance::RemoveModelOverride(int32_t id)
{
    // The released override is destroyed when this local goes out of scope.
    std::unique_ptr<ModelOverride> gone = ReleaseModelOverride(id);
}

std::unique_ptr<RenderModelInstance::ModelOverride> RenderModelInstance::ReleaseModelOverride(
    int32_t id)
{
    auto it = std::lower_bound(m_overrides.begin(), m_overrides.end(), id,
                               [](const auto& entry, int32_t v) { return entry.first < v; });
    std::unique_ptr<ModelOverride> out;
    if (it != m_overrides.end() && it->first == id)
    {
        out = std::move(it->second);
        m_overrides.erase(it);
    }
    // Set even when no override had the id, so the caller may get one write of the matrices more
    // than needed.
    m_poseChanged = true;
    return out;
}

// Animation events

void RenderModelInstance::RaiseEventWindow(const char* name, float a, float b)
{
    Dictionary::Key key;
    // An empty window is turned away before the dictionary search, and a name without a key can
    // have no event track.
    if (a != b && name != nullptr && Dictionary::Instance().FindKey(name, key))
    {
        RaiseEventWindow(key, a, b);
    }
}

void RenderModelInstance::RaiseEventWindow(Dictionary::Key name, float a, float b)
{
    if (a == b || !name.IsValid())
    {
        return;
    }
    const RenderModel& model = Model();
    if (const AnimEventTrack* track = model.FindAnimEventTrack(name))
    {
        RaiseTrackWindow(model, *track, a, b);
    }
}

// Raises the events with a <= time < b, so windows that meet end to end raise an event on their
// border once. A start above the end means that the time line wrapped.
void RenderModelInstance::RaiseTrackWindow(const RenderModel& model, const AnimEventTrack& track,
                                           float a, float b)
{
    if (a == b)
    {
        return;
    }
    if (a > b)
    {
        // For a loop of 3 seconds, a window from 2.9 to 0.1 becomes [2.9, 999) and [0, 0.1). The
        // split relies on a wrapped window starting no later than 999 and ending no earlier than
        // 0.
        RaiseTrackWindow(model, track, a, kTimeLineEnd);
        RaiseTrackWindow(model, track, 0.0f, b);
        return;
    }
    const dca::ActionContainer& actions = model.GetModelData().actions;
    for (const AnimEvent& event : track)
    {
        if (event.time >= b)
        {
            // The track is in ascending time, so nothing after this event can lie in the window.
            break;
        }
        // The time is tested first, so a condition is evaluated, and may draw a random number,
        // just for events inside the window.
        if (event.time < a || !dca::EvaluateCondition(m_data, event.condition, m_random))
        {
            continue;
        }
        // The action takes the owner tag and sustained flag that the context has at this moment,
        // which the listener methods below set where a state should own it.
        actions.StartAction(event.action, *m_context, &m_data, 0.0f);
    }
}

void RenderModelInstance::RaiseUpdateWindows(const char* name, float previousTime, float time,
                                             float length)
{
    Dictionary::Key key;
    if (name == nullptr || !Dictionary::Instance().FindKey(name, key))
    {
        // An unknown name still goes on with the invalid key: no event can be raised for it, but
        // the length checks are traced.
        key = Dictionary::Key::INVALID;
    }
    RaiseUpdateWindows(key, name, previousTime, time, length);
}

void RenderModelInstance::RaiseUpdateWindows(Dictionary::Key key, const char* name,
                                             float previousTime, float time, float length)
{
    const float lo = std::min(previousTime, time);
    const float hi = std::max(previousTime, time);
    // These two checks just trace; the windows are raised from the times as they are.
    if (lo > length)
    {
        dbTracef("Anim [%s] length [%f] < startTime [%f]", name, static_cast<double>(length),
                 static_cast<double>(lo));
    }
    if (hi > length)
    {
        dbTracef("Anim [%s] length [%f] < endTime [%f]", name, static_cast<double>(length),
                 static_cast<double>(hi));
    }
    // A step of more than half the length is taken for a wrap. With length 3, going from 2.9 to
    // 0.1 spans 2.8 against 0.2 the other way, so the window runs from 2.9 round to 0.1. Going
    // from 1.0 back to 0.9 stays a plain window [0.9, 1.0), so backward play raises events too.
    if (hi - lo > length - hi + lo)
    {
        RaiseEventWindow(key, hi, lo);
    }
    else
    {
        RaiseEventWindow(key, lo, hi);
    }
}

// Finds the owner tag of a play state by the state's address, or draws a new serial for it when
// `make` is set. Returns 0 for a state without a tag, and for null.
uint32_t RenderModelInstance::StateSource(const PlayState* state, bool make)
{
    // A few states an instance: a walk beats a search tree.
    for (const auto& [held, source] : m_stateSources)
    {
        if (held == state)
        {
            return source;
        }
    }
    if (!make || state == nullptr)
    {
        return 0;
    }
    return m_stateSources.emplace_back(state, NextSerial()).second;
}

void RenderModelInstance::OnInsert(const char* /*name*/, PlayState& state)
{
    // Actions started here are sustained and carry the state's own tag, by which OnExit and
    // OnRemove end them.
    const ScopedStartSettings settings(*m_context, StateSource(&state, true), true, nullptr);
    RaiseEventWindow(state.description.motionName, kInsertStartFrom, kInsertStartTo);
    RaiseEventWindow(state.description.motionName, kInsertFrom, kInsertTo);
}

void RenderModelInstance::OnExit(const char* /*name*/, PlayState& state)
{
    // Exit events are raised without the state's tag, under the settings the context already has,
    // so the kill that follows does not end the actions they start.
    RaiseEventWindow(state.description.motionName, kExitFrom, kExitTo);
    if (const uint32_t source = StateSource(&state, false))
    {
        m_context->KillActionsByOwner(static_cast<int32_t>(source));
    }
}

void RenderModelInstance::OnRemove(const char* /*name*/, PlayState& state)
{
    RaiseEventWindow(state.description.motionName, kRemoveFrom, kRemoveTo);
    if (const uint32_t source = StateSource(&state, false))
    {
        // Kills once more, for actions started under the tag since OnExit or when no exit came
        // before.
        m_context->KillActionsByOwner(static_cast<int32_t>(source));
        const auto gone =
            std::find_if(m_stateSources.begin(), m_stateSources.end(),
                         [&state](const auto& entry) { return entry.first == &state; });
        // The entry must go with the state, because a later state at the same address would
        // otherwise inherit its tag. The last entry fills the gap, as the order of this list has
        // no meaning.
        if (gone != m_stateSources.end())
        {
            *gone = m_stateSources.back();
            m_stateSources.pop_back();
        }
    }
}

void RenderModelInstance::OnUpdate(const char* name, PlayState& state)
{
    // Uses the tag made on insert, or makes one for a state that has none yet, so actions raised
    // during playback end with the state too.
    const ScopedStartSettings settings(*m_context, StateSource(&state, true), true, nullptr);
    RaiseUpdateWindows(state.description.motionName, name, state.previousTime, state.time,
                       state.description.length);
}
}  // namespace ra
