#pragma once

// A task interface for tests: tasks wait in the order queued until the test runs them (the
// owner's fixed point of its loop), then each is executed and destroyed. The channels of the
// queued tasks are kept for the test to look at.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "shared/assist/taskinterface.h"

namespace testsupport
{
class QueuedTasks : public TaskInterface
{
public:
    int32_t AddTask(std::unique_ptr<Task> task) override
    {
        channels.push_back(task->GetChannel());
        task->id = ++m_lastId;
        m_tasks.push_back(std::move(task));
        return m_lastId;
    }
    bool IsTaskPending(int /*channel*/, int32_t id) override
    {
        for (const auto& task : m_tasks)
        {
            if (task->id == id)
            {
                return true;
            }
        }
        return false;
    }
    void CancelTask(int /*channel*/, int32_t /*id*/) override {}
    void ClearAll() override { m_tasks.clear(); }

    // Every queued task runs in order and is destroyed.
    void RunAll()
    {
        std::vector<std::unique_ptr<Task>> run = std::move(m_tasks);
        m_tasks.clear();
        for (auto& task : run)
        {
            task->Execute();
        }
    }
    size_t Pending() const { return m_tasks.size(); }

    std::vector<int> channels;

private:
    std::vector<std::unique_ptr<Task>> m_tasks;
    int32_t m_lastId = 0;
};
}  // namespace testsupport
