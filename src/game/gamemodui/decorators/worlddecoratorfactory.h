#pragma once

// The decorator classes of a match, as the decorator manager makes them: the automatic
// decorators by kind and the kickers.

#include "game/gamemodui/decorators/decoratormanager.h"

class SFMovieManager;

DecoratorFactory MakeWorldDecoratorFactory();

// The warm-up of the interface's creation: one decorator of every class is queued to the
// decorator layer and at once queued for removal, so that processing the queue loads its
// movie once and lets it go. Returns the number queued.
int WarmUpWorldDecorators(SFMovieManager& manager);
