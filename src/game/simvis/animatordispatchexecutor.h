#pragma once

// The visual side of the animator dispatch queue: the sink the handed-over records are
// executed into, on the main thread. Each record names its visual by a handle id (an entity id,
// or a presentation id with AnimatorDispatch::kPresentationIDBit set); the executor keeps one
// AnimatorVisualHandle per live id, makes the visuals in Viz::Manager, gives each a
// VisBehaviour on the executor's update list, and passes what the records say to the behaviour
// and to the animator visual (variables, states and events through the behaviour to the
// visual's attachments; actions and their parameters to the visual; the first material key as
// the material manager's index of it; a team colour record as the colours of its chapter, which
// also goes on to the next sink). Records for an id without a handle, or for a handle without a
// visual, do nothing (an unknown id is counted). Kinds it does not show itself (wargear, the
// viewer kinds, text and transform variables...) go on to the next sink.
//
// The executor watches each visual it holds, so a visual that Viz::Manager destroys on its own
// (at its shutdown) leaves its handle without a visual. Main thread only (the loader thread
// while a load step runs); nothing here is read back by the simulation.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/simvis/visbehaviour.h"
#include "game/viz/visual.h"

struct Chapter;
class AnimatorVisual;
class MainThreadQueue;
namespace Viz
{
class Object;
}

// What the executor keeps for one handle id. The visual is null until its create or clone has
// run, and stays null when the visual could not be made.
struct AnimatorVisualHandle
{
    std::string name;  // the art name the visual was asked for
    Visual* visual = nullptr;
    int32_t attached = 0;  // 1 once a behaviour was attached
    // The last visibility told, so that a change of local player can apply it again (a visual
    // never told one stays as made).
    bool visibilityTold = false;
    bool hidden = false;
    uint32_t seenMask = 0;
    uint32_t entityID = 0;  // 0 until told
};

class AnimatorDispatchExecutor final : public ActorAnimator, private VisualObserver
{
public:
    struct Counts
    {
        uint64_t created = 0;     // visuals made (or adopted from a load) on create or clone
        uint64_t moved = 0;       // transform records
        uint64_t destroyed = 0;   // destroy records of known ids
        uint64_t orphaned = 0;    // orphan records of known ids
        uint64_t executed = 0;    // every record taken, forwarded ones included
        uint64_t unknownIDs = 0;  // records for an id without a handle
    };

    AnimatorDispatchExecutor();
    // Takes the behaviours off every visual still held; the visuals stay in Viz::Manager.
    ~AnimatorDispatchExecutor() override;
    AnimatorDispatchExecutor(const AnimatorDispatchExecutor&) = delete;
    AnimatorDispatchExecutor& operator=(const AnimatorDispatchExecutor&) = delete;

    // Set-up
    // The index a machine without a player of its own (an observer, a match of computer
    // players) shows with: it sees every entity that is not hidden.
    static constexpr int32_t kObserverIndex = -2;
    // The index of the local player in the world's player list (-1: none, nothing is seen;
    // kObserverIndex: all); the visibility of every handle is applied again.
    void SetLocalPlayerIndex(int32_t index);
    int32_t GetLocalPlayerIndex() const { return m_localPlayerIndex; }
    // Whether the local player is an ally of the player with that id: picks the ally or the
    // enemy action of a handled action whose two differ. Unset: the ally action.
    void SetAllyTest(std::function<bool(uint32_t ownerID)> isAlly);
    // The sink for the kinds the executor does not show (null: none). The caller keeps it.
    void SetNextSink(ActorAnimator* next) { m_next = next; }
    // The session's main-thread queue, given the area destructions and the terrain
    // deformation records (null: they go to the next sink). The caller keeps it.
    void SetMainThreadQueue(MainThreadQueue* queue) { m_mainThread = queue; }
    // Told of every visual the executor makes or clones for an entity's handle, with the
    // handle id (the entity's id), once the visual is its handle's; empty: nobody is told.
    using VisualMade = std::function<void(Visual* visual, uint32_t id)>;
    void SetVisualMade(VisualMade made) { m_visualMade = std::move(made); }

    // The join with a loaded world: a visual that the presentation folder loaded for the
    // handle id. The next create of that id keeps it when the names agree, ignoring case and
    // path form, and destroys it and makes a new one otherwise.
    void AdoptLoaded(uint32_t id, Visual* visual);
    // Destroys the adopted visuals that no create has claimed; returns how many.
    size_t DestroyUnclaimedLoaded();

    // The visual of `id` (when it has one) shows the chapter's paints; nothing is recorded.
    void ShowChapter(uint32_t id, const Chapter& chapter);

    // Queries
    const Counts& GetCounts() const { return m_counts; }
    // Null for an unknown id or a handle without a visual.
    Visual* FindVisual(uint32_t id) const;
    const AnimatorVisualHandle* FindHandle(uint32_t id) const;
    size_t GetHandleCount() const { return m_handles.size(); }
    VisBehaviourUpdateList& GetUpdateList() { return m_updateList; }

