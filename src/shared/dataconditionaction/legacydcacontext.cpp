/*
 * Keeps the running actions of a context in a map by action id and advances the bindings that
 * commands attach to them. A starter records an action with BeginAction and brackets its commands
 * with BeginExecuting and EndExecuting, which is how AttachUpdateBinding finds the owner. While
 * Update walks the map, m_updating makes the stop methods set flags instead of erasing, so neither
 * the walk nor a calling binding loses its object. When the walk is over, Update passes on the
 * marked stops and RemoveEnded erases what has ended.
 */
#include "shared/dataconditionaction/legacydcacontext.h"

#include <algorithm>

#include "shared/dataconditionaction/legacydcaactioncontainer.h"
#include "shared/dataconditionaction/legacydcacommandfunction.h"

namespace dca::legacy
{
std::pair<uint32_t, Key> Context::StartNestedAction(Key /*key*/, bool /*attach*/, float /*delay*/,
                                                    const Math::Matrix43f* /*transform*/)
{
    // Id 0 means nothing was started; BeginAction ignores it too.
    return {0, Key::INVALID};
}

void Context::StopNestedAction(uint32_t actionId)
{
    StopAction(actionId);
}

void Context::ExecuteCommand(const CommandEntry& command, float lateness, VariableSet* variables)
{
    CommandFunction* function = FindCommandFunction(command.command);
    if (function == nullptr)
    {
        return;
    }
    CommandCall call;
    call.command = &command;
    call.context = this;
    function->Execute(call, lateness, *this, variables);
}

void Context::SetCurrentAction(uint32_t actionId, const Math::Matrix43f* transform, bool attach)
{
    m_currentId = actionId;
    m_hasCurrentTransform = transform != nullptr;
    // The matrix is copied, so the caller's need not outlive the start. Without one, identity is
    // stored and the flag makes GetCurrentTransform return null.
    m_currentTransform = transform != nullptr ? *transform : Math::Matrix43f::Identity();
    m_currentAttach = attach;
}

uint32_t Context::AllocateActionId()
{
    // Skips 0, reached when the counter wraps, and ids still in the map, including finished ones
    // awaiting removal. The first call returns 0x40000000 and leaves the counter at 0x40000001.
    while (m_nextActionId == 0 || m_running.count(m_nextActionId) != 0)
    {
        ++m_nextActionId;
    }
    return m_nextActionId++;
}

void Context::SetActionSource(uint32_t source, uint32_t extra, uint8_t persistent,
                              uint8_t sourceSet)
{
    m_source = source;
    m_sourceExtra = extra;
    m_sourcePersistent = persistent;
    m_sourceSet = sourceSet;
}

void Context::BeginAction(uint32_t actionId, Key key)
{
    if (actionId == 0)
    {
        return;
    }
    // Creates the entry for a new id and returns the existing one for a restart.
    RunningAction& action = m_running[actionId];
    // A restart of the id: the old run's bindings are told to stop. While updating they are
    // kept to wind down (one of them may be the caller); otherwise they go at once.
    for (auto& binding : action.bindings)
    {
        binding->Stop();
    }
    if (!m_updating)
    {
        action.bindings.clear();
    }
    action.key = key;
    action.source = m_source;
    action.extra = m_sourceExtra;
    action.persistent = m_sourcePersistent;
    // Clears marks left by the old run; otherwise a stop requested earlier in the same update
    // would end the new run.
    action.stopRequested = false;
    action.stopping = false;
    action.finished = false;
}

void Context::StopAction(uint32_t actionId)
{
    const auto found = m_running.find(actionId);
    if (found == m_running.end())
    {
        return;
    }
    if (m_updating)
    {
        // The caller may be one of this action's own bindings, so the entry has to survive until
        // RemoveEnded.
        found->second.finished = true;
    }
    else
    {
        m_running.erase(found);
    }
}

void Context::StopAllActions()
{
    if (m_updating)
    {
        for (auto& [id, action] : m_running)
        {
            action.finished = true;
        }
    }
    else
    {
        m_running.clear();
    }
}

bool Context::IsActionRunning(uint32_t actionId) const
{
    const auto found = m_running.find(actionId);
    // A finished entry may still be in the map until the update ends but no longer counts as
    // running. One that is merely stopping still does.
    return found != m_running.end() && !found->second.finished;
}

size_t Context::GetRunningCount() const
{
    return static_cast<size_t>(std::count_if(m_running.begin(), m_running.end(),
                                             [](const auto& e) { return !e.second.finished; }));
}

Key Context::GetRunningKey(uint32_t actionId) const
{
    const auto found = m_running.find(actionId);
    return found != m_running.end() && !found->second.finished ? found->second.key : Key::INVALID;
}

uint32_t Context::GetRunningSource(uint32_t actionId) const
{
    const auto found = m_running.find(actionId);
    return found != m_running.end() && !found->second.finished ? found->second.source : 0;
}

void Context::StopRunning(RunningAction& action)
{
    // A second stop by source must not call Stop again on bindings that are already winding down.
    if (action.stopping)
    {
        return;
    }
    action.stopping = true;
    for (auto& binding : action.bindings)
    {
        binding->Stop();
    }
}

void Context::StopActionsBySource(uint32_t source)
{
    for (auto& [id, action] : m_running)
    {
        if (action.source != source || action.finished)
        {
            continue;
        }
        if (m_updating)
        {
            // Only a request: Update turns it into StopRunning after its loop, so bindings are not
            // told to stop in the middle of the walk.
            action.stopRequested = true;
        }
        else
        {
            StopRunning(action);
        }
    }
    if (!m_updating)
    {
        // Actions without bindings go now; the others stay until later updates have seen their
        // bindings finish.
        RemoveEnded();
    }
}

void Context::ReleaseActionsBySource(uint32_t source)
{
    for (auto it = m_running.begin(); it != m_running.end();)
    {
        RunningAction& action = it->second;
        if (action.source != source)
        {
            ++it;
            continue;
        }
        if (m_updating)
        {
            action.finished = true;
            ++it;
        }
        else
        {
            // Bindings hear Stop before they are destroyed, but unlike in StopActionsBySource they
            // get no further updates to wind down.
            StopRunning(action);
            it = m_running.erase(it);
        }
    }
}

bool Context::AttachUpdateBinding(std::unique_ptr<UpdateBinding> binding)
{
    if (binding == nullptr)
    {
        return false;
    }
    // The innermost executing action receives the binding. An empty stack and an id no longer in
    // the map both give end(), so they share the refusal below.
    const auto found = m_executing.empty() ? m_running.end() : m_running.find(m_executing.back());
    if (found == m_running.end() || found->second.finished || found->second.stopping)
    {
        binding->Stop();
        return false;
    }
    // SetVisibility reaches only bindings already attached, so a new one is given the current
    // state here.
    binding->SetVisible(m_visible);
    found->second.bindings.push_back(std::move(binding));
    return true;
}

size_t Context::GetBindingCount(uint32_t actionId) const
{
    const auto found = m_running.find(actionId);
    return found != m_running.end() ? found->second.bindings.size() : 0;
}

void Context::SetVariable(Key name, Key value)
{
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
    // Ids are not reused after a removal: if the names with ids 1 and 2 are set, the first removed
    // and set again, it gets 3, and a command still holding 1 finds null.
    m_targets.push_back({name, m_nextTargetId++, target});
}

void Context::RemoveTarget(Key name, const Target* target)
{
    // The target is compared as well, so an owner that was already replaced under this name cannot
    // remove its successor.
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

void Context::SetVisibility(bool visible)
{
    // Stored as well as passed on, because AttachUpdateBinding reads it for bindings that come
    // later.
    m_visible = visible;
    for (auto& [id, action] : m_running)
    {
        for (auto& binding : action.bindings)
        {
            binding->SetVisible(visible);
        }
    }
}

void Context::ShowAllActions()
{
    SetVisibility(true);
}

void Context::HideAllActions()
{
    SetVisibility(false);
}

void Context::Update(float seconds)
{
    m_time += seconds;
    m_updating = true;
    for (auto& [id, action] : m_running)
    {
        // Marked by a binding updated earlier in this walk, or before it; its bindings get no more
        // updates.
        if (action.finished)
        {
            continue;
        }
        // By index: a binding's update may attach further bindings to this action.
        for (size_t i = 0; i < action.bindings.size();)
        {
            if (action.bindings[i]->Update(seconds))
            {
                ++i;
            }
            else
            {
                // The next binding moves into position i, so i is not advanced. With bindings A,
                // B, C and B finishing at 1, C is updated next at 1.
                action.bindings.erase(action.bindings.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    m_updating = false;
    for (auto& [id, action] : m_running)
    {
        if (action.stopRequested && !action.finished)
        {
            action.stopRequested = false;
            StopRunning(action);
        }
    }
    RemoveEnded();
}

void Context::RemoveEnded()
{
    for (auto it = m_running.begin(); it != m_running.end();)
    {
        const RunningAction& action = it->second;
        // A stopping action lasts as long as it has bindings; a finished one goes at once, and its
        // bindings are deleted with it.
        if (action.finished || (action.stopping && action.bindings.empty()))
        {
            it = m_running.erase(it);
        }
        else
        {
            ++it;
        }
    }
}
}  // namespace dca::legacy
