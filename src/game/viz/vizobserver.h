#pragma once

// What the visual manager tells interested objects: each object it destroys, and its frame.
// Observers register with Manager::AddObserver and leave with RemoveObserver before they go.

namespace Viz
{
class Object;

class Observer
{
public:
    virtual ~Observer() = default;
    // A further notification, which the engine's observers leave empty.
    virtual void OnNotify() {}
    // Called with each object the manager destroys.
    virtual void NotifyObject(Object* /*object*/) {}
    // The per-frame tick with the frame time in seconds.
    virtual void OnUpdate(float /*seconds*/) {}
};
}  // namespace Viz
