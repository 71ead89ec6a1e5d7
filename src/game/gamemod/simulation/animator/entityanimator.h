#pragma once

// The simulation's side of an entity's animator. Every entity has one, owned by its actor
// (ModActor) and made with it on every machine, whether or not anything is drawn. Each call
// keeps what the simulation asked for (the states set, the actions running under their
// handles) and appends one record to the presentation hand-off (AnimatorDispatch); nothing
// comes back, so no simulation decision can depend on the presentation.
//
// Handles: StartAction numbers the actions of one animator 1, 2, 3, ... (never 0 for a start
// with a key); the presentation maps them to its own action ids. The numbering and the states
// set are saved with the entity; the running actions are not: each was started and is stopped
// by a running blueprint action, and only some of those have a saved form, so the record of
// one without would never be stopped. A restored action's stop of a handle started before the
// load therefore records nothing.
//
// Holders of a reference attach as observers and hear EntityAnimatorDestroy when the animator
// goes; attaching and detaching during that notice are safe (ast::Observable).
//
// Every record names the visual by the animator's handle id: the entity's id, or for an
// animator without an entity an id of the presentation's range. The visual exists from
// CreateVisual to EndVisual; the records between reach it. Nothing of the visual is read
// back: GetTransform answers the last transform sent. While disabled, the visibility, the
// transform, events, states and variables send nothing; actions, material and entity ids
// still do. Each animator has an animator id of its own, by which the animator factory
// (AnimatorFactory) keeps the animators it made.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/observable.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/animator/ientityanimatorobserver.h"

namespace fs
{
class ByteStreamAdapter;
class Chunky;
}  // namespace fs

class EntityAnimator
{
public:
    // An action started with persist set, as the simulation keeps it until it is stopped.
    struct RunningAction
    {
        uint32_t handle = 0;
        dca::Key allyAction = dca::Key::INVALID;
        dca::Key enemyAction = dca::Key::INVALID;
        uint32_t ownerID = 0;
    };
    struct StateSetting
    {
        dca::Key machine = dca::Key::INVALID;
        dca::Key state = dca::Key::INVALID;
    };

    // Everyone who sees the entity: what a new animator's visibility starts from.
    static constexpr uint32_t kSeenByAll = 0xffffffffu;

    // An animator on the handle id; its animator id is the next of the process.
    explicit EntityAnimator(uint32_t handleID);
    // Tells every observer EntityAnimatorDestroy; a visual still there is orphaned.
    ~EntityAnimator();
    EntityAnimator(const EntityAnimator&) = delete;
    EntityAnimator& operator=(const EntityAnimator&) = delete;

    // Identity
    // The handle id: the entity's id for an entity's animator.
    uint32_t GetEntityID() const { return m_entityID; }
    uint32_t GetHandleID() const { return m_entityID; }
    // From a process-wide counter that starts at 1.
    int32_t GetAnimatorID() const { return m_animatorID; }
    // Set: the owner lets the animator go by orphaning its visual (it outlives the entity).
    bool GetReleaseMode() const { return m_releaseMode; }
    void SetReleaseMode(bool orphan) { m_releaseMode = orphan; }

    // The visual
    // Begins the visual from the art name (VisualCreate), then tells it the animator id and
    // the states kept so far; a visual there already is ended first.
    void CreateVisual(std::string_view name, const Math::Matrix43f& transform, bool persist,
                      const Math::Vector3f& halfExtents);
    // Begins the visual as a copy of the other handle's (VisualClone).
    void CloneVisual(uint32_t sourceHandleID);
    // Ends the visual (VisualOrphan with `orphan`, else VisualDestroy); nothing without one.
    void EndVisual(bool orphan);
    bool HasVisual() const { return m_hasVisual; }
    // The art name of the last CreateVisual.
    const std::string& GetName() const { return m_name; }
    void SetPersist(bool persist);

