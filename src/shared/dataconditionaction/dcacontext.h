#pragma once

// The context in which data-condition-action actions run on behalf of one visual thing: the
// running action instances (pooled) with their update bindings, the named targets commands may
// address, the argument variables command arguments may be bound to ("%name"), and the stack of
// instances whose commands are executing. An action's commands run at their times through the
// command functions registered by name with the command blueprint database. Subclasses supply
// the visual side (name, markers, transform, ray tests, action start and stop on an animator).
// In deferred mode (set by a subclass while its owner updates) stops, kills and byte options are
// recorded and carried out by the next Update, and new actions run only their data-changing
// commands. A context is used by one thread at a time; only the instance pool is shared.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"

namespace dca
{
struct Action;
struct ActionCommand;
struct ActionInstance;
class Context;
class Data;

// What a command function receives.
struct CommandCall
{
    const ActionCommand* command = nullptr;
    Context* context = nullptr;
    // Function parameter index -> command argument index (-1: none); null when the indices
    // are the blueprint's own.
    const std::vector<int32_t>* remap = nullptr;
};

// Result of StartAction; {0, invalid} means no action.
struct ActionHandle
{
    int32_t id = 0;
    Dictionary::Key attachment;
    friend bool operator==(const ActionHandle&, const ActionHandle&) = default;
};

// The command implementation registered by name (CommandBPDatabase::RegisterFunction).
class CommandFunction
{
public:
    virtual ~CommandFunction() = default;
    virtual int32_t GetParameterCount() const = 0;
    virtual const char* GetParameterName(int32_t index) const = 0;
    // `data`: the data instance the action was started for (the behaviour's), or null.
    virtual void Execute(const CommandCall& call, float lateness, Context& context, Data* data) = 0;
    virtual bool Precache(const ActionCommand& /*command*/, const char* /*source*/) { return true; }
    virtual void SetByteOption(uint8_t /*option*/) {}
    // True only for the commands that change data-condition-action data; decides what runs in
    // deferred mode.
    virtual bool ModifiesContext() const { return false; }
};

// Argument `index` of a call as the function sees it: through the remap first (-1 gives
// Key::INVALID); an argument bound to a variable reads the context's argument variable of that
// name (unset: the empty text's key, which is Key::INVALID); beyond the arguments Key::INVALID;
// otherwise the argument's value.
Key GetArgumentKey(const CommandCall& call, int32_t index);

class Context
{
public:
    // A named object commands can address by target id; the context does not own it.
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

    // An object bound to an action instance and updated every frame while it runs; deleted
    // when Update answers false or the instance ends.
    class UpdateBinding
    {
    public:
        virtual ~UpdateBinding() = default;
        // False when finished.
        virtual bool Update(Context& context, float dt) = 0;
        // Receives the context's byte option.
        virtual void SetOption(uint8_t option) = 0;
        virtual void SetSecondaryOption(uint8_t /*option*/) {}
        // Asks the binding to wind down; it is still updated until Update answers false.
        virtual void Stop() = 0;
    };

    // Instances started while an owner tag is set carry it; behaviours use kBehaviourTagBase
    // + their index.
    static constexpr int32_t kBehaviourTagBase = 4096;

    Context();
    // Kills the instances still running (they go back to the pool).
    virtual ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Overridden by the visual side. The base starts nothing: {0, invalid}.
    virtual ActionHandle StartAction(Key action, int32_t flag, float parameter,
                                     const Math::Matrix43f* transform);
    virtual void StopAction(int32_t id, Dictionary::Key attachment);
    virtual float GetRadius() const { return 0.0f; }
    // A shared identity in the base.
    virtual const Math::Matrix43f& GetTransform() const;
    // Passed on to every running instance's bindings (recorded in deferred mode).
    virtual void SetByteOption(uint8_t option);
    virtual bool IsVisible() const { return true; }
    // False while the context's commands must start nothing new (the base is always active).
    virtual bool IsActive() const { return true; }
    // The size of the visual thing against its blueprint (1 in the base).
    virtual float GetScale() const { return 1.0f; }
    virtual const char* GetName() const = 0;
    virtual int32_t FindMarker(const char* name) const = 0;
    // Marker -1 is the context's own transform.
    virtual bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) = 0;
    virtual void Notify(int32_t /*value*/) {}
    virtual bool IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const = 0;
    // Runs one command through the function registered under the name; nothing without one.
    virtual void ExecuteCommand(const char* name, const ActionCommand& command, float lateness,
                                Context& caller, Data* data);

    // Running actions
    // Starts an instance: commands due at once run now; it is kept while it has bindings or
    // commands pending.
    void StartActionInstance(const Action& action, Data* data, float startDelay);
    void Update(float dt);
    void StopActionsByOwner(int32_t ownerTag);
    void KillActionsByOwner(int32_t ownerTag);
    // Stops and removes every instance at once (deferred mode does not matter; called from
    // inside Update, the instances are removed when that Update ends).
    void KillAllActions();
    void SetActionTransformByOwner(const Math::Matrix43f& transform, int32_t ownerTag);
    // The binding goes to the innermost executing instance; without one, or when
    // `requireSustained` and that instance is not sustained, it is stopped and deleted and the
    // result is false.
    bool AttachUpdateBinding(UpdateBinding* binding, bool requireSustained);
    size_t GetRunningCount() const { return m_running.size(); }
    const std::vector<ActionInstance*>& GetRunning() const { return m_running; }
    // The innermost executing instance; null when none executes.
    ActionInstance* GetExecuting() const
    {
        return m_executing.empty() ? nullptr : m_executing.back();
    }
    // One line break per running instance; the names of instances with a transform are drawn
    // as debug text.
    void DebugDraw(std::string& text) const;

