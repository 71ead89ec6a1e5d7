/*
 * Turns one kind of account event into a lock or unlock of the cursor. The kind is tested before
 * the cast, so other events leave the cursor untouched.
 */
#include "game/game/src/gameobj/overlayvisibilitylistener.h"

#include "shared/network/core/accountevents.h"

void OverlayVisibilityListener::OnAccountEvent(const Net::AccountEvent& event)
{
    const Net::OverlayVisibilityToggledEvent* overlay =
        event.kindType == Net::kAccountEventOverlay
            ? Net::EventAs<Net::OverlayVisibilityToggledEvent>(event)
            : nullptr;
    if (overlay == nullptr)
    {
        return;
    }
    if (overlay->visible)
    {
        m_cursor.LockCursorVisibility(true);
    }
    else
    {
        m_cursor.UnlockCursorVisibility();
    }
}
