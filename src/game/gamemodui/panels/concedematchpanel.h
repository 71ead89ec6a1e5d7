#pragma once

// The concede notice of skirmish games: a window that asks the player to continue or to
// surrender. The concede binding drives its clip and buttons; the menu's concede button opens
// it through that binding, or through Open here when it has none. While it lives the panel
// holds its movie id in panel slot 64. Scaled by the HUD scale at the top left. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFButton;
class SFWidget;

class ConcedeMatchPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\concede_match_notification";
    static constexpr int32_t kPanelSlot = 64;
    static constexpr int32_t kLayer = 6;
    static constexpr const char* kConcedeClip = "/concede";
    static constexpr const char* kContinueButton = "/concede/concede_mc/continue_btn";
    static constexpr const char* kSurrenderButton = "/concede/concede_mc/surrender_btn";
    // The window's frame labels: it slides in, and out again.
    static constexpr const char* kInLabel = "in";
    static constexpr const char* kOutLabel = "out";

    ConcedeMatchPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit ConcedeMatchPanel(GFxMovieView* view);
    ~ConcedeMatchPanel() override;

    // The live panel of slot 64 in layer 6; null when none lives.
    static ConcedeMatchPanel* Find();

    // Shows the panel and plays the window's "in"; true when it opened now, false (nothing
    // sent) while it is already open.
    bool Open();
    // Plays "out" while open; false (nothing sent) when it is not.
    bool Close();
    bool IsOpen() const { return m_open; }

    SFWidget* GetConcedeClip() const { return m_concede; }
    SFButton* GetContinueButton() const { return m_continue; }
    SFButton* GetSurrenderButton() const { return m_surrender; }

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();

    SFWidget* m_concede = nullptr;    // owned by the movie
    SFButton* m_continue = nullptr;   // owned by the movie
    SFButton* m_surrender = nullptr;  // owned by the movie
    bool m_open = false;
};
