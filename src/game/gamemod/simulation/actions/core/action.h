#pragma once

// A running action: what executing an action description leaves when its effect goes on over
// later ticks. It is owned by exactly one ActionUpdater, which advances it once per pass and
// stops and deletes it when it finishes, when its group is stopped or when the updater is
// cleared. Owner and target are observing targets: they forget an object that is gone.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/util/recycledblocks.h"

class ActionInfo;
class CRCBlock;

namespace fs
{
class Chunky;
}  // namespace fs

class Action
{
public:
    // Weapons' on-hit actions start and end several a tick: their memory is recycled.
    AFL2_RECYCLED_ALLOCATION

    // What an action tells an ending ability about its effect.
    enum EffectState : int32_t
    {
        ES_NotYet = 0,    // it has not taken effect yet
        ES_Taken = 1,     // it has taken effect
        ES_NoBearing = 2  // it has no bearing on the question
    };

    Action() = default;
    Action(const Target& owner, const Target& target) : m_owner(owner), m_target(target) {}
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    virtual ~Action() = default;

    // Ends the action early.
    virtual void Stop() = 0;
    // One tick: true while the action goes on, false once it has finished.
    virtual bool Update() = 0;
    // Whether the action still counts as alive for its group.
    virtual bool IsAlive() const = 0;
    // The class name, as debug output shows it.
    virtual const char* GetName() const = 0;
    // "*<name>:" and the details.
    virtual void GetDebugString(std::string& text) const;
    virtual int32_t GetEffectState() const { return ES_NotYet; }
    // The target's token, then the owner's.
    virtual void GetSyncToken(CRCBlock& block) const;
    virtual void AppendDebugDetails(std::string&) const {}

    const Target& GetOwner() const { return m_owner; }
    const Target& GetTarget() const { return m_target; }

    // Saved games. The description that made the action and restores it from a save
    // (ActionInfo::RestoreRunning); null for an action without a saved form, which a save
    // leaves out. A description the registry did not make (saved id 0) cannot be found again,
    // so its actions stay without a saved form.
    const ActionInfo* GetSavedSource() const { return m_savedSource; }
    void SetSavedSource(const ActionInfo* source);
    // The state after the owner and target, as the source's RestoreRunning reads it back.
    virtual void SaveState(fs::Chunky&) const {}
    // For a restored action that never ran in this world (its load refused, or the ability
    // that held it dropped by the load), before it is deleted: from then on its end touches
    // nothing of the world (no weapon given back, no spawned entity deleted, no child stopped).
    // An action holding an updater abandons the actions in it.
    virtual void Abandon() {}

protected:
    Target& MutableOwner() { return m_owner; }
    Target& MutableTarget() { return m_target; }

private:
    Target m_owner;
    Target m_target;
    const ActionInfo* m_savedSource = nullptr;
};

// An owner as an observing target: nothing for no owner or one that is gone.
Target OwnerAsTarget(const ConstOwnerPointer& owner);
// The owner an observing target stands for: an entity, squad or player that still exists;
// no owner for any other kind.
ConstOwnerPointer TargetAsOwner(const Target& target);

// Reads a restored action's own state after its description made it; when the read throws, the
// action is abandoned before it goes, so a refused load changes nothing through it.
template <class RestoredAction>
std::unique_ptr<RestoredAction> ReadRestoredState(std::unique_ptr<RestoredAction> action,
                                                  fs::Chunky& chunky)
{
    try
    {
        action->ReadState(chunky);
    }
    catch (...)
    {
        action->Abandon();
        throw;
    }
    return action;
}
