/*
 * Builds the widgets of the talking-head panel, registers the movie in its panel slot and switches
 * its frame between two sizes. Both constructors go through CreateWidgets, so Find can return the
 * panel as soon as it is built. Enlarge and Shrink share one flag that makes repeated calls
 * harmless. The destructor closes an open portrait video and gives the slot back.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomtalkinghead.h"

#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfdivxmovie.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
constexpr const char* kLargeLabel = "large";
constexpr const char* kSmallLabel = "small";
constexpr const char* kEnlargingLabel = "enlarging";
constexpr const char* kShrinkingLabel = "shrinking";
}  // namespace

WarRoomTalkingHead::WarRoomTalkingHead() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomTalkingHead::WarRoomTalkingHead(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomTalkingHead::~WarRoomTalkingHead()
{
    // The portrait's video goes back before the movie that shows it.
    if (m_portrait != nullptr && m_portrait->IsOpen())
    {
        m_portrait->Stop();
        m_portrait->Close();
    }
    // Another movie may have registered in the slot since; its registration must survive this
    // one's end.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomTalkingHead* WarRoomTalkingHead::Find()
{
    // The cast also gives null when the slot holds a movie of another type.
    return dynamic_cast<WarRoomTalkingHead*>(FindPanelMovie(kPanelSlot));
}

void WarRoomTalkingHead::CreateWidgets()
{
    AddWidget(new SFWidget(this, kContainerClip));
    m_frame = AddBoundWidget(new SFWidget(this, kIntelEventClip));
    m_portrait = new SFDivXMovie(this, kPortraitClip);
    AddWidget(m_portrait);
    m_portrait->SetFrameLabel(kLargeLabel, false);
    AddWidget(new SFText(this, kSubtitleClip));
    AddWidget(new SFText(this, kActorNameClip));
    AddWidget(new SFWidget(this, kInterceptedVoxClip));
    // Matches the initial large state, so a first Enlarge does nothing and a first Shrink takes
    // effect.
    m_large = true;
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomTalkingHead::Enlarge(bool animate)
{
    if (m_large)
    {
        return;
    }
    m_frame->SetFrameLabel(animate ? kEnlargingLabel : kLargeLabel, animate);
    // Set at once, not when the animation ends: IsLarge tells the size being headed for, and a
    // Shrink during the enlarging is accepted.
    m_large = true;
}

void WarRoomTalkingHead::Shrink(bool animate)
{
    if (!m_large)
    {
        return;
    }
    m_frame->SetFrameLabel(animate ? kShrinkingLabel : kSmallLabel, animate);
    m_large = false;
}

void WarRoomTalkingHead::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                        int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FitWarRoomPanelPlaced(WarRoomPanelSide::Left, width, height, scale, left, top, movieWidth,
                          movieHeight);
}
