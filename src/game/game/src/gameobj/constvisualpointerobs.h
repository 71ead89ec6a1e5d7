#pragma once

// A pointer to a visual that clears itself when the visual goes away. VisualPointerObs gives
// writable access to the same pointer. Main thread.

#include "game/game/src/gameobj/visual.h"

class ConstVisualPointerObs : public VisualObserver
{
public:
    ConstVisualPointerObs() = default;
    ~ConstVisualPointerObs() override;
    ConstVisualPointerObs(const ConstVisualPointerObs&) = delete;
    ConstVisualPointerObs& operator=(const ConstVisualPointerObs&) = delete;

    // Observes `visual` (null: none) in place of the one held; returns the one held before.
    const Visual* Set(const Visual* visual);
    const Visual* Get() const { return m_visual; }

    void OnVisualDestroyed(Visual* visual) override;

protected:
    Visual* m_visual = nullptr;
};

class VisualPointerObs : public ConstVisualPointerObs
{
public:
    VisualPointerObs() = default;
    explicit VisualPointerObs(Visual* visual);

    Visual* Get() const { return m_visual; }
};
