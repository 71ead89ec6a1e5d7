/*
 * Forwards the profile manager's notifications to handlers that SetHandlers replaces together;
 * each is tested before its call because calling an empty std::function throws
 * std::bad_function_call.
 */
#include "game/game/src/app/profile/appprofileobserver.h"

#include <utility>

void AppProfileObserver::SetHandlers(SelectedHandler selected, Handler releasing, Handler cleared)
{
    m_selected = std::move(selected);
    m_releasing = std::move(releasing);
    m_cleared = std::move(cleared);
}

bool AppProfileObserver::OnProfileSelected()
{
    return m_selected ? m_selected() : true;
}

void AppProfileObserver::OnProfileReleasing()
{
    if (m_releasing)
    {
        m_releasing();
    }
}

void AppProfileObserver::OnProfileCleared()
{
    if (m_cleared)
    {
        m_cleared();
    }
}
