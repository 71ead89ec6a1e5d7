/*
 * Builds the card's widgets and controls, each bound to a clip path, and gives them fixed starting
 * values. A press on the button comes back through a delegate that adds to the click count and
 * traces the path. The bound widgets are handed to the movie, while the slider and drop-down
 * belong to this object.
 */
#include "game/scaleform/testcardmovie.h"

#include "engine/debug/trace.h"
#include "game/scaleform/extendedwidgets.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/gfx.h"

namespace
{
constexpr const char* kButtonPath = "/button_ok";
}  // namespace

TestCardMovie::TestCardMovie() : SFMovie(kMovieName)
{
    if (!HasMovieView())
    {
        return;
    }
    dbTracef("UI -- test card: %u clips", GetClipCount());
    m_button = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, kButtonPath)));
    m_button->SetPressDelegate(SFWidget::Press_Press,
                               fastdelegate::MakeDelegate(this, &TestCardMovie::OnButtonPress));
    m_title = static_cast<SFText*>(AddBoundWidget(new SFText(this, "/title")));
    m_bar = static_cast<SFProgressBar*>(AddBoundWidget(new SFProgressBar(this, "/bar")));
    m_bar->SetProgress(0.5f);
    m_slider = std::make_unique<ExtendedWidgets::Slider>("/slider", this);
    m_slider->SetPosition(0.35);
    m_dropDown = std::make_unique<ExtendedWidgets::DropDownBox>(this, "/dropdown", 0, false);
    m_dropDown->AddItem(u"First", true);
    m_dropDown->AddItem(u"Second", true);
    m_dropDown->SelectItem(0);
}

TestCardMovie::~TestCardMovie()
{
    // Both controls were given this movie, so they go while its SFMovie base is still whole.
    m_dropDown.reset();
    m_slider.reset();
}

uint32_t TestCardMovie::GetClipCount() const
{
    GFxMovieView* view = GetMovieView();
    if (view == nullptr)
    {
        return 0;
    }
    const GFxMovieDef* definition = view->GetMovieDef();
    const uint32_t count = definition != nullptr ? definition->GetClipCount() : 0;
    // The definition is reached through the view, so the count is copied out before the view is
    // released.
    view->Release();
    return count;
}

void TestCardMovie::OnButtonPress(SFWidget* /*widget*/, const char* /*args*/)
{
    ++m_clicks;
    dbTracef("UI -- test card: click reached %s", kButtonPath);
}
