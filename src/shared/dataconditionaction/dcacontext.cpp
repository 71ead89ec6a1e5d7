/*
 * Runs timed actions for a context by moving pooled instances through start, update and release.
 * Starting an action executes the commands already due, and the instance joins the running list
 * only if commands or bindings remain. Update then delivers recorded stops and options, updates
 * the bindings, runs newly due commands and gives finished instances back to the pool. The stack
 * of executing instances ties the steps together: it tells where a new binding belongs and keeps
 * an instance from being released while its commands or bindings are on the call stack. An
 * executed set of size 0 is the shared sign that no command remains to run.
 */
#include "shared/dataconditionaction/dcacontext.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "engine/debug/content.h"
#include "engine/math/transform.h"
#include "engine/platform/recursivemutex.h"
#include "engine/util/debugrender.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"

namespace dca
{
namespace
{
// Content type of the data-condition-action messages in the content log.
constexpr int kContentTypeActions = 6;

// The process-wide action instance pool: blocks of 512 instances, handed out from a free list
// and freed only when the program exits.
class InstancePool
{
public:
    static constexpr size_t kBlockSize = 512;

    ActionInstance* Acquire()
    {
        std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        if (m_free.empty())
        {
            // The blocks own the memory and are never resized, so the plain pointers in the free
            // list and in running lists stay valid when m_blocks grows.
            m_blocks.push_back(std::make_unique<ActionInstance[]>(kBlockSize));
            ActionInstance* block = m_blocks.back().get();
            m_free.reserve(m_free.size() + kBlockSize);
            // Pushed from the last element to the first because Acquire takes from the back: a new
            // block is handed out as elements 0, 1, 2 and so on.
            for (size_t i = kBlockSize; i-- > 0;)
            {
                m_free.push_back(block + i);
            }
        }
        ActionInstance* instance = m_free.back();
        m_free.pop_back();
        return instance;
    }

