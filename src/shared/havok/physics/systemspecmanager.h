#pragma once

// The physics system-spec level (0 MinSpec, 1 MidSpec, 2 HighSpec) and those who follow it. The
// visual layer's watch over the "Physics" setting passes each new level to
// NotifySystemSpecObservers, which tells every observer attached to the one manager (the effect
// debris sets its limit by it). The manager lives from static initialisation to exit; after its
// destruction nothing is told. An observer attached or detached while a notification runs
// waits for its end: one detached is not called again, one attached hears the next level.
// Main thread (the presentation's).

#include <cstddef>
#include <cstdint>

#include "engine/base/observable.h"

namespace Phy
{
class SystemSpecObserver
{
public:
    virtual ~SystemSpecObserver() = default;
    // The level in force from now on (0 to 2).
    virtual void OnSystemSpecChanged(uint32_t level) = 0;
};

class SystemSpecManager final : public ast::Observable<SystemSpecObserver>
{
public:
    static constexpr uint32_t kInitialLevel = 1;
    static constexpr uint32_t kHighestLevel = 2;

    SystemSpecManager();
    ~SystemSpecManager();

    // Null before static initialisation made it and after exit destroyed it.
    static SystemSpecManager* Instance();

    // The last level notified (above 2 counts as 2); 1 until the setting has been read.
    uint32_t GetLevel() const { return m_level; }
    // Marks the manager as notifying, tells each observer in list order (those detached
    // meanwhile are skipped), clears the mark, then applies the detachments and attachments
    // made meanwhile. A notification from inside one tells everyone of the newer level too.
    void Notify(uint32_t level);

private:
    uint32_t m_level = kInitialLevel;
};

// The manager's Notify, when the manager exists.
void NotifySystemSpecObservers(uint32_t level);
}  // namespace Phy
