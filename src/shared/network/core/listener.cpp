#include "shared/network/core/listener.h"

#include <algorithm>

namespace Net
{
namespace
{
std::vector<Listener*>& Listeners()
{
    static std::vector<Listener*> listeners;
    return listeners;
}
}  // namespace

Listener::Listener(int32_t kind) : m_kind(kind)
{
    Listeners().push_back(this);
}

Listener::~Listener()
{
    std::erase(Listeners(), this);
}

namespace ListenerRegistry
{
void Deliver(const Event& event)
{
    const std::vector<Listener*> snapshot = Listeners();
    for (Listener* listener : snapshot)
    {
        const std::vector<Listener*>& current = Listeners();
        if (std::find(current.begin(), current.end(), listener) == current.end())
        {
            continue;
        }
        if (listener->GetListenerKind() == event.listenerKind ||
            listener->GetListenerKind() == kListenerAll)
        {
            listener->OnEvent(event);
        }
    }
}

size_t GetListenerCount(int32_t kind)
{
    const std::vector<Listener*>& listeners = Listeners();
    return static_cast<size_t>(std::count_if(listeners.begin(), listeners.end(),
                                             [kind](const Listener* listener)
                                             { return listener->GetListenerKind() == kind; }));
}
}  // namespace ListenerRegistry
}  // namespace Net
