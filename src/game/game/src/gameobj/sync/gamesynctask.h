#pragma once

// The game session's task queue: two channels, each run by its owner at a fixed point of its
// loop (channel 0 by the presentation update, channel 1 before each simulation frame). Tasks
// may be queued from any thread; a channel runs its tasks in order of addition, tasks they
// queue on it included, and destroys each after it ran; a task whose run throws is traced
// and dropped, and the channel goes on.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "shared/assist/taskinterface.h"

class GameSyncTask : public TaskInterface
{
public:
    // `scriptMutex` is the Lua binding layer's mutex: every run holds it, since tasks may run
    // script code, and takes it before the channel's own mutex.
    explicit GameSyncTask(Plat::RecursiveMutex& scriptMutex);
    GameSyncTask(const GameSyncTask&) = delete;
    GameSyncTask& operator=(const GameSyncTask&) = delete;
    ~GameSyncTask() override;

    // TaskInterface
    int32_t AddTask(std::unique_ptr<Task> task) override;
    bool IsTaskPending(int channel, int32_t id) override;
    void CancelTask(int channel, int32_t id) override;
    void ClearAll() override;

    // Runs the channel until nothing is queued on it. A task that runs its own channel again
    // returns at once (the run in progress takes what it queued).
    void RunTasks(int channel);

private:
    using TaskList = std::vector<std::unique_ptr<Task>>;

    struct Channel
    {
        TaskList executing;             // taken into the run in progress, in order
        TaskList incoming;              // queued, not yet taken into a run
        std::unique_ptr<Task> running;  // the task whose Execute is under way
        bool inRun = false;
        Plat::RecursiveMutex mutex;  // guards the four above
    };

    Channel* FindChannel(int channel);

    Plat::RecursiveMutex& m_scriptMutex;
    Channel m_channels[kChannelCount];
    std::atomic<int32_t> m_nextId{0};
};
