#pragma once

// The front end's cursor tooltip ("tooltip" movie, panel slot 71, movie layer 2): a text shown
// at the mouse cursor and kept on screen, scaled as the popup menu. Main thread.

#include <cstdint>

#include "engine/localizer/locstring.h"
#include "game/game/src/frontend/scaleformfrontend/cursoroverlaymanager.h"

class GFxMovieView;

class ToolTipManager : public CursorOverlayManager
{
public:
    static constexpr const char* kMovieName = "tooltip";
    static constexpr int32_t kLayer = 2;

    ToolTipManager();
    explicit ToolTipManager(GFxMovieView* view);

    // Shows the text at the cursor, kept on screen.
    void Show(const LocString& text);
    // Hides the tooltip when it is shown.
    void Hide();

private:
    void OnExit(const char* args);
};
