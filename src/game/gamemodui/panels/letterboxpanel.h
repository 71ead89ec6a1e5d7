#pragma once

// The letterbox: black bars at the top and the bottom of the screen that frame a scripted
// sequence. Letterbox mode is counted: every enter needs its leave, and only the outermost
// pair changes the screen. Entering hides the HUD's layers 1, 0, 3 and 7 and the cursor, tells
// the in-game UI (which ends any targeting) and runs the movie's "EnterLetterboxMode"; leaving
// undoes it in the same order with "ExitLetterboxMode". The scripts' "Game_Letterbox" reaches
// it as their ScriptLetterbox. While it lives the panel holds its movie id in panel slot 30;
// the in-game UI keeps it in layer 5. It covers the whole viewport unscaled.
//
// The count is guarded by the panel's lock, since requests come from script tasks as well as
// from the UI; the mode switch runs inside the lock.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/platform/recursivemutex.h"
#include "game/gamemodui/luauihud.h"
#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class LetterboxPanel : public SFMovie, public ScriptLetterbox
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\letterbox";
    static constexpr int32_t kPanelSlot = ScriptLetterbox::kPanelSlot;
    static constexpr int32_t kLayer = ScriptLetterbox::kLayer;
    // The HUD layers the bars hide, in the order they are switched.
    static constexpr std::array<int32_t, 4> kHiddenLayers = {1, 0, 3, 7};
    // Told when the outermost enter or leave changes the screen (the in-game UI's letterbox
    // level); empty: nobody.
    using ModeHook = std::function<void(bool on)>;

    LetterboxPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit LetterboxPanel(GFxMovieView* view);
    ~LetterboxPanel() override;

    // The live panel of slot 30 in layer 5; null when none lives.
    static LetterboxPanel* Find();

    // Enter (true) or leave (false) one level. A leave without an enter changes nothing.
    void SetLetterbox(bool enter);
    bool IsLetterboxed() const;
    int32_t GetLetterboxCount() const;
    void SetModeHook(ModeHook hook) { m_modeHook = std::move(hook); }

    // ScriptLetterbox
    void PlayLetterbox(bool open) override { SetLetterbox(open); }
    bool IsLetterboxOpen() const override { return IsLetterboxed(); }

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void ApplyLetterboxMode(bool on);

    mutable Plat::RecursiveMutex m_mutex;
    int32_t m_letterboxCount = 0;  // guarded by m_mutex
    ModeHook m_modeHook;
};
