#pragma once

// The Vesk panel: a row of seven ability buttons at the top centre of the screen, 10 pixels
// down, scaled by the movie scale alone. Scripts show and hide it; what its buttons show comes
// from the movie itself.
// It publishes its movie id in panel slot 4 while it lives. Main thread.

#include <cstddef>
#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class VeskPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\vesk_panel";
    static constexpr int32_t kPanelSlot = 4;
    static constexpr int32_t kLayer = 1;
    static constexpr int32_t kButtons = 7;
    static constexpr int32_t kTopOffset = 10;
    static constexpr size_t kPathBuffer = 256;

    VeskPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit VeskPanel(GFxMovieView* view);
    ~VeskPanel() override;

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
