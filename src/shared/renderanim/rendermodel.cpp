/*
 * Reads and writes render models as chunk files, keeps their events and reload listeners, and
 * builds a default cube model. LoadRenderModel reads a .model and a .motiontree file into one
 * RenderModel through ReadModelFile, which picks a reader by chunk id; FinishModelRead then links
 * the animations and motions. RenderModelPostLoad is a separate step that derives bounds, the pose
 * layout and mesh bindings from what was read. WriteModelFile writes the parts it is given as
 * chunks that ReadModelFile reads back. Damaged input travels as exceptions, which LoadRenderModel
 * turns into null.
 */
#include "shared/renderanim/rendermodel.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/resource/warehouse.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/havok/animation/havokanimatorload.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "shared/renderanim/discontinuousanim.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/motiontree.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/trianglemesh.h"

namespace ra
{
namespace
{
// ReadModelFile compares these with the chunks directly inside the model folder, apart from the
// event and condition ids, which ReadEventFolder looks for inside the event folder.
const fs::ChunkId kModelChunk("MODL");
const fs::ChunkId kMaterialChunk("MTRL");
const fs::ChunkId kMeshChunk("MESH");
const fs::ChunkId kAttributeChunk("CUAT");
const fs::ChunkId kSkeletonChunk("SKEL");
const fs::ChunkId kMarkerChunk("MRKR");
const fs::ChunkId kMarkerSetChunk("MRKS");
const fs::ChunkId kMarkerGroupChunk("MRKG");
const fs::ChunkId kAnimChunk("ANIM");
const fs::ChunkId kAnimatorChunk("HAVA");
const fs::ChunkId kMotionTreeChunk("MTRE");
const fs::ChunkId kEventFolderChunk("EVCT");
const fs::ChunkId kEventChunk("EVNT");
const fs::ChunkId kConditionChunk("CNBP");
const fs::ChunkId kStartChunk("STRT");
const fs::ChunkId kSelectorChunk("MSBP");
const fs::ChunkId kActionChunk("ACTC");
const fs::ChunkId kBehaviourChunk("BBPC");
const fs::ChunkId kDataChunk("DTBP");
constexpr uint32_t kModelVersion = 1;
constexpr uint32_t kAttributeVersion = 1;
constexpr uint32_t kEventFolderVersion = 1;
// Events of older versions are passed over.
constexpr uint32_t kEventVersion = 2;
constexpr uint32_t kStartVersion = 1;
// Name buffers of events and start keys, in bytes with the terminating zero.
constexpr size_t kActionNameBuffer = 80;
// A stored string is at least its 32-bit length.
constexpr uint64_t kMinNameBytes = 4;
// The content type of model messages.
constexpr int kContentModels = 1;

// A half-extent below this makes the bounding volume the unit box.
constexpr float kMinHalfExtent = 0.01f;

// Opens "<name>.<extension>" under the data root and reads it into the model; false when the
// name has no path under the data root or no such file opens.
bool ReadModelFileOf(const char* name, const char* extension, RenderModel& model,
                     std::string* folderName)
{
    std::string path;
    if (!ResolveDataPath(path, name))
    {
        return false;
    }
    // ResolveDataPath has dropped any extension, so one name can serve for both the .model and the
    // .motiontree file. The extension passed in brings its own dot.
    path += extension;
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream.IsOpen())
    {
        return false;
    }
    fs::Chunky reader(stream, fs::Chunky::kPlatformNative);
    // A damaged file throws from here. The answer false therefore means that nothing was opened,
    // and the model is then untouched.
    ReadModelFile(reader, model, folderName);
    return true;
}

std::string ReadText(fs::ByteStreamAdapter& in)
{
    char buffer[kActionNameBuffer];
    in.ReadString(buffer, sizeof buffer);
    return buffer;
}

// Writes a key's text, which must fit the reader's buffer.
void WriteText(fs::ByteStreamAdapter& out, const char* text, const char* what)
{
    // The buffer size includes the terminating zero, so 79 characters pass and 80 are refused.
    // Throwing while writing keeps a text out of the file that ReadText has no room for.
    const std::string_view view = text != nullptr ? text : "";
    if (view.size() >= kActionNameBuffer)
    {
        throw fs::Chunky::Exception(std::string(what) + " '" + std::string(view) +
                                    "' is longer than its 80-byte buffer");
    }
    out.WriteString(view);
}

const char* DictionaryText(Dictionary::Key key)
{
    // An invalid key or one without a text becomes the empty text, so the caller always has a
    // string to write.
    const char* text = key.IsValid() ? Dictionary::Instance().GetString(key) : nullptr;
    return text != nullptr ? text : "";
}

// 'EVCT': the events replace the model's. Events of older versions and other chunks are
// passed over; an event's condition is the 'CNBP' chunk right after it, when there is one.
void ReadEventFolder(fs::Chunky& reader, RenderModel& model)
{
    reader.ReadFolderChunk(kEventFolderChunk, kEventFolderVersion);
    AnimEventMap& events = model.EditAnimEvents();
    // ReadModelFile may run twice on one model, so when both its files hold an event folder, the
    // events of the .motiontree file, read second, are the ones that stay.
    events.clear();
    fs::Chunky::ChunkHeader next;
    while (reader.PeekNextChunk(next))
    {
        if (next.GetId() != kEventChunk || next.GetVersion() < kEventVersion)
        {
            reader.SkipNextChunk();
            continue;
        }
        reader.ReadDataChunk(kEventChunk, kEventVersion);
        fs::ByteStreamAdapter& in = reader.GetAdapter();
        AnimEvent event;
        event.name = Dictionary::Instance().GetKey(ReadText(in));
        event.time = in.ReadFloat();
        event.action = dca::GetKey(ReadText(in));
        // The event must be closed before the peek, because its condition is the next chunk beside
        // it and not a part of it. Peeking does not consume: when the next chunk is no condition,
        // the loop head meets it again as an ordinary chunk.
        reader.PopChunk();
        if (reader.PeekNextChunk(next) && next.GetId() == kConditionChunk)
        {
            dca::ReadConditionBlueprint(reader, event.condition);
        }
        AddAnimEvent(events, event);
    }
    reader.PopChunk();
}

void ReadStartKeys(fs::Chunky& reader, RenderModel& model)
{
    reader.ReadDataChunk(kStartChunk, kStartVersion);
    const uint32_t count = reader.ReadCount(kMinNameBytes, "start key");
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    std::vector<dca::Key>& keys = model.EditStartKeys();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Appended without clearing, unlike the events, so the start keys of a model's two files
        // add up, duplicates included.
        keys.push_back(dca::GetKey(ReadText(in)));
    }
    reader.PopChunk();
}

