#pragma once

// A front-end manager movie opened at the mouse cursor (the popup menu, the tooltip): the
// movie answers its opening call with its box size as "<width>:<height>", and the box is
// placed at the cursor, moved by a fixed offset, kept on screen and scaled with the screen
// between half and full size, then by 1.5. Main thread.

#include <cstdint>

#include "game/game/src/frontend/scaleformfrontend/basesfemanager.h"

class GFxMovieView;
struct GFxValue;

class CursorOverlayManager : public BaseSFEManager
{
public:
    bool IsShown() const { return m_shown; }

    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

protected:
    // The offset is in fractions of the screen, taken off the cursor position. The movie
    // starts hidden.
    CursorOverlayManager(const char* movieName, int32_t panelSlot, float offsetX, float offsetY);
    CursorOverlayManager(GFxMovieView* view, const char* movieName, int32_t panelSlot,
                         float offsetX, float offsetY);

    // Shows the movie, calls `function` with the arguments and reads the box size it answers,
    // anchors the box at the cursor, places the movie and sends it a mouse-up.
    void OpenAtCursor(const char* function, const GFxValue* args, uint32_t count);
    // When shown: calls `function` and hides the movie. False when it was not shown.
    bool CloseOverlay(const char* function);

    int32_t GetBoxWidth() const { return m_boxWidth; }
    int32_t GetBoxHeight() const { return m_boxHeight; }

private:
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_anchorX = 0.0f;  // fractions of the screen
    float m_anchorY = 0.0f;
    int32_t m_boxWidth = 0;  // movie units
    int32_t m_boxHeight = 0;
    bool m_shown = false;
};
