#include "game/game/src/gameobj/network/setupwatcher.h"

void SetupWatcher::OnAdvertisementEvent(const Net::Event& event)
{
    if (event.type != kHostAnswer)
    {
        return;
    }
    if (event.success)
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
