#pragma once

// The front end's cursor tooltip ("tooltip" movie, panel slot 71, movie layer 2): a text shown
// at the mouse cursor and kept on screen, scaled as the popup menu. Main thread.

#include <cstdint>

#include "engine/localizer/locstring.h"
#include "game/game/src/frontend/scaleformfrontend/basesfemanager.h"

class GFxMovieView;

class ToolTipManager : public BaseSFEManager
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
    bool IsShown() const { return m_shown; }

    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void OnExit(const char* args);

    float m_anchorX = 0.0f;
    float m_anchorY = 0.0f;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_shown = false;
};