Math::OBBf UnitBox()
{
    Math::OBBf box;
    box.extents[0] = box.extents[1] = box.extents[2] = 1.0f;
    return box;
}
}  // namespace

// The model

RenderModel::RenderModel()
    : m_attributes(std::make_unique<CustomAttributeBaseObject>()),
      m_objectBag(std::make_unique<ObjectBag>()),
      m_motionTree(std::make_unique<MotionTree>()),
      m_modelData(std::make_unique<dca::ModelData>())
{
    // The tree gets a plain pointer; the model keeps ownership of the data. Replacing m_modelData
    // would need another SetData call.
    m_motionTree->SetData(m_modelData.get());
}

RenderModel::~RenderModel()
{
    // Borrowed pointers are cleared before the objects they may point into are destroyed. The main
    // mesh group, for one, is owned by the object bag, which goes near the end.
    m_mainMeshGroup = nullptr;
    m_meshSelector.mesh = nullptr;
    m_meshSelector.conditionTable = nullptr;
    m_modelData.reset();
    m_motionTree.reset();
    m_animationData = nullptr;
    m_physicsAnimator.Release();
    m_objectBag.reset();
    m_attributes.reset();
}

const Havok::HavokAnimator* RenderModel::GetAnimationData() const
{
    if (m_animationData != nullptr)
    {
        return m_animationData;
    }
    // Used when no animator has been set directly. The cast yields null when there is no resource
    // data or when it is of another type, so callers have to expect null.
    return dynamic_cast<const Havok::HavokAnimator*>(m_physicsAnimator.GetResourceData());
}

