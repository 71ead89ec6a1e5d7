/*
 * Keeps an observer list and a table of masks in step: attaching and detaching update both, and a
 * delivery walks the list, looking up each observer's mask before passing the event on.
 */
#include "engine/corvane/controller/modeventobservable.h"

#include <algorithm>

void ModEventObservable::AttachModObserver(ModEventObserver* observer, uint32_t kindMask)
{
    if (observer == nullptr)
    {
        return;
    }
    for (MaskEntry& entry : m_masks)
    {
        if (entry.observer == observer)
        {
            entry.mask = kindMask;
            m_observers.AttachObserver(observer);
            return;
        }
    }
    m_masks.push_back({observer, kindMask});
    m_observers.AttachObserver(observer);
}

void ModEventObservable::DetachModObserver(ModEventObserver* observer)
{
    if (m_observers.DetachObserver(observer))
    {
        std::erase_if(m_masks,
                      [observer](const MaskEntry& entry) { return entry.observer == observer; });
    }
}

void ModEventObservable::NotifyModObservers(const ModEvent& event)
{
    m_observers.Notify(
        [this, &event](ModEventObserver& observer)
        {
            for (const MaskEntry& entry : m_masks)
            {
                if (entry.observer == &observer)
                {
                    // With a mask of 0x5, kinds 0x1 and 0x4 are delivered and 0x2 is not.
                    if ((entry.mask & event.kind) != 0)
                    {
                        observer.OnModEvent(event);
                    }
                    // Leaving at once matters: OnModEvent may attach or detach, which can change
                    // m_masks and invalidate this loop's iterators.
                    return;
                }
            }
        });
}
