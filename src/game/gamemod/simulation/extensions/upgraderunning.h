#pragma once

// The observer an upgrade-holding extension gives its container: the extension's step
// execution is on exactly while the container's updater runs anything.

#include <cstdint>

#include "engine/corvane/controller/controllerbase.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"

inline UpgradeContainer::RunningObserver ExecuteWhileRunning(ControllerBase& controller,
                                                             int32_t extensionID)
{
    return [&controller, extensionID](bool running)
    {
        if (running)
        {
            controller.EnableExtensionExecute(extensionID);
        }
        else
        {
            controller.DisableExtensionExecute(extensionID);
        }
    };
}
