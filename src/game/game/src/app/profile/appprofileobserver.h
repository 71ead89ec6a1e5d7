#pragma once

// The application's observer of the player-profile manager: three optional handlers, one per
// notification. Without a handler, a selected profile answers true and the others do nothing.

#include <functional>

#include "game/game/src/app/profile/playerprofileman.h"

class AppProfileObserver : public PlayerProfileMan::Observer
{
public:
    using SelectedHandler = std::function<bool()>;
    using Handler = std::function<void()>;

    void SetHandlers(SelectedHandler selected, Handler releasing, Handler cleared);

    bool OnProfileSelected() override;
    void OnProfileReleasing() override;
    void OnProfileCleared() override;

private:
    SelectedHandler m_selected;
    Handler m_releasing;
    Handler m_cleared;
};
