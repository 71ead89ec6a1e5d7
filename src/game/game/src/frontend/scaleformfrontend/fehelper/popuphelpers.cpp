/*
 * Fills a PopupMenuInfo entry by entry and hands it to the popup-menu manager when a
 * PopupMenuShower is destroyed. An entry refers to its data by bare pointer while the menu's
 * ownedData holds the shared owner, so the two have to travel together. When an action runs it
 * gets that bare pointer back and finds the concrete data type by a cast.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper/popuphelpers.h"

#include <utility>

#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace FEHelpers
{
PopupMenuItem::PopupMenuItem(LocString itemText, PopupMenuInfo::ItemDelegate itemResult)
    : text(std::move(itemText)), result(itemResult)
{
}

PopupMenuItem::PopupMenuItem(LocString itemText, PopupMenuInfo::ItemDelegate itemResult,
                             std::unique_ptr<PopupMenuInfo::ItemData> itemData)
    : text(std::move(itemText)), result(itemResult), data(std::move(itemData))
{
}

void AppendPopupItem(PopupMenuInfo& popup, PopupMenuItem item)
{
    PopupMenuInfo::Item entry;
    entry.text = std::move(item.text);
    entry.result = item.result;
    // The address is read before the owner is moved into ownedData below; moving a shared_ptr
    // leaves the object where it is, so the entry's pointer stays good.
    entry.data = item.data.get();
    popup.items.push_back(std::move(entry));
    if (item.data != nullptr)
    {
        popup.ownedData.push_back(std::move(item.data));
    }
}

void AddGamerCardItem(PopupMenuInfo& popup, uint64_t userId)
{
    PopupMenuHelper::AddViewProfileItem(popup, userId);
}

namespace
{
Net::RelationshipInterface* Relationships()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetRelationshipInterface() : nullptr;
}

bool IsFriend(const Net::RelationshipInterface& relationships, uint64_t userId)
{
    return relationships.GetRelationship(userId) == Net::RelationshipInterface::kFriends;
}
}  // namespace

void AddFriendItem(PopupMenuInfo& popup, uint64_t userId)
{
    const Net::RelationshipInterface* relationships = Relationships();
    if (relationships == nullptr)
    {
        return;
    }
    AppendPopupItem(
        popup,
        PopupMenuItem(Localizer::GetString(IsFriend(*relationships, userId) ? kRemoveFriendText
                                                                            : kAddFriendText),
                      fastdelegate::MakeDelegate(&OnFriendItem),
                      std::make_unique<PopupMenuHelper::UserIDItemData>(userId)));
}

int32_t OnFriendItem(int32_t /*index*/, PopupMenuInfo::ItemData* data)
{
    // The cast gives null for null data as well as for data of another type, so one test covers
    // both.
    const auto* user = dynamic_cast<const PopupMenuHelper::UserIDItemData*>(data);
    Net::RelationshipInterface* relationships = Relationships();
    if (user == nullptr || relationships == nullptr)
    {
        return 0;
    }
    // Decided when chosen: the friendship may have changed while the menu showed.
    if (IsFriend(*relationships, user->userId))
    {
        relationships->ClearRelationship(0, user->userId);
    }
    else
    {
        relationships->AddFriend(0, user->userId);
    }
    PlayFrontEndSound(2);
    return 1;
}

void ShowUserPopup(BaseForm& form, std::u16string_view name, uint64_t userId, int32_t context)
{
    // The menu is handed over by this guard's destructor at the closing brace, so everything put
    // into `popup` before then is shown.
    PopupMenuShower shower;
    PopupMenuInfo& popup = shower.GetPopup();
    popup.title = LocString(name);
    AddGamerCardItem(popup, userId);
    PopupMenuHelper::AddPlayerStatsItem(popup, form, userId, context);
}

PopupMenuShower::PopupMenuShower(PopupMenuManager* manager) : m_manager(manager) {}

PopupMenuShower::~PopupMenuShower()
{
    if (m_cancelled)
    {
        return;
    }
    // The front end's manager is looked up here, not in the constructor, so one that appears while
    // the menu is being built is still used.
    PopupMenuManager* manager = m_manager != nullptr ? m_manager : FEHelper::GetPopupMenuManager();
    if (manager != nullptr)
    {
        manager->Show(m_popup);
    }
}
}  // namespace FEHelpers
