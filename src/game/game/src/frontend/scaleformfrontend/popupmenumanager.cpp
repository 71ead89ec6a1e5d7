/*
 * Shows a context menu at the cursor and reports the clicked item back to whoever opened it. Show
 * copies the menu into members and sends its texts to the movie; the movie calls back with an item
 * index, which OnClickItem checks against those members before it runs the item's delegate and
 * closes the menu. The text parsing and anchor placement in FEOverlayLayout hold no state of their
 * own.
 */
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "game/game/src/app/monitors/monitorservices.h"
#include "game/gamemodui/panels/ingamemessageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "kits/gfx/gfx.h"

namespace
{
constexpr int32_t kSoundClick = 2;
// The menu opens a little left of and above the cursor (fractions of the screen).
constexpr float kOffsetX = 0.005f;
constexpr float kOffsetY = 0.03f;
// A box size past this is no size: scaled and cast it would leave the integer range.
constexpr int32_t kMaxBoxSize = 1 << 20;

// Stops at the terminator too, since that is none of the four characters.
const char* SkipSpaces(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
    {
        ++text;
    }
    return text;
}

// Reads an optionally signed integer at `text`; null when there is none.
const char* ParseInteger(const char* text, int32_t& value)
{
    // std::from_chars takes a minus sign but neither leading spaces nor a plus sign, so both are
    // skipped by hand to read text as "%d" would.
    text = SkipSpaces(text);
    const char* end = text + std::strlen(text);
    if (*text == '+')
    {
        ++text;
    }
    // A number outside the int32_t range reports an error as well, so it counts as no number.
    const auto [next, error] = std::from_chars(text, end, value);
    return error == std::errc() ? next : nullptr;
}
}  // namespace

// ------------------------------------------------------------------------------------------
// Layout shared with the tooltip

bool FEOverlayLayout::ReadInteger(const char* text, int32_t& value)
{
    // Read into a local first, so the caller's value is untouched on failure.
    int32_t read = 0;
    if (text == nullptr || ParseInteger(text, read) == nullptr)
    {
        return false;
    }
    value = read;
    return true;
}

bool FEOverlayLayout::ReadSize(const char* text, int32_t& width, int32_t& height)
{
    if (text == nullptr)
    {
        return false;
    }
    int32_t w = 0;
    int32_t h = 0;
    const char* next = ParseInteger(text, w);
    // The colon must follow the first number directly: "300:120" gives 300 and 120, while "300
    // :120" is refused. Spaces after the colon are skipped, and text after the second number is
    // ignored.
    if (next == nullptr || *next != ':' || ParseInteger(next + 1, h) == nullptr)
    {
        return false;
    }
    if (w < -kMaxBoxSize || w > kMaxBoxSize || h < -kMaxBoxSize || h > kMaxBoxSize)
    {
        return false;
    }
    width = w;
    height = h;
    return true;
}

void FEOverlayLayout::PlaceAtAnchor(int32_t width, int32_t height, float scale, float anchorX,
                                    float anchorY, float offsetX, float offsetY, int32_t boxWidth,
                                    int32_t boxHeight, int32_t& left, int32_t& top,
                                    int32_t& movieWidth, int32_t& movieHeight)
{
    const float g = ClampedScreenScale(width, height, scale) * 1.5f;
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * g);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * g);
    left = static_cast<int32_t>((anchorX - offsetX) * static_cast<float>(width));
    top = static_cast<int32_t>((anchorY - offsetY) * static_cast<float>(height));
    // The right and bottom limits come before the zero limits: a box larger than the screen gives
    // a negative position here, which the later step raises to 0 so that its top left corner
    // shows.
    left = std::min(left, width - static_cast<int32_t>(static_cast<float>(boxWidth) * g));
    top = std::min(top, height - static_cast<int32_t>(static_cast<float>(boxHeight) * g));
    // Nor past the top or left edge.
    left = std::max(left, 0);
    top = std::max(top, 0);
}

// ------------------------------------------------------------------------------------------
// PopupMenuManager

PopupMenuManager::PopupMenuManager()
    : CursorOverlayManager(kMovieName, PanelMovieIDs::kPopupMenuManager, kOffsetX, kOffsetY)
{
    RegisterCallbacks();
}

PopupMenuManager::PopupMenuManager(GFxMovieView* view)
    : CursorOverlayManager(view, kMovieName, PanelMovieIDs::kPopupMenuManager, kOffsetX, kOffsetY)
{
    RegisterCallbacks();
}

void PopupMenuManager::RegisterCallbacks()
{
    RegisterCallback("OnClickItem",
                     fastdelegate::MakeDelegate(this, &PopupMenuManager::OnClickItem));
    RegisterCallback("OnExitMenu", fastdelegate::MakeDelegate(this, &PopupMenuManager::OnExitMenu));
}

void PopupMenuManager::Show(const PopupMenuInfo& menu)
{
    // Returns before any member changes, so a menu that is already open stays as it is.
    if (menu.items.empty())
    {
        return;
    }
    m_title = menu.title;
    m_items = menu.items;
    m_ownedData = menu.ownedData;

    std::vector<GFxValue> args;
    args.reserve(m_items.size() + 1);
    // The title is argument 0 and item i is argument i + 1, so three items send four arguments.
    // The texts are taken from the member copies, not from the caller's menu.
    args.push_back(GFxValue::MakeStringW(m_title.c_str()));
    for (const PopupMenuInfo::Item& item : m_items)
    {
        args.push_back(GFxValue::MakeStringW(item.text.c_str()));
    }
    OpenAtCursor("Receive_ActivatePopupMenu", args.data(), static_cast<uint32_t>(args.size()));
}

void PopupMenuManager::Close()
{
    // The members are cleared just when CloseOverlay reports that it closed something.
    if (CloseOverlay("Receive_DeactivatePopupMenu"))
    {
        m_title = LocString();
        m_items.clear();
        m_ownedData.clear();
    }
}

void PopupMenuManager::OnClickItem(const char* args)
{
    int32_t index = -1;
    // The index comes from the movie as text; one that is unreadable, negative or past the list is
    // dropped without a sound or a close.
    if (!FEOverlayLayout::ReadInteger(args, index) || index < 0 ||
        static_cast<size_t>(index) >= m_items.size())
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kSoundClick);
    // Copied, its data kept alive: the delegate may show another menu.
    const PopupMenuInfo::Item item = m_items[static_cast<size_t>(index)];
    const std::vector<std::shared_ptr<PopupMenuInfo::ItemData>> keep = m_ownedData;
    if (item.result)
    {
        item.result(index, item.data);
    }
    Close();
}

void PopupMenuManager::OnExitMenu(const char*)
{
    Close();
}
