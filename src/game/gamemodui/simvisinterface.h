#pragma once

// What the in-game interface asks of the match's visual side: a screen rectangle drawn for
// one frame, the per-frame visual step (with movie capture), and the list of animated visuals.
// The game session implements it (GameSimVis). Main thread.

#include <cstdint>
#include <vector>

class Visual;

class SimVisInterface
{
public:
    // A rectangle in screen units (0..1 from the top left).
    struct ScreenRect
    {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
    };

    virtual ~SimVisInterface() = default;

    // Unused by this program; they do nothing.
    virtual void SetValue(uint32_t value) = 0;
    virtual void SetFactor(float value) = 0;
    // Drawn once at the next Update, outlined with colour B and then colour A (0xAARRGGBB).
    virtual void DrawScreenRect(const ScreenRect& rect, uint32_t colourA, uint32_t colourB) = 0;
    // Once per frame.
    virtual void Update() = 0;
    // Empties the list and fills it with every animator visual of the visual manager, in its
    // order.
    virtual void CollectAnimatorVisuals(std::vector<Visual*>& visuals) = 0;
};
