/*
 * Converts the pixel viewport into fractions of the window, the unit the drag box is compared in,
 * and hands the cut box with its packed colours to the visual side.
 */
#include "game/gamemodui/panels/simvisrenderview.h"

#include <algorithm>

#include "engine/platform/window.h"
#include "game/gamemodui/simvisinterface.h"

void SimVisRenderView::SetSelectionBox(const Math::Rect2f& box, const Math::Colour& edge,
                                       const Math::Colour& fill)
{
    SimVisInterface::ScreenRect rect{box.x0, box.y0, box.x1, box.y1};
    const int32_t width = Plat::Window::GetWidth();
    const int32_t height = Plat::Window::GetHeight();
    // Positive sizes keep the divisions below valid, and the ordered edges give std::clamp a lower
    // bound that does not exceed the upper one.
    const bool hasViewport = m_viewport.right > m_viewport.left &&
                             m_viewport.bottom > m_viewport.top && width > 0 && height > 0;
    if (hasViewport)
    {
        const float left = static_cast<float>(m_viewport.left) / static_cast<float>(width);
        const float right = static_cast<float>(m_viewport.right) / static_cast<float>(width);
        const float top = static_cast<float>(m_viewport.top) / static_cast<float>(height);
        const float bottom = static_cast<float>(m_viewport.bottom) / static_cast<float>(height);
        if (rect.right < left || rect.left > right || rect.bottom < top || rect.top > bottom)
        {
            return;
        }
        // In a window 1920 wide, a viewport ending at 1440 has its right edge at 0.75, so a box
        // reaching to 0.9 is cut there.
        rect.left = std::clamp(rect.left, left, right);
        rect.right = std::clamp(rect.right, left, right);
        rect.top = std::clamp(rect.top, top, bottom);
        rect.bottom = std::clamp(rect.bottom, top, bottom);
    }
    m_simVis.DrawScreenRect(rect, edge.Packed(), fill.Packed());
}

void SimVisRenderView::Update()
{
    m_simVis.Update();
}