void RenderModel::SetOwnAnimationData(std::unique_ptr<Havok::HavokAnimator> data)
{
    if (data == nullptr)
    {
        m_physicsAnimator.Release();
        return;
    }
    // release() hands the animator over to the warehouse entry, and the model holds it by
    // reference from here on. The null case returned above, so an entry is never made around
    // nothing.
    m_physicsAnimator.SetResource(Inv::Warehouse::Instance().AddHiddenResource(
        data.release(), Havok::HavokAnimatorTypeInfo::Instance()));
}

const AnimEventTrack* RenderModel::FindAnimEventTrack(Dictionary::Key name) const
{
    const auto at = m_animEvents.find(name);
    return at != m_animEvents.end() ? &at->second : nullptr;
}

void AddAnimEvent(AnimEventMap& events, const AnimEvent& event)
{
    AnimEventTrack& track = events[event.name];
    for (const AnimEvent& held : track)
    {
        // The condition takes no part in the comparison: of two events with equal name, time and
        // action, the one added first stays, whatever their conditions are.
        if (held.name == event.name && held.time == event.time && held.action == event.action)
        {
            return;
        }
    }
    track.push_back(event);
    // Keeps the track in ascending time order after each insertion. The stable sort leaves events
    // of equal time in the order they were added: a new event at 0.2 joining a track of 0.2 and
    // 0.5 lands between the two.
    std::stable_sort(track.begin(), track.end(),
                     [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
}

void RenderModel::AddReloadListener(const ReloadCallback& callback)
{
    std::lock_guard<Plat::RecursiveMutex> lock(GetRenderModelLock());
    // A callback equal to one already listed is not added again, so it is called once per reload
    // and a single removal is enough.
    if (std::find(m_reloadListeners.begin(), m_reloadListeners.end(), callback) ==
        m_reloadListeners.end())
    {
        m_reloadListeners.push_back(callback);
    }
}

void RenderModel::RemoveReloadListener(const ReloadCallback& callback)
{
    std::lock_guard<Plat::RecursiveMutex> lock(GetRenderModelLock());
    // Removing an unknown callback does nothing. Otherwise the last entry is copied over the found
    // one and the tail dropped, so the order is not kept: taking A out of A, B, C leaves C, B.
    const auto at = std::find(m_reloadListeners.begin(), m_reloadListeners.end(), callback);
    if (at == m_reloadListeners.end())
    {
        return;
    }
    *at = m_reloadListeners.back();
    m_reloadListeners.pop_back();
}

void RenderModel::NotifyReloadListeners(const Inv::RefBase& newModel)
{
    // Held while the callbacks run. The lock is recursive, so a callback can call
    // AddReloadListener or RemoveReloadListener on this thread without blocking itself, while
    // other threads wait until the last callback has returned.
    std::lock_guard<Plat::RecursiveMutex> lock(GetRenderModelLock());
    // Listeners move themselves to the new model from inside their callback, which changes
    // the list: every listener registered when the call began is called once.
    const std::vector<ReloadCallback> listeners = m_reloadListeners;
    for (const ReloadCallback& callback : listeners)
    {
        if (!callback.empty())
        {
            callback(newModel);
        }
    }
}

size_t RenderModel::GetReloadListenerCount() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(GetRenderModelLock());
    return m_reloadListeners.size();
}

// One lock serves the listener lists of all models, so a listener can move from one model to
// another under a single lock. It is built on the first call, which Startup makes early.
Plat::RecursiveMutex& GetRenderModelLock()
{
    static Plat::RecursiveMutex lock;
    return lock;
}

// Reading

std::unique_ptr<RenderModel> LoadRenderModel(const char* name)
{
    if (name == nullptr)
    {
        return nullptr;
    }
    auto model = std::make_unique<RenderModel>();
    try
    {
        std::string folderName;
        bool loaded = false;
        // The .model file is read first, because whether it brought an animator decides the next
        // step. Its folder name, not the requested name, becomes the model's name.
        if (ReadModelFileOf(name, ".model", *model, &folderName))
        {
            model->SetName(folderName.c_str());
            loaded = true;
        }
        // Without an animator chunk in the .model file, the model refers to the warehouse's
        // animator resource of the same name. An animator chunk in the .motiontree file, read
        // afterwards, still replaces this reference.
        if (!model->GetPhysicsAnimatorRef().IsValid())
        {
            model->SetPhysicsAnimatorRef(Inv::RefBase(Inv::Warehouse::Instance().GetResource(
                name, Havok::HavokAnimatorTypeInfo::Instance(), Inv::Warehouse::kGetDeferred)));
        }
        // The read stands to the left of || on purpose: with the operands swapped, a loaded .model
        // file would short-circuit the expression and the .motiontree file would never be read.
        loaded = ReadModelFileOf(name, ".motiontree", *model, nullptr) || loaded;
        FinishModelRead(*model);
        // Either file is enough for a model. Null is returned only when neither opened, or when
        // something threw.
        if (!loaded)
        {
            return nullptr;
        }
        // A failed validation is logged but does not reject the model; the caller still receives
        // it.
        if (!model->GetMotionTree().ValidateWeaponSets(*model))
        {
            dbContent::LogMessage(dbContent::MT_Error, kContentModels, name,
                                  "RenderModel failed validation (see previous warnings/errors)");
        }
    }
    catch (const std::exception& error)
    {
        // The partly filled model is still owned by the unique_ptr, so returning null here also
        // frees everything read so far.
        dbTracef("RENDER ANIM -- %s: %s", name, error.what());
        return nullptr;
    }
    return model;
}

void ReadModelFile(fs::Chunky& reader, RenderModel& model, std::string* folderName)
{
    const fs::Chunky::ChunkHeader folder = reader.ReadFolderChunk(kModelChunk, kModelVersion);
    if (folderName != nullptr)
    {
        *folderName = folder.GetName();
    }
    ObjectBag& bag = model.GetObjectBag();
    fs::Chunky::ChunkHeader next;
    // Chunks are handled in file order and share one bag, so a mesh or motion tree is loaded with
    // whatever materials and animations came before it. Moving chunks around in a file can
    // therefore change the result.
    while (reader.PeekNextChunk(next))
    {
        if (next.GetId() == kMaterialChunk)
        {
            // The first material of a name wins, the opposite of the animations below. Skipping
            // the chunk whole leaves the reader at the next one.
            if (bag.GetMaterials().FindByName(next.GetName()) != nullptr)
            {
                reader.SkipNextChunk();
                continue;
            }
            bag.GetMaterials().Append(LoadMaterialChunk(reader, bag).release(), true);
        }
        else if (next.GetId() == kMeshChunk)
        {
            std::unique_ptr<Mesh> mesh = MeshLoaderRegistry::Instance().LoadObject(reader, bag);
            // Only a mesh group is kept. For another kind of mesh the cast gives null, the
            // unique_ptr frees the mesh, and the main mesh group becomes null. With several mesh
            // chunks the last one decides.
            auto* group = dynamic_cast<MeshGroup*>(mesh.get());
            if (group != nullptr)
            {
                bag.GetMeshes().Append(mesh.release(), true);
            }
            model.SetMainMeshGroup(group);
        }
        else if (next.GetId() == kAttributeChunk)
        {
            reader.ReadDataChunk(kAttributeChunk, kAttributeVersion);
            ReadCustomAttributes(reader, model.GetAttributes().GetCustomAttributes());
            reader.PopChunk();
        }
        else if (next.GetId() == kSkeletonChunk)
        {
            model.SetSkeleton(ReadSkeletonChunk(reader));
        }
        else if (next.GetId() == kMarkerChunk)
        {
            ReadMarkerChunk(reader, model);
        }
        else if (next.GetId() == kMarkerSetChunk)
        {
            ReadMarkerSetChunk(reader, model);
        }
        else if (next.GetId() == kMarkerGroupChunk)
        {
            ReadMarkerGroupChunk(model, reader);
        }
        else if (next.GetId() == kAnimatorChunk)
        {
            // A fresh animator each time: data instances of an earlier model bind to stay.
            auto animator = std::make_unique<Havok::HavokAnimator>(folder.GetName().c_str());
            Havok::ReadModelHavokAnimationChunk(reader, folder.GetName().c_str(), *animator,
                                                Inv::Warehouse::Instance());
            model.SetOwnAnimationData(std::move(animator));
        }
        else if (next.GetId() == kMotionTreeChunk)
        {
            ReadMotionTreeChunk(reader, bag, model.GetMotionTree());
        }
        else if (next.GetId() == kEventFolderChunk)
        {
            ReadEventFolder(reader, model);
        }
        else if (next.GetId() == kStartChunk)
        {
            ReadStartKeys(reader, model);
        }
        else if (next.GetId() == kSelectorChunk)
        {
            ReadMeshSelectorChunk(reader, model.GetMeshSelector(),
                                  &model.GetModelData().conditions);
        }
        else if (next.GetId() == kActionChunk)
        {
            if (!model.GetModelData().actions.ReadFromChunk(reader))
            {
                // The container reader reports damage by its return value; throwing turns that
                // into the same kind of failure as a damaged chunk, so LoadRenderModel has one way
                // to handle both.
                throw fs::Chunky::Exception("model: damaged action container");
            }
        }
        else if (next.GetId() == kBehaviourChunk)
        {
            if (!dca::ReadBehaviourBPContainer(reader, model.GetModelData().behaviours))
            {
                throw fs::Chunky::Exception("model: damaged behaviour container");
            }
        }
        else if (next.GetId() == kDataChunk)
        {
            dca::ReadDataBlueprint(reader, model.GetModelData().data);
        }
        else if (next.GetId() == kAnimChunk)
        {
            // A later animation of a name replaces the earlier one in lookups; both stay owned.
            std::unique_ptr<Anim> anim = AnimLoaderRegistry::Instance().LoadObject(reader, bag);
            if (Anim* earlier = bag.GetAnims().FindByName(anim->GetName()))
            {
                bag.GetAnims().Retire(earlier);
            }
            bag.GetAnims().Append(anim.release(), true);
        }
        else
        {
            // Chunks of unknown kinds are passed over as a whole, so a file that carries
            // additional ones still loads.
            reader.SkipNextChunk();
        }
    }
    reader.PopChunk();
}

void FinishModelRead(RenderModel& model)
{
    // ResolveMotions comes last because it is handed the bag whose animations have just been
    // linked to the model. A name with no files also passes through here, with an empty model.
    model.GetMotionTree().Rebuild();
    BuildDiscontinuousAnims(model, model.GetAnimationData());
    // By index: linking adds no animation, but the list is not held across the calls.
    ObjectBag::ObjectList<Anim>& anims = model.GetObjectBag().GetAnims();
    for (size_t i = 0; i < anims.GetActive().size(); ++i)
    {
        anims.GetActive()[i].object->LinkToModel(model);
    }
    model.GetMotionTree().ResolveMotions(model.GetPhysicsAnimatorRef(), model.GetObjectBag());
}

void BuildRenderModelPoseLayout(RenderModel& model)
{
    const Skeleton* skeleton = model.m_skeleton.get();
    // Starting from an empty layout and no reference pose lets this run again on the same model
    // without adding members twice. A model without a skeleton still ends up with a finished
    // layout, just without bone members.
    model.m_parameterLayout = RunTimeStruct::Layout();
    model.m_referencePose.reset();
    if (skeleton != nullptr)
    {
        model.m_referencePose =
            std::make_shared<const Havok::ReferencePose>(Havok::MakeReferencePose(*skeleton));
        Havok::AddBoneMembers(*model.m_referencePose, model.GetAnimationData(),
                              model.m_parameterLayout);
    }
    // The order matters: the layout must be finished before the parameter block is set up from it,
    // and the bone values can be filled in only once the block has that form.
    model.m_parameterLayout.Finish();
    model.m_layoutBuilt = true;
    model.m_parameterBlock.Setup(model.m_parameterLayout);
    if (skeleton != nullptr)
    {
        Havok::FillBoneParameterBlock(*skeleton, model.m_parameterBlock);
    }
}

void RenderModelPostLoad(RenderModel& model)
{
    model.m_motionTree->Rebuild();
    MeshGroup* group = model.m_mainMeshGroup;
    BindToMesh(model.m_meshSelector, group);
    dca::CompleteModelData(*model.m_modelData);
    if (group != nullptr)
    {
        group->Prepare();
    }
    model.RebuildMarkerBoneIndices();

    Math::OBBf box;
    const RunTimeStruct::Buffer noAnimation;
    // The bounds are measured with an empty animation buffer and no palette, so no animation
    // affects them. The box is read only after GetBounds has succeeded. One thin axis replaces the
    // whole box: half-extents of 2, 2 and 0.005 have the minimum 0.005, below 0.01, and the result
    // is the box with half-extents 1, 1 and 1.
    if (group == nullptr || !group->GetBounds(noAnimation, nullptr, box) ||
        std::min({box.extents[0], box.extents[1], box.extents[2]}) < kMinHalfExtent)
    {
        box = UnitBox();
    }
    model.m_boundVolume.Set(box);

    const Havok::HavokAnimator* animationData = model.GetAnimationData();
    BuildRenderModelPoseLayout(model);
    // Cleared first so that nothing of an earlier run survives; a model without a mesh group keeps
    // an empty set.
    model.m_meshNodeBits.Clear();
    if (group != nullptr)
    {
        model.m_meshNodeBits.Resize(group->GetNodeCount(), true);
    }

    // Both a motion tree with nodes and at least one rig entry are needed for the flag to be set.
    // Without animation data it keeps the value it had.
    if (animationData != nullptr)
    {
        model.m_physicsRig =
            model.m_motionTree->GetNodeCount() != 0 && Havok::CountRigEntries(*animationData) != 0;
    }
}

// Writing

void WriteModelFile(fs::Chunky& writer, const ModelFileContents& contents)
{
    // Each part is optional: a null pointer leaves out its chunk. Materials go before the mesh so
    // that ReadModelFile already has them in the bag when it loads the mesh.
    writer.WriteFolderChunkName(kModelChunk, kModelVersion, contents.name);
    for (const Material* material : contents.materials)
    {
        if (material != nullptr)
        {
            WriteMaterialChunk(writer, *material);
        }
    }
    if (contents.mainMesh != nullptr)
    {
        MeshLoaderRegistry::Instance().SaveObject(writer, *contents.mainMesh);
    }
    if (contents.attributes != nullptr)
    {
        writer.WriteDataChunk(kAttributeChunk, kAttributeVersion);
        WriteCustomAttributes(*contents.attributes, writer);
        writer.PopChunk();
    }
    if (contents.skeleton != nullptr)
    {
        WriteSkeletonChunk(writer, *contents.skeleton);
    }
    if (contents.markers != nullptr)
    {
        for (const Marker& marker : *contents.markers)
        {
            WriteMarkerChunk(writer, marker);
        }
    }
    if (contents.markerGroups != nullptr)
    {
        for (const MarkerGroup& group : *contents.markerGroups)
        {
            WriteMarkerGroupChunk(writer, group);
        }
    }
    for (const Anim* anim : contents.anims)
    {
        if (anim != nullptr)
        {
            AnimLoaderRegistry::Instance().SaveObject(writer, *anim);
        }
    }
    if (contents.animationData != nullptr)
    {
        Havok::WriteHavokAnimatorChunk(writer, *contents.animationData);
    }
    if (contents.motionTree != nullptr)
    {
        WriteMotionTreeChunk(writer, *contents.motionTree);
    }
    // Null and empty differ here: an empty map still writes its folder, and reading that folder
    // clears the events the model held before.
    if (contents.events != nullptr)
    {
        writer.WriteFolderChunk(kEventFolderChunk, kEventFolderVersion);
        for (const auto& [name, track] : *contents.events)
        {
            // The tracks are written one after another without a marker between them. On reading,
            // AddAnimEvent rebuilds them from each event's name and time.
            for (const AnimEvent& event : track)
            {
                writer.WriteDataChunk(kEventChunk, kEventVersion);
                fs::ByteStreamAdapter& out = writer.GetAdapter();
                WriteText(out, DictionaryText(event.name), "event name");
                out.WriteFloat(event.time);
                WriteText(out, dca::GetString(event.action), "event action");
                writer.PopChunk();
                // Written after the event's chunk is closed and directly behind it, the one place
                // where ReadEventFolder looks for it. An empty condition writes no chunk.
                if (!event.condition.empty())
                {
                    dca::WriteConditionBlueprint(writer, event.condition);
                }
            }
        }
        writer.PopChunk();
    }
    if (contents.startKeys != nullptr)
    {
        writer.WriteDataChunk(kStartChunk, kStartVersion);
        fs::ByteStreamAdapter& out = writer.GetAdapter();
        // The count comes first because ReadStartKeys reads it and then exactly that many texts.
        out.WriteUInt32(static_cast<uint32_t>(contents.startKeys->size()));
        for (const dca::Key key : *contents.startKeys)
        {
            WriteText(out, dca::GetString(key), "start key");
        }
        writer.PopChunk();
    }
    if (contents.meshSelectors != nullptr)
    {
        WriteMeshSelectorChunk(writer, *contents.meshSelectors);
    }
    if (contents.data != nullptr)
    {
        dca::WriteDataBlueprint(writer, *contents.data);
    }
    if (contents.actions != nullptr)
    {
        contents.actions->WriteToChunk(writer);
    }
    if (contents.behaviours != nullptr)
    {
        dca::WriteBehaviourBPContainer(writer, *contents.behaviours);
    }
    writer.PopChunk();
}

// The built-in default

namespace
{
// Meshes of one model file are found by name: each part has its own.
constexpr const char* kDefaultPartName = "missingrgm";
constexpr const char* kDefaultMeshName = "missingrgm_cube";
constexpr const char* kDefaultModelName = "missingrgm_lod0";
constexpr const char* kDefaultModelGroupName = "missingrgm_lods";
// Half the side length: the cube runs from -0.5 to 0.5 on each axis.
constexpr float kDefaultHalfExtent = 0.5f;

// Copied byte for byte into the vertex buffer, so the order and sizes of the fields must match the
// element list in MakeCubeMesh: 3 + 3 + 2 floats, 32 bytes.
struct CubeVertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

// 24 vertices (four per face, each face with its own normal) and 36 indices, counter-clockwise
// seen from outside.
void MakeCube(std::vector<CubeVertex>& vertices, std::vector<uint16_t>& indices)
{
    const float h = kDefaultHalfExtent;
    // Per face: the normal axis and sign, and the two in-plane axes chosen so that
    // u x v = normal.
    struct Face
    {
        int axis;
        float sign;
        int u;
        int v;
    };
    // A negative face swaps its two in-plane axes to turn the normal round: y x z gives +x for the
    // first row, and z x y gives -x for the second.
    const Face faces[6] = {{0, 1.0f, 1, 2},  {0, -1.0f, 2, 1}, {1, 1.0f, 2, 0},
                           {1, -1.0f, 0, 2}, {2, 1.0f, 0, 1},  {2, -1.0f, 1, 0}};
    // The corners run counter-clockwise in the (u, v) plane. For the +x face the first one becomes
    // the position (0.5, -0.5, -0.5).
    const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const Face& face : faces)
    {
        // Taken before the four vertices are added, so it is the index of the face's first corner.
        // For the second face it is 4, giving the triangles 4, 5, 6 and 4, 6, 7.
        const auto base = static_cast<uint16_t>(vertices.size());
        for (const auto& corner : corners)
        {
            // The braces set all fields to zero, which leaves the two normal components off the
            // face's axis at 0.
            CubeVertex vertex{};
            vertex.position[face.axis] = face.sign * h;
            vertex.position[face.u] = corner[0] * h;
            vertex.position[face.v] = corner[1] * h;
            vertex.normal[face.axis] = face.sign;
            vertex.uv[0] = 0.5f * (corner[0] + 1.0f);
            // Runs against the corner's v: -1 gives 1 and 1 gives 0, so the texture's v coordinate
            // falls as the in-plane axis rises.
            vertex.uv[1] = 0.5f * (1.0f - corner[1]);
            vertices.push_back(vertex);
        }
        for (const uint16_t i : {0, 1, 2, 0, 2, 3})
        {
            indices.push_back(static_cast<uint16_t>(base + i));
        }
    }
}

std::unique_ptr<TriangleMesh> MakeCubeMesh(Material* material)
{
    std::vector<CubeVertex> vertices;
    std::vector<uint16_t> indices;
    MakeCube(vertices, indices);

    auto mesh = std::make_unique<TriangleMesh>();
    mesh->SetName(kDefaultMeshName);
    std::unique_ptr<pm::VertexBuffer> vertexSet =
        pm::VertexBuffer::Create({{pm::kElementPosition, pm::kDataFloat3, 0},
                                  {pm::kElementNormal, pm::kDataFloat3, 0},
                                  {pm::kElementTexCoord0, pm::kDataFloat2, 0}},
                                 static_cast<int32_t>(vertices.size()));
    std::unique_ptr<pm::IndexBuffer> indexSet =
        pm::IndexBuffer::Create(static_cast<int32_t>(indices.size()));
    pm::Texture::LockResult lock;
    // LockAll stands last in the condition, so it is tried only when both sets exist, and this
    // early return never leaves a set locked.
    if (vertexSet == nullptr || indexSet == nullptr || !vertexSet->LockAll(lock))
    {
        return nullptr;
    }
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        // Copied one vertex at a time because vertices in the locked memory lie rowPitch bytes
        // apart, which need not equal the size of CubeVertex.
        std::memcpy(static_cast<uint8_t*>(lock.data) + i * static_cast<size_t>(lock.rowPitch),
                    &vertices[i], sizeof(CubeVertex));
    }
    vertexSet->Unlock();
    if (!indexSet->Lock(lock))
    {
        return nullptr;
    }
    // The indices are copied as one block: 36 of two bytes each, 72 bytes. The same lock record is
    // reused, which is possible because the vertex set has already been unlocked.
    std::memcpy(lock.data, indices.data(), indices.size() * sizeof(uint16_t));
    indexSet->Unlock();
    mesh->SetVertexSet(std::move(vertexSet));
    mesh->SetIndexSet(std::move(indexSet));
    // The mesh gets a plain pointer to the material, which the model's bag owns.
    mesh->SetMaterial(0, material);

    Math::OBBf box;
    box.extents[0] = box.extents[1] = box.extents[2] = kDefaultHalfExtent;
    mesh->GetMeshBounds().Set(box);
    return mesh;
}
}  // namespace

