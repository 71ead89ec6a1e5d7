/*
 * A host-answer event changes the screen and sets a flag, and Poll, which ignores its box id,
 * turns that flag into kClose.
 */
#include "game/game/src/gameobj/network/setupwatcher.h"

void SetupWatcher::OnAdvertisementEvent(const Net::AdvertisementEvent& event)
{
    if (event.kindType != kHostAnswer)
    {
        return;
    }
    if (event.succeeded)
    {
        m_frontEnd.OpenGameSetupAsHost(kMainMenu, kGameSetupInit);
    }
    else
    {
        m_frontEnd.MoveToScreen(kMainMenu);
    }
    m_done = true;
}

int32_t SetupWatcher::Poll(int32_t)
{
    return m_done ? kClose : kKeepWaiting;
}