    // Settings stamped on the instances started while they are set.
    void SetOwnerTag(int32_t tag) { m_ownerTag = tag; }
    int32_t GetOwnerTag() const { return m_ownerTag; }
    void SetActionTransform(const Math::Matrix43f* transform) { m_actionTransform = transform; }
    const Math::Matrix43f* GetActionTransform() const { return m_actionTransform; }
    void SetSustained(bool sustained) { m_sustained = sustained; }
    bool IsSustained() const { return m_sustained; }
    void SetDeferred(bool deferred) { m_deferred = deferred; }
    bool IsDeferred() const { return m_deferred; }
    void SetAudible(bool audible) { m_audible = audible; }
    bool IsAudible() const { return m_audible; }

    // Argument variables
    void SetVariable(Key name, Key value);
    // False when the name has no value.
    bool FindVariable(Key name, Key& value) const;

    // Named targets: SetTarget replaces the target of a name present (keeping its id) or
    // appends it with the next id (from 1); RemoveTarget erases it only when it holds that
    // target.
    void SetTarget(Key name, Target* target);
    void RemoveTarget(Key name, const Target* target);
    // -1 when absent.
    int32_t FindTargetId(Key name) const;
    // Null when no entry has the id.
    Target* FindTarget(int32_t id) const;
    size_t GetTargetCount() const { return m_targets.size(); }
    // Id -1: the context's own GetMarkerTransform.
    bool GetTargetMarkerTransform(int32_t id, int32_t marker, Math::Matrix43f& out);

    // Counters of the presentation line (process-wide, since start): actions started and
    // commands run, and of those the commands without a function (logged once per name).
    struct Counters
    {
        uint64_t actionsRun = 0;
        uint64_t commandsRun = 0;
        uint64_t commandsWithoutFunction = 0;
    };
    static Counters GetCounters();
    static void ResetCounters();

private:
    struct TargetEntry
    {
        Key name;
        int32_t id = 0;
        Target* target = nullptr;  // not owned
    };
    void RunCommands(ActionInstance& instance, float dt, bool deferred);
    void UpdateBindings(ActionInstance& instance, float dt);
    // Stops an instance's bindings and ends its commands.
    static void StopInstance(ActionInstance& instance);
    // Kills the instances matching: removed at once, or (inside Update, or while one of them
    // executes) marked and removed where that finishes.
    template <class Match>
    void KillMatching(Match match);
    void RemoveKilled();

    std::vector<std::pair<Key, Key>> m_variables;  // name, value; unique names
    std::vector<TargetEntry> m_targets;
    int32_t m_nextTargetId = 1;
    int32_t m_ownerTag = 0;
    const Math::Matrix43f* m_actionTransform = nullptr;
    bool m_sustained = false;
    bool m_deferred = false;
    bool m_audible = true;
    std::vector<ActionInstance*> m_running;    // owned (pooled); order not significant
    std::vector<ActionInstance*> m_executing;  // innermost last
    int32_t m_updateDepth = 0;                 // Update calls in progress
};
// The commands of an instance that have run: one bit per command, 32 inline; size 0 when
// nothing remains to run.
class ExecutedSet
{
public:
    void Reset(size_t count)
    {
        m_size = count;
        m_inline = 0;
        m_more.assign(count > 32 ? (count - 1) / 32 : 0, 0u);
    }
    void Clear() { Reset(0); }
    size_t size() const { return m_size; }
    bool Test(size_t i) const
    {
        return ((i < 32 ? m_inline : m_more[i / 32 - 1]) >> (i % 32) & 1u) != 0;
    }
    void Set(size_t i) { (i < 32 ? m_inline : m_more[i / 32 - 1]) |= 1u << (i % 32); }

private:
    size_t m_size = 0;
    uint32_t m_inline = 0;
    std::vector<uint32_t> m_more;
};

// One running action, taken from the process-wide pool (blocks of 512, never freed one by one).
struct ActionInstance
{
    const Action* action = nullptr;  // not owned
    Data* data = nullptr;            // passed as the last argument of every Execute
    Context* context = nullptr;
    int32_t ownerTag = 0;
    Math::Matrix43f transform = Math::Matrix43f::Identity();
    bool hasTransform = false;
    bool stopRequested = false;
    bool optionPending = false;
    uint8_t option = 0;
    bool killRequested = false;
    float elapsed = 0.0f;
    bool sustained = false;
    float startDelay = 0.0f;
    ExecutedSet executed;
    // Owned; destroyed without Stop when the instance ends.
    std::vector<Context::UpdateBinding*> bindings;
    std::vector<std::pair<Key, Key>> variableSnapshot;  // argument variables at start
};
}  // namespace dca
