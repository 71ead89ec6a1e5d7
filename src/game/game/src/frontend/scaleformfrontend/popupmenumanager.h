#pragma once

// The front end's context popup menu ("popup_menu" movie, panel slot 70, movie layer 7): a
// title and a list of items, opened at the mouse cursor and kept on screen. Clicking an item
// plays the click sound, calls the item's delegate with its index and data and closes the
// menu. Scaled with the screen between half and full size, then by 1.5. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "engine/localizer/locstring.h"
#include "game/game/src/frontend/scaleformfrontend/cursoroverlaymanager.h"

class GFxMovieView;

struct PopupMenuInfo
{
    // What the caller hangs on an item; the menu never owns or reads it.
    struct ItemData
    {
        virtual ~ItemData() = default;
    };
    using ItemDelegate = fastdelegate::FastDelegate<int32_t(int32_t index, ItemData* data)>;

    struct Item
    {
        LocString text;
        ItemDelegate result;  // may be empty
        ItemData* data = nullptr;
    };

    LocString title;
    std::vector<Item> items;
    // Data the items point to that the menu keeps alive while it is shown (the helpers that
    // make their own item data put it here).
    std::vector<std::shared_ptr<ItemData>> ownedData;
};

class PopupMenuManager : public CursorOverlayManager
{
public:
    static constexpr const char* kMovieName = "popup_menu";
    static constexpr int32_t kLayer = 7;

    PopupMenuManager();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit PopupMenuManager(GFxMovieView* view);

    // Opens the menu at the cursor; a menu without items is not shown.
    void Show(const PopupMenuInfo& menu);
    // Closes the menu when it is shown; its title and items are cleared.
    void Close();
    int32_t GetMenuWidth() const { return GetBoxWidth(); }
    const LocString& GetTitle() const { return m_title; }
    size_t GetItemCount() const { return m_items.size(); }
    int32_t GetMenuHeight() const { return GetBoxHeight(); }

private:
    void RegisterCallbacks();
    void OnClickItem(const char* args);
    void OnExitMenu(const char* args);

    LocString m_title;
    std::vector<PopupMenuInfo::Item> m_items;
    std::vector<std::shared_ptr<PopupMenuInfo::ItemData>> m_ownedData;
};

// Shared by the popup and the tooltip.
namespace FEOverlayLayout
{
// Reads "<width>:<height>" (two integers, as "%d:%d", each within +-2^20); false and nothing
// changed otherwise.
bool ReadSize(const char* text, int32_t& width, int32_t& height);
// Reads a leading integer (as "%d"); false when the text starts with none.
bool ReadInteger(const char* text, int32_t& value);
// The screen scale times 1.5 applied to the movie, and the position from the anchor moved by
// the offset, kept inside the screen for a box of the given size in movie units.
void PlaceAtAnchor(int32_t width, int32_t height, float scale, float anchorX, float anchorY,
                   float offsetX, float offsetY, int32_t boxWidth, int32_t boxHeight, int32_t& left,
                   int32_t& top, int32_t& movieWidth, int32_t& movieHeight);
}  // namespace FEOverlayLayout
