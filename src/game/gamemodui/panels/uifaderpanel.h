#pragma once

// The fader panel: a coloured card over the whole screen that fades in or out for a script's
// screen fade ("Game_ScreenFade" during a match). The in-game UI adds it hidden to layer 4.
// Fade shows the panel, colours the card and plays the state's frame label on "/fade_in_out";
// the movie reports "OnTransitionComplete" at the end of the transition. After a fade in the
// panel hides again; after a fade out the card stays on screen until the next fade.
//
// While it lives the panel holds its movie id in panel slot 28. It fills the whole viewport
// and never takes the mouse. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFImage;
class SFWidget;

class UIFaderPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\fade_in_out";
    static constexpr int32_t kPanelSlot = 28;
    static constexpr int32_t kLayer = 4;
    static constexpr const char* kFadeClip = "/fade_in_out";
    static constexpr const char* kCardClip = "/fade_in_out/card/set_color_here_mc";
    // The card's colour until a fade gives one (0xAARRGGBB, magenta).
    static constexpr uint32_t kInitialColour = 0xFFFF00FFu;
    static constexpr int32_t kNoFade = -1;

    // The fade states; a state above the last shows the panel and colours the card only.
    enum State : int32_t
    {
        kFadingIn = 0,   // "medium_fading_in": the picture comes back
        kFadingOut = 1,  // "medium_fading_out": the card covers the picture
        kFadedIn = 2,    // "medium_faded_in"
        kFadedOut = 3,   // "medium_faded_out"
        kExpandFadingOut = 4,
    };

    UIFaderPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit UIFaderPanel(GFxMovieView* view);
    ~UIFaderPanel() override;

    // The live fader (the movie manager's movie of slot 28); null when none lives.
    static UIFaderPanel* Find();
    // The frame label of a state; null for a state outside 0..4.
    static const char* GetStateLabel(int32_t state);

    void Fade(int32_t state, uint32_t colour);
    // The movie's end of a transition (the FSCommand "OnTransitionComplete").
    void OnTransitionComplete(const char* args);

    // The transitions the movie completed: the fades out (the card came over the picture) and
    // the fades in (the picture came back).
    struct Counts
    {
        int32_t fadesOut = 0;
        int32_t fadesIn = 0;
    };
    const Counts& GetCounts() const { return m_counts; }

    int32_t GetState() const { return m_state; }
    SFImage* GetCard() const { return m_card; }
    SFWidget* GetFadeWidget() const { return m_fade; }

    // SFMovie
    bool HitTest(float x, float y) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();

    SFWidget* m_fade = nullptr;  // owned by the movie
    SFImage* m_card = nullptr;   // owned by the movie
    int32_t m_state = kNoFade;
    Counts m_counts;
};
