#include "game/gamemod/simulation/simbase/pathfinding/cellmarkgrid.h"

#include <gtest/gtest.h>