    // Deletes the bindings (without Stop) and returns the instance to the free list.
    void Release(ActionInstance* instance)
    {
        // Bindings are raw owned pointers, so they must be deleted before the assignment below
        // empties the vector. Resetting the instance before it is pushed matters too: once it is
        // in the free list another thread may acquire it.
        for (Context::UpdateBinding* binding : instance->bindings)
        {
            delete binding;
        }
        *instance = ActionInstance{};
        std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        m_free.push_back(instance);
    }

private:
    Plat::RecursiveMutex m_mutex;  // guards both lists
    std::vector<std::unique_ptr<ActionInstance[]>> m_blocks;
    std::vector<ActionInstance*> m_free;
};

InstancePool& Pool()
{
    static InstancePool pool;
    return pool;
}

// Independent tallies; relaxed order is enough because no other data is published through them.
std::atomic<uint64_t> g_actionsRun{0};
std::atomic<uint64_t> g_commandsRun{0};
std::atomic<uint64_t> g_commandsWithoutFunction{0};

// True the first time a name is given.
bool FirstMissingFunction(const char* name)
{
    // The set lives as long as the process and ResetCounters leaves it alone, so a name logged
    // once stays silent afterwards.
    static std::mutex mutex;
    static std::set<std::string> names;
    std::lock_guard<std::mutex> lock(mutex);
    return names.emplace(name).second;
}

// Decides whether an instance is kept. An action with no commands that attached no binding has
// nothing pending and goes straight back to the pool.
bool HasPendingWork(const ActionInstance& instance)
{
    return !instance.bindings.empty() || instance.executed.size() != 0;
}
}  // namespace

Key GetArgumentKey(const CommandCall& call, int32_t index)
{
    if (call.command == nullptr)
    {
        return Key::INVALID;
    }
    if (call.remap != nullptr)
    {
        if (index < 0 || static_cast<size_t>(index) >= call.remap->size())
        {
            return Key::INVALID;
        }
        // The mapped index replaces the caller's and is range-checked again below. With a remap of
        // {2, -1}, index 0 reads argument 2, while index 1 becomes -1 and ends as Key::INVALID.
        index = (*call.remap)[static_cast<size_t>(index)];
    }
    const auto& arguments = call.command->arguments;
    if (index < 0 || static_cast<size_t>(index) >= arguments.size())
    {
        return Key::INVALID;
    }
    const ActionCommand::Argument& argument = arguments[static_cast<size_t>(index)];
    // Without a context a bound argument falls through to its stored value.
    if (argument.variable.IsValid() && call.context != nullptr)
    {
        Key value;
        return call.context->FindVariable(argument.variable, value) ? value : Key::INVALID;
    }
    return argument.value;
}

Context::Context()
{
    // The pool is made first, so that it outlives every context, static ones included.
    Pool();
}

Context::~Context()
{
    for (ActionInstance* instance : m_running)
    {
        Pool().Release(instance);
    }
    m_running.clear();
}

ActionHandle Context::StartAction(Key /*action*/, int32_t /*flag*/, float /*parameter*/,
                                  const Math::Matrix43f* /*transform*/)
{
    return {};
}

void Context::StopAction(int32_t /*id*/, Dictionary::Key /*attachment*/) {}

const Math::Matrix43f& Context::GetTransform() const
{
    // Static, so the returned reference stays valid after the call.
    static const Math::Matrix43f identity = Math::Matrix43f::Identity();
    return identity;
}

// Outside deferred mode the bindings hear the option at once. In deferred mode one value is kept
// per instance, so options 3 and then 5 before the next Update deliver just 5.
void Context::SetByteOption(uint8_t option)
{
    for (ActionInstance* instance : m_running)
    {
        if (!m_deferred)
        {
            for (size_t b = 0; b < instance->bindings.size(); ++b)
            {
                instance->bindings[b]->SetOption(option);
            }
        }
        else if (!instance->killRequested)
        {
            instance->option = option;
            instance->optionPending = true;
        }
    }
}

void Context::ExecuteCommand(const char* name, const ActionCommand& command, float lateness,
                             Context& /*caller*/, Data* data)
{
    const CommandBPDatabase* database = CommandBPDatabase::Instance();
    CommandFunction* function = database != nullptr ? database->FindFunction(name) : nullptr;
    if (function == nullptr)
    {
        // Counted on each call, whereas the message below appears once per name.
        g_commandsWithoutFunction.fetch_add(1, std::memory_order_relaxed);
        if (FirstMissingFunction(name))
        {
            dbContent::LogMessage(dbContent::MT_Note, kContentTypeActions, GetName(),
                                  "Command [%s] has no function.", name);
        }
        return;
    }
    // The remap stays null here, so the function's parameter indices address the command's
    // arguments directly.
    CommandCall call;
    call.command = &command;
    call.context = this;
    function->Execute(call, lateness, *this, data);
}

// The instance keeps pointers to the action and the data, so both must outlive it. The action
// transform is copied, so that pointer need only be valid during this call.
void Context::StartActionInstance(const Action& action, Data* data, float startDelay)
{
    g_actionsRun.fetch_add(1, std::memory_order_relaxed);
    ActionInstance* instance = Pool().Acquire();
    instance->action = &action;
    instance->data = data;
    instance->context = this;
    instance->ownerTag = m_ownerTag;
    instance->sustained = m_sustained;
    instance->startDelay = startDelay;
    if (m_actionTransform != nullptr)
    {
        instance->transform = *m_actionTransform;
        instance->hasTransform = true;
    }
    // Must come before RunCommands, which takes size 0 to mean that nothing remains to run.
    instance->executed.Reset(action.commands.size());
    if (startDelay > 0.0f)
    {
        // A delayed action sees the argument variables as they were when it was started, not as
        // they are when its commands come due.
        instance->variableSnapshot = m_variables;
    }

    // With a time step of 0 this runs the commands whose time plus start delay is 0 or less.
    RunCommands(*instance, 0.0f, m_deferred);

    if (HasPendingWork(*instance) && !instance->killRequested)
    {
        m_running.push_back(instance);
    }
    else
    {
        Pool().Release(instance);
    }
}

// Runs the commands that are due and not yet marked as executed, in list order whatever their
// times. While it runs, the instance is on top of m_executing, so bindings attached by its
// commands go to it and RemoveKilled leaves it alone.
void Context::RunCommands(ActionInstance& instance, float dt, bool deferred)
{
    m_executing.push_back(&instance);
    instance.elapsed += dt;
    if (instance.startDelay <= instance.elapsed && instance.executed.size() != 0)
    {
        const bool swapVariables = instance.startDelay > 0.0f;
        if (swapVariables)
        {
            // Swapping parks the context's variables in the snapshot while the commands run. The
            // second swap brings them back, and whatever the commands changed stays with this
            // instance for its later commands.
            m_variables.swap(instance.variableSnapshot);
        }
        const CommandBPDatabase* database = CommandBPDatabase::Instance();
        const std::vector<ActionCommand>& commands = instance.action->commands;
        bool allDone = true;
        for (size_t i = 0; i < commands.size(); ++i)
        {
            if (instance.executed.Test(i))
            {
                continue;
            }
            const ActionCommand& command = commands[i];
            const float due = command.time + instance.startDelay;
            if (instance.elapsed < due)
            {
                allDone = false;
                continue;
            }
            if (deferred && database != nullptr)
            {
                // In deferred mode a command whose function does not modify the context is held
                // back; clearing allDone keeps the instance alive until Update runs it. A name
                // without a function is not held back and goes on to ExecuteCommand.
                const CommandFunction* function = database->FindFunction(command.GetName());
                if (function != nullptr && !function->ModifiesContext())
                {
                    allDone = false;
                    continue;
                }
            }
            // With a start delay of 0.5 and a command time of 1.0 the command is due at 1.5;
            // reached at 1.6, it gets a lateness of 0.1. A command due at 0 reports 0 even when
            // deferred mode postponed it.
            const float lateness = due > 0.0f ? instance.elapsed - due : 0.0f;
            g_commandsRun.fetch_add(1, std::memory_order_relaxed);
            ExecuteCommand(command.GetName(), command, lateness, *this, instance.data);
            // Leaving before Set is required: clearing the set drops its overflow words, so
            // marking command 40 afterwards would index an empty vector.
            if (instance.executed.size() == 0)
            {
                // Stopped (or killed) by the command: the later commands never run.
                allDone = false;
                break;
            }
            instance.executed.Set(i);
        }
        if (allDone)
        {
            instance.executed.Clear();
        }
        if (swapVariables)
        {
            m_variables.swap(instance.variableSnapshot);
        }
    }
    m_executing.pop_back();
}

void Context::UpdateBindings(ActionInstance& instance, float dt)
{
    m_executing.push_back(&instance);
    // By index: a binding may attach another one to this instance while it updates.
    size_t kept = 0;
    // Survivors are packed to the front as the loop goes; `kept` never passes `b`, so no unread
    // entry is overwritten. The size is read again on each pass, so a binding attached meanwhile
    // is updated in this same pass.
    for (size_t b = 0; b < instance.bindings.size(); ++b)
    {
        UpdateBinding* binding = instance.bindings[b];
        if (binding->Update(*this, dt))
        {
            instance.bindings[kept++] = binding;
        }
        else
        {
            delete binding;
        }
    }
    instance.bindings.resize(kept);
    m_executing.pop_back();
}

void Context::Update(float dt)
{
    ++m_updateDepth;
    // Instances started while this runs (appended beyond `end`) wait for the next Update.
    size_t end = m_running.size();
    size_t i = 0;
    while (i < end)
    {
        ActionInstance* instance = m_running[i];
        // A stop asks the bindings to wind down and drops the remaining commands. The bindings are
        // still updated below, and the instance stays for as long as one of them answers true.
        if (instance->stopRequested)
        {
            StopInstance(*instance);
            instance->stopRequested = false;
        }
        if (instance->optionPending)
        {
            for (size_t b = 0; b < instance->bindings.size(); ++b)
            {
                instance->bindings[b]->SetOption(instance->option);
            }
            instance->optionPending = false;
        }
        bool kept = false;
        if (!instance->killRequested)
        {
            // Bindings go before commands, so a binding attached by a command below gets its first
            // update in the next Update. Passing false for `deferred` lets the commands held back
            // earlier run here.
            UpdateBindings(*instance, dt);
            RunCommands(*instance, dt, false);
            kept = HasPendingWork(*instance) && !instance->killRequested;
        }
        if (kept)
        {
            ++i;
            continue;
        }
        Pool().Release(instance);
        // Fills the hole without disturbing instances appended during the loop. With A, B, C old
        // and D new, removing A gives C, B, D and `end` 2: C is visited next because `i` stays,
        // and D still waits beyond `end`.
        m_running[i] = m_running[end - 1];
        m_running[end - 1] = m_running.back();
        m_running.pop_back();
        --end;
    }
    --m_updateDepth;
    // Removal compacts m_running, which would shift the indices of an outer Update still looping,
    // so it waits for the outermost call.
    if (m_updateDepth == 0)
    {
        // Kills made while the loop ran, of instances it had passed already.
        RemoveKilled();
    }
}

void Context::StopInstance(ActionInstance& instance)
{
    for (size_t b = 0; b < instance.bindings.size(); ++b)
    {
        instance.bindings[b]->Stop();
    }
    instance.executed.Clear();
}

// Stopping does not release anything itself: even an instance left without work stays in the
// running list until an Update removes it.
void Context::StopActionsByOwner(int32_t ownerTag)
{
    for (ActionInstance* instance : m_running)
    {
        if (instance->ownerTag != ownerTag)
        {
            continue;
        }
        if (!m_deferred)
        {
            StopInstance(*instance);
        }
        else if (!instance->killRequested)
        {
            instance->stopRequested = true;
        }
    }
}

template <class Match>
void Context::KillMatching(Match match)
{
    // One flag covers the whole batch: if a matching instance is executing, all the matches stay
    // marked in the list for a later removal.
    bool removeNow = m_updateDepth == 0;
    for (ActionInstance* instance : m_running)
    {
        if (match(*instance))
        {
            StopInstance(*instance);
            instance->killRequested = true;
            if (std::find(m_executing.begin(), m_executing.end(), instance) != m_executing.end())
            {
                removeNow = false;
            }
        }
    }
    if (removeNow)
    {
        RemoveKilled();
    }
}

void Context::RemoveKilled()
{
    size_t kept = 0;
    for (ActionInstance* instance : m_running)
    {
        // An executing instance is still referenced by RunCommands or UpdateBindings further up
        // the call stack, so it is kept even when marked.
        const bool executing =
            std::find(m_executing.begin(), m_executing.end(), instance) != m_executing.end();
        if (instance->killRequested && !executing)
        {
            Pool().Release(instance);
        }
        else
        {
            m_running[kept++] = instance;
        }
    }
    m_running.resize(kept);
}

void Context::KillActionsByOwner(int32_t ownerTag)
{
    if (m_deferred)
    {
        for (ActionInstance* instance : m_running)
        {
            if (instance->ownerTag == ownerTag)
            {
                // Only marked here: the kill itself sends no Stop, and the next Update releases
                // the instance, deleting its bindings without updating them.
                instance->killRequested = true;
            }
        }
        return;
    }
    KillMatching([ownerTag](const ActionInstance& instance)
                 { return instance.ownerTag == ownerTag; });
}

void Context::KillAllActions()
{
    KillMatching([](const ActionInstance&) { return true; });
}

void Context::SetActionTransformByOwner(const Math::Matrix43f& transform, int32_t ownerTag)
{
    for (ActionInstance* instance : m_running)
    {
        if (instance->ownerTag == ownerTag)
        {
            instance->transform = transform;
        }
    }
}

// Takes ownership of the binding whatever the result, so after false the caller must not touch the
// pointer again.
bool Context::AttachUpdateBinding(UpdateBinding* binding, bool requireSustained)
{
    if (binding == nullptr)
    {
        return false;
    }
    ActionInstance* top = GetExecuting();
    if (top == nullptr || (requireSustained && !top->sustained))
    {
        binding->Stop();
        delete binding;
        return false;
    }
    top->bindings.push_back(binding);
    return true;
}

void Context::DebugDraw(std::string& text) const
{
    for (const ActionInstance* instance : m_running)
    {
        text += '\n';
        if (!instance->hasTransform)
        {
            continue;
        }
        DebugRender::Text3D label;
        // The instance's translation row is carried through the context's transform, so it is read
        // as a position relative to the context.
        label.position = Math::TransformPoint43(instance->transform.Row(3), GetTransform());
        label.text = GetString(instance->action->name);
        label.colour = 0xFFFFFFFFu;
        DebugRender::Draw(label, DebugRender::GlobalFrame);
    }
}

void Context::SetVariable(Key name, Key value)
{
    // Replacing in place keeps names unique. Called from a command of a delayed action, this
    // changes that instance's swapped-in variables rather than the context's.
    for (auto& [variable, stored] : m_variables)
    {
        if (variable == name)
        {
            stored = value;
            return;
        }
    }
    m_variables.emplace_back(name, value);
}

bool Context::FindVariable(Key name, Key& value) const
{
    for (const auto& [variable, stored] : m_variables)
    {
        if (variable == name)
        {
            value = stored;
            return true;
        }
    }
    return false;
}

void Context::SetTarget(Key name, Target* target)
{
    for (TargetEntry& entry : m_targets)
    {
        if (entry.name == name)
        {
            entry.target = target;
            return;
        }
    }
    // Ids count upward and are not reused. If A has 1 and B has 2, removing A and setting it again
    // gives 3, so an old id 1 finds nothing instead of a different target.
    m_targets.push_back({name, m_nextTargetId++, target});
}

void Context::RemoveTarget(Key name, const Target* target)
{
    // Both name and pointer must match, so an object that was already replaced under its name
    // cannot remove its successor.
    const auto found = std::find_if(m_targets.begin(), m_targets.end(),
                                    [&](const TargetEntry& entry)
                                    { return entry.name == name && entry.target == target; });
    if (found != m_targets.end())
    {
        m_targets.erase(found);
    }
}

int32_t Context::FindTargetId(Key name) const
{
    for (const TargetEntry& entry : m_targets)
    {
        if (entry.name == name)
        {
            return entry.id;
        }
    }
    return -1;
}

Context::Target* Context::FindTarget(int32_t id) const
{
    for (const TargetEntry& entry : m_targets)
    {
        if (entry.id == id)
        {
            return entry.target;
        }
    }
    return nullptr;
}

bool Context::GetTargetMarkerTransform(int32_t id, int32_t marker, Math::Matrix43f& out)
{
    // The -1 that FindTargetId returns for an absent name therefore selects the context's own
    // marker here.
    if (id == -1)
    {
        return GetMarkerTransform(marker, out);
    }
    Target* target = FindTarget(id);
    return target != nullptr && target->GetMarkerTransform(marker, out);
}

Context::Counters Context::GetCounters()
{
    // Three separate loads, not one snapshot: counts made on another thread in between may show in
    // some fields and not in others.
    Counters counters;
    counters.actionsRun = g_actionsRun.load(std::memory_order_relaxed);
    counters.commandsRun = g_commandsRun.load(std::memory_order_relaxed);
    counters.commandsWithoutFunction = g_commandsWithoutFunction.load(std::memory_order_relaxed);
    return counters;
}

void Context::ResetCounters()
{
    g_actionsRun.store(0, std::memory_order_relaxed);
    g_commandsRun.store(0, std::memory_order_relaxed);
    g_commandsWithoutFunction.store(0, std::memory_order_relaxed);
}
}  // namespace dca