    // The look (nothing while disabled)
    // Sends the hidden flag and the players who see the entity (bit = player index) when the
    // pair changes. A new animator is shown to all.
    void SetVisibility(bool hidden, uint32_t seenMask);
    // Hidden or not, with the players kept; `IsVisible` is the last visibility sent.
    void SetVisible(bool visible);
    bool IsVisible() const { return !m_hidden; }
    uint32_t GetSeenMask() const { return m_seenMask; }
    void SetTransform(const Math::Matrix43f& transform, bool interpolate, float duration);
    // The last transform sent; false while none was.
    bool GetTransform(Math::Matrix43f& out) const;
    void SetVariable(dca::Key name, float value, bool interpolate);
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    // Sent always
    // The step time before the first step (also while disabled).
    void PreFirstSimulate(float stepTime);
    void SetActionParameter(dca::Key name, dca::Key value);
    void SetTargetTransform(dca::Key name, const Math::Matrix43f& transform);
    // Binds the target animator's visual under the name; a null target sends nothing.
    void SetTargetVisual(dca::Key name, const EntityAnimator* target);
    // The hit-material key (INVALID: none).
    void SetMaterialID(dca::Key material);
    void SetEntityID(uint32_t entityID);

    // Calls; an invalid key records nothing, and so do events and states while disabled.
    void SetEvent(dca::Key event);
    // `flag` travels as the record's blend value.
    void SetState(dca::Key machine, dca::Key state, int32_t flag);
    // The handle of the started action; 0 when the key is invalid. The viewer chooses between
    // the ally and the enemy key by its own local player and the owner.
    uint32_t StartAction(dca::Key action, int32_t persist, float delaySeconds);
    uint32_t StartAction(dca::Key allyAction, dca::Key enemyAction, uint32_t ownerID,
                         int32_t persist, float delaySeconds);
    // With the action's parameter and, when not null, the transform it plays at.
    uint32_t StartAction(dca::Key action, int32_t persist, float parameter,
                         const Math::Matrix43f* transform);
    // Stops a running action; an unknown or stopped handle records nothing.
    void StopAction(uint32_t handle);
    // Binds the other animator under the name (null unbinds).
    void SetTargetVisual(std::string_view name, const EntityAnimator* visual);

    // What was asked for
    // The state last set on the machine; INVALID when never set.
    dca::Key GetState(dca::Key machine) const;
    const std::vector<RunningAction>& GetRunningActions() const { return m_running; }
    bool IsActionRunning(uint32_t handle) const;
    uint32_t PeekNextHandle() const { return m_nextHandle; }

    // Observers (the list is bookkeeping, not state, so a const animator can be observed)
    void AttachObserver(IEntityAnimatorObserver* observer) const;
    void DetachObserver(IEntityAnimatorObserver* observer) const;
    size_t GetObserverCount() const { return m_observers.ObserverCount(); }

    // Records issued by every animator of the process so far (the match summary's count).
    static uint64_t GetIssuedCount();

    // Persistence inside the actor's data chunk: the next handle, the states by machine and
    // the running actions, keys by name. Load throws fs::Chunky::Exception on damaged data,
    // leaving the animator unchanged.
    void Save(fs::ByteStreamAdapter& out) const;
    void Load(fs::Chunky& chunky);

private:
    uint32_t TakeHandle();
    static void CountIssued();
    uint32_t StartHandled(dca::Key allyAction, dca::Key enemyAction, uint32_t ownerID,
                          int32_t persist, float delaySeconds, float parameter,
                          const Math::Matrix43f* transform);

    uint32_t m_entityID;  // the handle id
    int32_t m_animatorID;
    bool m_releaseMode = false;
    bool m_enabled = true;
    bool m_hasVisual = false;
    bool m_hidden = false;
    uint32_t m_seenMask = kSeenByAll;
    bool m_transformSent = false;
    Math::Matrix43f m_transform;
    std::string m_name;
    uint32_t m_nextHandle = 1;
    std::vector<StateSetting> m_states;
    std::vector<RunningAction> m_running;
    mutable ast::Observable<IEntityAnimatorObserver> m_observers;
};
