#pragma once

// The front end's drag cursor: the picture of the wargear item being dragged in the War Room,
// drawn over every other front-end screen (movie layer 10) and never taking the mouse. It
// holds its movie id in panel slot 59 while it lives. The movie is stretched over the whole
// width of the screen while the cursor clip keeps the size the War Room's 4:3 fit gives it.
// Main thread.

#include <cstdint>

#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFButton;
class SFText;
class SFWidget;

// The War Room's fit of a natural movie height into a screen of width x height: the height
// fit on screens of 4:3 and wider, shrunk by the screen's shape (times 3/4 of its aspect) on
// narrower ones.
float BridgeFitScale(int32_t width, int32_t height, int32_t movieHeight);

class BridgeCursor : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\front_end\\cursor";
    static constexpr int32_t kPanelSlot = PanelMovieIDs::kBridgeCursor;
    static constexpr int32_t kLayer = 10;

    // Loads the movie through the movie loader.
    BridgeCursor();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit BridgeCursor(GFxMovieView* view);
    ~BridgeCursor() override;

    // The cursor never takes the mouse.
    bool HitTest(float x, float y) override;
    // Fits the movie as the War Room does, centred vertically, then widens it to the whole
    // screen and narrows the cursor clip back to the fitted width.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // The widgets, owned by the movie
    SFWidget* GetCursorWidget() const { return m_cursor; }
    SFButton* GetScaledButton() const { return m_scaled; }
    SFWidget* GetNewMarker() const { return m_newMarker; }
    SFWidget* GetCannotEquipMarker() const { return m_cannotEquip; }
    SFText* GetCountText() const { return m_count; }
    SFWidget* GetLockedMarker() const { return m_locked; }

private:
    void CreateWidgets();

    SFWidget* m_cursor = nullptr;
    SFButton* m_scaled = nullptr;
    SFWidget* m_newMarker = nullptr;
    SFWidget* m_cannotEquip = nullptr;
    SFText* m_count = nullptr;
    SFWidget* m_locked = nullptr;
};
