#pragma once

// What the visualisation manager tells interested parties: each object it registers, each
// object it removes (before its factory destroys it) and the end of each frame's main update
// pass. Observers are not owned: they register with Manager::AddObserver and leave with
// RemoveObserver before they go.

namespace Viz
{
class Object;

class Observer
{
public:
    virtual ~Observer() = default;
    virtual void OnObjectAdded(Object* /*object*/) {}
    virtual void NotifyObject(Object* /*object*/) {}
    // The frame time in seconds.
    virtual void OnUpdate(float /*dt*/) {}
};
}  // namespace Viz