    // Life of visuals
    void VisualCreate(uint32_t id, std::string_view name, const Math::Matrix43f& transform,
                      bool persist, const Math::Vector3f& halfExtents) override;
    void VisualClone(uint32_t id, uint32_t sourceID) override;
    void VisualDestroy(uint32_t id) override;
    void VisualOrphan(uint32_t id) override;
    void SetEntityAnimatorInfo(uint32_t id, int32_t animatorID) override;
    void SetEntityID(uint32_t id, uint32_t entityID) override;
    void PreFirstSimulate(uint32_t id, float stepTime) override;
    void SetVisibility(uint32_t id, bool hidden, uint32_t seenMask) override;
    // Registers the key's text with the material manager and gives the visual its index (the
    // first valid key only; nothing without a material manager).
    void SetMaterialID(uint32_t id, dca::Key material) override;
    void SetTransform(uint32_t id, const Math::Matrix43f& transform, bool interpolate,
                      float duration) override;
    void SetPersist(uint32_t id, bool persist) override;
    void SetTargetTransform(uint32_t id, dca::Key name, const Math::Matrix43f& transform) override;
    void SetTargetVisual(uint32_t id, dca::Key name, uint32_t targetID) override;

    // Data of the animator
    void SetVariable(uint32_t id, std::string_view name, float value, bool interpolate) override;
    void FireEvent(uint32_t id, std::string_view name) override;
    void SetState(uint32_t id, dca::Key stateMachine, dca::Key state, float delaySeconds) override;
    void StartHandledAction(uint32_t id, uint32_t handle, dca::Key allyAction, dca::Key enemyAction,
                            uint32_t ownerID, int32_t persist, float delaySeconds, float parameter,
                            const Math::Matrix43f* transform) override;
    void StopHandledAction(uint32_t id, uint32_t handle) override;
    void SetActionParameter(uint32_t id, dca::Key parameter, dca::Key value) override;

    // Passed on to the next sink
    void SetTextVariable(uint32_t id, std::string_view name, std::string_view value) override;
    void StartAction(uint32_t id, std::string_view action, int32_t persist, float delaySeconds,
                     int32_t third, int32_t fourth) override;
    void SetActorVariable(uint32_t id, std::string_view name, uint32_t actorEntityID) override;
    void SetTransformVariable(uint32_t id, std::string_view name,
                              const Math::Matrix43f& transform) override;
    void StartActionAt(uint32_t id, dca::Key action, const Math::Matrix43f& transform,
                       float delaySeconds, int32_t flag) override;
    void SetViewerTextVariable(uint32_t id, std::string_view name, uint32_t ownerID,
                               std::string_view allyText, std::string_view enemyText,
                               std::string_view neutralText) override;
    void SetViewerVariable(uint32_t id, std::string_view name, uint32_t ownerID, float allyValue,
                           float otherValue) override;
    // The chapter of the name (TeamColourManager::FindChapter) gives the visual its colours,
    // badge and pattern; the record goes on to the next sink as well.
    void SetTeamColour(uint32_t id, std::string_view chapterName) override;
    void SetWargearAttachments(uint32_t id, uint32_t ownerID, std::string_view wargear,
                               std::string_view squadBlueprint, bool attach) override;

    // Handed to the main-thread queue
    void DestroyVisualsInSphere(const Math::Vector3f& centre, float radius) override;
    void CreateTerrainDeformation(uint32_t deformationID, std::string_view name,
                                  const Math::Vector3f& from, const Math::Vector3f& to, float value,
                                  dca::Key key, int32_t flags) override;
    void RemoveTerrainDeformation(uint32_t deformationID) override;
    void SetTerrainDeformationOption(uint8_t option) override;
    void SetTerrainDeformationValue(uint32_t firstWord, uint32_t secondWord, float value) override;

private:
    // VisualObserver: a held or adopted visual is going away.
    void OnVisualDestroyed(Visual* visual) override;
    // Starts or stops watching a visual.
    void Watch(Visual* visual) { visual->AttachObserver(this); }
    void Unwatch(Visual* visual) { visual->DetachObserver(this); }

    // The handle of a record's id, counting the record (and an unknown id).
    AnimatorVisualHandle* Take(uint32_t id);
    // Forgets the handle (and the last one taken when it is that one).
    void EraseHandle(std::map<uint32_t, AnimatorVisualHandle>::iterator it);
    // The behaviour of the handle's visual; null without a visual or behaviour.
    static VisBehaviour* BehaviourOf(const AnimatorVisualHandle* handle);
    // The animator visual behind the handle; null when the visual is of another kind.
    static AnimatorVisual* AnimatorVisualOf(const AnimatorVisualHandle* handle);
    // Stops fatally unless the object is a Visual; null stays null.
    static Visual* RequireVisual(Viz::Object* object);
    // A new behaviour in the visual's slot (the old one deleted) on the update list.
    void AttachBehaviour(uint32_t id, AnimatorVisualHandle& handle, Visual* visual);
    // Deletes the visual's behaviour and empties its slot.
    static void DetachBehaviour(Visual* visual);
    // Shows or hides the handle's visual by its last visibility and the local player.
    void ApplyVisibility(AnimatorVisualHandle& handle);
    // The adopted visual of the id when its name agrees with `name`; a disagreeing one is
    // destroyed. Either way the adoption ends.
    Visual* ClaimLoaded(uint32_t id, std::string_view name);
    // The handle id's visual destroyed (behaviour first) and the handle forgotten.
    void DestroyHandleVisual(AnimatorVisualHandle& handle);

    std::map<uint32_t, AnimatorVisualHandle> m_handles;  // by handle id
    // The handle the last record found, or the end.
    std::map<uint32_t, AnimatorVisualHandle>::iterator m_lastTaken = m_handles.end();
    std::map<uint32_t, Visual*> m_adopted;  // loaded, not yet claimed
    VisBehaviourUpdateList m_updateList;
    int32_t m_localPlayerIndex = -1;
    std::function<bool(uint32_t)> m_isAlly;
    VisualMade m_visualMade;
    ActorAnimator* m_next = nullptr;
    MainThreadQueue* m_mainThread = nullptr;
    Counts m_counts;
};
