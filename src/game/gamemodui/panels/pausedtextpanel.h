#pragma once

// The "paused" caption: one text in the middle of the screen while the game session holds the
// match paused. The paused-text binding writes the text and shows the panel; the in-game UI
// hides it when the pause ends. It never takes the mouse. While it lives the panel holds its
// movie id in panel slot 63; the in-game UI keeps it in layer 2. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class PausedTextPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\hud\\paused_text";
    static constexpr int32_t kPanelSlot = 63;
    static constexpr int32_t kLayer = 2;
    static constexpr const char* kTextPath = "/text_mc/paused_text";

    PausedTextPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit PausedTextPanel(GFxMovieView* view);
    ~PausedTextPanel() override;

    // The live panel of slot 63 in layer 2; null when none lives.
    static PausedTextPanel* Find();

    // SFMovie: never hit; the movie's size times the scale (each truncated), centred in the
    // cell by integer division.
    bool HitTest(float x, float y) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
};
