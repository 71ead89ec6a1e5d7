#pragma once

// Suspends the control-flow log for the calling thread while it lives: the queries it runs
// leave no entries in any world's log. Other threads, the simulation's included, keep logging
// as before. Holders nest.

#include "engine/corvane/simmanager.h"

class ScopedControlLogDisabler
{
public:
    ScopedControlLogDisabler() { ++SimManager::t_controlLogSuspended; }
    ~ScopedControlLogDisabler() { --SimManager::t_controlLogSuspended; }
    ScopedControlLogDisabler(const ScopedControlLogDisabler&) = delete;
    ScopedControlLogDisabler& operator=(const ScopedControlLogDisabler&) = delete;
};
