#pragma once

// The context in which data-condition-action actions run: the actions it has running (by
// action id) with their source and update bindings, whether they are shown, the action being
// started, the argument variables commands may be bound to. Nothing is drawn here: a context
// keeps what runs, answers start and stop, and its owner decides what a nested start means
// (the overrides). While the context updates its actions, stops are only marked and carried
// out when the update ends. Main thread (the visual update's).

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"

namespace dca::legacy
{
struct CommandEntry;
class VariableSet;

class Context
{
public:
    // An object a command binds to its running action, updated every frame while the action
    // runs; deleted when Update reports it finished or the action ends.
    class UpdateBinding
    {
    public:
        virtual ~UpdateBinding() = default;
        // False when finished.
        virtual bool Update(float seconds) = 0;
        virtual void SetVisible(bool visible) = 0;
        virtual void SetSecondaryOption(uint8_t /*option*/) {}
        // Asks the binding to wind down; it is still updated until Update returns false.
        virtual void Stop() = 0;
    };

    // A named object that commands may address by target id; the context does not own it.
    class Target
    {
    public:
        virtual ~Target() = default;
        // -1 when there is no marker of that name.
        virtual int32_t FindMarker(const char* name) const = 0;
        // Marker -1 is the target's own transform.
        virtual bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) = 0;
        virtual bool IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const = 0;
    };

    Context() = default;
    virtual ~Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Overrides: what a command of a running action asks of its context.
    // Starts a nested action; {action id or 0, Key::INVALID}.
    virtual std::pair<uint32_t, Key> StartNestedAction(Key key, bool attach, float delay,
                                                       const Math::Matrix43f* transform);
    virtual void StopNestedAction(uint32_t actionId);
    virtual const char* GetName() const { return "Context"; }
    // -1 when the context has no marker of that name.
    virtual int32_t FindMarker(Key /*name*/) const { return -1; }
    virtual Math::Matrix43f GetMarkerTransform(int32_t /*marker*/) const
    {
        return Math::Matrix43f::Identity();
    }
    // The first hit of the segment on the ground; false when nothing is hit.
    virtual bool IntersectTerrain(const Math::Vector3f& /*start*/, const Math::Vector3f& /*end*/,
                                  Math::Vector3f& /*hit*/) const
    {
        return false;
    }
    // Runs one command of the executing action through the function registered under its
    // name; a name without a function does nothing.
    virtual void ExecuteCommand(const CommandEntry& command, float lateness,
                                VariableSet* variables);

    // The action being started: set by the starter around a start, read by the overrides.
    uint32_t GetCurrentActionId() const { return m_currentId; }
    const Math::Matrix43f* GetCurrentTransform() const
    {
        return m_hasCurrentTransform ? &m_currentTransform : nullptr;
    }
    bool GetCurrentAttach() const { return m_currentAttach; }
    void SetCurrentAction(uint32_t actionId, const Math::Matrix43f* transform, bool attach);
    void ClearCurrentAction() { SetCurrentAction(0, nullptr, false); }
    // An id no running action has, from a range of the context's own (0x40000000 upward).
    uint32_t AllocateActionId();

    // The source of the actions being started, recorded on each: the source word, an extra
    // word, a persistent byte and a source-set byte. Reset: 0, 0, 0 and 1.
    void SetActionSource(uint32_t source, uint32_t extra, uint8_t persistent, uint8_t sourceSet);
    void ResetActionSource() { SetActionSource(0, 0, 0, 1); }
    uint32_t GetActionSource() const { return m_source; }
    uint32_t GetActionSourceExtra() const { return m_sourceExtra; }
    uint8_t GetActionSourcePersistent() const { return m_sourcePersistent; }
    uint8_t GetActionSourceSet() const { return m_sourceSet; }

