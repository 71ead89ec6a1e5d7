/*
 * Lets a script wait for a spoken line in two stages: first for the queued task that starts it,
 * then for the talking head to drop its id. The match's task queue and pause state are looked up
 * again on every call, so no pointer to them is kept between polls. The line query is one global
 * shared by all wait objects.
 */
#include "game/gamemodui/subtitlewaitobj.h"

#include <mutex>
#include <utility>

#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/uiinterface.h"

namespace
{
std::mutex g_queryMutex;  // guards g_query
SubtitleWaitObj::QueuedLineQuery g_query;

TaskInterface* Tasks()
{
    ModGameInterface* game = ModGameInterface::Instance();
    return game != nullptr ? game->GetTaskInterface() : nullptr;
}

bool IsMatchPaused()
{
    const ModUI* ui = ModUI::Instance();
    const UIInterface* session = ui != nullptr ? ui->GetCreationContext().gameUI : nullptr;
    return session != nullptr && session->IsPaused();
}
}  // namespace

SubtitleWaitObj::SubtitleWaitObj(uint32_t locID, bool pauseAware, int queue, int32_t taskID)
    : m_locID(locID), m_pauseAware(pauseAware), m_queue(queue), m_taskID(taskID)
{
}

std::unique_ptr<SubtitleWaitObj> SubtitleWaitObj::QueueLine(
    uint32_t locID, std::unique_ptr<TaskInterface::Task> task)
{
    TaskInterface* tasks = Tasks();
    if (tasks == nullptr || task == nullptr)
    {
        return nullptr;
    }
    // The channel must be read before the move, which leaves `task` empty.
    const int queue = task->GetChannel();
    const int32_t id = tasks->AddTask(std::move(task));
    if (id <= 0)
    {
        return nullptr;
    }
    return std::make_unique<SubtitleWaitObj>(locID, true, queue, id);
}

void SubtitleWaitObj::Cancel()
{
    if (TaskInterface* tasks = Tasks())
    {
        tasks->CancelTask(m_queue, m_taskID);
    }
}

bool SubtitleWaitObj::IsDone() const
{
    if (m_pauseAware && IsMatchPaused())
    {
        return false;
    }
    TaskInterface* tasks = Tasks();
    if (tasks != nullptr && tasks->IsTaskPending(m_queue, m_taskID))
    {
        return false;
    }
    QueuedLineQuery query;
    {
        // The query is copied under the lock and called after it is released, so a slow answer or
        // one that takes its own lock never holds g_queryMutex.
        std::lock_guard lock(g_queryMutex);
        query = g_query;
    }
    return !(query && query(m_locID));
}

void SubtitleWaitObj::SetQueuedLineQuery(QueuedLineQuery query)
{
    std::lock_guard lock(g_queryMutex);
    g_query = std::move(query);
}
