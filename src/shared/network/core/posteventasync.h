#pragma once

// A job that raises one event on its first step: for an answer that must reach the listeners
// on the next pass of a job driver instead of inside the call that made it.

#include <memory>
#include <string>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/event.h"

namespace Net
{
class PostEventAsync : public AsyncJob
{
public:
    // `label` names the operation that made the job; the event may be null (nothing raised).
    PostEventAsync(std::string label, std::unique_ptr<Event> event);

    // Raises the event through the listener registry and finishes.
    JobState Process() override;

    const std::string& GetLabel() const { return m_label; }
    const Event* GetEvent() const { return m_event.get(); }

private:
    std::string m_label;
    std::unique_ptr<Event> m_event;
};
}  // namespace Net
