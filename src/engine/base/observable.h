#pragma once

// A list of observer pointers in attachment order; each observer is held at most once.
// While a notification runs, attaching and detaching are deferred: a detached observer is
// not called again in that notification (nor in nested ones), an attached one is first called
// by the next notification, and both lists are applied when the outermost notification ends.
// Nested notifications are safe. Destroying the list tells no observer.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/base/smallvector.h"

namespace ast
{
template <class Observer>
class Observable
{
public:
    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    void AttachObserver(Observer* observer);
    void DetachObserver(Observer* observer);
    void AddObserver(Observer* observer) { AttachObserver(observer); }
    void RemoveObserver(Observer* observer) { DetachObserver(observer); }

    // Calls fn(observer&) for each observer in order.
    template <class Fn>
    void Notify(Fn&& fn);

    // Observers that a notification would call now (deferred changes applied).
    size_t ObserverCount() const;
    bool HasObserver(const Observer* observer) const;
    bool IsNotifying() const { return m_notifyDepth > 0; }

protected:
    void RemoveObserverEntry(Observer* observer);

private:
    template <class List>
    static bool Contains(const List& list, const Observer* observer)
    {
        return std::find(list.begin(), list.end(), observer) != list.end();
    }
    template <class List>
    static bool Erase(List& list, const Observer* observer)
    {
        auto it = std::find(list.begin(), list.end(), observer);
        if (it == list.end())
        {
            return false;
        }
        list.erase(it);
        return true;
    }
    void EndNotification();

    std::vector<Observer*> m_observers;
    int m_notifyDepth = 0;
    // Changes made during a notification are few (an observer detaching itself as it hears
    // of a death, say): they wait inside the list, without a heap block.
    ast::smallvector<Observer*, 2> m_pendingRemovals;
    ast::smallvector<Observer*, 2> m_pendingAdditions;
};

template <class Observer>
void Observable<Observer>::AttachObserver(Observer* observer)
{
    if (observer == nullptr)
    {
        return;
    }
    if (!IsNotifying())
    {
        if (!Contains(m_observers, observer))
        {
            m_observers.push_back(observer);
        }
        return;
    }
    if (Erase(m_pendingRemovals, observer))
    {
        return;
    }
    if (!Contains(m_observers, observer) && !Contains(m_pendingAdditions, observer))
    {
        m_pendingAdditions.push_back(observer);
    }
}

template <class Observer>
void Observable<Observer>::DetachObserver(Observer* observer)
{
    RemoveObserverEntry(observer);
}

template <class Observer>
void Observable<Observer>::RemoveObserverEntry(Observer* observer)
{
    if (!IsNotifying())
    {
        Erase(m_observers, observer);
        return;
    }
    if (Erase(m_pendingAdditions, observer))
    {
        return;
    }
    if (Contains(m_observers, observer) && !Contains(m_pendingRemovals, observer))
    {
        m_pendingRemovals.push_back(observer);
    }
}

template <class Observer>
template <class Fn>
void Observable<Observer>::Notify(Fn&& fn)
{
    struct Guard
    {
        Observable* self;
        ~Guard() { self->EndNotification(); }
    };
    ++m_notifyDepth;
    Guard guard{this};
    // The list itself does not change while notifying; only the pending lists do.
    for (size_t i = 0; i < m_observers.size(); ++i)
    {
        Observer* observer = m_observers[i];
        if (!Contains(m_pendingRemovals, observer))
        {
            fn(*observer);
        }
    }
}

template <class Observer>
void Observable<Observer>::EndNotification()
{
    if (--m_notifyDepth > 0)
    {
        return;
    }
    for (Observer* observer : m_pendingRemovals)
    {
        Erase(m_observers, observer);
    }
    m_pendingRemovals.clear();
    for (Observer* observer : m_pendingAdditions)
    {
        m_observers.push_back(observer);
    }
    m_pendingAdditions.clear();
}

template <class Observer>
size_t Observable<Observer>::ObserverCount() const
{
    return m_observers.size() - m_pendingRemovals.size() + m_pendingAdditions.size();
}

template <class Observer>
bool Observable<Observer>::HasObserver(const Observer* observer) const
{
    if (Contains(m_pendingAdditions, observer))
    {
        return true;
    }
    return Contains(m_observers, observer) && !Contains(m_pendingRemovals, observer);
}
}  // namespace ast
