/*
 * Makes the widgets of the intel movie, places it by the HUD scale and closes its portrait video
 * on destruction. Both constructors go through CreateWidgets, which also claims the panel slot.
 * The path table is handed out by GetWidgetPaths, while CreateWidgets names the same constants
 * itself, so a widget added to one must be added to the other at the same position.
 */
#include "game/gamemodui/panels/inteleventspanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfdivxmovie.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
constexpr const char* kIntelEvent = "/container_mc/intel_event";
constexpr const char* kPortrait = "/container_mc/intel_event/portrait";
constexpr const char* kSubtitle = "/container_mc/intel_event/text/subtitle";
constexpr const char* kSubtitleBackground = "/container_mc/intel_event/subtitle_background_mc";
constexpr const char* kActorName = "/container_mc/intel_event/text/actor_name";
constexpr const char* kInterceptedVox = "/container_mc/intel_event/intercepted_vox_mc";
// The parts of the shared movie that the event-cue panel's instance shows: hidden in this one.
constexpr const char* kCueColumn = "/container_mc/newnew";
constexpr const char* kTutorialPopup = "/container_mc/tutorial_popup";

constexpr std::array<const char*, IntelEventsPanel::kWidgetCount> kWidgetPaths = {
    kIntelEvent, kPortrait,       kSubtitle,  kSubtitleBackground,
    kActorName,  kInterceptedVox, kCueColumn, kTutorialPopup,
};
}  // namespace

IntelEventsPanel::IntelEventsPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

IntelEventsPanel::IntelEventsPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

IntelEventsPanel::~IntelEventsPanel()
{
    // The video goes back to the player before the movie that shows it.
    if (m_portrait->IsOpen())
    {
        m_portrait->Stop();
        m_portrait->Close();
    }
    // The slot is cleared only while it still names this movie, so a later instance keeps its
    // entry.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

const std::array<const char*, IntelEventsPanel::kWidgetCount>& IntelEventsPanel::GetWidgetPaths()
{
    return kWidgetPaths;
}

void IntelEventsPanel::CreateWidgets()
{
    AddWidget(new SFWidget(this, kIntelEvent));
    // The pointer is kept beside the movie's own reference because the destructor and GetPortrait
    // need the video type. The destructor uses it without a null test, which relies on every
    // constructor having come through here.
    m_portrait = new SFDivXMovie(this, kPortrait);
    AddWidget(m_portrait);
    AddWidget(new SFText(this, kSubtitle));
    AddWidget(new SFWidget(this, kSubtitleBackground));
    AddWidget(new SFText(this, kActorName));
    AddWidget(new SFWidget(this, kInterceptedVox));
    AddWidget(new SFWidget(this, kCueColumn));
    AddWidget(new SFWidget(this, kTutorialPopup));
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void IntelEventsPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                      int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    ScaleViewportByHUDScale(width, height, scale, left, top, movieWidth, movieHeight);
}
