#pragma once

// The automatic decorators made here, for the decorator manager's factory: the projectile
// countdown (kind 10), the construction progress (11), the reinforcements at a point (13) and
// the survival-mode capture point (14). Main thread.

#include <cstdint>

class Decorator;

// A new decorator of the kind (the caller adds it to the decorator layer, which owns it); null
// for a kind not made here.
Decorator* CreateAutomaticDecorator(int32_t kind);
