#include "game/game/src/gameobj/sync/gamesynctask.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <mutex>
#include <utility>

#include "engine/debug/trace.h"

GameSyncTask::GameSyncTask(Plat::RecursiveMutex& scriptMutex) : m_scriptMutex(scriptMutex) {}

GameSyncTask::~GameSyncTask()
{
    ClearAll();
}

int32_t GameSyncTask::AddTask(std::unique_ptr<Task> task)
{
    if (task == nullptr)
    {
        return -1;
    }
    const int channelIndex = task->GetChannel();
    Channel* channel = FindChannel(channelIndex);
    if (channel == nullptr)
    {
        dbTracef("GameSyncTask::AddTask - error, channel %d is not 0 or 1; task dropped",
                 channelIndex);
        return -1;
    }
    const int32_t id = m_nextId.fetch_add(1) + 1;
    task->id = id;
    std::lock_guard<Plat::RecursiveMutex> lock(channel->mutex);
    channel->incoming.push_back(std::move(task));
    return id;
}

bool GameSyncTask::IsTaskPending(int channelIndex, int32_t id)
{
    Channel* channel = FindChannel(channelIndex);
    if (channel == nullptr)
    {
        return false;
    }
    const auto hasId = [id](const std::unique_ptr<Task>& task)
    { return task != nullptr && task->id == id; };
    std::lock_guard<Plat::RecursiveMutex> lock(channel->mutex);
    return hasId(channel->running) ||
           std::any_of(channel->executing.begin(), channel->executing.end(), hasId) ||
           std::any_of(channel->incoming.begin(), channel->incoming.end(), hasId);
}

void GameSyncTask::CancelTask(int channelIndex, int32_t id)
{
    Channel* channel = FindChannel(channelIndex);
    if (channel == nullptr)
    {
        return;
    }
    std::unique_ptr<Task> cancelled;
    {
        std::lock_guard<Plat::RecursiveMutex> lock(channel->mutex);
        TaskList& incoming = channel->incoming;
        const auto found =
            std::find_if(incoming.begin(), incoming.end(),
                         [id](const std::unique_ptr<Task>& task) { return task->id == id; });
        if (found == incoming.end())
        {
            return;
        }
        cancelled = std::move(*found);
        incoming.erase(found);
    }
    // Destroyed outside the lists, so its destructor may queue or cancel tasks itself.
}

void GameSyncTask::ClearAll()
{
    for (Channel& channel : m_channels)
    {
        TaskList executing;
        TaskList incoming;
        {
            std::lock_guard<Plat::RecursiveMutex> lock(channel.mutex);
            executing.swap(channel.executing);
            incoming.swap(channel.incoming);
        }
        // Tasks die in order, taken out of the lists first; a running task (ClearAll called
        // from its Execute) is destroyed by its run when Execute returns.
        executing.clear();
        incoming.clear();
    }
}

void GameSyncTask::RunTasks(int channelIndex)
{
    Channel* channel = FindChannel(channelIndex);
    if (channel == nullptr)
    {
        return;
    }
    std::lock_guard<Plat::RecursiveMutex> scriptLock(m_scriptMutex);
    std::lock_guard<Plat::RecursiveMutex> lock(channel->mutex);
    if (channel->inRun)
    {
        return;
    }
    channel->inRun = true;
    while (!channel->incoming.empty())
    {
        TaskList& executing = channel->executing;
        std::move(channel->incoming.begin(), channel->incoming.end(),
                  std::back_inserter(executing));
        channel->incoming.clear();
        // Indexed, because a task may empty the list (ClearAll) while it runs.
        for (size_t i = 0; i < executing.size(); ++i)
        {
            channel->running = std::move(executing[i]);
            // A task that fails is dropped; the channel goes on with the next one, so one
            // faulty task never leaves the channel stuck in its run.
            try
            {
                channel->running->Execute();
            }
            catch (const std::exception& error)
            {
                dbTracef("GAME -- A task of channel %d failed and was dropped: %s", channelIndex,
                         error.what());
            }
            channel->running.reset();
        }
        executing.clear();
    }
    channel->inRun = false;
}

GameSyncTask::Channel* GameSyncTask::FindChannel(int channel)
{
    return channel >= 0 && channel < kChannelCount ? &m_channels[channel] : nullptr;
}
