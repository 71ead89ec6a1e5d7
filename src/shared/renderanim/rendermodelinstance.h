#pragma once

// One animated copy of a render model in the world: what an animator visual or an effect mesh
// object owns for each unit, prop or effect that shows a model. It ties together the model, a
// mesh group instance of the model's mesh group, a play list of play states (which animations
// run, at which time and weight), a motion-tree instance that puts states into the list and
// takes them out, the data-condition-action data, behaviours and context through which
// animation events and actions run, and the skeleton bindings that blend the states into a
// pose.
//
// Each frame the owner calls Update (the play list advances; its listener raises the model's
// animation events), then WriteBoneMatrices into the shader-variable buffer of the bones, and
// reads marker transforms. The pose blends by priority: the first state in play-list order
// takes as much of every bone as its weight allows, later states share what is left.
//
// Marker handles (the low 24 bits count): 10000 + i is alias i of table A (a model marker
// index), 20000 + i alias i of table B (a handle), 1000 + i local marker i; anything else is a
// model index (RenderModel::FindMarkerIndex, GetMarkerTransform in skeleton.h).
//
// Animation event windows of a model's event track: [-2.0, -1.5) and [-1.0, 0.0) when a play
// state is inserted, [999.0, 999.1) when it exits, [1000.0, 1001.0) when it is removed, and
// [t0, t1) while its time passes from t0 to t1 (through the end when it wrapped).
//
// Presentation only: nothing here writes simulation state. Main thread.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/bitvector.h"
#include "engine/base/smallvector.h"
#include "engine/math/matrix.h"
#include "engine/util/boundvolume.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/runtimestruct.h"
#include "shared/dataconditionaction/dcabehaviourbpcontainer.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/renderanim/skeleton.h"

namespace dca
{
class Context;
}  // namespace dca
namespace Havok
{
class HavokAnimationState;
class SkeletonBindingSet;
}  // namespace Havok
struct LitObject;
class Random;

namespace ra
{
struct AnimEvent;
class MeshInstance;
class MotionTreeInstance;
class PlayList;
class PlayState;
class RenderModel;

class RenderModelInstance
{
public:
    // Something the engine layer writes into the bone buffer after the pose (a wall spline).
    class ModelOverride
    {
    public:
        virtual ~ModelOverride() = default;
        virtual void Apply(RunTimeStruct::Buffer& buffer) = 0;
    };
    // The play list's listener that raises the animation events (rendermodelinstance.cpp).
    class TriggerAnimEvent;

    // Handle ranges of the marker tables.
    static constexpr uint32_t kHandleMask = 0xFFFFFF;
    static constexpr int32_t kLocalMarkerBase = 1000;
    static constexpr int32_t kAliasTableABase = 10000;
    static constexpr int32_t kAliasTableBBase = 20000;
    // Bones whose remaining weights the pose blend holds without allocating.
    static constexpr size_t kInlineBoneWeights = 80;
    // The first automatic action id.
    static constexpr uint32_t kFirstAutomaticActionId = 0x7FFFFFFF;

    // From a model (its reference must hold a RenderModel). With no context one is made
    // (a DCAContext) and owned; a given one is not owned, and when it is a DCAContext this
    // instance becomes its owner.
    explicit RenderModelInstance(const Inv::RefBase& model, dca::Context* context = nullptr);
    // A copy of `source` for another user: its skeleton bindings, model, bounds and current
    // data values; mode `mode` (a non-zero mode never starts). No local markers.
    RenderModelInstance(const RenderModelInstance& source, int32_t mode,
                        dca::Context* context = nullptr);
    RenderModelInstance& operator=(const RenderModelInstance&) = delete;
    ~RenderModelInstance();

    // Mode 0 only: the behaviours whose conditions hold (when asked), the model's start
    // actions (under this instance's serial), then unless skipped the motion tree's roots.
    void Start(bool startBehaviours, bool skipMotionTree);
    // Rebuilds the instance in place from the reloaded model, keeping the context, its
    // ownership and the data values; the start actions of the old model are stopped and
    // Start (restart, !restart) runs again.
    void Reload(const Inv::RefBase& newModel, bool restart);

    // Per frame
    void Update(float seconds, bool computePose);
    void ComputePose();
    int32_t CountActiveLayers() const;
    // The model-space bone matrices of every active group into the buffer's members of the
    // layout (rotation and translation, scale 1); clears the pose-changed and recompute flags.
    // Nothing in mode 1.
    void WriteBoneMatrices(const RunTimeStruct::Layout& layout, RunTimeStruct::Buffer& buffer);
    // The same for the skeleton's default group only.
    void WriteDefaultBoneMatrices(const RunTimeStruct::Layout& layout,
                                  RunTimeStruct::Buffer& buffer);
    // The bounds from the mesh group's box for the buffer, when it gives one.
    void ComputeBounds(const RunTimeStruct::Buffer& buffer);
    // Every override in id order; nothing for a buffer that is not set up.
    void ApplyModelOverrides(RunTimeStruct::Buffer& buffer);

