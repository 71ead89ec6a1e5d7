/*
 * Creates the event cue and tutorial popup widgets from one constant table, and passes the movie's
 * new-event callback on to a handler. CreateWidgets walks the table, then looks up the cue icons
 * among the widgets it has just made, registers the callback and publishes the movie id. The
 * stored icons serve both GetCueSlotIcon and HitTest, so the mouse is taken only over them. The
 * viewport is scaled by the HUD scale and lifted slightly outside campaign games.
 */
#include "game/gamemodui/panels/eventcuepanel.h"

#include <cstdio>

#include "engine/util/dictionary.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Selects the widget class that CreateWidgets makes for a table row; a new kind needs its own case
// in that switch, or the widget stays null.
enum class WidgetKind
{
    Clip,
    Text,
    Button,
    Image,
};

// One table row. The path points at a string literal, so it stays valid for the whole run.
struct WidgetEntry
{
    WidgetKind kind;
    const char* path;
};

// In the order the panel makes them.
constexpr WidgetEntry kWidgets[] = {
    {WidgetKind::Clip, "/container_mc/intel_event"},
    {WidgetKind::Clip, "/container_mc/newnew"},
    {WidgetKind::Clip, "/container_mc/newnew/slot_anim"},
    {WidgetKind::Text, "/container_mc/newnew/slot_anim/text_shell/text"},
    {WidgetKind::Button, "/container_mc/newnew/slot_anim/icon"},
    {WidgetKind::Clip, "/container_mc/newnew/slot00"},
    {WidgetKind::Text, "/container_mc/newnew/slot00/text_shell/text"},
    {WidgetKind::Button, "/container_mc/newnew/slot00/icon"},
    {WidgetKind::Clip, "/container_mc/newnew/slot01"},
    {WidgetKind::Text, "/container_mc/newnew/slot01/text_shell/text"},
    {WidgetKind::Button, "/container_mc/newnew/slot01/icon"},
    {WidgetKind::Clip, "/container_mc/newnew/slot02"},
    {WidgetKind::Text, "/container_mc/newnew/slot02/text_shell/text"},
    {WidgetKind::Button, "/container_mc/newnew/slot02/icon"},
    {WidgetKind::Clip, "/container_mc/newnew/slot03"},
    {WidgetKind::Text, "/container_mc/newnew/slot03/text_shell/text"},
    {WidgetKind::Button, "/container_mc/newnew/slot03/icon"},
    {WidgetKind::Clip, "/container_mc/newnew/slot04"},
    {WidgetKind::Text, "/container_mc/newnew/slot04/text_shell/text"},
    {WidgetKind::Button, "/container_mc/newnew/slot04/icon"},
    {WidgetKind::Clip, "/container_mc/tutorial_popup"},
    {WidgetKind::Clip, "/container_mc/tutorial_popup/mid_low_mc"},
    {WidgetKind::Clip, "/container_mc/tutorial_popup/bottom_mc"},
    {WidgetKind::Button, "/container_mc/tutorial_popup/close_btn"},
    {WidgetKind::Button, "/container_mc/tutorial_popup/icon"},
    {WidgetKind::Text, "/container_mc/tutorial_popup/middle_mc/tip_text/text"},
    {WidgetKind::Text, "/container_mc/tutorial_popup/middle_mc/basic_text/text"},
    {WidgetKind::Image, "/container_mc/tutorial_popup/mid_low_mc/image_left"},
    {WidgetKind::Image, "/container_mc/tutorial_popup/mid_low_mc/image_centre"},
    {WidgetKind::Image, "/container_mc/tutorial_popup/mid_low_mc/image_right"},
};
constexpr size_t kWidgetCount = sizeof(kWidgets) / sizeof(kWidgets[0]);
// The class's count sizes the array that GetWidgetPaths returns. Adding or removing a table row
// without changing that count stops the build here.
static_assert(kWidgetCount == EventCuePanel::kWidgetCount);
constexpr const char* kCueSlotIconFormat = "/container_mc/newnew/slot%02i/icon";

