#include "game/game/src/frontend/scaleformfrontend/fehelper/popuphelpers.h"

#include <utility>

#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"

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

void ShowUserPopup(BaseForm& form, std::u16string_view name, uint64_t userId, int32_t context)
{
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
    PopupMenuManager* manager = m_manager != nullptr ? m_manager : FEHelper::GetPopupMenuManager();
    if (manager != nullptr)
    {
        manager->Show(m_popup);
    }
}
}  // namespace FEHelpers
