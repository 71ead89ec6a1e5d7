#pragma once

// The render model: the shared, named description of one drawn object, read from a model file
// ('MODL' folder: materials, meshes and the model's attributes; docs/formats/model.md). It
// owns what it reads through its object bag; its main mesh group is the last mesh group read.
// After the read the warehouse post-loads it (RenderModelPostLoad): the main mesh group is
// prepared, the bounding volume is taken from it and the parameter layout and block and the
// mesh node bits are built. From then on it is only read, by any number of instances; a
// reload builds a new model and hands it to the registered reload listeners.
//
// Loading runs on the thread the warehouse loads on; the model is not locked while it is read.
// The reload listeners are guarded by the render-model lock, one recursive mutex shared by all
// models, so a listener may add or remove listeners from inside its callback.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/bitvector.h"
#include "engine/base/fastdelegate.h"
#include "engine/filesystem/chunky.h"
#include "engine/platform/recursivemutex.h"
#include "engine/util/boundvolume.h"
#include "engine/util/dcakey.h"
#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/runtimestruct.h"
#include "shared/dataconditionaction/dcamodeldata.h"
#include "shared/renderanim/meshloadutil.h"
#include "shared/renderanim/meshselector.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/skeleton.h"

namespace Havok
{
class HavokAnimator;
struct ReferencePose;
}  // namespace Havok

namespace ra
{
class Material;
class Mesh;
class MeshGroup;
class MotionTree;

// One animation event: while a play state of the animation `name` passes `time` (seconds on its
// time line; below 0 and from 999 the lifecycle windows of the instance), the action starts when
// the condition holds (an empty condition holds).
struct AnimEvent
{
    Dictionary::Key name;
    float time = 0.0f;
    dca::Key action;
    dca::ConditionBP condition;
};
// The events of one animation, in ascending time.
using AnimEventTrack = std::vector<AnimEvent>;
// Tracks by animation name key, ordered by the key's value.
using AnimEventMap = std::map<Dictionary::Key, AnimEventTrack>;

// Adds the event to the track of its name (made when missing) unless the track holds one of the
// same name, time and action; the track is then sorted by time (equal times in no set order).
void AddAnimEvent(AnimEventMap& events, const AnimEvent& event);

class RenderModel : public Inv::NamedResource
{
public:
    // A reload listener: a member function of the listening object, given the new model.
    using ReloadCallback = fastdelegate::FastDelegate1<const Inv::RefBase&>;

    RenderModel();
    ~RenderModel() override;
    RenderModel(const RenderModel&) = delete;
    RenderModel& operator=(const RenderModel&) = delete;

    // What was read
    CustomAttributeBaseObject& GetAttributes() { return *m_attributes; }
    const CustomAttributeBaseObject& GetAttributes() const { return *m_attributes; }
    ObjectBag& GetObjectBag() { return *m_objectBag; }
    const ObjectBag& GetObjectBag() const { return *m_objectBag; }
    // Null when the model has none (no 'MESH' read, or the last one was no mesh group).
    MeshGroup* GetMainMeshGroup() const { return m_mainMeshGroup; }
    void SetMainMeshGroup(MeshGroup* group) { m_mainMeshGroup = group; }

    // Skeleton and markers (skeleton.h)
    // Null when the model has none.
    Skeleton* GetSkeleton() const { return m_skeleton.get(); }
    // The skeleton as playback needs it, made once by the post-load step for every instance
    // of the model; null before that step and after SetSkeleton.
    const std::shared_ptr<const Havok::ReferencePose>& GetReferencePose() const
    {
        return m_referencePose;
    }
    // Takes the skeleton (null allowed), deletes the previous one and rebuilds the bone matrix
    // references: one per bone, in order, {bone's matrix member name, 1, Math::Matrix43f}.
    void SetSkeleton(std::unique_ptr<Skeleton> skeleton);
    const std::vector<RunTimeStruct::Ref>& GetBoneMatrixRefs() const { return m_boneMatrixRefs; }
    uint32_t GetMarkerCount() const { return static_cast<uint32_t>(m_markers.size()); }
    const std::vector<Marker>& GetMarkers() const { return m_markers; }
    // A fatal stop ("Invalid Marker index.") for an index outside the marker list.
    Marker& GetMarker(int32_t index);
    const Marker& GetMarker(int32_t index) const;
    // Appends the marker and its bone index: the position of the first bone named as its parent
    // when there is a skeleton, otherwise -1.
    void AddMarker(Marker marker);
    // Exactly `count` markers (those there kept in front, new ones empty with the identity
    // transform); the marker bone indices are emptied until RebuildMarkerBoneIndices.
    void ResizeMarkers(uint32_t count);
    void RebuildMarkerBoneIndices();
    // One per marker after the post-load: its bone's position, or -1.
    const std::vector<int32_t>& GetMarkerBoneIndices() const { return m_markerBoneIndices; }
    // The group of that name, or null; FindOrAddMarkerGroup makes an empty one when missing.
    const MarkerGroup* FindMarkerGroup(Dictionary::Key name) const;
    MarkerGroup& FindOrAddMarkerGroup(Dictionary::Key name);
    // Sorted by group key.
    const std::vector<MarkerGroup>& GetMarkerGroups() const { return m_markerGroups; }
    // The model index a name stands for (markers, then bones, then a random member of a group;
    // "random", "none" and "root_bone" in any case), or -1. "random" and groups draw from
    // GetMarkerRandom().
    int32_t FindMarkerIndex(const char* name) const;
    // Markers plus bones.
    uint32_t GetIndexCount() const;