// Copies the paths out of the table at compile time, in the same order, so the public list cannot
// drift from the widgets really made.
constexpr std::array<const char*, kWidgetCount> MakePaths()
{
    std::array<const char*, kWidgetCount> paths{};
    for (size_t i = 0; i < kWidgetCount; ++i)
    {
        paths[i] = kWidgets[i].path;
    }
    return paths;
}
constexpr std::array<const char*, kWidgetCount> kWidgetPaths = MakePaths();

// The y offset as a fraction of the scaled height outside campaign games.
constexpr float kLiftOutsideCampaigns = 0.01f;

bool IsCampaignGame()
{
    const ModSetup* setup = ModSetup::Instance();
    // Without a setup the type is 0, which has no campaign bit, so the panel is placed as in other
    // games.
    const uint32_t gameType =
        setup != nullptr ? static_cast<uint32_t>(setup->GetRecord().gameType) : 0u;
    return (gameType & ModSetup::kCampaignTypes) != 0;
}
}  // namespace

EventCuePanel::EventCuePanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

EventCuePanel::EventCuePanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

EventCuePanel::~EventCuePanel()
{
    // The slot is cleared only while it still belongs to this movie, so a replacement panel stays
    // reachable.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

const std::array<const char*, EventCuePanel::kWidgetCount>& EventCuePanel::GetWidgetPaths()
{
    return kWidgetPaths;
}

void EventCuePanel::CreateWidgets()
{
    for (const WidgetEntry& entry : kWidgets)
    {
        SFWidget* widget = nullptr;
        switch (entry.kind)
        {
            case WidgetKind::Clip:
                widget = new SFWidget(this, entry.path);
                break;
            case WidgetKind::Text:
                widget = new SFText(this, entry.path);
                break;
            case WidgetKind::Button:
                widget = new SFButton(this, entry.path);
                break;
            case WidgetKind::Image:
                widget = new SFImage(this, entry.path);
                break;
        }
        AddWidget(widget);
    }
    // Must follow the loop above, because the lookup finds only widgets already added. Slot 2
    // formats to "/container_mc/newnew/slot02/icon"; the moving slot_anim icon is not among those
    // stored.
    for (int32_t slot = 0; slot < kCueSlotCount; ++slot)
    {
        char path[64];
        std::snprintf(path, sizeof(path), kCueSlotIconFormat, slot);
        m_cueSlotIcons[static_cast<size_t>(slot)] = FindButtonWidget(path);
    }
    // The callback is found by the key of its name and is bound to this very object.
    AddCallback(Dictionary::Instance().GetKey(kInsertNewEvent),
                fastdelegate::MakeDelegate(this, &EventCuePanel::OnInsertNewEvent));
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

SFButton* EventCuePanel::GetCueSlotIcon(int32_t slot) const
{
    // An index below 0 or past the last slot gives null instead of reading outside the array.
    return slot >= 0 && slot < kCueSlotCount ? m_cueSlotIcons[static_cast<size_t>(slot)] : nullptr;
}

void EventCuePanel::OnInsertNewEvent(const char* args)
{
    // With no handler set, the movie's event is dropped without effect.
    if (m_insertNewEvent)
    {
        m_insertNewEvent(args);
    }
}

bool EventCuePanel::HitTest(float /*x*/, float /*y*/)
{
    // The coordinates are not used: the movie is asked whether the mouse is over each icon. A slot
    // whose icon was not found is skipped, and one hit is enough. The tutorial popup's buttons are
    // not tested.
    for (const SFButton* icon : m_cueSlotIcons)
    {
        if (icon != nullptr && SFCallGetMouseOver(icon->GetClipPath(), icon))
        {
            return true;
        }
    }
    return false;
}

void EventCuePanel::AdjustViewport(int32_t /*width*/, int32_t height, float scale, int32_t& left,
                                   int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // Width and height come in as the size to scale and go out scaled, so they must be changed
    // before the offset below is taken from the height.
    const float s = GetHUDScale(height, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * s);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * s);
    left = 0;
    // A negative top moves the movie up. At a scaled height of 720 the lift is 7.2, cut to -7,
    // since the cast drops the fraction towards zero; campaign games stay at 0.
    top = IsCampaignGame()
              ? 0
              : static_cast<int32_t>(-(static_cast<float>(movieHeight) * kLiftOutsideCampaigns));
}
