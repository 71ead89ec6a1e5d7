/*
 * Passes each network event to a list of delegates that may change while it is being walked. The
 * list and the dispatch depth are shared by all methods under one mutex, which OnEvent holds
 * during the calls, so a delegate can re-enter on its own thread while other threads wait.
 */
#include "game/game/src/gameobj/network/networklistenerwrapper.h"

#include <algorithm>
#include <mutex>

NetworkListenerWrapper::NetworkListenerWrapper()
    : Net::Listener(Net::EventDelegate(this, &NetworkListenerWrapper::OnEvent))
{
}

NetworkListenerWrapper::~NetworkListenerWrapper() = default;

void NetworkListenerWrapper::AddDelegate(const NetworkEventDelegate& delegate)
{
    std::lock_guard lock(m_mutex);
    // Entries marked as removed are ignored, so a delegate removed and added again during a
    // fan-out gets a new entry at the end.
    const bool present = std::any_of(m_delegates.begin(), m_delegates.end(),
                                     [&delegate](const Entry& entry)
                                     { return !entry.removed && entry.delegate == delegate; });
    if (!present)
    {
        m_delegates.push_back({delegate, false});
    }
}

void NetworkListenerWrapper::RemoveDelegate(const NetworkEventDelegate& delegate)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_delegates.begin(), m_delegates.end(),
                                    [&delegate](const Entry& entry)
                                    { return !entry.removed && entry.delegate == delegate; });
    if (found == m_delegates.end())
    {
        return;
    }
    // Erasing during a fan-out would shift later entries down under the index in OnEvent, which
    // would then skip one.
    if (m_dispatchDepth > 0)
    {
        found->removed = true;
    }
    else
    {
        m_delegates.erase(found);
    }
}

size_t NetworkListenerWrapper::GetDelegateCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count_if(m_delegates.begin(), m_delegates.end(),
                                             [](const Entry& entry) { return !entry.removed; }));
}

bool NetworkListenerWrapper::IsDispatching() const
{
    std::lock_guard lock(m_mutex);
    return m_dispatchDepth > 0;
}

void NetworkListenerWrapper::OnEvent(const Net::Event& event)
{
    std::lock_guard lock(m_mutex);
    ++m_dispatchDepth;
    // Fixed before the loop: with 3 entries at the start, a fourth appended by a delegate is not
    // reached.
    const size_t count = m_delegates.size();
    for (size_t i = 0; i < count && i < m_delegates.size(); ++i)
    {
        if (m_delegates[i].removed)
        {
            continue;
        }
        // A copy: the call may append to the list and move its entries.
        const NetworkEventDelegate delegate = m_delegates[i].delegate;
        delegate(event);
    }
    // A nested fan-out ends at depth 1 and must not compact, because the outer loop still indexes
    // the list.
    if (--m_dispatchDepth == 0)
    {
        std::erase_if(m_delegates, [](const Entry& entry) { return entry.removed; });
    }
}
