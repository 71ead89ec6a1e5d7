#pragma once

// The developer's test card (ui/movies/test_card.uid) with the widgets that own its clips:
// the button "/button_ok" (its press traces "UI -- test card: click reached /button_ok"), the
// text "/title", the bar "/bar" at half, a slider "/slider" and a drop-down "/dropdown". Only
// a UI script's "open" step makes it; nothing in the game shows it.

#include <cstdint>
#include <memory>

#include "game/scaleform/sfmovie.h"

namespace ExtendedWidgets
{
class DropDownBox;
class Slider;
}  // namespace ExtendedWidgets

class SFButton;
class SFProgressBar;
class SFText;
class SFWidget;

class TestCardMovie : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\test_card";

    // Loads the card and, when it has a view, traces its clip count and makes its widgets.
    TestCardMovie();
    ~TestCardMovie() override;

    // The description's clips, 0 without a view.
    uint32_t GetClipCount() const;
    int32_t GetClickCount() const { return m_clicks; }

    SFButton* GetButton() const { return m_button; }
    SFText* GetTitle() const { return m_title; }

private:
    void OnButtonPress(SFWidget* widget, const char* args);

    SFButton* m_button = nullptr;  // widgets are owned by the movie
    SFText* m_title = nullptr;
    SFProgressBar* m_bar = nullptr;
    // Controls the movie makes on request; destroyed before the movie's view.
    std::unique_ptr<ExtendedWidgets::Slider> m_slider;
    std::unique_ptr<ExtendedWidgets::DropDownBox> m_dropDown;
    int32_t m_clicks = 0;
};
