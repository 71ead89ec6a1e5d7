/*
 * Holds a campaign's tutorial pages as a flat value list and hands them to the movie whenever it
 * is shown. LoadPages reads the list and precaches its pictures; OnVisibilityChanged then sends
 * it, so pages must be loaded before the panel is shown to appear on that showing. ReleasePages
 * drops the list, after which showing the panel sends nothing. The movie's exit event goes on to
 * the War Room controller.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomtutorial.h"

#include <cstdio>
#include <string>

#include "engine/util/dictionary.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/game/src/frontend/scaleformfrontend/warroomcalls.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovieloader.h"

namespace
{
constexpr int32_t kTextWidget = 0;
constexpr int32_t kImageWidget = 1;
constexpr size_t kWidgetValues = 3;  // data, x, y

// Loads each picture an image widget of the list names. The list is the reader's: the page
// count, then per page its two titles, its widget count and per widget its type and, for a
// text or an image, three values.
void PrecachePictures(const std::vector<GFxStoredValue>& pages)
{
    // One cursor walks the whole list, since a page's position depends on the widgets before it.
    // With one page holding an image and then another widget, 0 is the page count, 1 and 2 the
    // titles, 3 the widget count, 4 the image's type, 5 to 7 its values and 8 the next type.
    size_t at = 0;
    // Past the end this yields null and leaves the cursor alone, so a short list ends the walk
    // instead of being read out of bounds.
    auto next = [&pages, &at]() -> const GFxStoredValue*
    { return at < pages.size() ? &pages[at++] : nullptr; };
    const GFxStoredValue* count = next();
    const int32_t pageCount = count != nullptr ? static_cast<int32_t>(count->GetNumber()) : 0;
    for (int32_t page = 0; page < pageCount; ++page)
    {
        next();  // title
        next();  // button title
        const GFxStoredValue* widgets = next();
        const int32_t widgetCount =
            widgets != nullptr ? static_cast<int32_t>(widgets->GetNumber()) : 0;
        for (int32_t widget = 0; widget < widgetCount; ++widget)
        {
            const GFxStoredValue* type = next();
            if (type == nullptr)
            {
                return;
            }
            const int32_t kind = static_cast<int32_t>(type->GetNumber());
            if (kind != kTextWidget && kind != kImageWidget)
            {
                // Other types carry no values, so the cursor already stands on the next widget's
                // type.
                continue;
            }
            const GFxStoredValue* data = next();
            if (kind == kImageWidget && data != nullptr && !data->GetString().empty())
            {
                SFMovieLoader::PrecacheImage(data->GetString().c_str());
            }
            // The data value is already taken; this steps over x and y. It may carry the cursor
            // past the end, which next() checks for.
            at += kWidgetValues - 1;
        }
    }
}
}  // namespace

WarRoomTutorial::WarRoomTutorial() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomTutorial::WarRoomTutorial(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomTutorial::~WarRoomTutorial()
{
    // Clears the slot only while it still names this movie, so a later panel registered there
    // stays findable.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomTutorial* WarRoomTutorial::Find()
{
    return dynamic_cast<WarRoomTutorial*>(FindPanelMovie(kPanelSlot));
}

void WarRoomTutorial::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    for (int32_t i = 0; i < kMenuButtonCount; ++i)
    {
        char path[32];
        std::snprintf(path, sizeof(path), kMenuButtonFormat, static_cast<int>(i));
        // The buttons are kept by index, the same number that goes into their clip path.
        m_menuButtons[i] = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, path)));
    }
    AddCallback(Dictionary::Instance().GetKey(kExitEvent),
                fastdelegate::MakeDelegate(this, &WarRoomTutorial::OnExit));
}

SFButton* WarRoomTutorial::GetMenuButton(int32_t index) const
{
    // An index outside the range gives null, so callers can probe without checking first.
    return index >= 0 && index < kMenuButtonCount ? m_menuButtons[index] : nullptr;
}

void WarRoomTutorial::LoadPages(const char* campaign)
{
    if (campaign == nullptr)
    {
        return;
    }
    // Read into a fresh list, so a failed load leaves the pages held before untouched.
    auto pages = std::make_unique<std::vector<GFxStoredValue>>();
    if (!FEHelpers::WarRoom::LoadTutorialPages(campaign, *pages))
    {
        return;
    }
    PrecachePictures(*pages);
    m_pages = std::move(pages);
}

void WarRoomTutorial::ReleasePages()
{
    m_pages.reset();
}

bool WarRoomTutorial::HasPages() const
{
    // Tells that a load succeeded, not that the list has any entries.
    return m_pages != nullptr;
}

void WarRoomTutorial::OnExit(const char* args)
{
    // Without a running controller the exit event is dropped.
    if (WarRoomController* controller = WarRoomController::Instance())
    {
        controller->OnTutorialExit(args);
    }
}

void WarRoomTutorial::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                     int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FitWarRoomPanelCentred(width, height, scale, left, top, movieWidth, movieHeight);
}

void WarRoomTutorial::OnVisibilityChanged()
{
    // Runs for hiding as well as showing; only a showing with loaded pages goes on.
    if (!IsVisible() || m_pages == nullptr)
    {
        return;
    }
    // The pages go first so that they are in the movie when the initialize call runs. The list is
    // kept, so the next showing sends it again.
    FEHelpers::SendValues(this, kAddPagesCall, *m_pages);
    FEHelpers::SendValues(this, kInitializeCall, {});
}
