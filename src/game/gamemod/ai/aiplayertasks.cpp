// The host's task list: the requests the scripts filed, ranked, started within the player's
// budget, updated and deleted once finished (docs/design/ai.md).

#include <algorithm>
#include <cmath>
#include <utility>

#include <lua.hpp>

#include "engine/velloc/luax.h"
#include "game/gamemod/ai/aipathplanner.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/airesource.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/mod/modworld.h"

namespace
{
constexpr const char* kCalcCapturePriorities = "CalcCapturePriorities";

bool IsActive(const AITask& task)
{
    return task.IsActive();
}

void Subtract(ResourceAmount& available, const ResourceAmount& cost)
{
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        available[kind] = std::max(available[kind] - cost[kind], 0.0f);
    }
}

// An update that ended the task.
bool IsDone(int32_t result)
{
    return result == AITaskState::SR_DoneKeepInertia || result == AITaskState::SR_Done;
}
}  // namespace

bool AIPlayer::IsValidPriority(float priority)
{
    return !std::isnan(priority);
}

bool AIPlayer::AddTask(uint32_t group, std::unique_ptr<AITask> task)
{
    if (task == nullptr || !IsValidPriority(task->GetBasePriority()))
    {
        return false;
    }
    m_tasks.push_back(TaskEntry{group, std::move(task)});
    return true;
}

void AIPlayer::DeleteTaskAt(size_t index)
{
    // The task may ask the host for its list while it goes; its entry is cleared first.
    std::unique_ptr<AITask> task = std::move(m_tasks[index].task);
    if (task != nullptr && task.get() == m_taskInScriptCall)
    {
        // Its own script callback removed it: it goes once the callback has returned.
        m_deletedInScriptCall.push_back(std::move(task));
    }
    task.reset();
    if (!m_iterating)
    {
        m_tasks.erase(m_tasks.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void AIPlayer::RemoveTask(const AITask* task)
{
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        if (task != nullptr && m_tasks[i].task.get() == task)
        {
            DeleteTaskAt(i);
            return;
        }
    }
}

void AIPlayer::RemoveTaskGroup(uint32_t group)
{
    for (size_t i = m_tasks.size(); i-- > 0;)
    {
        if (i < m_tasks.size() && m_tasks[i].task != nullptr && m_tasks[i].group == group)
        {
            DeleteTaskAt(i);
        }
    }
}

void AIPlayer::RemoveInactiveTaskGroup(uint32_t group)
{
    for (size_t i = m_tasks.size(); i-- > 0;)
    {
        if (i < m_tasks.size() && m_tasks[i].task != nullptr && m_tasks[i].group == group &&
            !IsActive(*m_tasks[i].task))
        {
            DeleteTaskAt(i);
        }
    }
}

void AIPlayer::DeleteAllTasks()
{
    if (m_iterating)
    {
        return;
    }
    while (!m_tasks.empty())
    {
        DeleteTaskAt(m_tasks.size() - 1);
    }
    if (m_taskInScriptCall == nullptr)
    {
        m_deletedInScriptCall.clear();
    }
}

AITask* AIPlayer::FindTaskUsing(const AIResource& resource) const
{
    for (const TaskEntry& entry : m_tasks)
    {
        if (entry.task != nullptr && entry.task->UsesResource(&resource))
        {
            return entry.task.get();
        }
    }
    return nullptr;
}

uint32_t AIPlayer::CountTasksOfKind(uint32_t kind) const
{
    uint32_t count = 0;
    for (const TaskEntry& entry : m_tasks)
    {
        count += entry.task != nullptr && entry.task->GetTaskType() == static_cast<int32_t>(kind)
                     ? 1
                     : 0;
    }
    return count;
}

uint32_t AIPlayer::CountTasksOfKind(uint32_t kind, bool active) const
{
    uint32_t count = 0;
    for (const TaskEntry& entry : m_tasks)
    {
        count += entry.task != nullptr && entry.task->GetTaskType() == static_cast<int32_t>(kind) &&
                         IsActive(*entry.task) == active
                     ? 1
                     : 0;
    }
    return count;
}

uint32_t AIPlayer::CountActiveTasksInGroup(uint32_t group) const
{
    uint32_t count = 0;
    for (const TaskEntry& entry : m_tasks)
    {
        count += entry.task != nullptr && entry.group == group && IsActive(*entry.task) ? 1 : 0;
    }
    return count;
}

ResourceAmount AIPlayer::SumTaskCostInGroup(uint32_t group, bool active) const
{
    ResourceAmount sum;
    for (const TaskEntry& entry : m_tasks)
    {
        if (entry.task == nullptr || entry.group != group || IsActive(*entry.task) != active)
        {
            continue;
        }
        const ResourceAmount cost = entry.task->GetCost();
        for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
        {
            sum[kind] += cost[kind];
        }
    }
    return sum;
}

void AIPlayer::SweepDeletedTasks()
{
    std::erase_if(m_tasks, [](const TaskEntry& entry) { return entry.task == nullptr; });
    if (m_taskInScriptCall == nullptr)
    {
        m_deletedInScriptCall.clear();
    }
}

AIPlayer::TaskScriptCall::TaskScriptCall(AIPlayer& ai, const AITask& task)
    : m_ai(ai), m_previous(ai.m_taskInScriptCall)
{
    ai.m_taskInScriptCall = &task;
}

AIPlayer::TaskScriptCall::~TaskScriptCall()
{
    // The tasks removed meanwhile go at the end of the next walk (or with the host's tasks):
    // the code that called the script may still be running in them.
    m_ai.m_taskInScriptCall = m_previous;
}

void AIPlayer::UpdateTasks()
{
    ResourceAmount available = GetSpendableResources();
    m_iterating = true;
    if (m_pathPlanner != nullptr)
    {
        m_pathPlanner->SetSpreadSearches(true);
    }

    // The shuffle and the scripts' capture priorities, every 20 ticks.
    const ModWorld* world = ModWorld::Instance();
    const uint32_t tick = world != nullptr ? world->GetTick() : 0;
    if (tick - m_lastCapturePriorityTick >= kCapturePriorityTicks)
    {
        for (TaskEntry& entry : m_tasks)
        {
            if (entry.task != nullptr && IsActive(*entry.task))
            {
                entry.task->ShuffleCheck();
            }
        }
        m_lastCapturePriorityTick = tick;
        CallScriptHook(kCalcCapturePriorities);
    }

    // By index: a script task's bonus callback may file tasks meanwhile.
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        AITask* task = m_tasks[i].task.get();
        if (task == nullptr)
        {
            continue;
        }
        task->SetEffectivePriority(task->ComputeEffectivePriority());
    }
    // Cleared entries rank last; equal priorities keep their order.
    std::stable_sort(m_tasks.begin(), m_tasks.end(),
                     [](const TaskEntry& a, const TaskEntry& b)
                     {
                         if (a.task == nullptr || b.task == nullptr)
                         {
                             return a.task != nullptr && b.task == nullptr;
                         }
                         return a.task->GetEffectivePriority() > b.task->GetEffectivePriority();
                     });

    // The idle squads already fighting get combat tasks, walked after the ranked ones.
    StartIdleCombatTasks();

    // Start within the budget: each task still waiting, or running without its cost paid,
    // reserves its cost.
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        AITask* task = m_tasks[i].task.get();
        if (task == nullptr)
        {
            continue;
        }
        task->HostTryStart(available);
        if (task->GetStatus() == AITask::TS_Idle ||
            (task->GetStatus() == AITask::TS_Running && !task->IsCostSpent()))
        {
            Subtract(available, task->GetCost());
        }
    }

    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        AITask* task = m_tasks[i].task.get();
        if (task == nullptr)
        {
            continue;
        }
        if (IsActive(*task))
        {
            if (IsDone(task->UpdateTask()))
            {
                DeleteTaskAt(i);
            }
        }
        else
        {
            task->ReleaseResources();
        }
    }

    // Tasks that asked to run again at once, while few long searches were made this turn.
    if (m_pathPlanner != nullptr)
    {
        m_pathPlanner->SetSpreadSearches(false);
    }
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        if (m_pathPlanner != nullptr && m_pathPlanner->GetSearchCount() >= kMaxSearchesForRepeats)
        {
            break;
        }
        AITask* task = m_tasks[i].task.get();
        if (task == nullptr || !IsActive(*task) || task->GetLastResult() != AITaskState::SR_Repeat)
        {
            continue;
        }
        if (IsDone(task->UpdateTask()))
        {
            DeleteTaskAt(i);
        }
    }

    m_iterating = false;
    SweepDeletedTasks();
}

