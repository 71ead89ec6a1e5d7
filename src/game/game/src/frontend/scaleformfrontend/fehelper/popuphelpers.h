#pragma once

// Building and showing the front end's context popup menus: an item with its text, its
// action and the data the action reads; appending it to a menu (the menu keeps the data alive
// while it shows); the profile ("gamer card") item; the popup of a user that the lobby lists
// open on a click (his profile and his statistics); and the guard that hands a built menu to
// the popup-menu manager when the building code leaves its scope. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/localizer/locstring.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"

class BaseForm;

namespace FEHelpers
{
// One item before it is appended: the text, the action (may be empty) and the data the
// action is called with (may be null).
struct PopupMenuItem
{
    PopupMenuItem(LocString itemText, PopupMenuInfo::ItemDelegate itemResult);
    PopupMenuItem(LocString itemText, PopupMenuInfo::ItemDelegate itemResult,
                  std::unique_ptr<PopupMenuInfo::ItemData> itemData);

    LocString text;
    PopupMenuInfo::ItemDelegate result;
    std::shared_ptr<PopupMenuInfo::ItemData> data;
};

// Item data of the lobby's popups.
// The observer flag of the slot the item acts on.
struct ObserverSlotItemData : PopupMenuInfo::ItemData
{
    explicit ObserverSlotItemData(bool isObserver) : observer(isObserver) {}
    bool observer;
};
// The ready value the item sends.
struct ReadyStateItemData : PopupMenuInfo::ItemData
{
    explicit ReadyStateItemData(bool readyValue) : ready(readyValue) {}
    bool ready;
};

// Appends the item; its data goes into the menu's kept data.
void AppendPopupItem(PopupMenuInfo& popup, PopupMenuItem item);

// The item of text 9150124 that opens the user's online profile.
constexpr uint32_t kGamerCardText = 9150124;
void AddGamerCardItem(PopupMenuInfo& popup, uint64_t userId);

// The friend item of a user: 9150126 (remove the friend) when the relationship service names
// him a friend, else 9150125 (ask him to be a friend); nothing without the service. Its action
// (OnFriendItem) clears the friendship or asks for it, then plays front-end sound 2.
constexpr uint32_t kAddFriendText = 9150125;
constexpr uint32_t kRemoveFriendText = 9150126;
void AddFriendItem(PopupMenuInfo& popup, uint64_t userId);
// 1 when it acted; 0 for data of another kind or without the service.
int32_t OnFriendItem(int32_t index, PopupMenuInfo::ItemData* data);

// A user's popup, titled with his name: his profile item and his statistics item (shown on
// `form` with the context as the statistics page, -1 the default). Shown at once.
void ShowUserPopup(BaseForm& form, std::u16string_view name, uint64_t userId, int32_t context);

// Owns a fresh menu; when the guard goes out of scope it hands the menu to the popup-menu
// manager (the given one, else the front end's, panel slot 70), which shows it when it has
// items. Nothing is shown without a manager or after Cancel.
class PopupMenuShower
{
public:
    explicit PopupMenuShower(PopupMenuManager* manager = nullptr);
    ~PopupMenuShower();
    PopupMenuShower(const PopupMenuShower&) = delete;
    PopupMenuShower& operator=(const PopupMenuShower&) = delete;

    PopupMenuInfo& GetPopup() { return m_popup; }
    // The menu is not shown when the guard ends.
    void Cancel() { m_cancelled = true; }

private:
    PopupMenuManager* m_manager;
    PopupMenuInfo m_popup;
    bool m_cancelled = false;
};
}  // namespace FEHelpers