    // Animation data (the model's Havok animator): null when the model has none. Each 'HAVA'
    // chunk read gives the model a fresh animator, a hidden warehouse resource of its own that
    // replaces the reference held before; the data are never refilled in place, so a reload
    // leaves the data the live instances of the old model bind to as they were. Without one
    // the load takes the warehouse's animator of the model's name.
    const Havok::HavokAnimator* GetAnimationData() const;
    const Inv::RefBase& GetPhysicsAnimatorRef() const { return m_physicsAnimator; }
    void SetPhysicsAnimatorRef(const Inv::RefBase& animator) { m_physicsAnimator = animator; }
    // Hands the animator to the warehouse as a hidden resource and refers to it.
    void SetOwnAnimationData(std::unique_ptr<Havok::HavokAnimator> data);
    // Points the model at data it does not own, in place of the reference's (null: the
    // reference's again). The motion tree still resolves its motions against the reference.
    void SetAnimationData(const Havok::HavokAnimator* data) { m_animationData = data; }
    // True after the post-load when the data hold a physics rig and the model a motion tree.
    bool HasPhysicsRig() const { return m_physicsRig; }

    // The motion tree ('MTRE'; empty when the files hold none).
    MotionTree& GetMotionTree() { return *m_motionTree; }
    const MotionTree& GetMotionTree() const { return *m_motionTree; }
    // Animation events ('EVCT').
    const AnimEventMap& GetAnimEvents() const { return m_animEvents; }
    AnimEventMap& EditAnimEvents() { return m_animEvents; }
    // The track of that animation name, or null.
    const AnimEventTrack* FindAnimEventTrack(Dictionary::Key name) const;
    // Actions started when an instance starts ('STRT'), in file order.
    const std::vector<dca::Key>& GetStartKeys() const { return m_startKeys; }
    std::vector<dca::Key>& EditStartKeys() { return m_startKeys; }
    // The data-condition-action data ('ACTC', 'BBPC', 'DTBP'; the mesh selectors' conditions).
    dca::ModelData& GetModelData() { return *m_modelData; }
    const dca::ModelData& GetModelData() const { return *m_modelData; }
    // The mesh selector ('MSBP'), bound to the main mesh group by the post-load.
    MeshSelector& GetMeshSelector() { return m_meshSelector; }
    const MeshSelector& GetMeshSelector() const { return m_meshSelector; }

    // Built by the post-load
    const RunTimeStruct::Layout& GetParameterLayout() const { return m_parameterLayout; }
    bool IsLayoutBuilt() const { return m_layoutBuilt; }
    const RunTimeStruct::Buffer& GetParameterBlock() const { return m_parameterBlock; }
    // One bit per node of the main mesh group, all set; instances copy it.
    const ast::BitVector& GetMeshNodeBits() const { return m_meshNodeBits; }
    const BoundVolume& GetBoundVolume() const { return m_boundVolume; }

    // Reload listeners (under the render-model lock)
    // Registers the callback unless an equal one is registered already.
    void AddReloadListener(const ReloadCallback& callback);
    // Removes it: the last listener takes its place (order is not kept).
    void RemoveReloadListener(const ReloadCallback& callback);
    // Calls each listener, in list order, with the new model; empty callbacks are skipped.
    void NotifyReloadListeners(const Inv::RefBase& newModel);
    size_t GetReloadListenerCount() const;
    const ReloadCallback& GetReloadListener(size_t index) const { return m_reloadListeners[index]; }

private:
    friend void RenderModelPostLoad(RenderModel& model);
    friend void BuildRenderModelPoseLayout(RenderModel& model);

