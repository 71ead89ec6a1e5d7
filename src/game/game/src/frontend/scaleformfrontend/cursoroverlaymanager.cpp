/*
 * Opens a movie at the mouse cursor and closes it again. Opening stores the box size the movie
 * answers and the cursor position before it updates the viewport, because AdjustViewport hands
 * these stored values to the layout helper. Closing works only after an opening, and leaves the
 * stored size and anchor in place.
 */
#include "game/game/src/frontend/scaleformfrontend/cursoroverlaymanager.h"

#include "engine/platform/input.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "kits/gfx/gfx.h"

CursorOverlayManager::CursorOverlayManager(const char* movieName, int32_t panelSlot, float offsetX,
                                           float offsetY)
    : BaseSFEManager(movieName, panelSlot), m_offsetX(offsetX), m_offsetY(offsetY)
{
    SetVisibleQuiet(false);
}

CursorOverlayManager::CursorOverlayManager(GFxMovieView* view, const char* movieName,
                                           int32_t panelSlot, float offsetX, float offsetY)
    : BaseSFEManager(view, movieName, panelSlot), m_offsetX(offsetX), m_offsetY(offsetY)
{
    SetVisibleQuiet(false);
}

void CursorOverlayManager::OpenAtCursor(const char* function, const GFxValue* args, uint32_t count)
{
    SetVisible(true);
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (view)
    {
        // An answer that fails or is not a string leaves the size of the previous opening in use,
        // or 0 by 0 on the first.
        GFxValue answer;
        if (view->Invoke(function, &answer, args, count) && answer.IsString())
        {
            FEOverlayLayout::ReadSize(answer.string, m_boxWidth, m_boxHeight);
        }
    }
    Plat::Input::GetCursorPos(m_anchorX, m_anchorY);
    UpdateViewport();
    if (view)
    {
        view->HandleEvent(GFxEvent::Mouse(GFxEvent::MouseUp, 0.0f, 0.0f));
    }
    m_shown = true;
}

bool CursorOverlayManager::CloseOverlay(const char* function)
{
    if (!m_shown)
    {
        return false;
    }
    // Cleared before the movie is called, so a close made from within that call returns false
    // instead of running twice.
    m_shown = false;
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (view)
    {
        view->Invoke(function, nullptr, nullptr, 0);
    }
    SetVisible(false);
    return true;
}

void CursorOverlayManager::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                          int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FEOverlayLayout::PlaceAtAnchor(width, height, scale, m_anchorX, m_anchorY, m_offsetX, m_offsetY,
                                   m_boxWidth, m_boxHeight, left, top, movieWidth, movieHeight);
}
