#pragma once

// The session's view of a visual: the visualisation's own, whose observers hear when it goes.

#include "game/viz/visual.h"
