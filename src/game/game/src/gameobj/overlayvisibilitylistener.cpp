#include "game/game/src/gameobj/overlayvisibilitylistener.h"

void OverlayVisibilityListener::OnAccountEvent(const Net::Event& event)
{
    if (event.type != Net::kAccountEventOverlay)
    {
        return;
    }
    if (event.flag)
    {
        m_cursor.LockCursorVisibility(true);
    }
    else
    {
        m_cursor.UnlockCursorVisibility();
    }
}
