/*
 * Parses the index texts sent by the panels' movies and opens their popups and message boxes. Both
 * text readers share one strict strtol wrapper and differ only in the base and in what a failure
 * leaves in the output. PanelMessageBox holds one box id, where -1 means no box. Open, Close and
 * Answered all work on that id.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryhelpers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/popuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
// A failed read leaves `out` untouched. "12 " is accepted and "12x" refused.
bool ReadInteger(const char* text, int base, int32_t& out)
{
    if (text == nullptr)
    {
        return false;
    }
    // strtol sets errno on overflow but never clears it, so a stale ERANGE would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, base);
    // The explicit bounds matter where long is 64 bits wide, since 3000000000 raises no ERANGE
    // there.
    if (end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    {
        return false;
    }
    // isspace is undefined for negative char values, hence the cast.
    while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end)) != 0)
    {
        ++end;
    }
    if (*end != '\0')
    {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

namespace GameHistory
{
bool ReadEntryIndex(const char* text, int32_t& out)
{
    return ReadInteger(text, 10, out);
}

bool ParseSlotIndex(const char* text, int32_t& out)
{
    // Set before parsing because ReadInteger writes only on success.
    out = -1;
    return ReadInteger(text, 0, out);
}

bool ShowUserPopup(BaseForm& owner, std::u16string_view name, uint64_t userId, int32_t context)
{
    if (FEHelper::GetPopupMenuManager() == nullptr)
    {
        return false;
    }
    FEHelpers::ShowUserPopup(owner, name, userId, context);
    return true;
}

bool ShowGamerCardPopup(std::u16string_view name, uint64_t userId)
{
    if (FEHelper::GetPopupMenuManager() == nullptr)
    {
        return false;
    }
    FEHelpers::PopupMenuShower shower;
    shower.GetPopup().title = LocString(std::u16string(name));
    FEHelpers::AddGamerCardItem(shower.GetPopup(), userId);
    return true;
}
}  // namespace GameHistory

namespace GameHistory
{
bool PanelMessageBox::Open(uint32_t title, uint32_t text, int32_t button1, int32_t button2,
                           MessageBoxManager::ResultDelegate reply)
{
    // Comes before the manager check, so the old box is given up even when no new one can open.
    Close();
    MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    if (boxes == nullptr)
    {
        return false;
    }
    m_boxId = boxes->CreateMessageBox(Localizer::GetString(title), Localizer::GetString(text),
                                      button1, button2, reply, nullptr);
    return true;
}

void PanelMessageBox::Close()
{
    if (m_boxId < 0)
    {
        return;
    }
    MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    // The manager may no longer know the box; the id is forgotten either way, which makes a second
    // Close harmless.
    if (boxes != nullptr && boxes->FindBox(m_boxId) != nullptr)
    {
        boxes->DeactivateMessageBox(m_boxId);
    }
    m_boxId = -1;
}
}  // namespace GameHistory
