/*
 * Asks the front end's message-box manager whether a box is open, so that a handler can drop its
 * event.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"

#include "engine/debug/trace.h"
#include "game/gamemodui/panels/messageboxmanager.h"

namespace FEHelper
{
bool IsFrontEndMessageBoxOpen()
{
    const MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    return boxes != nullptr && boxes->HasMessageBoxes();
}

bool IgnoredForMessageBox(const char* form, const char* handler)
{
    if (!IsFrontEndMessageBoxOpen())
    {
        return false;
    }
    // Null names become empty text, because a null argument for %s is undefined.
    dbTracef("%s::%s - ignored. There is a message box.", form != nullptr ? form : "",
             handler != nullptr ? handler : "");
    return true;
}
}  // namespace FEHelper