    // Running actions
    // Records the action under the current source; id 0 records nothing.
    void BeginAction(uint32_t actionId, Key key);
    // Ends the action and deletes its bindings (marked only while updating).
    void StopAction(uint32_t actionId);
    void StopAllActions();
    bool IsActionRunning(uint32_t actionId) const;
    size_t GetRunningCount() const;
    // Key::INVALID when the id is not running.
    Key GetRunningKey(uint32_t actionId) const;
    // The source word the action was started under; 0 when it is not running.
    uint32_t GetRunningSource(uint32_t actionId) const;
    // Stops every running action of the source: its bindings are told to stop and it ends
    // once they have finished. While updating, the actions are only marked to stop.
    void StopActionsBySource(uint32_t source);
    // While updating, marks the actions of the source finished (removed when the update
    // ends); otherwise stops them and erases them at once.
    void ReleaseActionsBySource(uint32_t source);
    bool IsUpdating() const { return m_updating; }

    // Hands the binding to the action whose commands are executing. Without one, the binding
    // is stopped and deleted and the result is false.
    bool AttachUpdateBinding(std::unique_ptr<UpdateBinding> binding);
    size_t GetBindingCount(uint32_t actionId) const;
    // Marks whose commands execute now (the starter brackets the command run).
    void BeginExecuting(uint32_t actionId) { m_executing.push_back(actionId); }
    void EndExecuting() { m_executing.pop_back(); }

    // Argument variables: a command argument "%name" reads the value stored under name.
    void SetVariable(Key name, Key value);
    // False when the name has no value.
    bool FindVariable(Key name, Key& value) const;

    // Named targets. SetTarget replaces the target of a name already present (keeping its id)
    // or appends the name with the next id (from 1). RemoveTarget erases the name only when
    // it holds that target.
    void SetTarget(Key name, Target* target);
    void RemoveTarget(Key name, const Target* target);
    // -1 when absent.
    int32_t FindTargetId(Key name) const;
    // Null when no entry has the id.
    Target* FindTarget(int32_t id) const;
    size_t GetTargetCount() const { return m_targets.size(); }

    // Whether sound commands may play (set false around the start of a behaviour that must
    // stay silent when behaviours restart).
    void SetAudible(bool audible) { m_audible = audible; }
    bool IsAudible() const { return m_audible; }

    // Shown or hidden, for all actions at once; the bindings are told.
    void ShowAllActions();
    void HideAllActions();
    bool AreActionsVisible() const { return m_visible; }

    // The frame update: the running actions' bindings advance by the frame time; finished
    // bindings are deleted, and stopped actions without bindings end.
    void Update(float seconds);
    float GetTime() const { return m_time; }

private:
    struct RunningAction
    {
        Key key;
        uint32_t source = 0;
        uint32_t extra = 0;
        uint8_t persistent = 0;
        bool stopRequested = false;  // marked while updating
        bool stopping = false;       // stopped: ends when its bindings have finished
        bool finished = false;       // to be erased
        std::vector<std::unique_ptr<UpdateBinding>> bindings;
    };
    void StopRunning(RunningAction& action);
    void SetVisibility(bool visible);
    void RemoveEnded();

    std::map<uint32_t, RunningAction> m_running;   // by action id
    std::vector<uint32_t> m_executing;             // innermost last
    std::vector<std::pair<Key, Key>> m_variables;  // name, value
    struct TargetEntry
    {
        Key name;
        int32_t id = 0;
        Target* target = nullptr;  // not owned
    };
    std::vector<TargetEntry> m_targets;  // in the order set
    int32_t m_nextTargetId = 1;
    bool m_visible = true;
    bool m_audible = true;
    bool m_updating = false;
    float m_time = 0.0f;
    uint32_t m_nextActionId = 0x40000000;
    uint32_t m_currentId = 0;
    Math::Matrix43f m_currentTransform;
    bool m_hasCurrentTransform = false;
    bool m_currentAttach = false;
    uint32_t m_source = 0;
    uint32_t m_sourceExtra = 0;
    uint8_t m_sourcePersistent = 0;
    uint8_t m_sourceSet = 1;
};
}  // namespace dca::legacy