void AIPlayer::CallScriptHook(const char* name)
{
    if (m_state == nullptr)
    {
        return;
    }
    lua_State* state = m_state->GetState();
    lua_getfield(state, LUA_GLOBALSINDEX, name);
    if (!lua_isfunction(state, -1))
    {
        lua_pop(state, 1);
        return;
    }
    // Its errors go to the alert handler, which ignores them.
    luax_callalert(state, 0, 0);
}

void AIPlayer::LockResource(AIResource& resource)
{
    while (AITask* task = FindTaskUsing(resource))
    {
        // Given back before it goes: a task whose own script callback runs goes only later.
        task->ReleaseResources();
        RemoveTask(task);
    }
    // A holder the list no longer names (deleted within its script callback) lets go too.
    if (resource.IsHeld() && !resource.IsLocked() && resource.GetTask() != nullptr)
    {
        resource.GetTask()->ReleaseResources();
    }
    if (!resource.IsLocked())
    {
        resource.Lock();
    }
    if (std::find(m_locked.begin(), m_locked.end(), &resource) == m_locked.end())
    {
        m_locked.push_back(&resource);
    }
}

void AIPlayer::UnlockResource(AIResource& resource)
{
    if (!resource.IsLocked())
    {
        return;
    }
    resource.Release();
    std::erase(m_locked, &resource);
}

void AIPlayer::AddSquadToReinforcementWait(uint32_t squadId)
{
    if (std::find(m_reinforceWait.begin(), m_reinforceWait.end(), squadId) == m_reinforceWait.end())
    {
        m_reinforceWait.push_back(squadId);
    }
}

void AIPlayer::RemoveSquadFromReinforcementWait(uint32_t squadId)
{
    const auto found = std::find(m_reinforceWait.begin(), m_reinforceWait.end(), squadId);
    if (found != m_reinforceWait.end())
    {
        m_reinforceWait.erase(found);
    }
}
