#pragma once

// The job that delivers one event to the listeners on its first step, for an event that must
// reach them on the next pass of a job driver rather than at once.

#include <memory>
#include <string>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/event.h"

namespace Net
{
class PostEventAsync : public AsyncJob
{
public:
    // `label` names the creator; `event` may be null (nothing is delivered).
    PostEventAsync(std::string label, std::unique_ptr<Event> event);

    // Delivers the event through the listener registry and finishes.
    JobState Process() override;

    const std::string& GetLabel() const { return m_label; }

private:
    std::string m_label;
    std::unique_ptr<Event> m_event;
};
}  // namespace Net