    // Markers
    int32_t FindMarker(const char* name) const;
    // `buffer` holds the bone matrices (may be null).
    bool GetMarkerTransform(int32_t handle, Math::Matrix43f& out,
                            const RunTimeStruct::Buffer* buffer) const;
    // Handles from 1000 up go to table B, the others to table A; a name aliased already takes
    // the new handle. Nothing for a null or empty name.
    void SetMarkerAlias(const char* name, int32_t handle);
    // Local markers: AddMarker appends one hanging on the model's bone of its parent name
    // (or on none) and returns its handle (1000 + position); RemoveMarker takes out the last
    // one of that name (false when none has it). Handles of later local markers move down.
    int32_t AddMarker(const Marker& marker);
    bool RemoveMarker(Dictionary::Key name);
    size_t GetLocalMarkerCount() const { return m_localMarkers.size(); }

    // Actions. Id 0 takes the next automatic id. The action of the model's container (else
    // the global database) starts in the context after `time` seconds, under the id as owner
    // tag, sustained when persistent, with the action transform (for a non-zero id). {id,
    // name} when started, else {0, Dictionary::Key::INVALID} and no running-action entry.
    std::pair<uint32_t, Dictionary::Key> StartAction(dca::Key action, float time, uint32_t id,
                                                     Dictionary::Key name, bool persistent,
                                                     const Math::Matrix43f* transform);
    // Stops the context's actions of that owner tag.
    void StopAction(uint32_t id);
    // Stops the context's actions of every running id and empties the list.
    void StopAllActions();
    // Sorted by id.
    const std::vector<std::pair<uint32_t, Dictionary::Key>>& GetRunningActions() const;

    // Model overrides (kept sorted by id; every change sets the pose-changed flag). A null
    // override does nothing; one of an existing id replaces (and deletes) the old one.
    void SetModelOverride(int32_t id, std::unique_ptr<ModelOverride> modelOverride);
    void RemoveModelOverride(int32_t id);
    // Gives the object back without deleting it (null when the id has none).
    std::unique_ptr<ModelOverride> ReleaseModelOverride(int32_t id);
    size_t GetModelOverrideCount() const { return m_overrides.size(); }

    // Animation events: raise the window [a, b) of the event track of the animation called
    // `name` (a > b: [a, 999.0) then [0.0, b)), and the update windows of a state whose time
    // went from `previousTime` to `time` of an animation of `length` seconds.
    void RaiseEventWindow(const char* name, float a, float b);
    void RaiseUpdateWindows(const char* name, float previousTime, float time, float length);

    // Access
    RenderModel* GetModel() const;
    const Inv::RefBase& GetModelRef() const { return m_model; }
    PlayList& GetPlayList() { return *m_playList; }
    MotionTreeInstance& GetMotionTreeInstance() { return *m_motionTree; }
    // The instance's data (events, states and variables of the model's data blueprint).
    dca::Data& GetData() { return m_data; }
    const dca::Data& GetData() const { return m_data; }
    dca::Data& GetVariables() { return m_data; }
    // Changes of the data through the instance's context (so behaviours can start actions).
    bool SetVariable(dca::Key name, float value);
    void SetState(dca::Key state, dca::Key value);
    void TriggerEvent(dca::Key event);
    dca::Context& GetContext() const { return *m_context; }
    // The generator the chance conditions of the instance draw from (its motion tree's, its
    // behaviours' and its animation events'): the owning visual's; null, the library's own.
    void SetRandom(Random* random);
    bool OwnsContext() const { return m_ownsContext; }
    dca::BehaviourContainer& GetBehaviours() { return *m_behaviours; }
    Havok::SkeletonBindingSet& GetSkeletonBindings() { return *m_bindings; }
    // The instance's Havok animation state, which holds the ragdoll while one drives the
    // skeleton (the ragdoll belongs to the physics world); made on first use over the model's
    // animator, kept across a reload, gone with the instance.
    Havok::HavokAnimationState& GetAnimationState();
    Havok::HavokAnimationState* FindAnimationState() const { return m_animationState.get(); }
    MeshInstance* GetMeshGroupInstance() const { return m_meshGroupInstance.get(); }
    const BoundVolume& GetBounds() const { return m_bounds; }
    // The instance's object lighting in the light manager (null without one).
    LitObject* GetLighting() const { return m_lighting; }
    const ast::BitVector& GetModelBits() const { return m_modelBits; }
    // Sorted.
    const std::vector<dca::Key>& GetActiveGroupKeys() const { return m_activeGroupKeys; }
    int32_t GetMode() const { return m_mode; }
    // This instance's 32-bit id for the actions it starts itself: handed out by a counter at
    // construction from a range no other owner tag of a context uses; never 0.
    uint32_t GetSerial() const { return m_serial; }
    bool IsPoseChanged() const { return m_poseChanged; }
    // While set, the bone matrices come from each binding's held pose (which a ragdoll
    // writes) rather than from the sampled animations; every change marks the pose changed.
    void SetHeldPoseDrives(bool held);
    bool IsHeldPoseDriving() const { return m_heldPoseDrives; }
    bool NeedsRecompute() const { return m_recompute; }
    bool NeedsUpdate() const { return m_needsUpdate; }

private:
    struct LocalMarker
    {
        Marker marker;
        int32_t bone = -1;  // index into the model's bone matrix references
    };
    // The model, which the constructor checked (a fatal error should the reference lose it).
    RenderModel& Model() const;
    void Construct(const Inv::RefBase& model, dca::Context* context,
                   const RenderModelInstance* source, int32_t mode);
    void Destroy();
    // Kills the context's instances this one started (its ids, its play states' tags, any
    // reading its data); the list is emptied.
    void KillOwnActions();
    // The remaining weight of each bone while a pose blends.
    using BoneWeights = ast::smallvector<float, kInlineBoneWeights>;
    // Layer `layer` of a state of the play list (its handle's sequence number `sequence`).
    void ApplyStateLayer(BoneWeights& weights, const PlayState& state, uint32_t sequence,
                         int32_t layer, int32_t layerCount);
    // The sampled pose of the group's binding (else its reference pose) into the buffer.
    void WriteGroupMatrices(dca::Key group, const RunTimeStruct::Layout& layout,
                            RunTimeStruct::Buffer& buffer, bool sampled);
    bool GetLocalMarkerTransform(int32_t handle, Math::Matrix43f& out,
                                 const RunTimeStruct::Buffer* buffer) const;
    // The owner tag of the actions a play state's events start (0: none yet; `make` hands one
    // out).
    uint32_t StateSource(const PlayState* state, bool make);
    // The event windows by the key of the track's name (`name` names it in messages). The
    // play list names a state by the text of its motion name: its handlers pass that key.
    void RaiseEventWindow(Dictionary::Key name, float a, float b);
    // The same on the model's track (a > b: [a, 999.0) then [0.0, b)).
    void RaiseTrackWindow(const RenderModel& model, const std::vector<AnimEvent>& track, float a,
                          float b);
    void RaiseUpdateWindows(Dictionary::Key key, const char* name, float previousTime, float time,
                            float length);
    void OnInsert(const char* name, PlayState& state);
    void OnExit(const char* name, PlayState& state);
    void OnRemove(const char* name, PlayState& state);
    void OnUpdate(const char* name, PlayState& state);
    friend class TriggerAnimEvent;

