#pragma once

// The decorator classes of a match, as the decorator manager makes them: the automatic
// decorators by kind and the kickers.

#include "game/gamemodui/decorators/decoratormanager.h"

DecoratorFactory MakeWorldDecoratorFactory();
