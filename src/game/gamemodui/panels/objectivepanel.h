#pragma once

// The objective list at the bottom-left corner of the HUD: three rows, each with a primary and
// a secondary entry (a container, its title text and its target button); the objectives
// binding fills them. The panel holds no game state: it publishes its movie id in panel slot
// 21 while it lives, is scaled by the HUD scale and takes the mouse only over its target
// buttons. Main thread.

#include <array>
#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFButton;

class ObjectivePanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\objective_list";
    static constexpr int32_t kPanelSlot = 21;
    static constexpr int32_t kLayer = 1;
    static constexpr int32_t kRowCount = 3;
    static constexpr int32_t kButtonCount = 6;

    ObjectivePanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit ObjectivePanel(GFxMovieView* view);
    ~ObjectivePanel() override;

    // The entry kinds' names in the clip paths, 0 "primary" and 1 "secondary".
    static const char* GetKindName(int32_t kind);

    // SFMovie
    // Over one of the target buttons (asked in row order, primary before secondary).
    bool HitTest(float x, float y) override;
    // Scaled by the HUD scale at the bottom-left corner.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // Row 0 primary, row 0 secondary, row 1 primary, and so on.
    const std::array<SFButton*, kButtonCount>& GetTargetButtons() const { return targetButtons; }

private:
    void CreateWidgets();

    std::array<SFButton*, kButtonCount> targetButtons{};
};