std::unique_ptr<RenderModel> MakeDefaultRenderModel(const char* name)
{
    auto model = std::make_unique<RenderModel>();
    model->SetName(name != nullptr ? name : "");
    ObjectBag& bag = model->GetObjectBag();

    auto material = std::make_unique<Material>(kDefaultPartName, "afl2_unit");
    // Opaque magenta, with the components in the order red, green, blue, alpha.
    material->SetVariable(Dictionary::Instance().GetKey("diffuseColour"),
                          Math::Vector4f{1.0f, 0.0f, 1.0f, 1.0f});
    // The address is kept because release() empties the unique_ptr, and the cube mesh needs the
    // material afterwards.
    Material* materialAt = material.get();
    bag.GetMaterials().Append(material.release(), true);

    std::unique_ptr<TriangleMesh> part = MakeCubeMesh(materialAt);
    if (part == nullptr)
    {
        return nullptr;
    }
    // The false means that the bag lists the mesh without owning it: the part belongs to the mesh
    // model, and that to the model group. Owning them here as well would delete them twice. The
    // entry is made before the move, after which the local pointer is empty.
    bag.GetMeshes().Append(part.get(), false);
    auto meshModel = std::make_unique<MeshModel>();
    meshModel->SetName(kDefaultModelName);
    meshModel->AddSubMesh(std::move(part));
    bag.GetMeshes().Append(meshModel.get(), false);
    auto modelGroup = std::make_unique<MeshModelGroup>();
    modelGroup->SetName(kDefaultModelGroupName);
    modelGroup->AddModel(std::move(meshModel));
    modelGroup->FillLevelGaps();

    auto group = std::make_unique<MeshGroup>();
    group->SetName(kDefaultPartName);
    group->AddNode(kDefaultPartName, modelGroup.get());
    // The mesh group's node was given only a plain pointer to the model group, so the bag takes
    // ownership of it here, and of the mesh group itself below.
    bag.GetMeshes().Append(modelGroup.release(), true);
    model->SetMainMeshGroup(group.get());
    bag.GetMeshes().Append(group.release(), true);

    // Must follow SetMainMeshGroup, because the bounds and the node bits are taken from that
    // group.
    RenderModelPostLoad(*model);
    return model;
}
}  // namespace ra
