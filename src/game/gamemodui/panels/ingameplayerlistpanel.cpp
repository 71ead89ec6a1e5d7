/*
 * Builds the widgets of the player list movie and decides whether the mouse is over it. Both
 * constructors run CreateWidgets, which makes one widget per clip path and then publishes the
 * movie id in the panel slot; the destructor empties that slot again. Row paths all come from
 * RowPath, which indexes the suffix table by RowElement, so table and enum must keep the same
 * order. HitTest depends on the background widget that CreateWidgets keeps.
 */
#include "game/gamemodui/panels/ingameplayerlistpanel.h"

#include <cstdio>

#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Below "/player_list_mc/all_players_anim_mc/all_players_mc/player<row>_mc", in the order of
// InGamePlayerListPanel::RowElement.
constexpr const char* kRowSuffixes[InGamePlayerListPanel::RowElementCount] = {
    "",
    "/player_name_mc",
    "/player_name_mc/local_player_txt",
    "/player_name_mc/remote_player_txt",
    "/ping_mc",
    "/ping_mc/slow_ping_txt",
    "/ping_mc/medium_ping_txt",
    "/ping_mc/fast_ping_txt",
    "/race_icon_mc",
    "/voice_btn",
    "/bg_player",
};
}  // namespace

std::string InGamePlayerListPanel::RowPath(int32_t row, RowElement element)
{
    char path[256];
    // Row 3 with RowSlowPing gives kAllPlayersPath followed by
    // "/player3_mc/ping_mc/slow_ping_txt". The element indexes the table unchecked, so it must be
    // below RowElementCount.
    std::snprintf(path, sizeof(path), "%s/player%d_mc%s", kAllPlayersPath, static_cast<int>(row),
                  kRowSuffixes[element]);
    return path;
}

bool InGamePlayerListPanel::StartsVisible(uint32_t gameType, bool hudNoticeSwitch)
{
    // One shared bit is enough: 0x510 is 0x400, 0x100 and 0x10 together, so type 0x100 passes and
    // 0x200 does not.
    return (gameType & kShownGameTypes) != 0 && !hudNoticeSwitch;
}

InGamePlayerListPanel::InGamePlayerListPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

InGamePlayerListPanel::InGamePlayerListPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

InGamePlayerListPanel::~InGamePlayerListPanel()
{
    // If another instance has since put its own id in the slot, that registration must survive
    // this destructor.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

bool InGamePlayerListPanel::HitTest(float /*x*/, float /*y*/)
{
    float fractionX = 0.0f;
    float fractionY = 0.0f;
    // The cursor comes as fractions of the window, so both axes are multiplied by the window size
    // and cut to whole pixels: 0.3337 of a width of 1280 becomes 427.
    Plat::Input::GetCursorPos(fractionX, fractionY);
    const auto x = static_cast<float>(
        static_cast<int32_t>(static_cast<float>(Plat::Window::GetWidth()) * fractionX));
    const auto y = static_cast<float>(
        static_cast<int32_t>(static_cast<float>(Plat::Window::GetHeight()) * fractionY));
    float bounds[4] = {};  // left, right, top, bottom
    // Without a background widget, or when its bounds cannot be read, the panel counts as not hit.
    if (m_background == nullptr ||
        !SFCallGetMovieClipBounds(m_background->GetClipPath(), m_background, bounds, 2))
    {
        return false;
    }
    // With left 100 and right 300, x = 100 is a hit and x = 300 is a miss.
    return bounds[0] <= x && x < bounds[1] && bounds[2] <= y && y < bounds[3];
}

void InGamePlayerListPanel::OnUpdate(float /*dt*/) {}

void InGamePlayerListPanel::AdjustViewport(int32_t width, int32_t height, float scale,
                                           int32_t& left, int32_t& top, int32_t& movieWidth,
                                           int32_t& movieHeight)
{
    ScaleViewportByHUDScale(width, height, scale, left, top, movieWidth, movieHeight);
}

bool InGamePlayerListPanel::OnInputEvent(const Plat::InputEvent& /*event*/, bool /*hitThisMovie*/,
                                         bool /*flag*/)
{
    return false;
}

void InGamePlayerListPanel::CreateWidgets()
{
    MakePanelWidget<SFWidget>(this, kListPath);
    MakePanelWidget<SFWidget>(this, kAllPlayersPath);
    MakePanelWidget<SFButton>(this, kMinimisePath);
    MakePanelWidget<SFButton>(this, kMaximisePath);
    m_background = MakePanelWidget<SFWidget>(this, kBackgroundPath);
    // Rows count from 1 because the clip names do. Each RowPath string is a temporary, so the
    // pointer passed on is valid only until its statement ends.
    for (int32_t row = 1; row <= kRows; ++row)
    {
        MakePanelWidget<SFWidget>(this, RowPath(row, RowClip).c_str());
        MakePanelWidget<SFButton>(this, RowPath(row, RowNameButton).c_str());
        MakePanelWidget<SFText>(this, RowPath(row, RowLocalName).c_str());
        MakePanelWidget<SFText>(this, RowPath(row, RowRemoteName).c_str());
        MakePanelWidget<SFWidget>(this, RowPath(row, RowPingClip).c_str());
        MakePanelWidget<SFText>(this, RowPath(row, RowSlowPing).c_str());
        MakePanelWidget<SFText>(this, RowPath(row, RowMediumPing).c_str());
        MakePanelWidget<SFText>(this, RowPath(row, RowFastPing).c_str());
        MakePanelWidget<SFImage>(this, RowPath(row, RowRaceIcon).c_str());
        MakePanelWidget<SFButton>(this, RowPath(row, RowVoiceButton).c_str());
        MakePanelWidget<SFWidget>(this, RowPath(row, RowBackground).c_str());
    }
    // The id is published last, when the whole widget set exists.
    SetPanelMovieID(kPanelSlot, GetMovieId());
}
