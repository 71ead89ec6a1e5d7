#pragma once

// What a script's event waits on while a spoken line plays: the line's localised-text id, the
// task that starts the line (its queue and id) and whether the match's pause holds it. It is
// not done while the match is paused or a pause is pending (pause-aware), nor while its task
// still waits in the queue, even when the line is not queued yet; after that it is done once
// the talking head no longer has the line queued. Cancelling it before its task ran takes the
// task out of the queue, so the line is never spoken.
//
// The talking head's list of queued lines belongs to the speech of the HUD; it answers through
// the queued-line query (SetQueuedLineQuery). Without one no line counts as queued.
//
// Asked by the scripting system's event update; the queue and the list answer under their own
// locks.

#include <cstdint>
#include <functional>
#include <memory>

#include "game/gamemod/mod/veskeventsystem.h"
#include "shared/assist/taskinterface.h"

class SubtitleWaitObj : public VeskEventSystem::WaitObject
{
public:
    using QueuedLineQuery = std::function<bool(uint32_t locID)>;

    SubtitleWaitObj(uint32_t locID, bool pauseAware, int queue, int32_t taskID);
    ~SubtitleWaitObj() override = default;
    SubtitleWaitObj(const SubtitleWaitObj&) = delete;
    SubtitleWaitObj& operator=(const SubtitleWaitObj&) = delete;

    // Hands the task that starts the line to the match's task queue and makes its wait object
    // (pause-aware, as the library's speech functions make them); null (the task dropped)
    // outside a match.
    static std::unique_ptr<SubtitleWaitObj> QueueLine(uint32_t locID,
                                                      std::unique_ptr<TaskInterface::Task> task);

    // Takes the task out of the queue when it has not run yet.
    void Cancel() override;
    bool IsDone() const override;

    uint32_t GetLocID() const { return m_locID; }
    bool IsPauseAware() const { return m_pauseAware; }
    int GetQueue() const { return m_queue; }
    int32_t GetTaskID() const { return m_taskID; }

    // The talking head's answer whether a line is still queued; empty: none is. Any thread.
    static void SetQueuedLineQuery(QueuedLineQuery query);

private:
    uint32_t m_locID;
    bool m_pauseAware;
    int m_queue;
    int32_t m_taskID;
};
