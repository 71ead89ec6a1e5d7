/*
 * Gives the message-box movies their shared behaviour: each panel puts its movie id in its class's
 * panel slot when built, gives it up when destroyed, and is sized and centred by
 * CentreScaledMovie. The panels differ in where their scale comes from and in what they put in the
 * movie.
 */
#include "game/gamemodui/panels/ingamemessageboxmanager.h"

#include <algorithm>

#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"

namespace
{
void RegisterSlot(int32_t slot, const SFMovie& movie)
{
    SetPanelMovieID(slot, movie.GetMovieId());
}

// Clears the slot only while it still names this movie: a newer panel of the kind keeps it.
void UnregisterSlot(int32_t slot, const SFMovie& movie)
{
    if (GetPanelMovieID(slot) == movie.GetMovieId())
    {
        ClearPanelMovieID(slot);
    }
}

}  // namespace

// Scales by the side that limits the picture: width / 1600 up to a 4:3 shape, height / 1200 for
// wider screens. With uiScale 1, 1280 x 1024 gives 0.8 and 1920 x 1080 gives 0.9, while a width of
// 640 at 4:3 gives 0.4 and is raised to 0.5.
float ClampedScreenScale(int32_t width, int32_t height, float uiScale)
{
    float scale = uiScale * static_cast<float>(width) * 0.000625f;
    // A height of 0 keeps the width rule and never reaches the division.
    if (height > 0 && static_cast<float>(width) / static_cast<float>(height) > 1.3333334f)
    {
        scale = uiScale * static_cast<float>(height) * 0.00083333335f;
    }
    return std::min(std::max(scale, 0.5f), 1.0f);
}

void CentreScaledMovie(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                       int32_t& movieWidth, int32_t& movieHeight)
{
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * scale);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * scale);
    // Uses the truncated size: 1024 x 768 at 0.9 becomes 921 x 691, which on 1920 x 1080 stands at
    // 499, 194. A movie larger than the screen gets negative offsets.
    left = (width - movieWidth) / 2;
    top = (height - movieHeight) / 2;
}
// ------------------------------------------------------------------------------------------
// InGameMessageBoxManager

InGameMessageBoxManager::InGameMessageBoxManager() : SFMovie(kMoviePath)
{
    RegisterSlot(kPanelSlot, *this);
}

InGameMessageBoxManager::InGameMessageBoxManager(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    RegisterSlot(kPanelSlot, *this);
}

InGameMessageBoxManager::~InGameMessageBoxManager()
{
    UnregisterSlot(kPanelSlot, *this);
}

void InGameMessageBoxManager::AdjustViewport(int32_t width, int32_t height, float scale,
                                             int32_t& left, int32_t& top, int32_t& movieWidth,
                                             int32_t& movieHeight)
{
    CentreScaledMovie(width, height, ClampedScreenScale(width, height, scale), left, top,
                      movieWidth, movieHeight);
}

// Claims every position, even outside the movie's visible parts.
bool InGameMessageBoxManager::HitTest(float, float)
{
    return true;
}

// ------------------------------------------------------------------------------------------
// MessageBoxOneButtonPanel

MessageBoxOneButtonPanel::MessageBoxOneButtonPanel() : SFMovie(kMoviePath)
{
    RegisterSlot(kPanelSlot, *this);
    CreateWidgets();
}

MessageBoxOneButtonPanel::MessageBoxOneButtonPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    RegisterSlot(kPanelSlot, *this);
    CreateWidgets();
}

MessageBoxOneButtonPanel::~MessageBoxOneButtonPanel()
{
    UnregisterSlot(kPanelSlot, *this);
}

void MessageBoxOneButtonPanel::CreateWidgets()
{
    // The casts are unchecked, so each must name the type created on its own line.
    m_returnButton = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, "/button_return")));
    m_title = static_cast<SFText*>(AddBoundWidget(new SFText(this, "/title")));
    m_text = static_cast<SFText*>(AddBoundWidget(new SFText(this, "/text")));
}

void MessageBoxOneButtonPanel::AdjustViewport(int32_t width, int32_t height, float scale,
                                              int32_t& left, int32_t& top, int32_t& movieWidth,
                                              int32_t& movieHeight)
{
    // The passed scale is used as it is, without the limits of ClampedScreenScale.
    CentreScaledMovie(width, height, scale, left, top, movieWidth, movieHeight);
}
