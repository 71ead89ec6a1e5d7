#pragma once

// Work handed from one side of the game to the other: simulation code queues presentation
// changes, presentation code queues calls that must run at a simulation frame boundary. The
// owner of the queue runs each task later at a fixed point of its loop, on its own thread,
// and then destroys it. TC_Presentation is run by the presentation update, TC_SimulationFrame
// before each simulation frame.

#include <cstdint>
#include <memory>

class TaskInterface
{
public:
    // The channels a task runs on.
    enum TaskChannel : int
    {
        TC_Presentation = 0,
        TC_SimulationFrame = 1,
    };
    static constexpr int kChannelCount = 2;

    class Task
    {
    public:
        Task() = default;
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;
        virtual ~Task() = default;

        // The channel the task must run on.
        virtual int GetChannel() const = 0;
        virtual void Execute() = 0;

        int32_t id = -1;  // stamped by the queue; -1 until then
    };

    virtual ~TaskInterface() = default;

    // Takes the task and returns its id (unique across channels, from 1 on); a task whose
    // channel is not one of the channels is refused: destroyed unrun, -1 returned.
    virtual int32_t AddTask(std::unique_ptr<Task> task) = 0;
    // True while the task is queued or waits in the run of its channel.
    virtual bool IsTaskPending(int channel, int32_t id) = 0;
    // Destroys the task unrun if it is still queued; a task already taken into a run stays.
    virtual void CancelTask(int channel, int32_t id) = 0;
    // Destroys every task of both channels without running it.
    virtual void ClearAll() = 0;
};
