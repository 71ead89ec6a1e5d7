#pragma once

// A list of observer pointers in attachment order; each observer is held at most once.
// While a notification runs, detaching is deferred: a detached observer is not called again
// in that notification (nor in nested ones) and is taken out when the outermost notification
// ends. What attaching does meanwhile is the list's policy (ObserverAttach). Nested
// notifications are safe, and so is an observer that throws. Destroying the list tells no
// observer. A list can be disabled: then attaching does nothing and notifications call nobody.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/base/smallvector.h"

namespace ast
{
// What attaching does while a notification runs.
enum class ObserverAttach
{
    // Waits for the outermost notification to end, then appends. A detach and an attach of the
    // same observer within one notification cancel each other: the observer keeps its place.
    AfterNotification,
    // Appends at once: the notifications already running do not reach it, those started later
    // (nested ones) do. An observer detached and attached again in one notification moves to
    // the end.
    AtOnce,
};

template <class Observer, ObserverAttach kAttach = ObserverAttach::AfterNotification>
class Observable
{
public:
    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    // False when the observer is null or attached already, or the list is disabled.
    bool AttachObserver(Observer* observer);
    // False when the observer was not attached.
    bool DetachObserver(Observer* observer);
    void AddObserver(Observer* observer) { AttachObserver(observer); }
    void RemoveObserver(Observer* observer) { DetachObserver(observer); }

    // Calls fn(observer&) for each observer in order.
    template <class Fn>
    void Notify(Fn&& fn);

    // Observers that a notification would call now (deferred changes applied).
    size_t ObserverCount() const;
    bool HasObserver(const Observer* observer) const;
    bool IsNotifying() const { return m_notifyDepth > 0; }
    // Enabled from construction.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

private:
    struct Entry
    {
        Observer* observer;
        bool detached;  // during a notification; taken out when the outermost one ends
    };

    // The entry of an attached observer (not detached), or null.
    Entry* FindAttached(const Observer* observer);
    const Entry* FindAttached(const Observer* observer) const;
    void EndNotification();

    std::vector<Entry> m_entries;
    int m_notifyDepth = 0;
    bool m_anyDetached = false;
    bool m_enabled = true;
    // Attachments waiting for the end of a notification (AfterNotification). They are few (an
    // observer attaching another as it hears of a change): they wait inside the list, without
    // a heap block.
    ast::smallvector<Observer*, 2> m_pendingAttachments;
};

template <class Observer, ObserverAttach kAttach>
auto Observable<Observer, kAttach>::FindAttached(const Observer* observer) -> Entry*
{
    for (Entry& entry : m_entries)
    {
        if (!entry.detached && entry.observer == observer)
        {
            return &entry;
        }
    }
    return nullptr;
}

template <class Observer, ObserverAttach kAttach>
auto Observable<Observer, kAttach>::FindAttached(const Observer* observer) const -> const Entry*
{
    return const_cast<Observable*>(this)->FindAttached(observer);
}

template <class Observer, ObserverAttach kAttach>
bool Observable<Observer, kAttach>::AttachObserver(Observer* observer)
{
    if (!m_enabled || observer == nullptr || FindAttached(observer) != nullptr)
    {
        return false;
    }
    if (kAttach == ObserverAttach::AfterNotification && IsNotifying())
    {
        // A detach waiting in this notification is taken back: the observer keeps its place.
        for (Entry& entry : m_entries)
        {
            if (entry.observer == observer)
            {
                entry.detached = false;
                return true;
            }
        }
        if (std::find(m_pendingAttachments.begin(), m_pendingAttachments.end(), observer) !=
            m_pendingAttachments.end())
        {
            return false;
        }
        m_pendingAttachments.push_back(observer);
        return true;
    }
    m_entries.push_back({observer, false});
    return true;
}

template <class Observer, ObserverAttach kAttach>
bool Observable<Observer, kAttach>::DetachObserver(Observer* observer)
{
    if (kAttach == ObserverAttach::AfterNotification && IsNotifying())
    {
        const auto pending =
            std::find(m_pendingAttachments.begin(), m_pendingAttachments.end(), observer);
        if (pending != m_pendingAttachments.end())
        {
            m_pendingAttachments.erase(pending);
            return true;
        }
    }
    Entry* entry = FindAttached(observer);
    if (entry == nullptr)
    {
        return false;
    }
    if (IsNotifying())
    {
        entry->detached = true;
        m_anyDetached = true;
    }
    else
    {
        m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
    }
    return true;
}

template <class Observer, ObserverAttach kAttach>
template <class Fn>
void Observable<Observer, kAttach>::Notify(Fn&& fn)
{
    if (!m_enabled)
    {
        return;
    }
    struct Guard
    {
        Observable* self;
        ~Guard() { self->EndNotification(); }
    };
    ++m_notifyDepth;
    Guard guard{this};
    // Those attached when the notification starts; entries are only appended meanwhile, and
    // the vector may grow during a call, so the pointer is read first.
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (!m_entries[i].detached)
        {
            Observer* observer = m_entries[i].observer;
            fn(*observer);
        }
    }
}

template <class Observer, ObserverAttach kAttach>
void Observable<Observer, kAttach>::EndNotification()
{
    if (--m_notifyDepth > 0)
    {
        return;
    }
    if (m_anyDetached)
    {
        std::erase_if(m_entries, [](const Entry& entry) { return entry.detached; });
        m_anyDetached = false;
    }
    for (Observer* observer : m_pendingAttachments)
    {
        m_entries.push_back({observer, false});
    }
    m_pendingAttachments.clear();
}

template <class Observer, ObserverAttach kAttach>
size_t Observable<Observer, kAttach>::ObserverCount() const
{
    const size_t attached = static_cast<size_t>(std::count_if(
        m_entries.begin(), m_entries.end(), [](const Entry& entry) { return !entry.detached; }));
    return attached + m_pendingAttachments.size();
}

template <class Observer, ObserverAttach kAttach>
bool Observable<Observer, kAttach>::HasObserver(const Observer* observer) const
{
    return FindAttached(observer) != nullptr ||
           std::find(m_pendingAttachments.begin(), m_pendingAttachments.end(), observer) !=
               m_pendingAttachments.end();
}
}  // namespace ast
