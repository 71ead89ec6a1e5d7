#include "game/nis/eventeditlog.h"

#include <algorithm>

namespace NIS
{
namespace
{
EventEditLog* g_log = nullptr;

std::unique_ptr<Event> CopyOf(const Event* event)
{
    return event != nullptr ? CloneEvent(event, event->GetId()) : nullptr;
}
}  // namespace

EventEditLog* EventEditLog::Instance()
{
    return g_log;
}

void EventEditLog::SetInstance(EventEditLog* log)
{
    g_log = log;
}

void EventEditLog::Record(int32_t controllerId, int32_t eventId, const Event* before,
                          const Event* after)
{
    if (!enabled_ || editGroup_ == 0)
    {
        return;
    }
    const auto found =
        std::find_if(records_.begin(), records_.end(),
                     [&](const std::shared_ptr<EventEditRecord>& r)
                     { return r->controllerId == controllerId && r->eventId == eventId; });
    if (found == records_.end())
    {
        auto record = std::make_shared<EventEditRecord>();
        record->editGroup = editGroup_;
        record->controllerId = controllerId;
        record->eventId = eventId;
        record->before = CopyOf(before);
        record->after = CopyOf(after);
        records_.push_back(std::move(record));
        return;
    }
    (*found)->after = CopyOf(after);  // the first change's before-copy stays
}

void RecordEventEdit(int32_t controllerId, int32_t eventId, const Event* before, const Event* after)
{
    if (EventEditLog* log = EventEditLog::Instance())
    {
        log->Record(controllerId, eventId, before, after);
    }
}
}  // namespace NIS
