#pragma once

// The game session's one network listener: registered for every listener kind, it hands each
// network event, in order, to the delegates that the session's parts added (chat, message
// controller, arbitrators, load arbitrator, controllers, UI). Each delegate picks its events by
// listener kind and, for messages, by channel code.
//
// A delegate may add or remove delegates from within its own call on the same thread: one
// added during a fan-out first hears the next event; one removed during a fan-out is only
// marked and is not called again, and the list is compacted once the outermost fan-out ends.
// The recursive mutex guards the list.

#include <cstddef>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "engine/platform/recursivemutex.h"
#include "shared/network/core/listener.h"

using NetworkEventDelegate = Net::EventDelegate;

class NetworkListenerWrapper : public Net::Listener
{
public:
    NetworkListenerWrapper();
    ~NetworkListenerWrapper() override;

    // Appends the delegate unless an equal one is in the list.
    void AddDelegate(const NetworkEventDelegate& delegate);
    // Removes the first equal delegate; nothing when there is none.
    void RemoveDelegate(const NetworkEventDelegate& delegate);
    size_t GetDelegateCount() const;
    bool IsDispatching() const;

    // The fan-out: every delegate in list order with the event.
    void OnEvent(const Net::Event& event);

private:
    struct Entry
    {
        NetworkEventDelegate delegate;
        bool removed = false;
    };

    int m_dispatchDepth = 0;
    std::vector<Entry> m_delegates;
    mutable Plat::RecursiveMutex m_mutex;  // guards the two above
};
