#pragma once

// The observers of one controller's notices (ModEvent), each with the mask of the kinds it
// hears, told in the order they were attached. An observer may detach (itself or another)
// while being told: it is marked and taken out after the outermost delivery.

#include <cstdint>
#include <vector>

#include "engine/base/observable.h"
#include "engine/corvane/controller/modevent.h"

class ModEventObservable
{
public:
    ModEventObservable() = default;
    virtual ~ModEventObservable() = default;
    ModEventObservable(const ModEventObservable&) = delete;
    ModEventObservable& operator=(const ModEventObservable&) = delete;

    // Attaching an observer again replaces its mask.
    void AttachModObserver(ModEventObserver* observer, uint32_t kindMask);
    void DetachModObserver(ModEventObserver* observer);
    // Tells every observer whose mask holds the event's kind.
    void NotifyModObservers(const ModEvent& event);

private:
    // Attached at once, so a delivery started by an observer reaches one attached before it.
    ast::Observable<ModEventObserver, ast::ObserverAttach::AtOnce> m_observers;
    // Masks by observer, in the same order as m_observers (looked up linearly; lists are short).
    struct MaskEntry
    {
        ModEventObserver* observer;
        uint32_t mask;
    };
    std::vector<MaskEntry> m_masks;
};