    std::unique_ptr<Havok::SkeletonBindingSet> m_bindings;
    std::unique_ptr<Havok::HavokAnimationState> m_animationState;
    std::vector<dca::Key> m_activeGroupKeys;
    std::unique_ptr<MeshInstance> m_meshGroupInstance;
    Inv::RefBase m_model;
    // The reference's data when the instance was built and its cast to a render model (the
    // instance holds the model's motion tree and animation data, so the data outlives it):
    // the cast is made again only should the reference hold other data.
    const Inv::NamedResource* m_castData = nullptr;
    RenderModel* m_castModel = nullptr;
    Inv::RefBase m_sourceModel;
    std::unique_ptr<PlayList> m_playList;
    std::unique_ptr<MotionTreeInstance> m_motionTree;
    ast::BitVector m_modelBits;
    std::unique_ptr<TriggerAnimEvent> m_eventListener;
    std::vector<std::pair<Dictionary::Key, int32_t>> m_aliasesA;  // model marker indices
    std::vector<std::pair<Dictionary::Key, int32_t>> m_aliasesB;  // handles
    dca::Data m_data;
    dca::Context* m_context = nullptr;
    bool m_ownsContext = false;
    std::unique_ptr<dca::BehaviourContainer> m_behaviours;
    uint32_t m_nextActionId = kFirstAutomaticActionId;
    uint32_t m_serial = 0;
    std::vector<LocalMarker> m_localMarkers;
    // The owner tags of the play states with events, until their removal.
    std::vector<std::pair<const PlayState*, uint32_t>> m_stateSources;  // in no order
    LitObject* m_lighting = nullptr;
    Random* m_random = nullptr;  // not owned
    int32_t m_mode = 0;
    BoundVolume m_bounds;
    std::vector<std::pair<int32_t, std::unique_ptr<ModelOverride>>> m_overrides;  // by id
    std::vector<std::pair<uint32_t, Dictionary::Key>> m_runningActions;           // by id
    // The pose last written (model space, per bone), and the bone of each member of the layout
    // last written into (BuildMemberBoneMap), kept while the layouts written have its members.
    std::vector<Math::Matrix43f> m_pose;
    RunTimeStruct::Layout m_boneMapLayout;
    std::vector<int32_t> m_memberBones;
    // The layout of a buffer last written that has the members of m_boneMapLayout, and the
    // offset in it of each bone member with its bone.
    std::shared_ptr<const RunTimeStruct::Layout> m_directLayout;
    std::vector<std::pair<uint32_t, int32_t>> m_directWrites;
    bool m_poseChanged = true;
    bool m_heldPoseDrives = false;
    bool m_recompute = true;
    bool m_needsUpdate = false;
};
}  // namespace ra
