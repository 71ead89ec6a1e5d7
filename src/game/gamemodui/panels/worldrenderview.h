#pragma once

// What the world view's movie asks of the game's 3D view: the window area the world is drawn
// in, the drag box of the current frame, and the per-frame step. Main thread.

#include <cstdint>

#include "engine/math/colour.h"
#include "engine/math/shapes.h"

class WorldRenderView
{
public:
    // A window area in pixels: left and top included, right and bottom excluded.
    struct Viewport
    {
        int32_t left = 0;
        int32_t right = 0;
        int32_t top = 0;
        int32_t bottom = 0;

        friend constexpr bool operator==(const Viewport&, const Viewport&) = default;
    };

    virtual ~WorldRenderView() = default;

    virtual void SetViewport(const Viewport& viewport) = 0;
    // The drag box to draw at the next Update, in fractions of the window (x0..x1, y0..y1 from
    // the top left), with its edge and fill colours.
    virtual void SetSelectionBox(const Math::Rect2f& box, const Math::Colour& edge,
                                 const Math::Colour& fill) = 0;
    // Once per frame, before the movies are drawn.
    virtual void Update() = 0;
};
