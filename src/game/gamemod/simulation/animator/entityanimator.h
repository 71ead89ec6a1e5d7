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

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/base/observable.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/animator/ientityanimatorobserver.h"

namespace fs
{
class ByteStreamAdapter;
class Chunky;
}  // namespace fs

namespace Viz
{
class Object;
}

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

    explicit EntityAnimator(uint32_t entityID) : m_entityID(entityID) {}
    // Tells every observer EntityAnimatorDestroy.
    ~EntityAnimator();
    EntityAnimator(const EntityAnimator&) = delete;
    EntityAnimator& operator=(const EntityAnimator&) = delete;

    uint32_t GetEntityID() const { return m_entityID; }

    // Calls; an invalid key records nothing.
    void SetEvent(dca::Key event);
    // `flag` travels as the record's blend value.
    void SetState(dca::Key machine, dca::Key state, int32_t flag);
    // The handle of the started action; 0 when the key is invalid. The viewer chooses between
    // the ally and the enemy key by its own local player and the owner.
    uint32_t StartAction(dca::Key action, int32_t persist, float delaySeconds);
    uint32_t StartAction(dca::Key allyAction, dca::Key enemyAction, uint32_t ownerID,
                         int32_t persist, float delaySeconds);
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

    // The visual that shows the entity, set and cleared by the visual layer on the main
    // thread; null while it has none. The simulation never reads it; it is not saved.
    Viz::Object* GetVisual() const { return m_visual; }
    void SetVisual(Viz::Object* visual) { m_visual = visual; }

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

    uint32_t m_entityID;
    uint32_t m_nextHandle = 1;
    std::vector<StateSetting> m_states;
    std::vector<RunningAction> m_running;
    mutable ast::Observable<IEntityAnimatorObserver> m_observers;
    Viz::Object* m_visual = nullptr;
};
