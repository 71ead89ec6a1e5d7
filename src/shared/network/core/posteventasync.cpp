#include "shared/network/core/posteventasync.h"

#include <utility>

#include "shared/network/core/listener.h"

namespace Net
{
PostEventAsync::PostEventAsync(std::string label, std::unique_ptr<Event> event)
    : AsyncJob("PostEventAsync"), m_label(std::move(label)), m_event(std::move(event))
{
}

JobState PostEventAsync::Process()
{
    if (m_event != nullptr)
    {
        ListenerRegistry::Instance().DispatchEvent(*m_event);
    }
    return kJobFinished;
}
}  // namespace Net
