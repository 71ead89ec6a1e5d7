#pragma once

// The edit log of curve-key changes: within an edit group, one record per (controller, event)
// holding a copy of the event before the group's first change and after its last one.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/nis/event.h"

namespace NIS
{
struct EventEditRecord
{
    int32_t editGroup = 0;
    int32_t controllerId = 0;
    int32_t eventId = 0;
    std::unique_ptr<Event> before;  // may be null (the event did not exist)
    std::unique_ptr<Event> after;   // may be null (the event was removed)
};

class EventEditLog
{
public:
    // The log the curve editing operations record into; null while there is none.
    static EventEditLog* Instance();
    static void SetInstance(EventEditLog* log);

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }
    // 0 is no group: nothing is recorded.
    void SetEditGroup(int32_t group) { editGroup_ = group; }
    int32_t GetEditGroup() const { return editGroup_; }

    // Records one change of `eventId` of `controllerId`; `before` and `after` are copied.
    void Record(int32_t controllerId, int32_t eventId, const Event* before, const Event* after);

    const std::vector<std::shared_ptr<EventEditRecord>>& GetRecords() const { return records_; }
    void Clear() { records_.clear(); }

private:
    bool enabled_ = false;
    int32_t editGroup_ = 0;
    std::vector<std::shared_ptr<EventEditRecord>> records_;
};

// Records into the current log when there is one and it is enabled.
void RecordEventEdit(int32_t controllerId, int32_t eventId, const Event* before,
                     const Event* after);
}  // namespace NIS
