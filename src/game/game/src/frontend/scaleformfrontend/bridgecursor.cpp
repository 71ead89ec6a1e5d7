#include "game/game/src/frontend/scaleformfrontend/bridgecursor.h"

#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
constexpr const char* kCursorClip = "/wargear_cursor_mc";
constexpr const char* kScaledClip = "/wargear_cursor_mc/scaled_mc";
constexpr const char* kNewClip = "/wargear_cursor_mc/scaled_mc/new_mc";
constexpr const char* kCannotEquipClip = "/wargear_cursor_mc/scaled_mc/cannot_equip_mc";
constexpr const char* kCountClip = "/wargear_cursor_mc/scaled_mc/count_txt";
constexpr const char* kLockedClip = "/wargear_cursor_mc/scaled_mc/locked_mc";
// The 32-bit float nearest 4/3: screens at least this wide fit by height alone.
constexpr float kFourByThree = 1.3333334f;
}  // namespace

float BridgeFitScale(int32_t width, int32_t height, int32_t movieHeight)
{
    if (width <= 0 || height <= 0 || movieHeight <= 0)
    {
        return 1.0f;
    }
    const float screenHeight = static_cast<float>(height);
    const float heightFit = screenHeight / static_cast<float>(movieHeight);
    const float aspect = static_cast<float>(width) / screenHeight;
    return aspect >= kFourByThree ? heightFit : heightFit * aspect * 0.75f;
}

BridgeCursor::BridgeCursor() : SFMovie(kMovieName)
{
    CreateWidgets();
}

BridgeCursor::BridgeCursor(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

BridgeCursor::~BridgeCursor()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void BridgeCursor::CreateWidgets()
{
    // Our runtime always stretches a movie's stage over its viewport (what the Flash player
    // calls the exact-fit scale mode), so AdjustViewport alone decides the stretch.
    m_cursor = AddBoundWidget(new SFWidget(this, kCursorClip));
    m_scaled = new SFButton(this, kScaledClip);
    AddWidget(m_scaled);
    m_newMarker = new SFWidget(this, kNewClip);
    AddWidget(m_newMarker);
    m_cannotEquip = new SFWidget(this, kCannotEquipClip);
    AddWidget(m_cannotEquip);
    m_count = new SFText(this, kCountClip);
    AddWidget(m_count);
    m_locked = new SFWidget(this, kLockedClip);
    AddWidget(m_locked);
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

bool BridgeCursor::HitTest(float /*x*/, float /*y*/)
{
    return false;
}

void BridgeCursor::AdjustViewport(int32_t width, int32_t height, float /*scale*/, int32_t& left,
                                  int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const float fit = BridgeFitScale(width, height, movieHeight);
    const int32_t fittedWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * fit);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * fit);
    left = 0;
    top = (height - movieHeight) / 2;
    movieWidth = width;
    // The stage is stretched sideways from the fitted width to the screen's: the cursor clip
    // is narrowed by as much so that it keeps its fitted shape.
    if (width > 0 && fittedWidth > 0)
    {
        m_cursor->SetScale(static_cast<float>(fittedWidth) / static_cast<float>(width), 1.0f);
    }
}
