#pragma once

// The HUD's message-box movie (the front end's "message_box" movie) and the small one-button
// box of the script-error binding. Both register their movie id in their panel slot while they
// live. The message-box movie scales with the screen between half and full size and takes
// every mouse event while it is visible; the one-button box scales with the UI scale alone.
// Both sit centred. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFButton;
class SFText;

// The scale of a panel that grows with the screen: 1/1600 of the width, or 1/1200 of the
// height when the screen is wider than 4:3, times the UI scale, clamped to [0.5, 1].
float ClampedScreenScale(int32_t width, int32_t height, float uiScale);
// Scales the movie's size (truncated) and centres it in the width x height area.
void CentreScaledMovie(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                       int32_t& movieWidth, int32_t& movieHeight);

class InGameMessageBoxManager : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\front_end\\message_box";
    static constexpr int32_t kPanelSlot = 68;

    InGameMessageBoxManager();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit InGameMessageBoxManager(GFxMovieView* view);
    ~InGameMessageBoxManager() override;

    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    // Always a hit: while visible the movie takes every mouse event.
    bool HitTest(float x, float y) override;
};

class MessageBoxOneButtonPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\message_boxes\\message_box_small_1btn";
    static constexpr int32_t kPanelSlot = 6;

    MessageBoxOneButtonPanel();
    explicit MessageBoxOneButtonPanel(GFxMovieView* view);
    ~MessageBoxOneButtonPanel() override;

    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    SFButton* GetReturnButton() const { return m_returnButton; }
    SFText* GetTitle() const { return m_title; }
    SFText* GetText() const { return m_text; }

private:
    void CreateWidgets();

    // Owned by the movie.
    SFButton* m_returnButton = nullptr;
    SFText* m_title = nullptr;
    SFText* m_text = nullptr;
};
