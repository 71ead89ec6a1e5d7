#pragma once

// The base of the movies that cover waiting (the match loading screen, the restarting
// screen): a movie with no behaviour of its own, so that code which only needs to know that a
// loading cover shows can ask for this kind. Main thread.

#include "game/scaleform/sfmovie.h"

class SFLoadMovie : public SFMovie
{
public:
    using SFMovie::SFMovie;
};