    // Destroyed in the reverse order: the object bag last but one, the attributes last.
    std::unique_ptr<CustomAttributeBaseObject> m_attributes;
    std::unique_ptr<ObjectBag> m_objectBag;
    std::unique_ptr<Skeleton> m_skeleton;
    std::shared_ptr<const Havok::ReferencePose> m_referencePose;
    std::vector<RunTimeStruct::Ref> m_boneMatrixRefs;
    std::vector<Marker> m_markers;
    std::vector<int32_t> m_markerBoneIndices;
    std::vector<MarkerGroup> m_markerGroups;
    MeshGroup* m_mainMeshGroup = nullptr;  // owned by the object bag
    Inv::RefBase m_physicsAnimator;
    const Havok::HavokAnimator* m_animationData = nullptr;
    std::unique_ptr<MotionTree> m_motionTree;
    AnimEventMap m_animEvents;
    std::unique_ptr<dca::ModelData> m_modelData;
    std::vector<dca::Key> m_startKeys;
    MeshSelector m_meshSelector;
    bool m_physicsRig = false;
    RunTimeStruct::Layout m_parameterLayout;
    bool m_layoutBuilt = false;
    RunTimeStruct::Buffer m_parameterBlock;
    ast::BitVector m_meshNodeBits;
    BoundVolume m_boundVolume;
    std::vector<ReloadCallback> m_reloadListeners;
};

// The lock shared by all render models' reload listeners.
Plat::RecursiveMutex& GetRenderModelLock();

// A new model read from "<name>.model" and then "<name>.motiontree" under the data root (the
// name comes from the ".model" file's folder), or null when neither file can be read. Malformed
// data ends the load: the trace "RENDER ANIM -- <name>: <error>", null. A motion tree that fails
// ValidateWeaponSets gets the content message "RenderModel failed validation (see previous
// warnings/errors)"; the model is returned all the same.
std::unique_ptr<RenderModel> LoadRenderModel(const char* name);
// Reads a model file's 'MODL' folder into the model: 'MTRL' (a name read before is skipped),
// 'MESH' (a mesh group becomes the main mesh group), 'CUAT', 'SKEL' (SetSkeleton: a later one
// wins), 'MRKR', 'MRKS', 'MRKG', 'ANIM' (through the animation registry: a later animation
// of a name retires the earlier one), 'HAVA' (a fresh animator of the model's own), 'MTRE',
// 'EVCT', 'STRT', 'MSBP', 'ACTC', 'BBPC' and 'DTBP' chunks; every other chunk ('LGHT', a light
// record nothing uses, among them) is passed over. The folder's name goes to `folderName` when
// given. Throws std::runtime_error (the chunk reader's exceptions among them) on malformed data, a
// count the chunk's bytes cannot hold among them.
void ReadModelFile(fs::Chunky& reader, RenderModel& model, std::string* folderName);
// The read's last steps: the motion tree is rebuilt, the discontinuous animations of the model's
// animation data join the object bag, every active animation of the bag is linked to the model
// and the tree's motions are resolved.
void FinishModelRead(RenderModel& model);
// Post-load: rebuilds the motion tree when it changed, binds the mesh selector to the main mesh
// group, completes the data-condition-action data, prepares the main mesh group, rebuilds the
// marker bone indices, sets the bounding volume (the unit box at the origin when the group gives
// none or a half-extent below 0.01), builds the parameter layout (the bone members with a
// skeleton) and block (the bones' rest transforms) and the mesh node bits, and sets the physics
// rig flag when there are animation data.
void RenderModelPostLoad(RenderModel& model);
// The part of the post-load that lays out the model's parameters: the bone members of its
// skeleton (none without one) and the block of the bones' rest transforms; the layout is built
// from then on. For a model that was not post-loaded.
void BuildRenderModelPoseLayout(RenderModel& model);

// What one model file holds; WriteModelFile writes it in the order ReadModelFile reads it.
struct ModelFileContents
{
    std::string name;                                        // the 'MODL' folder's name
    std::vector<const Material*> materials;                  // one 'MTRL' each
    const Mesh* mainMesh = nullptr;                          // the 'MESH' folder; none when null
    const CustomAttributeList* attributes = nullptr;         // the 'CUAT' chunk; none when null
    const Skeleton* skeleton = nullptr;                      // the 'SKEL' folder; none when null
    const std::vector<Marker>* markers = nullptr;            // one 'MRKS' chunk; none when null
    const std::vector<MarkerGroup>* markerGroups = nullptr;  // one 'MRKG' folder each
    std::vector<const Anim*> anims;  // one 'ANIM' folder each (through the animation registry)
    const Havok::HavokAnimator* animationData = nullptr;  // the 'HAVA' chunk; none when null
    const MotionTree* motionTree = nullptr;               // the 'MTRE' folder; none when null
    const AnimEventMap* events = nullptr;                 // the 'EVCT' folder; none when null
    const std::vector<dca::Key>* startKeys = nullptr;     // the 'STRT' chunk; none when null
    const std::vector<MeshSelectorEntry>* meshSelectors = nullptr;  // 'MSBP'; none when null
    const dca::ActionContainer* actions = nullptr;                  // 'ACTC'; none when null
    const dca::BehaviourBPContainer* behaviours = nullptr;          // 'BBPC'; none when null
    const dca::DataBP* data = nullptr;                              // 'DTBP'; none when null
};

// Writes the 'MODL' folder at the writer's position. The mesh goes through the mesh registry
// (its loaders must be registered).
void WriteModelFile(fs::Chunky& writer, const ModelFileContents& contents);

// The stand-in model: a magenta cube ("afl2_unit", "diffuseColour" 1,0,1,1) of half-extent
// 0.5 around the origin, built in code, post-loaded and named `name`.
std::unique_ptr<RenderModel> MakeDefaultRenderModel(const char* name);
}  // namespace ra
